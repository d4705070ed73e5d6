#pragma once
// The studio's control for choosing a type family: a compact button showing
// the chosen family in its own face; a click opens the picker panel beside it.
// No family means the interface font (Inter).

#include "engine/text/FontLibrary.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace pellavo {

class FontPickerPanel;

class FontPickerButton : public QWidget {
  Q_OBJECT
 public:
  explicit FontPickerButton(QWidget* parent = nullptr, FontLibrary* library = nullptr);

  std::optional<QString> family() const { return family_; }
  void setFamily(const std::optional<QString>& family);
  bool isOpen() const { return popup_ != nullptr; }
  FontPickerPanel* panel() const;
  void open();
  void close();

  QSize sizeHint() const override;

 signals:
  void familyChanged(std::optional<QString> family);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  FontLibrary& library_;
  std::optional<QString> family_;
  bool hover_ = false;
  QPointer<QWidget> popup_;
};

}  // namespace pellavo
