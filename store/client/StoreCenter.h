#pragma once
// The kit store on this side: the catalogue the store views show, the
// account's acquisitions, the store packages installed here and the per-item
// busy and failure state of the operations on them. One instance, main thread
// only; its operations are main-thread coroutines that suspend while the
// maker's service answers, and only unpacking a package runs off the thread.
// Every request goes through the account service.

#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryEntry.h"
#include "kits/library/KitManifest.h"
#include "store/client/StorePictureLoader.h"
#include "store/client/StoreWire.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class AccountCenter;
class AccountClock;
class CancelToken;
class Defaults;
struct KitPreviews;
class Switcher;

class StoreCenter : public QObject {
  Q_OBJECT

 public:
  using Item = store::Item;
  using Content = store::Content;
  using Creator = store::Creator;
  using Home = store::Home;
  using Category = store::Category;
  using Published = store::Published;
  using Phase = store::Phase;
  using Package = KitLibrary::Package;

  struct Settings {
    // The account every request goes through, reached when first needed.
    std::function<AccountCenter&()> account;
    Defaults* defaults = nullptr;      // required: the settings store
    // The background loop: its first cycle after attach, then the pause
    // between the end of one cycle's work and the next.
    double firstCycleSeconds = 4;
    double cycleSeconds = 60;
    AccountClock* clock = nullptr;  // null: the real one
    // The drafts as the studio lists them, which installed items are added
    // through and which the store's prunes and publications refresh.
    KitLibrary* kits = nullptr;
    // The kit previews whose kinds draw the store videos of a draft folder,
    // off the main thread; none: no videos.
    const KitPreviews* previews = nullptr;
    // The store videos of a draft folder, run off the main thread; null: the
    // renders of the kit previews above.
    std::function<std::optional<QByteArray>(const QString& folder)> promoVideo = nullptr;
    std::function<std::optional<QByteArray>(const KitManifest::Item& item, const QString& folder,
                                            const QString& packageID)>
        itemVideo = nullptr;
  };

  static constexpr int kListLimit = 60;
  // In a package installed for a transient account: the run it was installed for.
  static constexpr const char* kRunMarkFile = ".yalniz-bu-oturum";
  static constexpr double kRequestSeconds = 20;
  static constexpr double kPackageSeconds = 600;

  // The studio's is one of its models.
  explicit StoreCenter(Settings settings, QObject* parent = nullptr);
  // The process's store is made before the studio's models; they hand it their kit library.
  void setKitLibrary(KitLibrary& kits) { settings_.kits = &kits; }
  void setKitPreviews(const KitPreviews& previews) { settings_.previews = &previews; }
  const KitPreviews* kitPreviews() const { return settings_.previews; }
  // The kit library's kinds; none without a kit library.
  KitKinds kitKinds() const { return settings_.kits ? settings_.kits->services.kinds : KitKinds(); }
  bool hasKitLibrary() const { return settings_.kits != nullptr; }
  ~StoreCenter() override;

  // --- Observed state; changed() follows every change.
  const Phase& phase() const { return phase_; }
  const std::vector<Item>& items() const { return items_; }
  const std::optional<Home>& home() const { return home_; }
  const QMap<QString, Item>& mineBySource() const { return mineBySource_; }
  const std::vector<Category>& categories() const { return categories_; }
  const std::optional<QString>& kind() const { return kind_; }
  const std::optional<Creator>& creator() const { return creator_; }
  const std::optional<QString>& query() const { return query_; }
  const std::vector<Item>& library() const { return library_; }
  const QString& listedKey() const { return listedKey_; }
  const std::map<QString, Package>& installed() const { return installed_; }
  const QSet<QString>& busy() const { return busy_; }
  const QMap<QString, QString>& problems() const { return problems_; }
  const std::map<QString, Published>& published() const { return published_; }
  // Not observed.
  const QSet<QString>& removedHere() const { return removedHere_; }
  bool syncing() const { return syncing_; }
  bool refreshing() const { return inflight_; }
  bool attached() const { return loop_ != nullptr; }

