/*
 * Supplies the scene library with template cards from three places: the studio's built-in layouts,
 * installed store packages and the user's kits. reload() scans the first two into lists kept here
 * and has KitLibrary reload its own, and the getters turn these packages into plain cards. add()
 * goes the other way, from a card's ids back to the real scene, which KitLibrary then puts into
 * the switcher. Cards made before a reload are matched by id, not by position.
 */
#include "app/wiring/ScenesWiring.h"

#include "kits/library/KitLibrary.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <utility>

namespace pellavo {

namespace {

// Copies what a card needs, so the result does not depend on the package staying loaded. The
// package title is carried in its available languages, while item titles are settled here for the
// running language.
TemplatePackage templatePackage(const KitLibrary::Package& package) {
  TemplatePackage out;
  out.id = package.manifest.id;
  out.title = package.manifest.title;
  if (package.manifest.locales)
    for (const auto& [language, texts] : *package.manifest.locales)
      if (texts.title) out.localeTitles.insert(language, *texts.title);
  for (const KitLibrary::Scene& scene : package.scenes) {
    TemplateItem item;
    item.id = scene.id;
    // The manifest's own title is the fallback. It is replaced when the locales have the running
    // language and that entry has a title for this item's path; if one of these steps finds
    // nothing, it stays.
    item.title = scene.item.title;
    if (package.manifest.locales)
      if (const auto texts = package.manifest.locales->find(runningLanguage()); texts != package.manifest.locales->end())
        if (texts->second.items)
          if (const auto title = texts->second.items->find(scene.item.path); title != texts->second.items->end())
            item.title = title->second;
    item.type = scene.item.type;
    // The counts are optional in the manifest, and a missing one leaves the card's default.
    if (scene.item.cameras) item.cameras = int(*scene.item.cameras);
    if (scene.item.screens) item.screens = int(*scene.item.screens);
    item.preview = scene.preview;
    out.items.push_back(std::move(item));
  }
  return out;
}

class KitSceneTemplates final : public SceneTemplateSource {
 public:
  KitSceneTemplates(KitLibrary& kits, Defaults& defaults) : kits_(kits), defaults_(defaults) {}
  void reload() override {
    // The kit library is reloaded first, and its kinds are then used to read the scenes of the
    // other two sources.
    kits_.reload();
    // The studio's own layouts are read every time too: they are a few small
    // files, and the card's texts follow the running language.
    builtIn_.clear();
    for (const auto& [manifest, folder] : KitLibrary::scanBuiltIn())
      builtIn_.push_back(KitLibrary::packageScenes(manifest, folder, kits_.services.kinds));
    // Cleared before the scan; otherwise a second reload would list the store packages twice.
    store_.clear();
    for (const auto& [manifest, folder] : KitLibrary::scanStore())
      store_.push_back(KitLibrary::packageScenes(manifest, folder, kits_.services.kinds));
  }
  std::vector<TemplatePackage> builtIn() override { return templatePackages(builtIn_); }
  std::vector<TemplatePackage> storeInstalled() override { return templatePackages(store_); }
  std::vector<TemplatePackage> kitPackages() override { return templatePackages(kits_.packages()); }
  TemplateAdded add(const TemplateItem& item, const TemplatePackage& package, Switcher& sw) override {
    // Searches built-in, store and kits in this order, and the first match on package id and scene
    // id wins. as_const gives the three pointers one type, which the braced list needs.
    for (const auto* list : {&std::as_const(builtIn_), &std::as_const(store_), &kits_.packages()})
      for (const KitLibrary::Package& p : *list) {
        if (p.manifest.id != package.id) continue;
        for (const KitLibrary::Scene& scene : p.scenes) {
          if (scene.id != item.id) continue;
          // Emptied first, so that the value returned below comes from this call and not from an
          // earlier add.
          kits_.added.reset();
          // The last argument is false for a lasting addition; the review passes true for a trial.
          // On an error no added value is returned.
          if (auto error = kits_.add(scene, p, sw, false)) return {std::move(error), std::nullopt};
          return {std::nullopt, kits_.added};
        }
      }
    // Nothing matched, for example because a reload has dropped the package since the card was
    // made. The result then has neither an error nor an added scene.
    return {};
  }
  void preferStoreTab() override { (void)writeSetting(defaults_, keys::marketTab, QStringLiteral("store")); }

 private:
  static std::vector<TemplatePackage> templatePackages(const std::vector<KitLibrary::Package>& packages) {
    std::vector<TemplatePackage> out;
    for (const KitLibrary::Package& p : packages) out.push_back(templatePackage(p));
    return out;
  }
  KitLibrary& kits_;
  Defaults& defaults_;
  // Filled by reload(), as is the store list below; until its first call both getters return empty
  // lists.
  std::vector<KitLibrary::Package> builtIn_;
  std::vector<KitLibrary::Package> store_;
};

}  // namespace

// The source keeps references to both arguments, so they must outlive the templates that share it.
void wireScenes(KitLibrary& kits, Defaults& defaults, SceneTemplateServices& templates) {
  templates.source = std::make_shared<KitSceneTemplates>(kits, defaults);
}

}  // namespace pellavo
