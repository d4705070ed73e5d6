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

QByteArray failureBody(const QString& code, const QString& message) {
  return QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}})
      .toJson(QJsonDocument::Compact);
}

StandInReply json(const QJsonObject& object) { return {200, QJsonDocument(object).toJson(QJsonDocument::Compact)}; }

QString slugOf(const QString& name) {
  QString out;
  for (const QChar c : name.toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    else if (!out.endsWith(QLatin1Char('-')) && !out.isEmpty()) out += QLatin1Char('-');
  }
  while (out.endsWith(QLatin1Char('-'))) out.chop(1);
  return out.isEmpty() ? QStringLiteral("yaratici") : out;
}

}  // namespace

StoreServiceStandIn::StoreServiceStandIn() {
  maker_.handle = [this](QTcpSocket* socket, const StandInRequest& request) { return serve(socket, request); };
}

QString StoreServiceStandIn::addPackage(const QString& folder, int64_t priceCents) {
  const auto manifest = KitManifest::read(folder);
  if (!manifest || manifest->contents.empty()) return {};
  auto archive = KitArchive::pack(folder);
  if (!archive) return {};
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QJsonArray contents;
  for (const KitManifest::Item& item : manifest->contents)
    contents.append(QJsonObject{{"type", item.type}, {"path", item.path}, {"title", item.title}});
  const QString author = manifest->author.name.isEmpty() ? QStringLiteral("Pellavo Atölye") : manifest->author.name;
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
  listings_.insert(id, Listing{item, *archive});
  order_.append(id);
  return id;
}

bool StoreServiceStandIn::updatePackage(const QString& id, const QString& folder, const QString& version) {
  Listing* l = listing(id);
  auto archive = KitArchive::pack(folder);
  if (!l || !archive) return false;
  l->archive = *archive;
  l->item["sha256"] = hexDigest(sha256(*archive));
  l->item["bytes"] = qint64(archive->size());
  l->item["version"] = version;
  return true;
}

StoreServiceStandIn::Listing* StoreServiceStandIn::listing(const QString& id) {
  const auto it = listings_.find(id);
  return it == listings_.end() ? nullptr : &*it;
}

StoreServiceStandIn::Account& StoreServiceStandIn::addAccount(const QString& name, const QString& role) {
  const int n = int(accounts_.size()) + 1;
  accounts_.append({QStringLiteral("magaza-oturum-%1").arg(n), QStringLiteral("u%1").arg(n), name, role});
  Account& account = accounts_.last();
  maker_.sessionToken = account.token;
  maker_.userJson = QJsonDocument(QJsonObject{{"id", account.userId},
                                              {"email", slugOf(name) + "@example.com"},
                                              {"name", name},
                                              {"role", role}})
                        .toJson(QJsonDocument::Compact);
  return account;
}

const StoreServiceStandIn::Account* StoreServiceStandIn::accountOf(const QString& token) const {
  for (const Account& a : accounts_)
    if (a.token == token) return &a;
  return nullptr;
}

void StoreServiceStandIn::acquire(const QString& token, const QString& id) {
  QStringList& list = acquisitions_[token];
  if (!list.contains(id)) list.append(id);
}

int StoreServiceStandIn::held() const {
  int n = 0;
  for (const auto& [socket, request] : held_)
    if (socket) ++n;
  return n;
}

void StoreServiceStandIn::release() {
  const auto waiting = std::move(held_);
  held_.clear();
  for (const auto& [socket, request] : waiting)
    if (socket) MakerStandIn::write(socket, answer(request));
}

QJsonObject StoreServiceStandIn::itemFor(const QString& id, const QString& token) const {
  const auto it = listings_.constFind(id);
  if (it == listings_.constEnd()) return {};
  QJsonObject item = it->item;
  const Account* account = accountOf(token);
  item["owned"] = account && acquisitions_.value(token).contains(id);
  item["mine"] = account && item["creator"].toObject()["id"].toString() == account->userId;
  return item;
}

QString StoreServiceStandIn::bearer(const StandInRequest& request) const {
  const QByteArray header = request.header("Authorization");
  if (!header.startsWith("Bearer ")) return {};
  return QString::fromUtf8(header.mid(7));
}

