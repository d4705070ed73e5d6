#pragma once
// A small row of segments for a choice among a few: the frame rate, a chart's
// figure. The selection is an index.

#include <QStringList>
#include <QWidget>

namespace pellavo {

class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedPicker(QStringList titles, QWidget* parent = nullptr);
  // -1 while no segment is chosen (a stored value the segments do not offer).
  int selection() const { return selection_; }
  void setSelection(int index);
  void clearSelection();
  QRectF segmentRect(int index) const;
  // Draws the titles as symbol names (alignment choices and the like).
  void setSymbols(bool symbols);
  bool symbols() const { return symbols_; }
  QSize sizeHint() const override;
  // With room tight, a picker whose policy lets it shrink keeps only a little padding around its words.
  QSize minimumSizeHint() const override;

 signals:
  // The user picked a segment other than the selected one.
  void picked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QSize widthFor(double padding) const;

  QStringList titles_;
  int selection_ = 0;
  bool symbols_ = false;
};

}  // namespace pellavo
