#pragma once
// What the scene editor's operations use of subsystems the studio may not
// link: the image file panel, the vertical output's style, live captions,
// screen sources and the interaction library. Each has a null form that
// offers nothing; the application fills in the real ones at start-up, and
// tests fake them.

#include "studio/editor/InteractionPlace.h"
#include "studio/model/StudioScene.h"
#include "studio/vertical/VerticalLayout.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo {

// Asks the user for image files to add ("Ekle"); empty when cancelled.
class ImageFileChooser {
 public:
  virtual ~ImageFileChooser() = default;
  virtual QStringList chooseImages() { return {}; }
  // One picture file (an image layer's source); empty when cancelled.
  virtual QStringList chooseImage() { return {}; }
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
  // Opens the screen picker over `parent`; `onPick` receives the picked
  // source, not yet added. The null form offers nothing to pick.
  virtual void pick(QWidget* /*parent*/, std::function<void(const ScreenSource&)> /*onPick*/) {}
  // The inspector's cards for a layer that shows `sourceID` (the studio's own
  // windows, the secret guard); null when there are none.
  virtual QWidget* cards(const QString& /*sourceID*/, QWidget* /*parent*/) { return nullptr; }
};

// The live-captions model's switch, turned on when a caption layer is added.
class CaptionsSwitch {
 public:
  virtual ~CaptionsSwitch() = default;
  virtual void enableForCaptionLayer() {}
};

// An installed interaction item, as the 3D picker hands it over.
struct InteractionItem {
  QString id;
  QString title;
  InteractionPlace place;  // the item's own place
};

// The shared interaction library: the installed items' entries.
class InteractionLibrary {
 public:
  struct Entry {
    QString id;
    SceneOrigin origin;  // `item` names the item's folder inside `folder`
    QString folder;      // the kit package's folder on disk
    bool hidden = false;
  };
  virtual ~InteractionLibrary() = default;
  // Read under the library's own lock; none for an id it does not know.
  virtual std::optional<Entry> entry(const QString& /*itemID*/) const { return std::nullopt; }
};

struct EditorServices {
  std::shared_ptr<ImageFileChooser> images = std::make_shared<ImageFileChooser>();
  std::shared_ptr<CaptionsSwitch> captions = std::make_shared<CaptionsSwitch>();
  std::shared_ptr<ScreenSources> screens = std::make_shared<ScreenSources>();
  std::shared_ptr<InteractionLibrary> interactions = std::make_shared<InteractionLibrary>();
  // The name of the remote guest holding a slot (1-4); none without one.
  std::function<std::optional<QString>(int slot)> guestName = [](int) { return std::optional<QString>(); };
  // The 3D picker, handing the chosen item to `pick`; null until the studio has one.
  std::function<QWidget*(std::function<void(const InteractionItem&)> pick)> threePicker = [](auto) {
    return static_cast<QWidget*>(nullptr);
  };
  // The style the vertical output derives the tall layout with.
  std::function<VerticalLayout::Style()> verticalStyle = [] { return VerticalLayout::Style::automatic; };

  static EditorServices& shared();
};

}  // namespace pellavo
