#pragma once
// The labelled settings slider: caption and value text above a 16-high track
// with a capsule groove, a fill from the lower end (or from an origin) and a
// white knob. A click jumps, a drag follows the pointer without snapping, a
// double click restores the default when there is one. It takes no focus.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace pellavo {

class StudioSlider : public QWidget {
  Q_OBJECT
 public:
  StudioSlider(const QString& label, double lower, double upper, QWidget* parent = nullptr);

  double value() const { return value_; }
  // Sets the value without emitting valueEdited; the caller owns it.
  void setValue(double value);
  void setValueText(const QString& text);
  const QString& valueText() const { return valueText_; }
  void setDefaultValue(std::optional<double> value) { default_ = value; }
  void setOrigin(std::optional<double> origin);
  void setTint(const QColor& tint);
  void setRange(double lower, double upper);

  bool hovered() const { return hover_; }
  bool dragging() const { return dragging_; }

  // Geometry in widget coordinates, for painting and tests.
  QRectF trackRect() const;
  QRectF fillRect() const;
  QRectF knobRect() const;
  double fraction() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The user changed the value (drag, click or double click).
  void valueEdited(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  double span() const;
  double headerHeight() const;
  void setHover(bool hover);
  void setDragging(bool dragging);
  void edit(double value);
  void animateKnob();

  QString label_;
  QString valueText_;
  double lower_;
  double upper_;
  double value_;
  std::optional<double> default_;
  std::optional<double> origin_;
  QColor tint_;
  bool hover_ = false;
  bool dragging_ = false;
  double knob_ = 10;  // drawn diameter, moving toward 13 or 10
};

// A slider tinted with the ink colour, following the appearance.
StudioSlider* inkSlider(const QString& label, double lower, double upper, QWidget* parent = nullptr);

}  // namespace pellavo
