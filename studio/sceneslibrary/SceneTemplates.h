#pragma once
// Where the new-scene gallery finds scene layouts: the studio's own ready
// layouts, the kit library and the store's installed packages. All are kit
// packages read by the kit library; until it answers, the plain source below
// has no packages and adds nothing.

#include "support/UnsetNames.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace pellavo {

class Switcher;

struct TemplateItem {
  QString id;
  QString title;
  QString type;  // the manifest item type: "scene", "moment", …
  std::optional<int> cameras;
  std::optional<int> screens;
  QImage preview;
};

struct TemplatePackage {
  QString id;  // the manifest id
  QString title;
  QHash<QString, QString> localeTitles;  // language code → title
  std::vector<TemplateItem> items;
};

struct TemplateAdded {
  std::optional<QString> error;  // the library's own text, shown as it stands
  std::optional<QUuid> added;    // the scene that was added
};

class SceneTemplateSource {
 public:
  virtual ~SceneTemplateSource() = default;
  // Rescans the installed packages and drafts (the gallery asks when it opens).
  virtual void reload() {}
  // The studio's own packages (listed first, in their order), packages
  // installed from the store (in any order) and the kit library's own, in its order.
  virtual std::vector<TemplatePackage> builtIn() { return {}; }
  virtual std::vector<TemplatePackage> storeInstalled() { return {}; }
  virtual std::vector<TemplatePackage> kitPackages() { return {}; }
  virtual TemplateAdded add(const TemplateItem&, const TemplatePackage&, Switcher&) { return {}; }
  // Makes the market open on its store tab.
  virtual void preferStoreTab() {}
};

// The source the studio's gallery hosts are handed (a member of StudioModels):
// the plain one until the wiring installs the kit library's, before any host
// is made. A host handed none keeps a plain one of its own.
struct SceneTemplateServices {
  std::shared_ptr<SceneTemplateSource> source = std::make_shared<SceneTemplateSource>();
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    const SceneTemplateSource* held = source.get();
    return unsetNames({{"source", held && typeid(*held) != typeid(SceneTemplateSource)}});
  }
};

// One card of the gallery after the blank one.
struct TemplateChoice {
  TemplateItem item;
  TemplatePackage package;
};

// The package's title in the app language, else its own title.
QString packageTitle(const TemplatePackage& package);
// The studio's own packages, the store's packages sorted by title (numbers
// compare as numbers, case ignored), then the kit library's packages not among
// them; their scene items, skipping the kinds that are not scenes.
std::vector<TemplateChoice> templateChoices(SceneTemplateSource& source);
// "<package> · 2 kamera, 1 ekran".
QString templateNote(const TemplateChoice& choice);

}  // namespace pellavo
