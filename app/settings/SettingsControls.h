#pragma once
// The settings screen's small painted controls: the attention mark, the
// switch and a label that keeps its label tone in either appearance (the
// segmented picker is the look's).

#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SolidButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace pellavo {

// A yellow circle with a dark exclamation mark: a step waits for the user.
class AttentionMark : public QWidget {
  Q_OBJECT
 public:
  explicit AttentionMark(double size, QWidget* parent = nullptr);
  static void paintMark(QPainter& painter, const QRectF& box);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Puts a row's native control (picker, field, button) or a switch in one of
// the smaller control sizes: a smaller font and a lower, fixed height.
void setSettingsControlSize(QWidget* control, ControlSize size);

// The small on/off switch, green when on.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {32, 19}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double knob_ = 0;  // 0 off, 1 on
};

// Text in one of the label tones, resolved against the window's appearance when drawn.
class ToneLabel : public QLabel {
  Q_OBJECT
 public:
  enum class Tone { primary, secondary, tertiary };
  ToneLabel(const QString& text, double px, Tone tone, QWidget* parent = nullptr);
  void setTone(Tone tone);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
};

}  // namespace pellavo
