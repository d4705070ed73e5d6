// Getting a kit: claiming it on the service, downloading its package,
// installing it off the main thread, adding its items to the studio; and the
// account's library, which installs here what was acquired elsewhere.

#include "store/client/StoreCenter.h"

#include "kits/library/KitError.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/overlays/archive/KitArchive.h"
#include "platforms/account/AccountCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace pellavo {

namespace {

// Marks failures made on this side of the wire. failureText matches this code so that their text
// is not passed on as the service's words.
const QString kOtherCode = QStringLiteral("store-other");

Failure otherFailure(const QString& detail) { return makeFailure(localized("Paket kurulamadı."), kOtherCode, detail); }

// Made outside the co_await expression: GCC mishandles temporaries inside one.
QFuture<Result<QString>> installLater(QByteArray archive, QString id, QString digest, KitKinds kinds) {
  // The lambda owns the bytes, the strings and the kinds and does not capture the store, so the
  // worker can finish even when the store is destroyed meanwhile.
  return QtConcurrent::run([archive = std::move(archive), id = std::move(id), digest = std::move(digest),
                            kinds = std::move(kinds)] {
    return KitLibrary::installFromStore(archive, id, digest, kinds);
  });
}

}  // namespace

// Kit errors keep their own message for both the user and the log. Local failures show one general
// sentence and log the detail, or else the message, or else the code. Any other code is taken for
// the service's. An otherFailure with the detail "the store went away" shows "Paket kurulamadı."
// and logs that detail.
StoreCenter::FailureText StoreCenter::failureText(const Failure& failure) {
  const QString detail = failure.detail.isEmpty() ? failure.message : failure.detail;
  if (failure.code == QLatin1String(kKitErrorCode)) return {failure.message, failure.message, false};
  if (failure.code == kOtherCode || failure.code == AccountCenter::kCancelled ||
      failure.code == QLatin1String("too-large"))
    return {localized("Paket kurulamadı."), detail.isEmpty() ? failure.code : detail, false};
  return {store::refusalText(failure.code, failure.message), detail, true};
}

// The recorded package digest decides when there is one, so a package sent again under the same
// version still counts as an update. Versions are compared only without a digest, and for
// difference, not order: 1.2.0 installed against 1.1.0 listed is an update too.
bool StoreCenter::hasUpdate(const Item& item) const {
  const auto it = installed_.find(item.id);
  if (it == installed_.end()) return false;
  const KitManifest& manifest = it->second.manifest;
  if (manifest.origin.package) return *manifest.origin.package != item.sha256;
  return manifest.version != item.version;
}

std::vector<StoreCenter::Item> StoreCenter::updates() const {
  std::vector<Item> out;
  for (const Item& item : library_)
    if (hasUpdate(item)) out.push_back(item);
  return out;
}

