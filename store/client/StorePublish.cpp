// Sending the account's own kit drafts to the store: the listing digest and
// version numbers that tell a draft from what was sent, the upload with its
// package and videos, the publication record, where a draft stands, taking a
// submission back and taking a listing off the store.

#include "store/client/StoreCenter.h"

#include "kits/library/KitError.h"
#include "kits/overlays/archive/KitArchive.h"
#include "kits/previews/KitPreview.h"
#include "platforms/account/AccountCenter.h"
#include "support/HexDigest.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace pellavo {

namespace {

// Failures under this code are shown to the user as one general sentence; their detail goes to the
// log, as `fail` in `publishDraft` sorts them.
const QString kPublishOtherCode = QStringLiteral("store-publish-other");
constexpr qsizetype kNotesLimit = 1000;

Failure publishOtherFailure(const QString& detail) {
  return makeFailure(localized("Paket yayımlanamadı."), kPublishOtherCode, detail);
}

// Quotes and line breaks would end the quoted name or the header line; they
// are the only bytes percent-encoded, so ordinary paths read as they are.
QByteArray quotedHeaderText(const QString& text) {
  // Works on the UTF-8 bytes, so letters outside ASCII pass through unencoded: `a"b` becomes
  // `"a%22b"` with its outer quotes.
  QByteArray out;
  for (const char c : text.toUtf8()) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return '"' + out + '"';
}

// The first `limit` user-perceived characters.
QString firstCharacters(const QString& text, qsizetype limit) {
  // Counting graphemes keeps a letter and its combining marks, or a joined emoji, from being cut
  // in half. With limit 2, "abc" stops at boundary 2 and gives "ab"; "a" runs out of boundaries at
  // count 1 and comes back whole.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (count < limit && finder.toNextBoundary() >= 0) ++count;
  if (count < limit || finder.position() < 0) return text;
  return text.left(finder.position());
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
// write leaves an earlier record as it was.
bool writeRecord(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

using PromoVideo = std::function<std::optional<QByteArray>(const QString&)>;
using ItemVideo = std::function<std::optional<QByteArray>(const KitManifest::Item&, const QString&, const QString&)>;

// Made outside the co_await expressions: GCC mishandles temporaries inside one.
QFuture<Result<QByteArray>> packLater(QString folder) {
  // The worker owns its copy of the folder path, since the job runs on a pool thread apart from
  // the caller's locals.
  return QtConcurrent::run([folder = std::move(folder)] { return KitArchive::pack(folder); });
}

// A given `render` takes precedence over the previews object; with neither, the result is empty.
// `previews` is a plain pointer that the job does not own, so it must outlive the job.
QFuture<std::optional<QByteArray>> promoLater(PromoVideo render, const KitPreviews* previews, QString folder) {
  return QtConcurrent::run([render = std::move(render), previews, folder = std::move(folder)] {
    if (render) return render(folder);
    return previews ? KitPreview::storeRenders(*previews, folder) : std::nullopt;
  });
}

QFuture<std::map<QString, QByteArray>> itemsLater(ItemVideo render, const KitPreviews* previews, KitManifest manifest,
                                                  QString folder) {
  return QtConcurrent::run([render = std::move(render), previews, manifest = std::move(manifest),
                            folder = std::move(folder)] {
    // An item whose video could not be made is left out of the map instead of ending the run;
    // `publishDraft` looks for such gaps by path.
    std::map<QString, QByteArray> out;
    for (const KitManifest::Item& item : manifest.contents) {
      const auto video = render     ? render(item, folder, manifest.id)
                         : previews ? KitPreview::itemVideo(*previews, item, folder, manifest.id)
                                    : std::nullopt;
      if (video) out[item.path] = *video;
    }
    return out;
  });
}

}  // namespace

// --- Digest and versions.

QString StoreCenter::listingDigest(const KitManifest& manifest) {
  // The version is not one of these lines, so raising it does not by itself make a draft look
  // changed. Order counts: moving a tag or an item gives another digest. An item with no `on` list
  // and one with an empty list read alike.
  QStringList lines{manifest.title, manifest.summary, manifest.tags.join(QLatin1Char(',')), manifest.language};
  for (const KitManifest::Item& item : manifest.contents)
    lines << item.type + QLatin1Char('|') + item.path + QLatin1Char('|') + item.title + QLatin1Char('|') +
                 item.on.value_or(QStringList()).join(QLatin1Char(','));
  // Composed forms, compared by scalar value: the same path typed on another
  // system sorts the same, and records written earlier still match.
  std::vector<std::pair<QList<uint>, QString>> files;
  // Only the sort key is normalized; the line that gets hashed keeps the path as the manifest
  // spells it.
  for (const auto& [path, digest] : manifest.integrity.files)
    files.emplace_back(path.normalized(QString::NormalizationForm_C).toUcs4(), path + QLatin1Char(':') + digest);
  // Paths whose composed forms are equal keep the order in which the manifest's table gave them,
  // so the digest stays repeatable.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, line] : files) lines << line;
  return sha256Hex(lines.join(QLatin1Char('\n')));
}

// Gives at least three numbers. A piece that is not a number or does not fit 64 bits counts as 0,
// and empty pieces are dropped: "2" gives 2, 0, 0 and "1..x.4" gives 1, 0, 4.
std::vector<int64_t> StoreCenter::versionParts(const QString& version) {
  std::vector<int64_t> parts;
  for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qlonglong n = piece.toLongLong(&ok, 10);
    parts.push_back(ok ? int64_t(n) : 0);
  }
  while (parts.size() < 3) parts.push_back(0);
  return parts;
}

// Compares as numbers, not text, so "1.10.0" is later than "1.9.3". Parts beyond the third are
// ignored, and on a tie the first argument is returned as it was written.
QString StoreCenter::laterVersion(const QString& a, const QString& b) {
  const auto pa = versionParts(a);
  const auto pb = versionParts(b);
  for (size_t i = 0; i < 3; ++i)
    if (pa[i] != pb[i]) return pa[i] > pb[i] ? a : b;
  return a;
}

QString StoreCenter::nextPatchVersion(const QString& version) {
  const auto p = versionParts(version);
  const int64_t patch = p[2] == std::numeric_limits<int64_t>::max() ? p[2] : p[2] + 1;
  return QStringLiteral("%1.%2.%3").arg(p[0]).arg(p[1]).arg(patch);
}

// Appends one part to `body`. The caller must use the same boundary for each part and write the
// closing delimiter itself after the last one.
void StoreCenter::appendFormPart(const QString& name, const std::optional<QString>& fileName,
                                 const QString& contentType, const QByteArray& bytes, QByteArray& body,
                                 const QString& boundary) {
  body += "--" + boundary.toUtf8();
  body += "\r\nContent-Disposition: form-data; name=" + quotedHeaderText(name);
  if (fileName) body += "; filename=" + quotedHeaderText(*fileName);
  body += "\r\nContent-Type: " + contentType.toUtf8() + "\r\n\r\n";
  body += bytes;
  // This line break belongs to the next delimiter, not to the content, so binary bytes arrive
  // without an added ending.
  body += "\r\n";
}

// --- Publishing.

QCoro::Task<bool> StoreCenter::publishDraft(Package package, QString notes) {
  const QString key = draftKey(package.manifest.id);
  // A second call while the draft is being sent leaves the running one and its problem text alone.
  if (busy_.contains(key)) co_return false;
  const auto user = account().signedInUser();
  if (!signedIn() || !user) {
    setProblem(key, localized("Yayımlamak için önce hesabınla giriş yap."));
    co_return false;
  }
  // The object may be destroyed while the coroutine is suspended, so `self` is tested after each
  // await before any member is used.
  QPointer<StoreCenter> self(this);
  busy_.insert(key);
  problems_.remove(key);
  emit changed();

  // Ends the attempt: sets the text to show, releases the busy mark and returns false for
  // `co_return`. It captures `this`, so it may be called only where `self` has been tested since
  // the last await.
  const auto fail = [this, key](const Failure& failure) {
    // Kit errors already carry a sentence meant for the user and are shown as they are; service
    // refusals are worded from their code.
    if (failure.code == QLatin1String(kKitErrorCode)) {
      setProblem(key, failure.message);
    } else if (failure.code == kPublishOtherCode || failure.code == AccountCenter::kCancelled) {
      setProblem(key, localized("Paket yayımlanamadı."));
      logLine(QStringLiteral("[mağaza] yayımlanamadı: ") + (failure.detail.isEmpty() ? failure.code : failure.detail));
    } else {
      // Remembers that terms are still to be accepted; a later successful upload clears the mark.
      if (failure.code == QLatin1String("terms_required") && !needsTerms_) {
        needsTerms_ = true;
        emit changed();
      }
      setProblem(key, store::refusalText(failure.code, failure.message));
      logLine(QStringLiteral("[mağaza] yayımlanamadı: ") + failure.code + QStringLiteral(" · ") + failure.message);
    }
    endBusy(key);
    return false;
  };

  const QString folder = package.dir;
  // The manifest is read afresh from the folder, because that is what gets packed; the one in
  // `package` may be older.
  auto manifest = KitManifest::read(folder);
  if (!manifest) co_return fail(kitError(localized("Taslağın manifesti okunamadı.")));
  rebuildInstalled();

  std::optional<Published> prior;
  if (const auto it = published_.find(manifest->id); it != published_.end()) prior = it->second;
  if (!prior) {
    // With no local record, the account's own listings are searched for one made from this kit, so
    // that it is updated instead of listed twice. If the request fails or its reply does not read,
    // the draft goes on as a new listing.
    auto reply = co_await account().send(QStringLiteral("GET"), QStringLiteral("/v1/store/mine"), {}, std::nullopt,
                                         std::nullopt, kRequestSeconds);
    if (!self) co_return false;
    if (const auto mine = reply ? store::readMineReply(reply->body) : std::nullopt)
      for (const Item& i : mine->items)
        if (i.sourceId == manifest->id) {
          // The listing reply supplies no digest for this record, so the comparison below finds no
          // match and the draft is sent.
          prior = Published{i.id, i.slug, i.version, QString(), user->id, QString()};
          break;
        }
  }
  if (prior) {
    // Nothing has changed since the last upload, which counts as success without sending anything.
    if (listingDigest(*manifest) == prior->digest) {
      endBusy(key);
      co_return true;
    }
    // The new number must pass both sides: draft 1.2.0 with 1.2.4 in the store gives 1.2.5, and
    // draft 1.3.0 with 1.2.4 gives 1.3.1.
    manifest->version = nextPatchVersion(laterVersion(manifest->version, prior->version));
    // Has to come before packing, which reads the folder and not this manifest in memory.
    if (auto written = KitManifest::writeIntegrity(*manifest, folder, kitKinds()); !written) co_return fail(written.failure());
  }

  QFuture<Result<QByteArray>> packing = packLater(folder);
  const Result<QByteArray> archive = co_await packing;
  if (!self) co_return false;
  if (!archive) co_return fail(archive.failure());
  QFuture<std::optional<QByteArray>> promoting = promoLater(settings_.promoVideo, settings_.previews, folder);
  // A missing promo video does not stop the upload; its part is simply left out of the form.
  const std::optional<QByteArray> promo = co_await promoting;
  if (!self) co_return false;
  QFuture<std::map<QString, QByteArray>> previewing = itemsLater(settings_.itemVideo, settings_.previews, *manifest, folder);
  const std::map<QString, QByteArray> previews = co_await previewing;
  if (!self) co_return false;
  // Unlike the promo, an item's preview is required. Passing this loop also guarantees that
  // `previews.at` finds each path when the form is built.
  for (const KitManifest::Item& item : manifest->contents)
    if (!previews.count(item.path))
      co_return fail(kitError(
          localized("\"%1\" için önizleme videosu çizilemedi. Öğeyi önizleyip yeniden kaydet.").arg(item.title)));

  // The random identifier makes it practically impossible for the boundary to occur inside the
  // archive or a video, so their bytes are not searched for it.
  const QString boundary = QStringLiteral("pellavo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  QJsonObject meta;
  // Naming the item ties the upload to the existing listing; a first upload has no identifier to
  // give.
  if (prior) meta.insert(QStringLiteral("item"), prior->item);
  // Trimmed before it is counted, so surrounding blanks do not use up the limit, and notes of
  // blanks alone are not sent.
  if (const QString trimmed = notes.trimmed(); !trimmed.isEmpty())
    meta.insert(QStringLiteral("notes"), firstCharacters(trimmed, kNotesLimit));
  QByteArray body;
  appendFormPart(QStringLiteral("meta"), std::nullopt, QStringLiteral("application/json"),
                 QJsonDocument(meta).toJson(QJsonDocument::Compact), body, boundary);
  appendFormPart(QStringLiteral("package"), QStringLiteral("paket.zip"), QStringLiteral("application/zip"), *archive,
                 body, boundary);
  if (promo)
    appendFormPart(QStringLiteral("video"), QStringLiteral("tanitim.mp4"), QStringLiteral("video/mp4"), *promo, body,
                   boundary);
  // The file name is the same for each preview; the item's path in the part name tells them apart.
  for (const KitManifest::Item& item : manifest->contents)
    appendFormPart(QStringLiteral("previewVideo:") + item.path, QStringLiteral("onizleme.mp4"),
                   QStringLiteral("video/mp4"), previews.at(item.path), body, boundary);
  body += "--" + boundary.toUtf8() + "--\r\n";

  const QString contentType = QStringLiteral("multipart/form-data; boundary=") + boundary;
  // The upload has its own time limit, separate from that of the small requests.
  auto reply = co_await account().send(QStringLiteral("POST"), QStringLiteral("/v1/store/items"), {}, body,
                                       contentType, kPackageSeconds);
  if (!self) co_return false;
  if (!reply) co_return fail(reply.failure());
  const auto sent = store::readItemReply(reply->body);
  if (!sent) co_return fail(publishOtherFailure(QStringLiteral("the upload reply does not read")));

  // Read again so that the stored digest describes the manifest on disk, the one later comparisons
  // start from. If it cannot be read, the copy in memory stands in.
  const KitManifest written = KitManifest::read(folder).value_or(*manifest);
  // Identifier, slug and version are taken from the reply, so the record holds what the store
  // accepted.
  const Published record{sent->item.id, sent->item.slug, sent->item.version, listingDigest(written), user->id,
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
  // The file comes before the record in memory: if it cannot be written, `published_` still
  // matches what is on disk.
  if (!writeRecord(folder + store::kPublishedFile, store::writePublished(record)))
    co_return fail(publishOtherFailure(QStringLiteral("the publication record could not be written")));
  auto records = published_;
  records[manifest->id] = record;
  set(published_, std::move(records));
  kits().reload();
  logLine(QStringLiteral("[mağaza] gönderildi: %1 · %2 · %3 KB · %4%5")
              .arg(sent->item.title, sent->item.version)
              .arg(archive->size() / 1024)
              .arg(sent->item.review ? sent->item.review->status : QStringLiteral("?"),
                   prior ? QStringLiteral(" (güncelleme)") : QString()));
  if (needsTerms_) {
    needsTerms_ = false;
    emit changed();
  }
  // The draft stays busy until the refresh has finished, so it cannot be sent again in between.
  co_await sync();
  if (!self) co_return false;
  endBusy(key);
  co_return true;
}

// --- Where a draft stands.

StoreCenter::DraftState StoreCenter::draftState(const Package& package) const {
  // Uses the same digest as publishing, so a draft shown as live is one that `publishDraft` would
  // not upload again, provided the folder still holds this manifest.
  const auto it = published_.find(package.manifest.id);
  if (it == published_.end()) return store::draft::Unpublished{};
  if (listingDigest(package.manifest) == it->second.digest) return store::draft::Live{it->second};
  return store::draft::Changed{it->second};
}

std::optional<StoreCenter::ReviewState> StoreCenter::reviewState(const Package& package) const {
  // The lookup goes by the kit's own id, not the store's item id. None means either no listing for
  // this kit or a listing without a review.
  const auto it = mineBySource_.constFind(package.manifest.id);
  if (it == mineBySource_.constEnd()) return std::nullopt;
  return it->review;
}

QCoro::Task<> StoreCenter::withdrawSubmission(QString submission) {
  QPointer<StoreCenter> self(this);
  // One segment, so that no identifier reaches another route.
  const QString path = QStringLiteral("/v1/developer/submissions/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(submission)) + QStringLiteral("/withdraw");
  // Percent-encoding turns "a/b" into "a%2Fb" but leaves dots alone, and "." or ".." as a path
  // segment can be resolved away to another route; these and an empty id are therefore not sent.
  if (!submission.isEmpty() && submission != QLatin1String(".") && submission != QLatin1String("..")) {
    auto reply = co_await account().send(QStringLiteral("POST"), path, {}, QByteArray("{}"), std::nullopt,
                                         kRequestSeconds);
    (void)reply;
    if (!self) co_return;
  }
  // Runs whether the request succeeded, failed or was skipped, so what is shown comes from the
  // service and not from a guess about the outcome.
  co_await sync();
}

QCoro::Task<> StoreCenter::unpublish(Item item) {
  // The busy mark here is the store's item id, while publishing uses the draft's key.
  if (!item.mine || busy_.contains(item.id)) co_return;
  QPointer<StoreCenter> self(this);
  const QString id = item.id;
  busy_.insert(id);
  problems_.remove(id);
  emit changed();
  const auto path = itemPath(id, QString());
  if (!path) {
    setProblem(id, localized("Paket yayından kaldırılamadı."));
    endBusy(id);
    co_return;
  }
  auto reply = co_await account().send(QStringLiteral("DELETE"), *path, {}, std::nullopt, std::nullopt,
                                       kRequestSeconds);
  if (!self) co_return;
  if (!reply) {
    const bool cancelled = reply.failure().code == AccountCenter::kCancelled;
    setProblem(id, cancelled ? localized("Paket yayından kaldırılamadı.")
                             : store::refusalText(reply.failure().code, reply.failure().message));
    endBusy(id);
    co_return;
  }
  // Local records are touched only after the service has accepted the removal; a refusal leaves
  // them in place.
  auto records = published_;
  for (const auto& [manifest, folder] : KitLibrary::scanManifests()) {
    // A kit is matched by its own id first and then by the store item it was sent as, so records
    // of other listings stay. Without its record the draft counts as unpublished again.
    const auto it = records.find(manifest.id);
    if (it == records.end() || it->second.item != id) continue;
    (void)QFile::remove(folder + store::kPublishedFile);
    records.erase(it);
  }
  set(published_, std::move(records));
  // Drops the listing from view at once instead of waiting for the refresh below.
  std::vector<Item> items = items_;
  std::erase_if(items, [&](const Item& i) { return i.id == id; });
  set(items_, std::move(items));
  logLine(QStringLiteral("[mağaza] yayından kaldırıldı: ") + item.title);
  co_await sync();
  if (!self) co_return;
  endBusy(id);
}

// --- Ratings.

QCoro::Task<> StoreCenter::loadReviews(Item item) {
  QPointer<StoreCenter> self(this);
  const auto path = itemPath(item.id, QStringLiteral("/reviews"));
  if (!path) co_return;
  auto reply = co_await account().send(QStringLiteral("GET"), *path, {}, std::nullopt, std::nullopt, kRequestSeconds);
  // A failed load is silent, and reviews loaded earlier remain.
  if (!self || !reply) co_return;
  auto read = store::readReviewsReply(reply->body);
  if (!read) co_return;
  auto all = reviews_;
  all[item.id] = std::move(*read);
  set(reviews_, std::move(all));
}

// Returns the sentence to show when saving failed, and none when it succeeded.
QCoro::Task<std::optional<QString>> StoreCenter::saveReview(Item item, int64_t rating, QString title, QString text) {
  QPointer<StoreCenter> self(this);
  const auto path = itemPath(item.id, QStringLiteral("/review"));
  if (!path) co_return localized("Puan kaydedilemedi.");
  const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("rating"), qint64(rating)},
                                                    {QStringLiteral("title"), title},
                                                    {QStringLiteral("body"), text}})
                              .toJson(QJsonDocument::Compact);
  auto reply = co_await account().send(QStringLiteral("PUT"), *path, {}, body, std::nullopt, kRequestSeconds);
  if (!self) co_return localized("Puan kaydedilemedi.");
  if (!reply) {
    if (reply.failure().code == AccountCenter::kCancelled) co_return localized("Puan kaydedilemedi.");
    // A rating's two refusals have a sentence of their own.
    const QString code = reply.failure().code;
    if (code == QLatin1String("forbidden")) co_return localized("Puanlamak için önce paketi edinmelisin.");
    if (code == QLatin1String("invalid")) co_return localized("Puan 1 ile 5 arasında olmalı.");
    co_return store::refusalText(code, reply.failure().message);
  }
  // Saved on the service; a summary that does not read only means nothing new to show.
  auto read = store::readReviewsReply(reply->body);
  if (!read) co_return std::nullopt;
  auto all = reviews_;
  all[item.id] = *read;
  set(reviews_, std::move(all));
  std::vector<Item> items = items_;
  // The listing's average and count come from the same reply as the reviews, so the two agree
  // without another request. If the item is no longer in the list, nothing is set.
  if (auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == item.id; });
      it != items.end()) {
    it->rating = store::Rating{read->average, read->count};
    set(items_, std::move(items));
  }
  co_return std::nullopt;
}

}  // namespace pellavo
