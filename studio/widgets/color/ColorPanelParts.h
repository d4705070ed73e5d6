#pragma once
// The colour panel's own controls: the saturation/brightness square, the
// track sliders, the knob they draw, the sampler button, the framed text
// fields and the shelf of swatches. Each writes through a callback; the panel
// holds the state.

#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/ColorValues.h"
#include "studio/widgets/PressButton.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace pellavo {

// A circle of `size` in `color`, over a checkerboard when translucent, with a
// white rim, a thin dark line over it and a small shadow.
void paintKnob(QPainter& painter, const QPointF& centre, double size, const RGBA& color);

class SBSquare : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kKnob = 15;
  SBSquare(std::function<HSB()> hsb, std::function<void(double s, double b)> moved, QWidget* parent = nullptr);
  // Where the knob's centre is drawn for the current value.
  QPointF knobCentre() const;
  QSize sizeHint() const override { return {208, 148}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void track(const QPointF& at);
  std::function<HSB()> hsb_;
  std::function<void(double, double)> moved_;
};

class TrackSlider : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kStep = 0.05;
  struct Parts {
    std::function<double()> value;
    std::function<void(double)> set;
    std::function<RGBA()> knob;
    std::function<void(QPainter&, const QRectF&)> track;  // drawn into the capsule
  };
  TrackSlider(const QString& label, Parts parts, QWidget* parent = nullptr);
  double value() const { return parts_.value(); }
  void setValue(double v);  // clamped to 0...1
  QSize sizeHint() const override { return {160, 14}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void track(double x);
  Parts parts_;
};

// "%50": the Turkish order of a slider's percentage.
QString sliderValueText(double value);

class SamplerButton : public PressButton {
  Q_OBJECT
 public:
  explicit SamplerButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
};

// A plain line edit in a rounded well whose border shows the focus, with a
// fixed text before or after it.
class FieldBox : public QWidget {
  Q_OBJECT
 public:
  FieldBox(const QString& before, const QString& after, int padding, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }

 signals:
  // The edit lost the focus: leaving applies it as Return does.
  void left();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  QLineEdit* edit_;
  QList<QLabel*> labels_;
};

// One swatch of a shelf: the item, whether it carries the selection ring,
// and where its chip sits in the section.
struct Swatch {
  static constexpr double kSide = 17;
  ShelfItem item;
  bool selected = false;
  QRectF chip;
};

// A titled grid of ten swatch columns under a hairline. The swatches are
// painted here, at fractional places, so the columns stay evenly spaced.
class ShelfSection : public QWidget {
  Q_OBJECT
 public:
  ShelfSection(const QString& title, const std::vector<ShelfItem>& items, bool alpha,
               std::function<void(const RGBA&)> pick, QWidget* parent = nullptr);
  QString title() const { return title_; }
  const std::vector<Swatch>& swatches() const { return swatches_; }
  // Marks the swatches byte-equal to `bound` (with alpha 1 on a panel without opacity).
  void select(const RGBA& bound);
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int at(const QPointF& point) const;
  QString title_;
  bool alpha_;
  std::vector<Swatch> swatches_;
  int hover_ = -1;
  std::function<void(const RGBA&)> pick_;
};

}  // namespace pellavo