  // kind "|" creator slug "|" query, each empty when unset.
  QString listKey() const;
  // Stores changed filters and starts a refresh; nothing when they are the same.
  // Without `refresh` the filters change and nothing is asked of the service
  // (the store lab, which fills the lists itself).
  void browse(std::optional<QString> kind, std::optional<Creator> creator, std::optional<QString> query,
              bool refresh = true);
  // Whether the account holds a token: the store pages' signed-in test.
  bool signedInHere() const { return signedIn(); }
  // Lists read from files instead of the service (the store lab): the store
  // is open and the list counts as loaded for the filters now set.
  void showLists(std::vector<Item> items, std::optional<Home> home, std::vector<Category> categories,
                 std::vector<Item> library);
  // The first item with the id in items, library, then the home page.
  std::optional<Item> item(const QString& id) const;
  void endBusy(const QString& key);
  void clearProblem(const QString& key);
  // "store.removedHere", sorted; nothing while the account service is transient.
  void saveRemovedHere();

  // --- Refreshes, one at a time; every call is served by one that started after it.
  QCoro::Task<> sync();
  // One list of a kind, outside the filters (the editor's effects library);
  // none when the request failed or the reply does not read.
  QCoro::Task<std::optional<std::vector<Item>>> listKind(QString kind, int limit);
  // The same list as the public sees it: a plain request to the service
  // without the user's account, in the account's language.
  QCoro::Task<std::optional<std::vector<Item>>> listPublicKind(QString kind, int limit);
  static constexpr double kPublicListSeconds = 60;

  // --- Creators of installed store kits, by source id "store." + item id.
  std::optional<Creator> creatorForSource(const QString& source);
  void rememberCreator(const Item& item);

  // --- The studio: the switcher (held weakly), then the first time the
  // one-time passes and the background loop.
  void attach(Switcher& sw);
  // The origins of the studio's scenes (the provider's when one is set, else the
  // attached switcher's); none once it is gone or before attach.
  std::optional<std::vector<SceneOrigin>> sceneOrigins() const;

  // --- The store packages on disk: `installed`, then `published` (which asks
  // the account who is signed in).
  void rebuildInstalled();
  // `installed` alone; reaches no account, for readers outside the store's own runs.
  void rebuildPackages();

  // --- Getting kits.
  QCoro::Task<> acquireItem(Item item);
  bool hasUpdate(const Item& item) const;
  // The library's items installed here whose listing differs, in library order.
  std::vector<Item> updates() const;
  // Download, install, bookkeeping, creator record, log line. The failure
  // is the download's or the install's as it came.
  QCoro::Task<Result<void>> downloadAndInstall(Item item);
  void addPackageItems(const QString& id, bool update);
  // The account's library: publishes it and installs what is missing here.
  QCoro::Task<> syncLibrary();

  // The request path of one item: "/v1/store/items/" + the id as one
  // percent-encoded segment + `tail`, so that no id reaches another route.
  // None for an id that cannot be one segment (empty, "." or ".."): the web
  // layer would resolve those even encoded.
  static std::optional<QString> itemPath(const QString& id, const QString& tail);
  // A failed step's text for the user and its line for the log (empty: none).
  struct FailureText {
    QString text;
    QString logDetail;
    bool fromService = false;
  };
  static FailureText failureText(const Failure& failure);

  // --- Store kits leaving this computer (StoreRemoval.cpp). The kind
  // libraries are reached through the kit library's ports, each of whose
  // removals ends with sweepUnused; pages, interactions and transitions come
  // here first, through these, which the studio fills.
  struct Removal {
    std::function<void(const QString& pageID)> closePage;       // closes the page view while it shows the page
    std::function<void(const QString& interactionID)> endRuns;  // ends every running interaction of the item
    // The library's own removal (its lock, index save and listener); the entry that went.
    std::function<std::optional<KitLibraryEntry>(const QString& id)> takePage;
    std::function<std::optional<KitLibraryEntry>(const QString& id)> takeInteraction;
    std::function<std::optional<KitLibraryEntry>(const QString& id)> takeTransition;
    std::function<void()> raiseRevision;
  };
  Removal removal;
  // Where the store's pictures come from; the studio fills it and its store
  // views are handed it. Empty: every picture view draws its placeholder.
  StorePictureLoader pictures;
  // Only packages of library kinds, at least one item: scenes stay with the user.
  bool canRemoveHere(const QString& item) const;
  void removeHere(const QString& item);
  // Whether an entry went.
  bool removePage(const QString& id);
  bool removeInteraction(const QString& id);
  void removeTransitionPackage(const QString& id);
  // After one entry left its library: its item folder and its store package
  // go once nothing uses them. Nothing while the scenes are unknown.
  void sweepUnused(const KitLibraryEntry& removed);
  // The package's folders; the id is kept in removedHere so nothing brings it back.
  void deletePackage(const QString& item);
  // Where scene origins come from instead of the attached switcher (the
  // removal lab: no scene uses anything). Empty: the switcher again.
  void setSceneOrigins(std::function<std::optional<std::vector<SceneOrigin>>()> provider);
  bool hasSceneOrigins() const { return bool(originsProvider_); }

