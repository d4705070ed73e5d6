#pragma once
// What the scene editor's operations use of subsystems the studio may not
// link: the image file panel, the vertical output's style, live captions,
// screen sources and the interaction library. Each has a null form that
// offers nothing; the wiring fills the studio's one (a member of
// StudioModels), which its switcher carries to the editing operations and the
// scene editor's views; a switcher given none keeps null ones, and tests fake
// them in their own. The views of those subsystems that the editor shows
// belong to the studio's scene editor, above: this area holds no widget.

#include "engine/sceneedits/InteractionPlace.h"
#include "support/UnsetNames.h"
#include "engine/model/StudioScene.h"
#include "engine/vertical/VerticalLayout.h"

#include <QDateTime>
#include <QImage>
#include <QMetaObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
  // The picked sources, in the model's order.
  virtual std::vector<ScreenSource> sources() const { return {}; }
};

// A colour look installed from a kit package, as the filter picker shows it.
struct EditorLook {
  enum class Category { cinema, stock, social, retro };
  QString id;
  QString title;
  Category category = Category::cinema;
  QString note;
};

// The installed looks. The null form has none.
class EditorLooks {
 public:
  virtual ~EditorLooks() = default;
  // In the library's order.
  virtual std::vector<EditorLook> looks() const { return {}; }
  // A "kit:" id exactly, or an older id through the look that replaced it.
  virtual std::optional<EditorLook> find(const QString& /*id*/) const { return std::nullopt; }
  // The replacing look's title for one of the older ids.
  virtual std::optional<QString> legacyTitle(const QString& /*id*/) const { return std::nullopt; }
  // `picture` through the look at full strength; none when it is not installed. Any thread.
  virtual std::optional<QImage> apply(const QImage& /*picture*/, const QString& /*id*/) const { return std::nullopt; }
};

// A camera lens installed from a kit package.
struct EditorLens {
  QString id;
  QString title;
  QString symbol;
  uint32_t tint = 0x9AA0A6;
  QString note;
  QString slider;
  bool hasSettings = false;
};

// The installed lenses and their settings cards. The null form has none.
class EditorLenses {
 public:
  virtual ~EditorLenses() = default;
  virtual std::vector<EditorLens> lenses() const { return {}; }
  // The installed lens a reference stands for (an older name resolves to its replacement).
  virtual std::optional<EditorLens> resolve(const QString& /*reference*/) const { return std::nullopt; }
  virtual std::optional<QString> legacyTitle(const QString& /*reference*/) const { return std::nullopt; }
};

// The background plate of a camera and the person segmentation's state.
class EditorMatte {
 public:
  struct Plate {
    enum class Kind { none, countdown, capturing, ready, moved };
    Kind kind = Kind::none;
    int seconds = 0;
    double share = 0;
    QDateTime date;
    bool operator==(const Plate&) const = default;
  };
  // The quality segmentation runs at: 0 fast, 1 balanced, 2 best; with its milliseconds a frame.
  struct Status {
    int level = 0;
    double ms = 0;
  };
  virtual ~EditorMatte() = default;
  // Whether the segmentation model is there (otherwise the fast mode runs).
  virtual bool modelAvailable() const { return false; }
  virtual Plate plate(const QString& /*source*/) { return {}; }
  virtual void learn(const QString& /*source*/) {}
  virtual void forget(const QString& /*source*/) {}
  virtual void trustAgain(const QString& /*source*/) {}
  // None without a result of that source in the last 2 seconds.
  virtual std::optional<Status> status(const QString& /*source*/) { return std::nullopt; }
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
  // The null forms, named so that `unset` can tell them from the studio's.
  static QMetaObject::Connection watchNothing(QObject*, std::function<void()>) { return {}; }
  static std::optional<QString> noGuest(int) { return std::nullopt; }
  static VerticalLayout::Style automaticStyle() { return VerticalLayout::Style::automatic; }

  std::shared_ptr<ImageFileChooser> images = std::make_shared<ImageFileChooser>();
  std::shared_ptr<CaptionsSwitch> captions = std::make_shared<CaptionsSwitch>();
  std::shared_ptr<ScreenSources> screens = std::make_shared<ScreenSources>();
  std::shared_ptr<InteractionLibrary> interactions = std::make_shared<InteractionLibrary>();
  std::shared_ptr<EditorLooks> looks = std::make_shared<EditorLooks>();
  std::shared_ptr<EditorLenses> lenses = std::make_shared<EditorLenses>();
  std::shared_ptr<EditorMatte> matte = std::make_shared<EditorMatte>();
  // Calls `changed` (in `context`) whenever installed kit items change; the
  // null form never does.
  std::function<QMetaObject::Connection(QObject* context, std::function<void()> changed)> watchKits = &watchNothing;
  // The name of the remote guest holding a slot (1-4); none without one.
  std::function<std::optional<QString>(int slot)> guestName = &noGuest;
  // The style the vertical output derives the tall layout with.
  std::function<VerticalLayout::Style()> verticalStyle = &automaticStyle;

  // The members still at their null forms, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"images", filledService(images)},
                       {"captions", filledService(captions)},
                       {"screens", filledService(screens)},
                       {"interactions", filledService(interactions)},
                       {"looks", filledService(looks)},
                       {"lenses", filledService(lenses)},
                       {"matte", filledService(matte)},
                       {"watchKits", filledCall(watchKits, &watchNothing)},
                       {"guestName", filledCall(guestName, &noGuest)},
                       {"verticalStyle", filledCall(verticalStyle, &automaticStyle)}});
  }
};

}  // namespace pellavo
