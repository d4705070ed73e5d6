#pragma once
// A numeric text that rolls when it changes: the characters that differ move
// out and in vertically while the rest of the line stays, sliding to its new
// place when the width changes. Digits sit in equal cells (gfx::drawDigitText).

#include <QLabel>
#include <QString>

class QPainter;
class QRectF;

namespace pellavo {

// up: the old characters rise out and the new ones come from below (a count
// going up); down: the reverse (a count going down).
enum class RollDirection { up, down };

// Paints `to` in `box` as drawDigitText would, rolled over from `from` at
// progress `t` (0 the old text … 1 the new one). Clips to `box`.
void paintTextRoll(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& from,
                   const QString& to, double t, RollDirection direction);

// One line of text in the label's font, colour and alignment, digits in equal
// cells; while shown, a changed text rolls in.
class RollingLabel : public QLabel {
  Q_OBJECT
 public:
  explicit RollingLabel(RollDirection direction, QWidget* parent = nullptr);
  void roll(const QString& text);
  // 0 the old text … 1 the new one.
  double progress() const { return progress_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RollDirection direction_;
  QString from_;
  double progress_ = 1;
};

}  // namespace pellavo