QCoro::Task<> StoreCenter::acquireItem(Item item) {
  const QString id = item.id;
  if (busy_.contains(id)) co_return;
  if (!signedIn()) {
    setProblem(id, localized("Edinmek için önce yukarıdan hesabınla giriş yap."));
    co_return;
  }
  // The store can be destroyed during any co_await below, so self is tested after each one before
  // a member is touched.
  QPointer<StoreCenter> self(this);
  // Set before the first suspension, so a second call for the same id returns at the test above.
  // While the store lives, each exit from here on must reach endBusy, directly or through fail, or
  // the item stays busy.
  busy_.insert(id);
  problems_.remove(id);
  emit changed();
  // Getting the item by hand lifts the mark that makes syncLibrary skip it. It stays lifted even
  // when the request below fails.
  if (removedHere_.remove(id)) saveRemovedHere();

  // Captures this without a guard, so it may only be called after self was tested. The problem is
  // set before the busy mark goes, so listeners find the reason when the item is free again.
  const auto fail = [this, id](const Failure& failure) {
    const FailureText text = failureText(failure);
    setProblem(id, text.text);
    // The service's own words stay in the log, beside its code.
    logLine(text.fromService ? QStringLiteral("[mağaza] hizmet reddetti: ") + failure.code + QStringLiteral(" · ") + failure.message
                             : QStringLiteral("[mağaza] kurulamadı: ") + text.logDetail);
    endBusy(id);
  };
  const auto path = itemPath(id, QStringLiteral("/acquire"));
  if (!path) {
    fail(otherFailure(QStringLiteral("the item id is not one path segment")));
    co_return;
  }
  auto reply = co_await account().send(QStringLiteral("POST"), *path, {}, QByteArray("{}"), std::nullopt, kRequestSeconds);
  if (!self) co_return;
  if (!reply) {
    fail(reply.failure());
    co_return;
  }
  const auto acquired = store::readAcquireReply(reply->body);
  if (!acquired) {
    fail(otherFailure(QStringLiteral("the acquire reply does not read")));
    co_return;
  }
  // Must be read before downloadAndInstall, whose rebuild puts the package into installed_ and
  // would make a first install look like an update.
  const bool update = installed_.count(id) > 0;
  const Item listed = acquired->item;
  auto installed = co_await downloadAndInstall(listed);
  if (!self) co_return;
  if (!installed) {
    fail(installed.failure());
    co_return;
  }

  // A changed copy goes through set(), which compares it with the field and signals only a
  // difference; editing items_ in place would signal nothing. An item that the current list does
  // not show is not added to it.
  std::vector<Item> items = items_;
  if (auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; }); it != items.end())
    *it = listed;
  set(items_, std::move(items));
  // Unlike the list above, the library gains the item when it lacks it, at the front.
  std::vector<Item> library = library_;
  if (auto it = std::find_if(library.begin(), library.end(), [&](const Item& i) { return i.id == id; });
      it != library.end())
    *it = listed;
  else
    library.insert(library.begin(), listed);
  set(library_, std::move(library));
  // Finds the package in installed_, so it has to follow the rebuild inside downloadAndInstall.
  addPackageItems(id, update);
  if (const KitLibraryServices* services = kitServices(); services && services->raiseRevision)
    services->raiseRevision();
  endBusy(id);
}

// Leaves the busy mark and the problem text to its callers, acquireItem and syncLibrary, which
// both set and clear them around this call.
QCoro::Task<Result<void>> StoreCenter::downloadAndInstall(Item item) {
  QPointer<StoreCenter> self(this);
  const auto path = itemPath(item.id, QStringLiteral("/package"));
  if (!path) co_return otherFailure(QStringLiteral("the item id is not one path segment"));
  auto reply = co_await account().send(QStringLiteral("GET"), *path, {}, std::nullopt, std::nullopt, kPackageSeconds,
                                       KitArchive::kMaxArchiveBytes);
  if (!self) co_return otherFailure(QStringLiteral("the store went away"));
  if (!reply) co_return reply.failure();
  const qint64 size = reply->body.size();
  QFuture<Result<QString>> future = installLater(reply->body, item.id, item.sha256, kitKinds());
  const Result<QString> installed = co_await future;
  if (!self) co_return otherFailure(QStringLiteral("the store went away"));
  if (!installed) {
    // Only this failure is remembered, with the digest it concerns. syncLibrary then skips the
    // same package and tries again once the listing has another digest; other failures are tried
    // again in a later cycle.
    if (installed.failure().detail == QLatin1String(kNewerStudioDetail)) refused_[item.id] = item.sha256;
    co_return installed.failure();
  }
  refused_.erase(item.id);
  // A transient account adds the items for this run only; the mark keeps a
  // later run from taking the package for one whose items are in the studio.
  if (account().transient()) {
    // rebuildPackages compares this text with run_. It matches during this run, and a later run
    // has a new UUID and passes the folder over.
    QSaveFile mark(*installed + QLatin1Char('/') + QLatin1String(kRunMarkFile));
    if (mark.open(QIODevice::WriteOnly)) {
      mark.write(run_.toUtf8());
      (void)mark.commit();
    }
  }
  // Comes before rememberCreator, which does nothing for an id that installed_ does not hold.
  rebuildInstalled();
  rememberCreator(item);
  logLine(QStringLiteral("[mağaza] kuruldu: %1 · %2 · %3 KB").arg(item.title, item.version).arg(size / 1024));
  co_return success();
}

