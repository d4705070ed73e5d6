#pragma once
// The live screen of the studio window: a header, the program monitor (and
// the vertical monitor when the output is tall or both), the scene strip
// along the bottom and a resizable side panel on the right.

#include "output/settings/OutputSettings.h"
#include "studio/stage/StageLayout.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo {

class AudioCenter;
class CameraSwitch;
class Compositor;
class Defaults;
class FilmStrip;
class FrameStore;
class FormatPicker;
class LiveLink;
class PanelResizeHandle;
class RecordCenter;
class StageCapsule;
class StageChat;
class StageMonitor;
struct StageServices;
class Switcher;
class VerticalMonitor;
class VerticalOutput;

class StageView : public QWidget {
  Q_OBJECT
 public:
  // `engine`, when given, asks the monitors for a refresh after every tick.
  // `defaults` and `store` default to the shared ones; without `live` the
  // view keeps a link of its own, which no go-live engine drives; without
  // `services` it has no account control, the saved take's folder is shown
  // and the side panel has only its sound and chat sections.
  // `recording` is the studio's, whose notice and button the header shows;
  // `audio` the mix its side panel's sound section shows, `chat` the merged
  // chat its chat section lists, `vertical` the tall picture its tall
  // monitor keeps rendering while shown.
  StageView(Switcher& sw, Compositor* engine, RecordCenter& recording, AudioCenter& audio, StageChat& chat,
            VerticalOutput& vertical, QWidget* parent, Defaults& defaults, LiveLink* live = nullptr,
            StageServices* services = nullptr);
  ~StageView() override;

  // The output format, through the live link (the picker sets it too).
  void setFormat(OutputFormat format);
  OutputFormat format() const { return format_; }
  // Whether the program monitor's border shows the show as live.
  void setLive(bool live);

  double storedSideWidth() const;
  double sideWidth() const { return stage::sideWidthShown(storedSideWidth()); }
  void setStoredSideWidth(double width);

  StageMonitor* monitor() const { return monitor_; }
  VerticalMonitor* verticalMonitor() const { return vertical_; }
  FormatPicker* formatPicker() const { return picker_; }
  // The edit button over the vertical monitor, shown with the tall format only.
  StageCapsule* verticalEditButton() const { return verticalEdit_; }
  // Whether the vertical monitor shows the offline notice.
  bool verticalOffline() const;
  FilmStrip* strip() const { return strip_; }
  QWidget* sidePanel() const { return side_; }
  PanelResizeHandle* resizeHandle() const { return handle_; }
  // The monitor area as laid out last (stage coordinates).
  QRectF monitorArea() const { return area_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange();
  void followFormat();
  void followProgram();

  Switcher& sw_;
  Defaults& defaults_;
  std::unique_ptr<LiveLink> ownLive_;  // made when none is handed in
  LiveLink& live_;
  std::unique_ptr<StageServices> ownServices_;  // made when none is handed in
  StageServices& services_;
  OutputFormat format_ = OutputFormat::wide;
  QWidget* header_ = nullptr;
  CameraSwitch* cameraSwitch_ = nullptr;
  StageMonitor* monitor_ = nullptr;
  FormatPicker* picker_ = nullptr;
  VerticalMonitor* vertical_ = nullptr;
  StageCapsule* verticalEdit_ = nullptr;
  // The vertical monitor's picture while it comes or goes (scale and fade).
  QWidget* verticalGhost_ = nullptr;
  QPixmap ghost_;
  double ghostAmount_ = 0;
  FilmStrip* strip_ = nullptr;
  QWidget* side_ = nullptr;
  PanelResizeHandle* handle_ = nullptr;
  QRectF area_;
  QPixmap backdrop_;
  QString backdropKey_;
};

}  // namespace pellavo