  // --- Publishing drafts.
  using DraftState = store::DraftState;
  using ReviewState = store::ReviewState;
  using Reviews = store::Reviews;
  // True once the service asked for its terms to be accepted; lowered by
  // the next accepted upload.
  bool needsTerms() const { return needsTerms_; }
  // SHA-256 over what a listing shows of the manifest: texts, items, file
  // digests (not the version, provenance or translations).
  static QString listingDigest(const KitManifest& manifest);
  // Dotted numbers, at least three; a piece that is no number counts as 0.
  static std::vector<int64_t> versionParts(const QString& version);
  // The later of the two by the first three numbers; `a` when equal.
  static QString laterVersion(const QString& a, const QString& b);
  // The third number plus one (kept at its largest value).
  static QString nextPatchVersion(const QString& version);
  // One multipart/form-data part; quotes and line breaks in the name and file
  // name are percent-encoded so that no text can end the header line.
  static void appendFormPart(const QString& name, const std::optional<QString>& fileName, const QString& contentType,
                             const QByteArray& bytes, QByteArray& body, const QString& boundary);
  static QString draftKey(const QString& manifestId) { return QStringLiteral("draft:") + manifestId; }
  // Sends a draft as a new listing or an update; true when its current state
  // is on the store. Failures land in problems under the draft key.
  QCoro::Task<bool> publishDraft(Package package, QString notes);
  DraftState draftState(const Package& package) const;
  std::optional<ReviewState> reviewState(const Package& package) const;
  QCoro::Task<> withdrawSubmission(QString submission);
  // Takes the account's own listing off the store and unlinks its drafts.
  QCoro::Task<> unpublish(Item item);

  // --- Ratings: the last summary read per item id.
  const std::map<QString, Reviews>& reviews() const { return reviews_; }
  QCoro::Task<> loadReviews(Item item);
  // The account's own stars and words as typed; none when saved, else the text to show.
  QCoro::Task<std::optional<QString>> saveReview(Item item, int64_t rating, QString title, QString text);

  // Once per installation: store packages nothing uses any more (force: again,
  // flag untouched), and the official backgrounds and pages that were built in.
  void sweepOrphans(bool force);
  QCoro::Task<> restoreBuiltins();
  // The settings store it was made with, which the views over it read too.
  Defaults& defaults() const;

 signals:
  void changed();
  void refreshEnded();

 private:
  AccountCenter& account() const;
  KitLibrary& kits() const { return *settings_.kits; }
  // The kit library's hooks, or none before a kit library is set (no kind has a port then).
  const KitLibraryServices* kitServices() const { return settings_.kits ? &settings_.kits->services : nullptr; }
  bool signedIn() const;
  template <class T>
  void set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
  }
  void setProblem(const QString& key, const QString& text);
  QCoro::Task<> loadCatalogue();
  QCoro::Task<> loadMine();
  static QCoro::Task<> runLoop(QPointer<StoreCenter> self, std::shared_ptr<CancelToken> cancel);

  Settings settings_;
  Phase phase_ = store::phase::Idle{};
  std::vector<Item> items_;
  std::optional<Home> home_;
  QMap<QString, Item> mineBySource_;
  std::vector<Category> categories_;
  std::optional<QString> kind_;
  std::optional<Creator> creator_;
  std::optional<QString> query_;
  std::vector<Item> library_;
  QString listedKey_ = QStringLiteral("-");
  std::map<QString, Package> installed_;
  QSet<QString> busy_;
  QMap<QString, QString> problems_;
  std::map<QString, Published> published_;
  bool inflight_ = false;
  QPointer<Switcher> sw_;
  bool syncing_ = false;
  std::shared_ptr<CancelToken> loop_;
  QSet<QString> removedHere_;
  std::map<QString, Creator> creators_;
  std::function<std::optional<std::vector<SceneOrigin>>()> originsProvider_;
  std::vector<KitLibraryEntry> allEntries() const;
  bool needsTerms_ = false;
  std::map<QString, Reviews> reviews_;
  // Listings whose package needs a newer studio: item id → the refused
  // package's digest. Only a new listing (or a new studio) is fetched again.
  std::map<QString, QString> refused_;
  // This store's run, for the marks of transient installs.
  const QString run_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

}  // namespace pellavo
