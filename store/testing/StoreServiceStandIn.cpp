/*
 * Answers store, developer and review requests from in-memory state, keyed by bearer token,
 * listing id and submission id. The maker's handler calls serve(), which claims paths under three
 * prefixes and either queues the request for release() or has answer() compute the reply and
 * writes it at once. An upload is stored as a submission beside its listing, and an approving
 * decision copies it over the live item and archive. Listings live in a map for lookup and in a
 * separate id list for reply order, so both must change together. Accounts must be made before
 * their tokens are of use, because an unknown token counts as signed out.
 */
#include "store/testing/StoreServiceStandIn.h"

#include "kits/library/KitManifest.h"
#include "kits/overlays/archive/KitArchive.h"
#include "support/HexDigest.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace pellavo::testing {

namespace {

// The code and message sit in a nested "error" object, so all refusals built here share one shape
// and differ only in status and text.
QByteArray failureBody(const QString& code, const QString& message) {
  return QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}})
      .toJson(QJsonDocument::Compact);
}

StandInReply json(const QJsonObject& object) { return {200, QJsonDocument(object).toJson(QJsonDocument::Compact)}; }

// Lower-cases the name, keeps ASCII letters and digits, and turns each run of other characters
// into one hyphen, with none at either end. "Pellavo Atölye" becomes "pellavo-at-lye", because the
// ö is not ASCII. Different names can therefore share a slug.
QString slugOf(const QString& name) {
  QString out;
  for (const QChar c : name.toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    else if (!out.endsWith(QLatin1Char('-')) && !out.isEmpty()) out += QLatin1Char('-');
  }
  while (out.endsWith(QLatin1Char('-'))) out.chop(1);
  // A name without a single ASCII letter or digit would leave an empty slug, so a fixed word takes
  // its place.
  return out.isEmpty() ? QStringLiteral("yaratici") : out;
}

}  // namespace

StoreServiceStandIn::StoreServiceStandIn() {
  maker_.handle = [this](QTcpSocket* socket, const StandInRequest& request) { return serve(socket, request); };
}

QString StoreServiceStandIn::addPackage(const QString& folder, int64_t priceCents) {
  const auto manifest = KitManifest::read(folder);
  // Empty contents are refused up front, since the listing's kind is read from contents.front()
  // further down.
  if (!manifest || manifest->contents.empty()) return {};
  auto archive = KitArchive::pack(folder);
  if (!archive) return {};
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QJsonArray contents;
  for (const KitManifest::Item& item : manifest->contents)
    contents.append(QJsonObject{{"type", item.type}, {"path", item.path}, {"title", item.title}});
  // The author's name also feeds the creator's id and slug, so an unnamed author needs a fallback
  // before the item is built.
  const QString author = manifest->author.name.isEmpty() ? QStringLiteral("Pellavo Atölye") : manifest->author.name;
  // The creator id is "creator-" plus a slug, while accounts get ids such as "u1". An item built
  // here therefore belongs to no account, and itemFor() reports "mine" as false unless a caller
  // edits the creator through listing().
  QJsonObject item{{"id", id},
                   {"slug", slugOf(manifest->title)},
                   {"kind", manifest->contents.front().type},
                   {"title", manifest->title},
                   {"summary", manifest->summary},
                   {"tags", QJsonArray::fromStringList(manifest->tags)},
                   {"priceCents", qint64(priceCents)},
                   {"currency", "TRY"},
                   {"status", "published"},
                   {"version", manifest->version},
                   {"kit", qint64(manifest->kit)},
                   {"features", QJsonArray()},
                   {"creator", QJsonObject{{"id", "creator-" + slugOf(author)}, {"slug", slugOf(author)}, {"name", author}}},
                   {"contents", contents},
                   {"cover", "https://pellavo.example/kapak/" + id + ".png"},
                   {"sha256", hexDigest(sha256(*archive))},
                   {"bytes", qint64(archive->size())},
                   {"acquisitions", 0}};
  // The map sorts by random id, so the id is also appended to order_, which keeps listings in the
  // order they were added.
  listings_.insert(id, Listing{item, *archive, std::nullopt});
  order_.append(id);
  return id;
}

