#pragma once
// The settings screen's small painted controls: the attention mark, the
// switch, the segmented picker and a label that keeps its label tone in
// either appearance.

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

// Segments side by side; the selection is an index.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedPicker(QStringList titles, QWidget* parent = nullptr);
  int selection() const { return selection_; }
  void setSelection(int index);
  QRectF segmentRect(int index) const;
  QSize sizeHint() const override;

 signals:
  // The user picked a segment other than the selected one.
  void picked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList titles_;
  int selection_ = 0;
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
