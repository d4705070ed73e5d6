#pragma once
// The editor window's lower panel, the timeline: the toolbar, the column of
// lane headers (audio lanes mute from theirs), and the canvas with the lanes
// the document calls for, shrunk when the panel is low; a drop hint while the
// edit has no clips. It loads the recording's thumbnails and the peaks of
// every sounding file in the background, fits the edit to the window when it
// first shows and when the first media arrive, and imports music.

#include "editor/timeline/TimelineCanvas.h"
#include "editor/timeline/TimelineLanes.h"
#include "editor/timeline/TimelineViewport.h"
#include "studio/widgets/Palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

class EditorDocument;
class EditorEffects;
class EditorPlayer;
class EditorThumbs;
class SilenceCutter;
class TimelineEditing;
class TimelineToolbar;
class TimelineLaneHeaders;

class EditorTimelinePanel final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kHeader = 38;

  // `effects`: the catalogue whose tiles drop onto the timeline.
  EditorTimelinePanel(EditorDocument& doc, EditorPlayer* player, EditorEffects& effects, QWidget* parent = nullptr);
  ~EditorTimelinePanel() override;

  void setDark(bool dark);
  void setSilence(SilenceCutter* cutter);

  std::vector<TimelineLane> buildLanes(double available) const;
  static double idealHeight(const EditorDocument& doc);
  void toggleMute(const QString& laneID);
  void fit();
  // The music import: a file dialog (tests replace the chooser), then every chosen file with sound.
  void importAudio();
  using ChooseFiles = std::function<QStringList(QWidget* parent, const QString& message)>;
  void setChooseFiles(ChooseFiles choose) { choose_ = std::move(choose); }
  // The files that were chosen and had sound, with their durations (at least 0.1 s).
  static std::vector<std::pair<QString, double>> soundingFiles(const QStringList& files);

  const std::vector<TimelineLane>& lanes() const { return lanes_; }
  TimelineViewport& viewport() { return viewport_; }
  TimelineScrollView& scrollView() { return *scroll_; }
  TimelineCanvas& canvas() { return scroll_->canvas(); }
  TimelineToolbar& toolbar() { return *toolbar_; }
  TimelineEditing& editing() { return *editing_; }
  const TimelinePeaks& peaks() const { return peaks_; }
  bool peaksLoading() const { return peaksRunning_; }
  // Where the drop hint lies, in panel coordinates; empty while the edit has clips.
  QRectF emptyHint() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void pushToCanvas();
  void loadPeaks();
  void loadNextPeaks();
  QStringList peakNames() const;
  QString peaksSignature() const;

  EditorDocument& doc_;
  QPointer<EditorPlayer> player_;
  PanelTones palette_;
  TimelineViewport viewport_;
  std::shared_ptr<EditorThumbs> thumbs_;
  TimelinePeaks peaks_;
  std::vector<TimelineLane> lanes_;
  TimelineToolbar* toolbar_ = nullptr;
  TimelineLaneHeaders* headers_ = nullptr;
  TimelineScrollView* scroll_ = nullptr;
  TimelineEditing* editing_ = nullptr;
  QWidget* hint_ = nullptr;
  bool hadClips_ = false;
  bool peaksRunning_ = false;
  QString peaksSeen_;
  ChooseFiles choose_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The headers left of the lanes: a symbol for each lane, a mute button for audio lanes.
class TimelineLaneHeaders final : public QWidget {
  Q_OBJECT
 public:
  TimelineLaneHeaders(EditorDocument& doc, EditorTimelinePanel& panel, QWidget* parent);
  void setLanes(const std::vector<TimelineLane>& lanes, const PanelTones& palette);
  // The mute button of an audio lane (tests press it).
  QAbstractButton* muteButton(const QString& laneID) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;  // the lane's title as hover help
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  std::vector<double> shownHeights() const;
  void place();

  EditorDocument& doc_;
  EditorTimelinePanel& panel_;
  std::vector<TimelineLane> lanes_;
  std::vector<double> from_;
  QVariantAnimation ease_;
  PanelTones palette_;
  std::vector<QAbstractButton*> buttons_;
};

}  // namespace pellavo
