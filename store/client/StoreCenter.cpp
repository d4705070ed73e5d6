// The store's object, its catalogue refresh, the refresh queue, the creator
// records and the record of installed store packages.

#include "store/client/StoreCenter.h"

#include "net/api/Api.h"
#include "platforms/account/AccountCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QCoroSignal>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace pellavo {

namespace {

const QString kGet = QStringLiteral("GET");

// QSaveFile writes beside the target and replaces it on commit, so a failed or short write leaves
// the earlier record whole.
bool writeCompact(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// The shift binds tighter than the comparison, so the limit is 1048576 bytes and a file of exactly
// that size is still read. An empty file gives an empty array, not none.
std::optional<QByteArray> readSmallFile(const QString& path) {
  QFile file(path);
  // Record files are a few hundred bytes; a huge one is not ours.
  if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return std::nullopt;
  return file.readAll();
}

}  // namespace

StoreCenter::StoreCenter(Settings settings, QObject* parent) : QObject(parent), settings_(std::move(settings)) {
  if (const auto stored = findSetting(defaults(), keys::storeRemovedHere))
    for (const QString& id : *stored) removedHere_.insert(id);
}

StoreCenter::~StoreCenter() {
  // The loop may be asleep at this point. It shares ownership of the token, so it can still read
  // the cancellation after the store is gone.
  if (loop_) loop_->cancel();
}

AccountCenter& StoreCenter::account() const { return settings_.account(); }
Defaults& StoreCenter::defaults() const { return *settings_.defaults; }
bool StoreCenter::signedIn() const { return account().token().has_value(); }

// Compared with listedKey_ this tells whether the list belongs to the filters now set. Kind "page"
// with query "a" and no creator gives "page||a". The starting value "-" has no bars and so equals
// no key.
QString StoreCenter::listKey() const {
  return kind_.value_or(QString()) + QLatin1Char('|') + (creator_ ? creator_->slug.value_or(QString()) : QString()) +
         QLatin1Char('|') + query_.value_or(QString());
}

void StoreCenter::browse(std::optional<QString> kind, std::optional<Creator> creator, std::optional<QString> query,
                         bool refresh) {
  // Blank text counts as no query, so typing only spaces into an unfiltered store ends at the
  // comparison below without a request.
  if (query) {
    *query = query->trimmed();
    if (query->isEmpty()) query.reset();
  }
  // Creators are the same filter when their slugs are equal; a changed name or other field starts
  // no refresh.
  const auto slugOf = [](const std::optional<Creator>& c) { return c ? c->slug : std::nullopt; };
  if (kind == kind_ && slugOf(creator) == slugOf(creator_) && query == query_) return;
  kind_ = std::move(kind);
  creator_ = std::move(creator);
  query_ = std::move(query);
  emit changed();
  // The task runs on without being awaited. If a refresh is under way, sync waits for it and then
  // loads with the filters set by that time.
  if (refresh) (void)sync();
}

void StoreCenter::showLists(std::vector<Item> items, std::optional<Home> home, std::vector<Category> categories,
                            std::vector<Item> library) {
  // The fields are assigned directly and not through set(), so listeners get one changed() with
  // all lists in place instead of one per field with some still old.
  items_ = std::move(items);
  home_ = std::move(home);
  categories_ = std::move(categories);
  library_ = std::move(library);
  phase_ = store::phase::Ready{};
  listedKey_ = listKey();
  emit changed();
}

std::optional<StoreCenter::Item> StoreCenter::item(const QString& id) const {
  for (const auto* list : {&items_, &library_})
    for (const Item& i : *list)
      if (i.id == id) return i;
  if (home_)
    for (const Item* i : home_->allItems())
      if (i->id == id) return *i;
  return std::nullopt;
}

void StoreCenter::endBusy(const QString& key) {
  if (busy_.remove(key)) emit changed();
}

void StoreCenter::clearProblem(const QString& key) {
  if (problems_.remove(key) > 0) emit changed();
}

void StoreCenter::setProblem(const QString& key, const QString& text) {
  // value() returns an empty string for a missing key, so contains() is needed for an empty text
  // to be recorded the first time.
  if (problems_.value(key) == text && problems_.contains(key)) return;
  problems_.insert(key, text);
  emit changed();
}

void StoreCenter::saveRemovedHere() {
  if (account().transient()) return;
  QStringList ids(removedHere_.begin(), removedHere_.end());
  // A set has no fixed order; sorting makes the same ids give the same stored value.
  ids.sort();
  (void)writeSetting(defaults(), keys::storeRemovedHere, ids);
}

// Encoding turns a slash within the id into %2F, so "a/b" with "/acquire" gives
// "/v1/store/items/a%2Fb/acquire". Callers must handle none before they send.
std::optional<QString> StoreCenter::itemPath(const QString& id, const QString& tail) {
  // "%2E" reads as "." again, so a dot segment cannot be sent at all.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return std::nullopt;
  return QStringLiteral("/v1/store/items/") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + tail;
}

// --- Refreshes.

QCoro::Task<> StoreCenter::sync() {
  QPointer<StoreCenter> self(this);
  while (self && self->inflight_) co_await qCoro(self.data(), &StoreCenter::refreshEnded);
  if (!self) co_return;
  // Raised with no suspension after the loop above. One refreshEnded can wake several waiters: the
  // first to get here raises it again, and the others find it raised and wait once more, which is
  // why that is a loop and not a single test.
  inflight_ = true;
  co_await loadCatalogue();
  if (!self) co_return;
  // Lowered before the signal, because a woken waiter tests it at once and would otherwise wait
  // for another signal.
  inflight_ = false;
  emit refreshEnded();
}

QCoro::Task<> StoreCenter::loadCatalogue() {
  QPointer<StoreCenter> self(this);
  // Loading shows only when there is nothing to show. A filled list stays visible during its
  // refresh, and a closed store stays closed until the service answers otherwise.
  if (items_.empty() && !std::holds_alternative<store::phase::Closed>(phase_)) set(phase_, Phase(store::phase::Loading{}));
  // Taken before the first suspension, together with the query below. If the filters change during
  // the request, listedKey_ still names those the list was asked for.
  const QString key = listKey();
  rebuildInstalled();
  QList<QPair<QString, QString>> query{{QStringLiteral("limit"), QString::number(kListLimit)}};
  if (kind_) query.append({QStringLiteral("kind"), *kind_});
  if (creator_ && creator_->slug) {
    query.append({QStringLiteral("creator"), *creator_->slug});
    query.append({QStringLiteral("sort"), QStringLiteral("popular")});
  }
  if (query_) query.append({QStringLiteral("q"), *query_});
  // Decided now, so that the choice to load the home page follows the filters that were sent and
  // not later ones.
  const bool filtered = kind_ || creator_ || query_;

  auto reply = co_await account().send(kGet, QStringLiteral("/v1/store/items"), query, std::nullopt, std::nullopt,
                                       kRequestSeconds);
  if (!self) co_return;
  std::optional<store::ListReply> list;
  if (reply) list = store::readListReply(reply->body);
  if (!list) {
    // True when the request itself failed without being cancelled. A reply that arrived but does
    // not read is not counted here.
    const bool service = !reply && reply.failure().code != AccountCenter::kCancelled;
    // 404 is the service saying that the store is closed, so even a filled list is emptied. After
    // any other failure a filled list stays with its phase, and Failed is set only when there is
    // nothing to show.
    if (service && reply.failure().status == 404) {
      set(items_, std::vector<Item>{});
      set(phase_, Phase(store::phase::Closed{}));
    } else if (items_.empty()) {
      // The face's title already says the store was not reached; its line says what to do about it.
      const QString code = reply ? QString() : reply.failure().code;
      // The codes "network" and "transport" give the hint about the connection, other failed
      // requests the refusal text, and a cancelled request or an unreadable reply the general
      // sentence.
      const bool unreached = code == QLatin1String("network") || code == QLatin1String("transport");
      const QString message = unreached ? localized("İnternet bağlantını kontrol edip yeniden dene.")
                              : service ? store::refusalText(code, reply.failure().message)
                                        : localized("Mağaza okunamadı. Biraz sonra yeniden dene.");
      set(phase_, Phase(store::phase::Failed{message}));
    }
    co_return;
  }
  set(items_, std::move(list->items));
  set(listedKey_, key);
  // Kept until the end, where the phase is set after home and categories were asked for. If either
  // of those fails, its earlier value stays and the refresh still completes.
  const bool open = list->open;
  for (const Item& i : std::vector<Item>(items_))
    if (installed_.count(i.id)) rememberCreator(i);

  if (!filtered) {
    auto homeReply = co_await account().send(kGet, QStringLiteral("/v1/store/home"), {}, std::nullopt, std::nullopt,
                                             kRequestSeconds);
    if (!self) co_return;
    if (homeReply)
      if (auto home = store::readHomeReply(homeReply->body)) {
        set(home_, std::optional<Home>(std::move(home->home)));
        // Home items that the list lacks are appended, so items_ covers both. A list of a, b and a
        // home page of b, c give a, b, c; ids also drops an item that the home page shows twice.
        std::vector<Item> merged = items_;
        QSet<QString> ids;
        for (const Item& i : merged) ids.insert(i.id);
        for (const Item* i : home_->allItems())
          if (!ids.contains(i->id)) {
            ids.insert(i->id);
            merged.push_back(*i);
          }
        set(items_, std::move(merged));
      }
  }
  auto categories = co_await account().send(kGet, QStringLiteral("/v1/store/categories"), {}, std::nullopt,
                                            std::nullopt, kRequestSeconds);
  if (!self) co_return;
  if (categories)
    if (auto read = store::readCategoriesReply(categories->body)) set(categories_, std::move(read->categories));
  set(phase_, open ? Phase(store::phase::Ready{}) : Phase(store::phase::Closed{}));
  if (signedIn()) co_await loadMine();
}

// Changes no member and does not touch inflight_, so it can run beside a refresh.
QCoro::Task<std::optional<std::vector<StoreCenter::Item>>> StoreCenter::listKind(QString kind, int limit) {
  QPointer<StoreCenter> self(this);
  // Named: GCC mishandles a braced list inside the co_await expression.
  QList<QPair<QString, QString>> query;
  query.append({QStringLiteral("limit"), QString::number(limit)});
  query.append({QStringLiteral("kind"), kind});
  auto reply = co_await account().send(kGet, QStringLiteral("/v1/store/items"), query, std::nullopt, std::nullopt,
                                       kRequestSeconds);
  if (!self || !reply) co_return std::nullopt;
  auto list = store::readListReply(reply->body);
  if (!list) co_return std::nullopt;
  co_return std::move(list->items);
}

QCoro::Task<std::optional<std::vector<StoreCenter::Item>>> StoreCenter::listPublicKind(QString kind, int limit) {
  QPointer<StoreCenter> self(this);
  QUrl url = account().address(QStringLiteral("/v1/store/items"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("kind"), kind);
  query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
  url.setQuery(query);
  const API::Headers headers{{QStringLiteral("X-Lang"), account().identity().language}};
  // The constant is in seconds and the call takes milliseconds: 60 becomes 60000.
  auto reply = co_await API::exchange(QStringLiteral("GET"), url, headers, std::nullopt, int(kPublicListSeconds * 1000));
  // A refusal or an error page is no list, whatever its body holds.
  if (!self || !reply || reply->status < 200 || reply->status >= 300) co_return std::nullopt;
  auto list = store::readListReply(reply->body);
  if (!list) co_return std::nullopt;
  co_return std::move(list->items);
}

QCoro::Task<> StoreCenter::loadMine() {
  QPointer<StoreCenter> self(this);
  auto reply = co_await account().send(kGet, QStringLiteral("/v1/store/mine"), {}, std::nullopt, std::nullopt,
                                       kRequestSeconds);
  if (!self || !reply) co_return;
  const auto mine = store::readMineReply(reply->body);
  if (!mine) co_return;
  // When several listings name the same source, the first in the reply is kept. Listings without a
  // source are left out.
  QMap<QString, Item> bySource;
  for (const Item& i : mine->items)
    if (i.sourceId && !bySource.contains(*i.sourceId)) bySource.insert(*i.sourceId, i);
  set(mineBySource_, std::move(bySource));
  if (published_.empty()) co_return;
  // From here on, drafts whose listing is no longer among the account's own are unlinked. A failed
  // or unreadable reply has returned above, so it cannot be mistaken for an empty account.
  QSet<QString> listed;
  for (const Item& i : mine->items) listed.insert(i.id);
  auto records = published_;
  // The records hold no folder, so the drafts are scanned to find it. A record for item x, when
  // the reply lists only y, loses both its file and its entry.
  for (const auto& [manifest, folder] : KitLibrary::scanManifests()) {
    const auto it = records.find(manifest.id);
    if (it == records.end() || listed.contains(it->second.item)) continue;
    (void)QFile::remove(folder + store::kPublishedFile);
    records.erase(it);
  }
  set(published_, std::move(records));
}

// --- Creators.

std::optional<StoreCenter::Creator> StoreCenter::creatorForSource(const QString& source) {
  if (!source.startsWith(QLatin1String("store."))) return std::nullopt;
  // Drops the six characters of "store.", so "store.abc" looks up "abc".
  const QString id = source.mid(6);
  if (const auto it = creators_.find(id); it != creators_.end()) return it->second;
  for (const Item& i : items_)
    if (i.id == id) return i.creator;
  const auto package = installed_.find(id);
  if (package == installed_.end()) return std::nullopt;
  if (const auto bytes = readSmallFile(package->second.dir + store::kCreatorFile))
    if (auto creator = store::readCreatorFile(*bytes)) {
      creators_[id] = *creator;
      return creator;
    }
  // The last resort, after memory, the current list and the creator file. It is not kept in
  // creators_, so a real record found later takes its place.
  Creator fallback;
  fallback.name = package->second.manifest.author.name;
  return fallback;
}

void StoreCenter::rememberCreator(const Item& item) {
  const auto package = installed_.find(item.id);
  // The record lives in the package's folder, so an item that is not installed has nowhere to keep
  // one.
  if (package == installed_.end()) return;
  // Refreshes and library syncs call this for installed items again and again; an unchanged
  // creator returns here without writing the file.
  if (const auto it = creators_.find(item.id); it != creators_.end() && it->second == item.creator) return;
  creators_[item.id] = item.creator;
  (void)writeCompact(package->second.dir + store::kCreatorFile, store::writeCreator(item.creator));
}

// --- The studio.

void StoreCenter::attach(Switcher& sw) {
  // A later call only swaps the switcher. loop_ stays set after the first one, so the passes and
  // the loop below are not started twice.
  sw_ = &sw;
  if (loop_) return;
  sweepOrphans(false);
  kits().pruneOrphans();
  loop_ = CancelToken::make();
  (void)runLoop(QPointer<StoreCenter>(this), loop_);
}

// None means that the scenes are unknown, while an empty list means that no scene came from a kit.
// Callers must keep the two apart before they take a package for unused.
std::optional<std::vector<SceneOrigin>> StoreCenter::sceneOrigins() const {
  if (originsProvider_) return originsProvider_();
  if (!sw_) return std::nullopt;
  std::vector<SceneOrigin> out;
  for (const StudioScene& scene : sw_->sceneList().scenes())
    if (scene.origin) out.push_back(*scene.origin);
  return out;
}

// Static and given a QPointer, so the sleeping coroutine does not rely on a live store. The clock
// is held by reference and must outlast the loop.
QCoro::Task<> StoreCenter::runLoop(QPointer<StoreCenter> self, std::shared_ptr<CancelToken> cancel) {
  if (!self) co_return;
  AccountClock& clock = self->settings_.clock ? *self->settings_.clock : AccountClock::real();
  double pause = self->settings_.firstCycleSeconds;
  for (;;) {
    {
      // Named: GCC 12 ends a braced temporary awaitable too early.
      AccountSleep wait{clock, pause, cancel};
      co_await wait;
    }
    if (cancel->cancelled() || !self) co_return;
    co_await self->syncLibrary();
    if (!self) co_return;
    co_await self->restoreBuiltins();
    if (!self) co_return;
    // With the defaults the first cycle starts 4 s after attach. A cycle that takes 10 s is
    // followed by the next one 60 s after its end, 70 s after it began.
    pause = self->settings_.cycleSeconds;
  }
}

// --- Installed packages.

void StoreCenter::rebuildInstalled() {
  rebuildPackages();
  std::map<QString, Published> records;
  // Without a signed-in user the records stay empty, which clears published_ after signing out. A
  // file of another owner is passed over and left on disk.
  if (const auto user = account().signedInUser()) {
    for (const auto& [manifest, folder] : KitLibrary::scanManifests()) {
      const auto bytes = readSmallFile(folder + store::kPublishedFile);
      if (!bytes) continue;
      const auto record = store::readPublishedFile(*bytes);
      if (record && record->owner == user->id) records[manifest.id] = *record;
    }
  }
  set(published_, std::move(records));
}

void StoreCenter::rebuildPackages() {
  std::map<QString, Package> next;
  for (const auto& [manifest, folder] : KitLibrary::scanStore()) {
    if (!manifest.origin.listing) continue;
    // Installed for another run of a transient account: its items left with that run.
    if (const auto mark = readSmallFile(folder + QLatin1Char('/') + QLatin1String(kRunMarkFile));
        mark && QString::fromUtf8(*mark) != run_)
      continue;
    const QString& key = *manifest.origin.listing;
    const auto previous = installed_.find(key);
    // An equal manifest keeps the package already built, so packageScenes runs only for new or
    // changed ones.
    if (previous != installed_.end() && previous->second.manifest == manifest) next[key] = previous->second;
    else next[key] = KitLibrary::packageScenes(manifest, folder, kitKinds());
  }
  // Replaced as a whole, since the loop still reads the old map. Iterators and references into
  // installed_ do not survive this line.
  installed_ = std::move(next);
  // Sent even when nothing differs, unlike in set(). A listener that answered changed() with a
  // rebuild would call itself without end.
  emit changed();
}

}  // namespace pellavo