// Both the listing lookup and the packing must succeed before anything is written, so a false
// result leaves the listing as it was. The version comes from the caller, not from the folder's
// manifest, and title, kind and contents keep their old values.
bool StoreServiceStandIn::updatePackage(const QString& id, const QString& folder, const QString& version) {
  Listing* l = listing(id);
  auto archive = KitArchive::pack(folder);
  if (!l || !archive) return false;
  l->archive = *archive;
  // Digest and size are recomputed along with the archive; a client that checks the download
  // against the item would otherwise see a mismatch.
  l->item["sha256"] = hexDigest(sha256(*archive));
  l->item["bytes"] = qint64(archive->size());
  l->item["version"] = version;
  return true;
}

// Gives a pointer into the map, or null for an unknown id. Edits through it change the stored
// listing, and it must not be used once that listing is removed.
StoreServiceStandIn::Listing* StoreServiceStandIn::listing(const QString& id) {
  const auto it = listings_.find(id);
  return it == listings_.end() ? nullptr : &*it;
}

StoreServiceStandIn::Account& StoreServiceStandIn::addAccount(const QString& name, const QString& role) {
  // Accounts are only ever appended, so the size plus one gives a fresh number: the first account
  // gets "u1" and "magaza-oturum-1", the second "u2" and "magaza-oturum-2".
  const int n = int(accounts_.size()) + 1;
  accounts_.append({QStringLiteral("magaza-oturum-%1").arg(n), QStringLiteral("u%1").arg(n), name, role});
  // The reference points into the list's storage, and a later append may move that storage.
  // Callers should copy the token or user id before they add another account.
  Account& account = accounts_.last();
  handOut(account);
  return account;
}

StoreServiceStandIn::Account& StoreServiceStandIn::signInAccount(const QString& name, const QString& role) {
  for (Account& a : accounts_)
    if (a.name == name) {
      // The role is overwritten on each call, the default included: signing a reviewer in again
      // without naming a role makes the account a plain "user".
      a.role = role;
      handOut(a);
      return a;
    }
  return addAccount(name, role);
}

void StoreServiceStandIn::handOut(const Account& account) {
  maker_.sessionToken = account.token;
  maker_.userJson = QJsonDocument(QJsonObject{{"id", account.userId},
                                              {"email", slugOf(account.name) + "@example.com"},
                                              {"name", account.name},
                                              {"role", account.role}})
                        .toJson(QJsonDocument::Compact);
}

// An empty token finds nothing, because each stored token has a number in it. That lets a request
// without a bearer header take the same path as one with an unknown token.
const StoreServiceStandIn::Account* StoreServiceStandIn::accountOf(const QString& token) const {
  for (const Account& a : accounts_)
    if (a.token == token) return &a;
  return nullptr;
}

// Records the item without checking price or existence; the HTTP route does those checks before it
// calls this. A repeated id is ignored, so the library lists it once, in first-acquired order.
void StoreServiceStandIn::acquire(const QString& token, const QString& id) {
  QStringList& list = acquisitions_[token];
  if (!list.contains(id)) list.append(id);
}

// The guarded pointers turn null when a socket is destroyed, so a client that gave up no longer
// counts, though its entry stays queued until release().
int StoreServiceStandIn::held() const {
  int n = 0;
  for (const auto& [socket, request] : held_)
    if (socket) ++n;
  return n;
}

// Replies are computed now, not when the requests arrived, so changes made while they waited show
// in the answers. It calls answer() directly, so a holdPath that is still set does not queue them
// again.
void StoreServiceStandIn::release() {
  // The queue is emptied before the first write, so a request held while these replies go out
  // joins a new queue instead of altering the one being walked.
  const auto waiting = std::move(held_);
  held_.clear();
  for (const auto& [socket, request] : waiting)
    if (socket) MakerStandIn::write(socket, answer(request));
}

