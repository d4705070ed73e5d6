#pragma once
// What the scene editor's operations use of subsystems the studio may not
// link: the image file panel, the vertical output's style, live captions and
// screen sources. Each has a null form that offers nothing; the application
// fills in the real ones at start-up, and tests fake them.

#include "studio/vertical/VerticalLayout.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// Asks the user for image files to add ("Ekle"); empty when cancelled.
class ImageFileChooser {
 public:
  virtual ~ImageFileChooser() = default;
  virtual QStringList chooseImages() { return {}; }
};

// A screen, window or program the user picked to capture; sizes in pixels,
// absent when the capture does not know them.
struct ScreenSource {
  QString id;  // "screen:…"
  QString name;
  std::optional<QSizeF> contentSize;
  std::optional<QSizeF> displaySize;
};

// The shared screen sources: registering one stores it and starts its capture.
class ScreenSources {
 public:
  virtual ~ScreenSources() = default;
  virtual void add(const ScreenSource&) {}
};

// The live-captions model's switch, turned on when a caption layer is added.
class CaptionsSwitch {
 public:
  virtual ~CaptionsSwitch() = default;
  virtual void enableForCaptionLayer() {}
};

struct EditorServices {
  std::shared_ptr<ImageFileChooser> images = std::make_shared<ImageFileChooser>();
  std::shared_ptr<CaptionsSwitch> captions = std::make_shared<CaptionsSwitch>();
  std::shared_ptr<ScreenSources> screens = std::make_shared<ScreenSources>();
  // The style the vertical output derives the tall layout with.
  std::function<VerticalLayout::Style()> verticalStyle = [] { return VerticalLayout::Style::automatic; };

  static EditorServices& shared();
};

}  // namespace pellavo
