#pragma once
// The live screen of the studio window: a header, the program monitor (and
// the vertical monitor when the output is tall or both), the scene strip
// along the bottom and a resizable side panel on the right.

#include "output/settings/OutputSettings.h"
#include "studio/stage/StageLayout.h"

#include <QPixmap>
#include <QWidget>

namespace pellavo {

class CameraSwitch;
class Compositor;
class Defaults;
class FilmStrip;
class FrameStore;
class FrameView;
class PanelResizeHandle;
class StageMonitor;
class Switcher;

class StageView : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSideWidthKey = QStringLiteral("stage.sideWidth");

  // `engine`, when given, asks the monitors for a refresh after every tick.
  // `defaults` and `store` default to the shared ones.
  StageView(Switcher& sw, Compositor* engine, QWidget* parent = nullptr, Defaults* defaults = nullptr,
            FrameStore* store = nullptr);

  // The output format and whether the show is live (the live centre's, once it exists).
  void setFormat(OutputFormat format);
  OutputFormat format() const { return format_; }
  void setLive(bool live);

  double storedSideWidth() const;
  double sideWidth() const { return stage::sideWidthShown(storedSideWidth()); }
  void setStoredSideWidth(double width);

  StageMonitor* monitor() const { return monitor_; }
  FrameView* verticalMonitor() const { return vertical_; }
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

  Switcher& sw_;
  Defaults& defaults_;
  OutputFormat format_ = OutputFormat::wide;
  QWidget* header_ = nullptr;
  CameraSwitch* cameraSwitch_ = nullptr;
  StageMonitor* monitor_ = nullptr;
  FrameView* vertical_ = nullptr;
  QWidget* verticalFrame_ = nullptr;
  FilmStrip* strip_ = nullptr;
  QWidget* side_ = nullptr;
  PanelResizeHandle* handle_ = nullptr;
  QRectF area_;
  QPixmap backdrop_;
  QString backdropKey_;
};

}  // namespace pellavo
