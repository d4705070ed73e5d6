#pragma once
// Drawing pieces the planning views share: the label colour at a given
// opacity, and the tinted button of the start actions.

#include "studio/widgets/Palette.h"

#include <QAbstractButton>
#include <QColor>

namespace pellavo {

// The full label colour (white or black) at `opacity`.
inline QColor labelTone(Appearance a, double opacity) { return Palette::primary(a, opacity / 0.85); }

// A filled button with white text on `tint`, at its ideal size.
class TintButton : public QAbstractButton {
  Q_OBJECT
 public:
  TintButton(const QString& title, QColor tint, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
};

// A plain bordered button in the studio look ("Vazgeç", "10 dk Ertele", "Göster").
class PlainButton : public QAbstractButton {
  Q_OBJECT
 public:
  PlainButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