// Works on a copy, so the per-account fields do not reach the stored listing. An unknown id gives
// an empty object, whose missing "status" and "mine" make the list routes skip it.
QJsonObject StoreServiceStandIn::itemFor(const QString& id, const QString& token) const {
  const auto it = listings_.constFind(id);
  if (it == listings_.constEnd()) return {};
  QJsonObject item = it->item;
  const Account* account = accountOf(token);
  item["owned"] = account && acquisitions_.value(token).contains(id);
  const bool mine = account && item["creator"].toObject()["id"].toString() == account->userId;
  item["mine"] = mine;
  // The source id is shown to the listing's creator alone, as is the state of the latest
  // submission added below.
  if (!mine) item.remove("sourceId");
  if (mine && it->submission) {
    QJsonObject review{{"submission", it->submission->id}, {"status", it->submission->status},
                       {"version", it->submission->item["version"].toString()}};
    if (it->submission->reason) review["reason"] = *it->submission->reason;
    item["review"] = review;
  }
  return item;
}

// A missing header or another scheme gives an empty token, which accountOf() resolves to no
// account. The 7 is the length of "Bearer " with its space.
QString StoreServiceStandIn::bearer(const StandInRequest& request) const {
  const QByteArray header = request.header("Authorization");
  if (!header.startsWith("Bearer ")) return {};
  return QString::fromUtf8(header.mid(7));
}

bool StoreServiceStandIn::serve(QTcpSocket* socket, const StandInRequest& request) {
  // Other paths are declined before the hold check, so setting holdPath to a route outside these
  // prefixes holds nothing.
  if (!request.path.startsWith("/v1/store/") && !request.path.startsWith("/v1/developer/") &&
      !request.path.startsWith("/v1/review/"))
    return false;
  // The comparison is with the exact path and takes no account of query or method. A held request
  // still returns true, since it has been claimed and will be answered later.
  if (!holdPath.isEmpty() && request.path == holdPath) {
    held_.append({QPointer<QTcpSocket>(socket), request});
    return true;
  }
  MakerStandIn::write(socket, answer(request));
  return true;
}

