/*
 * Declares the option button and the picker that holds a row of them. The picker owns the choice,
 * and the options merely mirror it.
 */
#pragma once
// The output-resolution picker: three options side by side, in the order of
// OutputResolution (hd, qhd, uhd); the selection is that order's index.

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace pellavo {

class ResolutionOption : public QAbstractButton {
  Q_OBJECT
 public:
  ResolutionOption(QString title, int pixelWidth, int pixelHeight, QWidget* parent = nullptr);
  // Changes only the look and tells nobody; calling it from outside the picker would let the flag
  // drift from the picker's selection().
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  bool hovered() const { return hover_; }
  QString sizeLine() const;
  QString title() const { return title_; }
  QSize sizeHint() const override { return {120, 46}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString title_;
  int pixelWidth_, pixelHeight_;
  bool selected_ = false;
  bool hover_ = false;
};

class ResolutionPicker : public QWidget {
  Q_OBJECT
 public:
  explicit ResolutionPicker(int selection = 0, QWidget* parent = nullptr);
  int selection() const { return selection_; }
  void setSelection(int index);
  // The options are children of the picker, so these pointers last no longer than it does.
  const std::vector<ResolutionOption*>& options() const { return options_; }

 signals:
  // Sent for changes made in code as well as for clicks.
  void selectionChanged(int index);

 private:
  std::vector<ResolutionOption*> options_;
  // Stays -1 until a valid index is set.
  int selection_ = -1;
};

}  // namespace pellavo
