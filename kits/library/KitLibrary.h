#pragma once
// The packages root and the package folders under it: drafts (made, found,
// listed newest first), installed store packages, and the frozen copies that
// items added to the studio are read from.
//
//   <root>/drafts/<id>/                   drafts
//   <root>/installed/<id>/<revision 12>/  frozen copies, never refreshed
//   <root>/store/<listing>/               store packages (".kurulum-…" while installing)
//   <root>/review/<submission>/           review copies (".acilis-…" while unpacking)
//   <root>/<kind>.json                    the runtime libraries' index files
//
// An instance is the studio's view of the drafts (the studio's models hold
// one): one entry per item with its content revision, whether the runtime
// libraries hold it, and the adding and removing of package items (through
// its `services`, which the studio's wiring fills). Main thread only; the
// static operations run on any thread.

#include "kits/library/KitLibraryServices.h"
#include "kits/library/KitManifest.h"
#include "support/Result.h"
#include "support/Slug.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo {

class KitShader;
class Switcher;

class KitLibrary : public QObject {
  Q_OBJECT

 public:
  using Listed = std::pair<KitManifest, QString>;  // manifest and folder

  // One listed package item (of any kind, despite the name).
  struct Scene {
    QString id;  // package id + "/" + item path
    KitManifest::Item item;
    QString revision;     // the document with every file it uses
    QString docRevision;  // the document's own digest, or empty
    std::map<QString, QString> assets;  // package path → digest
    QImage preview;       // null when none or unreadable
    bool operator==(const Scene& o) const {
      return id == o.id && item == o.item && revision == o.revision && docRevision == o.docRevision &&
             assets == o.assets && preview == o.preview;
    }
  };
  struct Package {
    KitManifest manifest;
    QString dir;
    std::vector<Scene> scenes;
    bool operator==(const Package&) const = default;
  };
  enum class Status { fresh, added, changed };  // "new", "added", "changed"

  explicit KitLibrary(QObject* parent = nullptr);

  // --- The drafts as listed (main thread).
  const std::vector<Package>& packages() const { return packages_; }
  // What adds, removals, prunes and statuses reach the libraries above through.
  KitLibraryServices services;
  std::optional<QUuid> added;         // the scene the last scene add appended
  std::optional<QString> addedMoment; // the moment the last moment add registered
  std::optional<QString> stamp;       // the scan stamp of the last rebuild
  std::optional<QString> notice;      // the last shader cost note of an add
  size_t assetCheckCount() const { return assetChecks_.size(); }

  // Rescans the drafts; rebuilds the list and prunes only when the stamp moved.
  void reload();
  // The manifest's items of `kinds` and scenes, with their revisions and assets.
  static Package packageScenes(const KitManifest& manifest, const QString& folder, const KitKinds& kinds);
  static std::map<QString, QString> itemAssets(const KitManifest& manifest, const KitManifest::Item& item,
                                               const QString& folder);
  static QString itemRevision(const QString& documentDigest, const std::map<QString, QString>& assets);
  Status itemStatus(const Scene& scene, const Package& package, const Switcher& switcher);
  bool installedAssetsMatch(const Scene& scene, const Package& package, const QString& oldRevision);
  void trashDraft(const Package& package);
  void pruneOrphans();
  // Takes every item of the package out of the runtime libraries; the number found.
  int remove(const QString& packageID);

  // None on success, else the text for the user (already localized).
  std::optional<QString> add(const Scene& item, const Package& package, Switcher& switcher, bool temporary);
  std::optional<QString> shaderNotice(const std::shared_ptr<const KitShader>& shader);
  // The note for a measured cost (what shaderNotice returns after measuring).
  static std::optional<QString> costNotice(double milliseconds);

  // --- Installing archives (any thread; the in-memory list is not touched).
  // `kinds`: whose folders the package's digests cover.
  static Result<QString> installFromStore(const QByteArray& archive, const QString& listingID,
                                          const QString& expectedDigest, const KitKinds& kinds);
  static Result<QString> installForReview(const QByteArray& archive, const QString& submissionID,
                                          const QString& expectedDigest, const KitKinds& kinds);
  // Moves `from` to `to`, setting what was at `to` aside first and putting it
  // back when the move fails; the old folder goes only once the new one is in place.
  static Result<void> replaceFolder(const QString& from, const QString& to);