// Routes are tried from top to bottom, and the exact paths come before the "/v1/store/items/"
// prefix. List, home and categories answer without an account; the token there only sets the
// per-account flags.
StandInReply StoreServiceStandIn::answer(const StandInRequest& request) {
  const QString token = bearer(request);
  const Account* account = accountOf(token);
  const QByteArray& path = request.path;
  const StandInReply unauthorized{401, failureBody("unauthorized", "Oturum yok")};
  if (path == "/v1/store/items" && request.method == "GET") {
    // listMissing wins over listReply when both are set, and either one skips the filters below.
    if (listMissing) return {404, failureBody("not_found", "Mağaza kapalı")};
    if (listReply) return *listReply;
    const QUrlQuery query(QString::fromUtf8(request.query));
    const QString kind = query.queryItemValue("kind", QUrl::FullyDecoded);
    const QString creator = query.queryItemValue("creator", QUrl::FullyDecoded);
    const QString q = query.queryItemValue("q", QUrl::FullyDecoded);
    QJsonArray items;
    for (const QString& id : order_) {
      const QJsonObject item = itemFor(id, token);
      // Leaves out listings that are still "pending", meaning uploads that have not been approved
      // yet. The filters after it each apply only when their parameter is present and not empty;
      // the creator is matched by slug, not by id.
      if (item["status"].toString() != QLatin1String("published")) continue;
      if (!kind.isEmpty() && item["kind"].toString() != kind) continue;
      if (!creator.isEmpty() && item["creator"].toObject()["slug"].toString() != creator) continue;
      if (!q.isEmpty() && !item["title"].toString().contains(q, Qt::CaseInsensitive)) continue;
      items.append(item);
    }
    return json({{"items", items}, {"open", open}});
  }
  if (path == "/v1/store/home") {
    QJsonArray all;
    // The same published items fill both "trending" and "new", in the order they were added; the
    // other sections stay empty.
    for (const QString& id : order_)
      if (const QJsonObject item = itemFor(id, token); item["status"].toString() == QLatin1String("published"))
        all.append(item);
    return json({{"home", QJsonObject{{"hero", QJsonArray()},
                                      {"editorsChoice", QJsonArray()},
                                      {"trending", all},
                                      {"topRated", QJsonArray()},
                                      {"new", all},
                                      {"rows", QJsonArray()}}}});
  }
  if (path == "/v1/store/categories") return json({{"categories", categories}});
  if (path == "/v1/store/mine") {
    if (!account) return unauthorized;
    QJsonArray items;
    for (const QString& id : order_)
      if (const QJsonObject item = itemFor(id, token); item["mine"].toBool()) items.append(item);
    return json({{"items", items}});
  }
  if (path == "/v1/store/library") {
    if (!account) return unauthorized;
    if (libraryOverride) return json({{"acquisitions", *libraryOverride}});
    QJsonArray acquisitions;
    int n = 0;
    // Ids are numbered by position in this reply, so they need not match the one the acquire route
    // returned. An acquired item whose listing was deleted still has an entry, with an empty
    // "item" object.
    for (const QString& id : acquisitions_.value(token))
      acquisitions.append(QJsonObject{{"id", QStringLiteral("edinim-%1").arg(++n)}, {"source", "purchase"},
                                      {"item", itemFor(id, token)}});
    return json({{"acquisitions", acquisitions}});
  }
  if (path == "/v1/store/items" && request.method == "POST") {
    if (!account) return unauthorized;
    return upload(request, *account);
  }
  // The account is passed on even when null, because these two handlers refuse a missing one
  // themselves.
  if (path.startsWith("/v1/developer/")) return developer(request, account);
  if (path.startsWith("/v1/review/")) return review(request, account);
  const QByteArray prefix = "/v1/store/items/";
  if (path.startsWith(prefix)) {
    // Splits what follows the prefix at its first slash: "abc/acquire" gives the id "abc" and the
    // action "acquire". Without a slash only DELETE is served.
    const QByteArray rest = path.mid(prefix.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0 && request.method == "DELETE") {
      if (!account) return unauthorized;
      const QString id = QUrl::fromPercentEncoding(rest);
      const Listing* l = listing(id);
      if (!l) return {404, failureBody("not_found", "Böyle bir paket yok")};
      if (l->item["creator"].toObject()["id"].toString() != account->userId)
        return {403, failureBody("forbidden", "Bu paket senin değil.")};
      // Both containers drop the id together. The listing pointer from above is dead from here on,
      // so nothing after this may read it.
      listings_.remove(id);
      order_.removeAll(id);
      return json({});
    }
    if (slash < 0) return {404, failureBody("not_found", "Yok")};
    // Decoding happens after the split, so an escaped slash inside an id stays part of the id.
    const QString id = QUrl::fromPercentEncoding(rest.left(slash));
    const QByteArray action = rest.mid(slash + 1);
    // Unknown actions are turned away before the account check, so they get 404 rather than 401
    // even without a token.
    if (action != "acquire" && action != "package" && action != "reviews" && action != "review")
      return {404, failureBody("not_found", "Yok")};
    if (!account) return unauthorized;
    const Listing* l = listing(id);
    if (!l) return {404, failureBody("not_found", "Böyle bir paket yok")};
    if (action == "acquire" && request.method == "POST") {
      // A canned reply comes before the payment check and records nothing: even if it reports
      // success, the package route still treats the item as not acquired.
      if (acquireReplies.contains(id)) return acquireReplies.value(id);
      if (l->item["priceCents"].toInteger() > 0 && !purchases_.value(token).contains(id))
        return {402, failureBody("payment_required", "Bu paketi önce satın almalısın.")};
      // Recorded before the reply is built, so the returned item already reads "owned": true. The
      // counter in the reply's id moves on for a repeated acquire too.
      acquire(token, id);
      return json({{"acquisition", QJsonObject{{"id", QStringLiteral("edinim-%1").arg(nextAcquisition_++)},
                                               {"item", itemFor(id, token)}}}});
    }
    if (action == "reviews" && request.method == "GET") return json(reviewsJson(id, token));
    if (action == "review" && request.method == "PUT") {
      if (!acquisitions_.value(token).contains(id))
        return {403, failureBody("forbidden", "Puanlamak için önce paketi edinmelisin.")};
      const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
      // A missing, non-numeric or fractional rating reads as -1 and falls under the range check.
      // reviewsJson() relies on that check, as it uses the stars as an array index.
      const qint64 stars = sent.value("rating").toInteger(-1);
      if (stars < 1 || stars > 5) return {422, failureBody("invalid", "Puan 1 ile 5 arasında olmalı.")};
      // Keyed by item and then token, so rating again replaces the account's earlier review
      // instead of adding a second.
      ratings_[id][token] = QJsonObject{{"id", "puan-" + account->userId},
                                        {"rating", stars},
                                        {"title", sent.value("title").toString()},
                                        {"body", sent.value("body").toString()},
                                        {"version", l->item["version"]},
                                        {"author", account->name},
                                        {"updatedAt", "2026-12-29T10:00:00Z"}};
      // Comes after the save, so the rating is stored even when a canned reply is sent in place of
      // the summary.
      if (reviewReplies.contains(id)) return reviewReplies.value(id);
      return json(reviewsJson(id, token));
    }
    if (action == "package" && request.method == "GET") {
      // Canned package replies go out before the acquisition check, so they reach accounts that do
      // not hold the item.
      if (packageReplies.contains(id)) return packageReplies.value(id);
      if (!acquisitions_.value(token).contains(id)) return {403, failureBody("forbidden", "Bu paketi edinmedin.")};
      QByteArray bytes = l->archive;
      // The XOR with a nonzero value is sure to change the byte, so the digest no longer matches
      // while the length does. Only the local copy is altered, and the stored archive stays
      // intact.
      if (tamper && !bytes.isEmpty()) bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5a);
      StandInReply reply{200, bytes};
      reply.contentType = "application/zip";
      return reply;
    }
  }
  return {404, failureBody("not_found", "Yok")};
}

