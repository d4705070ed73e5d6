#pragma once
// The strip that says what the silence cutter is doing or did: a spinner while
// it analyses, the count of cut pauses and how much shorter the video got, with
// the preset, the filler switch and "Geri Al" to re-cut or take the cut back,
// and a close button (not while analysing). It paints its own capsule, so any
// view can host it; `dark` follows the host window's palette.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pellavo {

class SegmentedPicker;
class SilenceCloseButton;
class SilenceCutter;
class SpinRing;

class SilenceResultBar final : public QWidget {
  Q_OBJECT

 public:
  explicit SilenceResultBar(SilenceCutter& cutter, QWidget* parent = nullptr);

  // "12 duraklama kesildi · video 1 dk 24 sn kısaldı"
  static QString summary(int64_t count, double removed, int64_t fillers);
  bool dark() const;
  QString text() const;
  bool closeShown() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QPointer<SilenceCutter> cutter_;
  QWidget* icon_ = nullptr;
  SpinRing* spinner_ = nullptr;
  QLabel* label_ = nullptr;
  SegmentedPicker* presets_ = nullptr;
  QCheckBox* fillers_ = nullptr;
  QPushButton* undo_ = nullptr;
  SilenceCloseButton* close_ = nullptr;
  QString symbol_;
};

// Puts the bar over `host` (10 px below its top edge, sliding in and fading)
// while the cutter wants it shown. The cutter is started from the timeline's
// own "Sessizlikleri Kes" button.
void attachSilenceCutter(QWidget* host, SilenceCutter& cutter);

}  // namespace pellavo