bool StoreServiceStandIn::serve(QTcpSocket* socket, const StandInRequest& request) {
  if (!request.path.startsWith("/v1/store/")) return false;
  if (!holdPath.isEmpty() && request.path == holdPath) {
    held_.append({QPointer<QTcpSocket>(socket), request});
    return true;
  }
  MakerStandIn::write(socket, answer(request));
  return true;
}

StandInReply StoreServiceStandIn::answer(const StandInRequest& request) {
  const QString token = bearer(request);
  const Account* account = accountOf(token);
  const QByteArray& path = request.path;
  const StandInReply unauthorized{401, failureBody("unauthorized", "Oturum yok")};
  if (path == "/v1/store/items" && request.method == "GET") {
    if (listMissing) return {404, failureBody("not_found", "Mağaza kapalı")};
    if (listReply) return *listReply;
    const QUrlQuery query(QString::fromUtf8(request.query));
    const QString kind = query.queryItemValue("kind", QUrl::FullyDecoded);
    const QString creator = query.queryItemValue("creator", QUrl::FullyDecoded);
    const QString q = query.queryItemValue("q", QUrl::FullyDecoded);
    QJsonArray items;
    for (const QString& id : order_) {
      const QJsonObject item = itemFor(id, token);
      if (!kind.isEmpty() && item["kind"].toString() != kind) continue;
      if (!creator.isEmpty() && item["creator"].toObject()["slug"].toString() != creator) continue;
      if (!q.isEmpty() && !item["title"].toString().contains(q, Qt::CaseInsensitive)) continue;
      items.append(item);
    }
    return json({{"items", items}, {"open", open}});
  }
  if (path == "/v1/store/home") {
    QJsonArray all;
    for (const QString& id : order_) all.append(itemFor(id, token));
    return json({{"home", QJsonObject{{"hero", QJsonArray()},
                                      {"editorsChoice", QJsonArray()},
                                      {"trending", all},
                                      {"topRated", QJsonArray()},
                                      {"new", all},
                                      {"rows", QJsonArray()}}}});
  }
  if (path == "/v1/store/categories") return json({{"categories", QJsonArray()}});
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
    for (const QString& id : acquisitions_.value(token))
      acquisitions.append(QJsonObject{{"id", QStringLiteral("edinim-%1").arg(++n)}, {"source", "purchase"},
                                      {"item", itemFor(id, token)}});
    return json({{"acquisitions", acquisitions}});
  }
  const QByteArray prefix = "/v1/store/items/";
  if (path.startsWith(prefix)) {
    const QByteArray rest = path.mid(prefix.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return {404, failureBody("not_found", "Yok")};
    const QString id = QUrl::fromPercentEncoding(rest.left(slash));
    const QByteArray action = rest.mid(slash + 1);
    if (action != "acquire" && action != "package") return {404, failureBody("not_found", "Yok")};
    if (!account) return unauthorized;
    const Listing* l = listing(id);
    if (!l) return {404, failureBody("not_found", "Böyle bir paket yok")};
    if (action == "acquire" && request.method == "POST") {
      if (acquireReplies.contains(id)) return acquireReplies.value(id);
      if (l->item["priceCents"].toInteger() > 0 && !purchases_.value(token).contains(id))
        return {402, failureBody("payment_required", "Bu paketi önce satın almalısın.")};
      acquire(token, id);
      return json({{"acquisition", QJsonObject{{"id", QStringLiteral("edinim-%1").arg(nextAcquisition_++)},
                                               {"item", itemFor(id, token)}}}});
    }
    if (action == "package" && request.method == "GET") {
      if (packageReplies.contains(id)) return packageReplies.value(id);
      if (!acquisitions_.value(token).contains(id)) return {403, failureBody("forbidden", "Bu paketi edinmedin.")};
      QByteArray bytes = l->archive;
      if (tamper && !bytes.isEmpty()) bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5a);
      StandInReply reply{200, bytes};
      reply.contentType = "application/zip";
      return reply;
    }
  }
  return {404, failureBody("not_found", "Yok")};
}

}  // namespace pellavo::testing