// Walks the body with "at" standing just past a delimiter. With boundary X and one part named a
// holding "hi", it starts at 3, the headers run from 5 to 45, the content from 49 to 51, and "at"
// becomes 51 + 2 + 3 = 56, where the closing "--" and line break end the 60-byte body. Header
// names are matched case-sensitively, and an unknown header rejects the whole body.
std::optional<QList<StoreServiceStandIn::FormPart>> StoreServiceStandIn::readForm(const QByteArray& body,
                                                                                 const QByteArray& contentType) {
  const QByteArray prefix = "multipart/form-data; boundary=";
  if (!contentType.startsWith(prefix)) return std::nullopt;
  const QByteArray delimiter = "--" + contentType.mid(prefix.size());
  // A size of 2 means the boundary was empty. The body has to open with the delimiter, so text
  // ahead of the first part is not accepted.
  if (delimiter.size() <= 2 || !body.startsWith(delimiter)) return std::nullopt;
  QList<FormPart> parts;
  qsizetype at = delimiter.size();
  for (;;) {
    // The closing mark must be the last thing in the body; bytes after it make the form
    // unreadable.
    if (body.mid(at, 4) == "--\r\n" && at + 4 == body.size()) return parts;
    if (body.mid(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
    if (headEnd < 0) return std::nullopt;
    FormPart part;
    for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
      const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
      if (l.startsWith("Content-Type: ")) {
        part.contentType = l.mid(14);
      } else if (l.startsWith("Content-Disposition: form-data; name=\"")) {
        // 38 is the length of the matched prefix up to and including the opening quote, so the
        // rest begins with the name itself. Only a quoted file name may follow the name's closing
        // quote.
        const QByteArray rest = l.mid(38);
        const qsizetype close = rest.indexOf('"');
        if (close < 0) return std::nullopt;
        part.name = rest.left(close);
        const QByteArray after = rest.mid(close + 1);
        if (after.startsWith("; filename=\"") && after.endsWith('"')) part.fileName = after.mid(12).chopped(1);
        else if (!after.isEmpty()) return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    const qsizetype start = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so it is searched for as one
    // piece and kept out of the part's bytes. Archives may hold line breaks of their own, and
    // those survive.
    const qsizetype end = body.indexOf("\r\n" + delimiter, start);
    if (end < 0 || part.name.isEmpty()) return std::nullopt;
    part.bytes = body.mid(start, end - start);
    parts.append(part);
    at = end + 2 + delimiter.size();
  }
}

// Checks run in a fixed order: form, meta, terms, archive, manifest, then ownership. Nothing is
// stored until all have passed, so a refused upload leaves listings and submissions untouched.
StandInReply StoreServiceStandIn::upload(const StandInRequest& request, const Account& account) {
  const auto parts = readForm(request.body, request.header("Content-Type"));
  if (!parts) return {400, failureBody("bad_request", "Gövde okunamadı")};
  // Returns a pointer into the parsed parts, the first match if a name occurs twice, or null when
  // there is none.
  const auto part = [&](const QByteArray& name) -> const FormPart* {
    for (const FormPart& p : *parts)
      if (p.name == name) return &p;
    return nullptr;
  };
  const FormPart* metaPart = part("meta");
  const FormPart* packagePart = part("package");
  if (!metaPart || !packagePart) return {400, failureBody("bad_request", "meta ve package gerekli")};
  const QJsonDocument metaDoc = QJsonDocument::fromJson(metaPart->bytes);
  if (!metaDoc.isObject()) return {400, failureBody("bad_request", "meta okunamadı")};
  const QJsonObject meta = metaDoc.object();
  if (!termsAccepted)
    return {403, failureBody("terms_required", "Yayımlamadan önce mağaza koşullarını kabul etmelisin.")};
  const auto entries = KitArchive::read(packagePart->bytes);
  if (!entries) return {400, failureBody("bad_package", "Paket okunamadı")};
  std::optional<KitManifest> manifest;
  for (const KitArchive::Entry& e : *entries)
    if (e.name == QLatin1String("manifest.json")) manifest = KitManifest::decode(e.data);
  if (!manifest || manifest->contents.empty()) return {400, failureBody("bad_package", "Paketin manifesti yok")};

  // An "item" in the metadata names an existing listing to send a new version for; without it the
  // upload starts a new listing.
  QString id = meta.value("item").toString();
  if (!id.isEmpty()) {
    const Listing* l = listing(id);
    if (!l) return {404, failureBody("not_found", "Böyle bir paket yok")};
    if (l->item["creator"].toObject()["id"].toString() != account.userId)
      return {403, failureBody("forbidden", "Bu paket senin değil.")};
  }
  QJsonArray contents;
  for (const KitManifest::Item& item : manifest->contents)
    contents.append(QJsonObject{{"type", item.type}, {"path", item.path}, {"title", item.title}});
  // Already reads "published" because this is the item that approval will copy over the listing.
  // The id is filled in further down, once it is known whether a new one is needed.
  QJsonObject item{{"slug", slugOf(manifest->title)},
                   {"kind", manifest->contents.front().type},
                   {"title", manifest->title},
                   {"summary", manifest->summary},
                   {"tags", QJsonArray::fromStringList(manifest->tags)},
                   {"priceCents", 0},
                   {"currency", "TRY"},
                   {"status", "published"},
                   {"version", manifest->version},
                   {"kit", qint64(manifest->kit)},
                   {"features", QJsonArray()},
                   {"creator", QJsonObject{{"id", account.userId}, {"slug", slugOf(account.name)}, {"name", account.name}}},
                   {"contents", contents},
                   {"cover", "https://pellavo.example/kapak/" + slugOf(manifest->title) + ".png"},
                   {"sha256", hexDigest(sha256(packagePart->bytes))},
                   {"bytes", qint64(packagePart->bytes.size())},
                   {"acquisitions", 0},
                   {"sourceId", manifest->id}};
  if (meta.contains("notes")) item["releaseNotes"] = meta.value("notes").toString();
  Submission submission;
  submission.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  submission.status = QStringLiteral("waiting");
  submission.archive = packagePart->bytes;
  submission.meta = meta;
  submission.developer = account.userId;
  submission.submittedAt = QStringLiteral("2026-12-29T10:00:00Z");
  for (const FormPart& p : *parts) {
    if (p.name.startsWith("previewVideo:")) submission.previews.insert(QString::fromUtf8(p.name.mid(13)), p.bytes);
    if (p.name == "video") submission.video = p.bytes;
  }
  // A first upload needs a listing to hang the submission on. It is entered as "pending" with an
  // empty archive, which keeps it off the public lists while its creator sees it under "mine".
  if (id.isEmpty()) {
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject pending = item;
    pending["id"] = id;
    pending["status"] = "pending";
    listings_.insert(id, Listing{pending, {}, {}});
    order_.append(id);
  }
  item["id"] = id;
  submission.item = item;
  // A listing never approved shows what was sent last.
  if (listings_[id].item["status"].toString() == QLatin1String("pending")) {
    QJsonObject pending = item;
    pending["status"] = "pending";
    listings_[id].item = pending;
  }
  // A listing holds one submission, so a new upload replaces the earlier one, even one still
  // waiting, and the old submission id is then no longer found.
  listings_[id].submission = submission;
  // Called once the submission is stored and before the reply is built, so a callback can look the
  // listing up, and what it changes shows in the reply.
  if (onSubmission) onSubmission(id, submission.id);
  // For a listing that is already live this returns the live version, with the new one visible
  // only in its "review" object.
  return json({{"item", itemFor(id, account.token)}});
}

StandInReply StoreServiceStandIn::developer(const StandInRequest& request, const Account* account) {
  if (!account) return {401, failureBody("unauthorized", "Oturum yok")};
  const QByteArray prefix = "/v1/developer/submissions/";
  const QByteArray& path = request.path;
  if (!path.startsWith(prefix) || !path.endsWith("/withdraw") || request.method != "POST")
    return {404, failureBody("not_found", "Yok")};
  // Cuts the 9 characters of "/withdraw" off the end, which leaves the submission id.
  const QString submission = QUrl::fromPercentEncoding(path.mid(prefix.size()).chopped(9));
  for (Listing& l : listings_) {
    if (!l.submission || l.submission->id != submission) continue;
    if (l.item["creator"].toObject()["id"].toString() != account->userId)
      return {403, failureBody("forbidden", "Bu gönderim senin değil.")};
    // Once decided or withdrawn, a submission cannot be withdrawn again; that gives 409 and
    // changes nothing.
    if (l.submission->status != QLatin1String("waiting"))
      return {409, failureBody("conflict", "Yalnız bekleyen bir gönderim geri çekilebilir.")};
    // Only the status changes: the submission stays on its listing, so the creator's item still
    // shows it as "withdrawn", and a live version is unaffected.
    l.submission->status = QStringLiteral("withdrawn");
    return json({});
  }
  return {404, failureBody("not_found", "Böyle bir gönderim yok")};
}

// Counts, average and histogram are worked out from the stored ratings on each call. Ratings of 5
// and 4 give an average of 4.5 and a histogram of 0, 0, 0, 1, 1, where slot 0 stands for one star.
// No ratings give 0.0 instead of a division by zero.
QJsonObject StoreServiceStandIn::reviewsJson(const QString& id, const QString& token) const {
  const auto ratings = ratings_.value(id);
  QJsonArray list;
  QJsonArray histogram{0, 0, 0, 0, 0};
  double sum = 0;
  for (auto it = ratings.begin(); it != ratings.end(); ++it) {
    QJsonObject r = *it;
    r["mine"] = it.key() == token;
    list.append(r);
    const int stars = int(r["rating"].toInteger());
    histogram[stars - 1] = histogram[stars - 1].toInteger() + 1;
    sum += stars;
  }
  QJsonObject out{{"average", ratings.isEmpty() ? 0.0 : sum / double(ratings.size())},
                  {"count", qint64(ratings.size())},
                  {"histogram", histogram},
                  {"reviews", list},
                  {"more", false},
                  {"canRate", acquisitions_.value(token).contains(id)}};
  // Present only when this account has rated, so a client can tell "not rated yet" from a stored
  // review.
  if (ratings.contains(token)) out["mine"] = ratings.value(token);
  return out;
}

// The listing must hold a submission, as it is dereferenced unchecked; callers test that first.
// Id, slug and status of the item come from the live listing, the descriptive fields from the
// submitted version.
QJsonObject StoreServiceStandIn::submissionJson(const Listing& l) const {
  const Submission& s = *l.submission;
  QJsonObject out{{"id", s.id},
                  {"itemId", l.item["id"]},
                  {"itemSlug", l.item["slug"]},
                  {"itemStatus", l.item["status"]},
                  {"version", s.item["version"]},
                  {"kind", s.item["kind"]},
                  {"title", s.item["title"]},
                  {"summary", s.item["summary"]},
                  {"tags", s.item["tags"]},
                  {"features", s.item["features"]},
                  {"contents", s.item["contents"]},
                  {"cover", s.item["cover"]},
                  {"sha256", s.item["sha256"]},
                  {"bytes", s.item["bytes"]},
                  {"releaseNotes", s.meta.value("notes").toString()},
                  {"checks", QJsonArray{QJsonObject{{"id", "paket"}, {"level", "pass"}, {"title", "Paket okunuyor"}}}},
                  {"status", s.status},
                  {"auto", false},
                  {"submittedAt", s.submittedAt}};
  // A listing that was never approved has no live version, so the key is left out instead of
  // naming the pending one.
  if (l.item["status"].toString() == QLatin1String("published")) out["liveVersion"] = l.item["version"];
  if (s.reason) out["reviewReason"] = *s.reason;
  for (const Account& a : accounts_)
    if (a.userId == s.developer) out["developer"] = QJsonObject{{"id", a.userId}, {"name", a.name}};
  // Runs last, so the hook sees the complete object and can override any field; stored data is not
  // changed by it.
  if (rewriteSubmission) rewriteSubmission(out);
  return out;
}

StandInReply StoreServiceStandIn::review(const StandInRequest& request, const Account* account) {
  if (!account) return {401, failureBody("unauthorized", "Oturum yok")};
  // The role is read from the account at request time, so signing the same name in with another
  // role changes access for a token already handed out.
  if (account->role != QLatin1String("reviewer") && account->role != QLatin1String("admin") &&
      account->role != QLatin1String("owner"))
    return {403, failureBody("forbidden", "İnceleme yetkin yok.")};
  const QByteArray prefix = "/v1/review/submissions";
  const QByteArray& path = request.path;
  if (path == prefix && request.method == "GET") {
    QJsonArray list;
    for (const QString& id : order_) {
      // Ids in order_ have an entry in the map, so this lookup does not insert an empty listing.
      // Decided and withdrawn submissions drop off the list but can still be fetched by id.
      const Listing& l = listings_[id];
      if (l.submission && (l.submission->status == QLatin1String("waiting") ||
                           l.submission->status == QLatin1String("in_review")))
        list.append(submissionJson(l));
    }
    return json({{"submissions", list}});
  }
  if (!path.startsWith(prefix + "/")) return {404, failureBody("not_found", "Yok")};
  // "abc/decision" splits into the id "abc" and the action "decision". For "abc" alone value(1)
  // gives an empty action, which selects the single-submission route.
  const QList<QByteArray> parts = path.mid(prefix.size() + 1).split('/');
  const QString id = QUrl::fromPercentEncoding(parts.value(0));
  const QByteArray action = parts.value(1);
  for (Listing& l : listings_) {
    if (!l.submission || l.submission->id != id) continue;
    Submission& s = *l.submission;
    if (action.isEmpty() && request.method == "GET") return json({{"submission", submissionJson(l)}});
    if (action == "package" && request.method == "GET") {
      StandInReply reply{200, s.archive};
      reply.contentType = "application/zip";
      return reply;
    }
    if (action == "decision" && request.method == "POST") {
      // A decision is final: a second one, or one on a withdrawn submission, gets 409, so an
      // approved version cannot be rejected afterwards.
      if (s.status != QLatin1String("waiting") && s.status != QLatin1String("in_review"))
        return {409, failureBody("conflict", "Bu gönderim için karar verilmiş.")};
      const QJsonObject decision = QJsonDocument::fromJson(request.body).object();
      // Requires a real boolean, since toBool() would read a missing or mistyped field as false
      // and reject the submission.
      if (!decision.value("approve").isBool()) return {400, failureBody("bad_request", "Karar okunamadı")};
      if (decision.value("approve").toBool()) {
        s.status = QStringLiteral("approved");
        // Replaces the whole item, price included, with the submitted one. Item and archive are
        // copied together, so the digest in the listing matches the package served from now on.
        l.item = s.item;
        l.item["status"] = "published";
        l.archive = s.archive;
      } else {
        // Only the submission changes. A live listing keeps serving its earlier version, and one
        // never approved stays "pending".
        s.status = QStringLiteral("rejected");
        s.reason = decision.value("reason").toString();
      }
      return json({{"submission", submissionJson(l)}});
    }
    return {404, failureBody("not_found", "Yok")};
  }
  return {404, failureBody("not_found", "Böyle bir gönderim yok")};
}

}  // namespace pellavo::testing