  // --- Assets of a draft (the kit tool server's asset, script and shader tools).
  // Each checks the name, the size and the content, then writes
  // <package>/assets/<name> in one atomic replace; a refusal is a kitError
  // sentence for the agent. The cube, script and shader checks are `checks`'
  // (an absent one refuses).
  struct VideoAsset {
    QString name;
    double seconds = 0;
    int width = 0, height = 0;
  };
  struct SoundAsset {
    QString name;
    double seconds = 0;
  };
  struct ImageAsset {
    QString name;
    int width = 0, height = 0;  // both 0 for a font
  };
  struct BackgroundShaderKind {
    bool strands = false;
    bool reactsToSound = false;
  };
  static constexpr int kMaxAssets = 40;
  static constexpr int kMaxImageMiB = 12;
  static constexpr double kMaxVideoSeconds = 30;  // it loops
  static constexpr int kMaxModelFileMiB = 25;  // one 3D file
  static Result<VideoAsset> addVideo(const QString& package, const QByteArray& bytes, const QString& name);
  static Result<SoundAsset> addSound(const QString& package, const QByteArray& bytes, const QString& name);
  static Result<ImageAsset> addImage(const QString& package, const QByteArray& bytes, const QString& name);
  static Result<int> addLUT(const KitLibraryServices& checks, const QString& package, const QByteArray& bytes,
                            const QString& name);
  static Result<QString> addModelFile(const QString& package, const QByteArray& bytes, const QString& name);
  static Result<void> writeTextAsset(const QString& package, const QString& text, const QString& name);
  static Result<void> addPageScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                    const QString& name);
  static Result<void> addInteractionScript(const QString& package, const QString& source, const QString& name);
  static Result<void> addAlertScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                     const QString& name);
  static Result<void> addChatScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                    const QString& name);
  static Result<BackgroundShaderKind> addBackgroundShader(const KitLibraryServices& checks, const QString& package,
                                                         const QString& source, const QString& name);
  // The lens and transition shaders compile in the libraries above this one
  // (their objects are theirs to hand out); these check and store.
  static Result<void> addLensShader(const KitLibraryServices& checks, const QString& package, const QString& source,
                                    const QString& name);
  static Result<void> addTransitionShader(const KitLibraryServices& checks, const QString& package, const QString& source,
                                          const QString& name);
  static Result<std::shared_ptr<const KitShader>> addEffectShader(const QString& package, const QString& source,
                                                                  const QString& name);

  // --- Finalising a draft item (the kit tool server's save tools).
  struct FinalizeRequest {
    QString type;
    QString folder;
    QString stem;
    QString title;
    QByteArray document;
    std::optional<QByteArray> preview;
    std::optional<QByteArray> verticalPreview;
    std::optional<int64_t> cameras;
    std::optional<int64_t> screens;
    std::set<QString> features;
    QStringList on;
    // The item's title by language ("tr", "en"), into the draft's locales; a language left out loses its entry.
    QMap<QString, QString> titles;
  };
  // `kinds`: whose folders an item may be written in and the digests cover.
  static Result<KitManifest> finalizeDraft(const QString& package, const FinalizeRequest& request,
                                           const KitKinds& kinds);

  // PELLAVO_KIT_ROOT when set and not empty, else the support folder's
  // "Packages". Not created here.
  static QString rootURL();

  // Drafts with a readable manifest, newest `updated` first (ties keep the
  // folder order).
  static std::vector<Listed> scanManifests();
  // Store packages (origin "store"), hidden folders skipped.
  static std::vector<Listed> scanStore();
  // The studio's own packages, shipped in the resources' "Scenes" folder, in
  // folder order; they are read like the store's and never pruned.
  static std::vector<Listed> scanBuiltIn();
  // The draft's folder when the id is valid and its manifest exists.
  static std::optional<QString> draftURL(const QString& id);

  struct DraftRequest {
    QString title;
    QString summary;
    QString author;
    QStringList tags;
    QString language;
    std::optional<QString> client;
    std::optional<std::map<QString, KitManifest::Localized>> locales;
  };
  // "local." + the title's slug ("-2", "-3"… when taken), the package folders
  // of `kinds` and a stamped manifest. The returned manifest is the unstamped one.
  static Result<Listed> createDraft(const DraftRequest& request, const KitKinds& kinds);

  // The frozen copy of a package for one item revision, made when missing.
  static Result<QString> installedCopy(const QString& packageFolder, const QString& revision);

  // <package>/assets/<name> when `name` is an asset name of any kind and the
  // file is there.
  static std::optional<QString> assetURL(const QString& packageFolder, const QString& name);

  // The text of a kit document or shader, or none when it cannot be read or
  // is not valid UTF-8 throughout (a stray byte is refused, not replaced).
  static std::optional<QString> readUtf8(const QString& path);

 signals:
  void packagesChanged();

 private:
  std::optional<QString> addToLibrary(const Scene& item, const Package& package, bool temporary);
  std::optional<QString> addScene(const Scene& item, const Package& package, Switcher& switcher, bool temporary);

  std::vector<Package> packages_;
  std::map<QString, bool> assetChecks_;
};

// At most 80 characters of lower-case words joined by "-", in parts joined by ".".
bool isValidKitID(const QString& id);
// What a kit item needs of the studio, one row per feature: the item's type
// is one of `types`, or its features hold one of `features` (with `both`,
// the type and a feature must both match); `locales` rows hold when the
// package's manifest carries translations. `app` is the studio version that
// brought the feature; finalising a draft raises `requires.app` to it.
struct KitRequirement {
  std::vector<const char*> types;
  std::vector<const char*> features;
  bool both = false;
  bool locales = false;
  const char* app = "";
};
const std::vector<KitRequirement>& kitRequirements();
// Raises `app` to every row above that an item of `type` with `features`
// meets (an empty type is no item: only the locale rows can hold), so that
// a package requires the oldest studio that plays what it holds.
void raiseKitRequirement(QString& app, const QString& type, const std::set<QString>& features, bool locales);
// The version installs compare against: the build's own version, raised to
// every row above, so that whatever this build's writers put into
// `requires.app`, this build installs.
QString kitAppVersion();
// What a new draft requires before it holds anything: the build's own
// version, raised by the locale rows when it is made with translations.
QString kitDraftAppVersion(bool locales);

}  // namespace pellavo