void StoreCenter::addPackageItems(const QString& id, bool update) {
  const auto it = installed_.find(id);
  if (it == installed_.end() || !sw_) return;
  // A copy, because setProblem signals listeners inside the loop and a rebuild replaces the whole
  // installed_ map, which would leave a reference dangling.
  const Package package = it->second;
  Switcher& sw = *sw_;
  KitLibrary& library = kits();
  const bool temporary = account().transient();
  for (const KitLibrary::Scene& scene : package.scenes) {
    const KitLibrary::Status status = library.itemStatus(scene, package, sw);
    // Fresh items are added in both cases. A changed one is added again only in an update and only
    // when its type is a library kind, so an existing scene of another type is left as it is.
    const bool add = status == KitLibrary::Status::fresh ||
                     (update && library.services.kinds.find(scene.item.type) && status == KitLibrary::Status::changed);
    if (!add) continue;
    std::optional<QString> failure = library.add(scene, package, sw, temporary);
    // An add can succeed and still leave a notice. It is taken as the failure and reset, so that
    // the next item does not report it again.
    if (!failure && library.notice) {
      failure = library.notice;
      library.notice.reset();
    }
    // All items share the package's key, so a later failure replaces the text of an earlier one.
    if (failure) setProblem(id, *failure);
  }
}

QCoro::Task<> StoreCenter::syncLibrary() {
  if (!signedIn() || syncing_) co_return;
  QPointer<StoreCenter> self(this);
  // Keeps a second run out while this one is suspended. It must be lowered on each return with the
  // store still alive, or no later cycle would sync again.
  syncing_ = true;
  auto reply = co_await account().send(QStringLiteral("GET"), QStringLiteral("/v1/store/library"), {}, std::nullopt,
                                       std::nullopt, kRequestSeconds);
  if (!self) co_return;
  const auto read = reply ? store::readLibraryReply(reply->body) : std::nullopt;
  // A failed or unreadable reply leaves library_ as it was; the next call asks again.
  if (!read) {
    syncing_ = false;
    co_return;
  }
  rebuildInstalled();
  std::vector<Item> library;
  for (const auto& a : read->acquisitions)
    if (a.source != QLatin1String("owner") && a.item) library.push_back(*a.item);
  set(library_, std::move(library));
  // Acquisitions with the source "owner" are not filtered out here, so an own listing installed
  // here gets its creator record too.
  for (const auto& a : read->acquisitions)
    if (a.item && installed_.count(a.item->id)) rememberCreator(*a.item);
  // Packages are installed one after another. The sets are tested anew for each item, since
  // acquireItem or a removal may have changed them during a suspension.
  for (const auto& a : read->acquisitions) {
    if (a.source == QLatin1String("owner") || !a.item) continue;
    const Item& item = *a.item;
    if (installed_.count(item.id) || busy_.contains(item.id) || removedHere_.contains(item.id)) continue;
    // A package this studio refused stays refused: its text stays in problems.
    if (const auto it = refused_.find(item.id); it != refused_.end() && it->second == item.sha256) continue;
    busy_.insert(item.id);
    emit changed();
    auto installed = co_await downloadAndInstall(item);
    if (!self) co_return;
    if (installed) {
      // This is a first install, so only fresh items are added and changed ones in the studio are
      // not overwritten.
      addPackageItems(item.id, false);
      logLine(QStringLiteral("[mağaza] hesaptan kuruldu: ") + item.title);
    } else {
      // A failure is noted for this item alone, and the loop goes on with the next.
      const FailureText text = failureText(installed.failure());
      setProblem(item.id, text.text);
      logLine(QStringLiteral("[mağaza] hesaptan kurulamadı: ") + item.title + QStringLiteral(" · ") + text.logDetail);
    }
    endBusy(item.id);
  }
  syncing_ = false;
}

}  // namespace pellavo
