#include "kits/library/KitManifest.h"

#include "kits/library/KitKind.h"

#include "support/HexDigest.h"
#include "support/JsonFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace pellavo {

const QStringList& kitFolders() {
  static const QStringList folders = [] {
    QStringList names{QStringLiteral("scenes")};
    for (const KitKind& kind : kitKinds()) names << kind.folder;
    return names << QStringLiteral("assets") << QStringLiteral("previews");
  }();
  return folders;
}

QString kitTimestamp() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return now.addMSecs(-now.time().msec()).toString(Qt::ISODate);
}

namespace {

// Reads one object field by field; the first wrong value spoils the whole.
class Reader {
 public:
  explicit Reader(const QJsonObject& o) : o_(o) {}
  bool ok = true;

  QJsonValue raw(const char* key, bool required) {
    const QJsonValue v = o_.value(QLatin1String(key));
    if ((v.isUndefined() || v.isNull()) && required) ok = false;
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
  }
  QString text(const char* key) { return optionalText(key, true).value_or(QString()); }
  std::optional<QString> optionalText(const char* key, bool required = false) {
    const QJsonValue v = raw(key, required);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isString()) return fail<QString>();
    return v.toString();
  }
  int64_t integer(const char* key) { return optionalInteger(key, true).value_or(0); }
  std::optional<int64_t> optionalInteger(const char* key, bool required = false) {
    const QJsonValue v = raw(key, required);
    if (v.isUndefined()) return std::nullopt;
    const double d = v.toDouble();
    if (!v.isDouble() || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.007199254740992e15)
      return fail<int64_t>();
    return static_cast<int64_t>(d);
  }
  QStringList texts(const char* key) { return optionalTexts(key, true).value_or(QStringList()); }
  std::optional<QStringList> optionalTexts(const char* key, bool required = false) {
    const QJsonValue v = raw(key, required);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isArray()) return fail<QStringList>();
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
      if (!e.isString()) return fail<QStringList>();
      out << e.toString();
    }
    return out;
  }
  std::optional<QJsonObject> object(const char* key, bool required) {
    const QJsonValue v = raw(key, required);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isObject()) return fail<QJsonObject>();
    return v.toObject();
  }
  std::optional<std::map<QString, QString>> textMap(const char* key, bool required) {
    auto o = object(key, required);
    if (!o) return std::nullopt;
    std::map<QString, QString> out;
    for (auto it = o->begin(); it != o->end(); ++it) {
      if (!it.value().isString()) return fail<std::map<QString, QString>>();
      out[it.key()] = it.value().toString();
    }
    return out;
  }
  std::optional<QJsonArray> array(const char* key, bool required) {
    const QJsonValue v = raw(key, required);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isArray()) return fail<QJsonArray>();
    return v.toArray();
  }

 private:
  template <class T>
  std::optional<T> fail() {
    ok = false;
    return std::nullopt;
  }
  const QJsonObject& o_;
};

QJsonArray arrayOf(const QStringList& list) { return QJsonArray::fromStringList(list); }

QJsonObject objectOf(const std::map<QString, QString>& map) {
  QJsonObject o;
  for (const auto& [k, v] : map) o.insert(k, v);
  return o;
}

template <class T>
void put(QJsonObject& o, const char* key, const std::optional<T>& value) {
  if (value) o.insert(QLatin1String(key), *value);
}

void put(QJsonObject& o, const char* key, const std::optional<QStringList>& value) {
  if (value) o.insert(QLatin1String(key), arrayOf(*value));
}

void put(QJsonObject& o, const char* key, const std::optional<int64_t>& value) {
  if (value) o.insert(QLatin1String(key), static_cast<double>(*value));
}

// Each sub-record is read by the same rule: required object, then its fields.
template <class T, class F>
T sub(Reader& parent, const char* key, F read) {
  T out;
  auto o = parent.object(key, true);
  if (!o) return out;
  Reader r(*o);
  read(r, out);
  if (!r.ok) parent.ok = false;
  return out;
}

}  // namespace

std::optional<KitManifest> KitManifest::fromJson(const QJsonValue& json) {
  if (!json.isObject()) return std::nullopt;
  const QJsonObject top = json.toObject();
  Reader r(top);
  KitManifest m;
  m.kit = r.integer("kit");
  m.id = r.text("id");
  m.version = r.text("version");
  m.title = r.text("title");
  m.summary = r.text("summary");
  m.author = sub<Author>(r, "author", [](Reader& a, Author& out) {
    out.name = a.text("name");
    out.url = a.optionalText("url");
  });
  m.license = r.text("license");
  m.tags = r.texts("tags");
  m.language = r.text("language");
  m.requirements = sub<Requires>(r, "requires", [](Reader& q, Requires& out) {
    out.kit = q.integer("kit");
    out.app = q.text("app");
    out.features = q.texts("features");
  });
  if (auto items = r.array("contents", true)) {
    for (const QJsonValue& v : *items) {
      if (!v.isObject()) return std::nullopt;
      const QJsonObject io = v.toObject();
      Reader i(io);
      Item item;
      item.type = i.text("type");
      item.path = i.text("path");
      item.title = i.text("title");
      item.preview = i.optionalText("preview");
      item.previewVertical = i.optionalText("previewVertical");
      item.cameras = i.optionalInteger("cameras");
      item.screens = i.optionalInteger("screens");
      item.on = i.optionalTexts("on");
      if (!i.ok) return std::nullopt;
      m.contents.push_back(std::move(item));
    }
  }
  m.provenance = sub<Provenance>(r, "provenance", [](Reader& p, Provenance& out) {
    out.generator = p.text("generator");
    out.tool = p.text("tool");
    out.client = p.optionalText("client");
    out.created = p.text("created");
    out.updated = p.text("updated");
  });
  m.origin = sub<Origin>(r, "origin", [](Reader& o, Origin& out) {
    out.kind = o.text("kind");
    out.listing = o.optionalText("listing");
    out.package = o.optionalText("package");
  });
  m.integrity = sub<Integrity>(r, "integrity", [](Reader& g, Integrity& out) {
    out.algorithm = g.text("algorithm");
    out.files = g.textMap("files", true).value_or(std::map<QString, QString>());
  });
  m.signature = r.optionalText("signature");
  if (auto locales = r.object("locales", false)) {
    std::map<QString, Localized> out;
    for (auto it = locales->begin(); it != locales->end(); ++it) {
      if (!it.value().isObject()) return std::nullopt;
      const QJsonObject lo = it.value().toObject();
      Reader l(lo);
      Localized loc;
      loc.title = l.optionalText("title");
      loc.summary = l.optionalText("summary");
      loc.tags = l.optionalTexts("tags");
      loc.items = l.textMap("items", false);
      if (!l.ok) return std::nullopt;
      out[it.key()] = std::move(loc);
    }
    m.locales = std::move(out);
  }
  if (!r.ok) return std::nullopt;
  return m;
}

std::optional<KitManifest> KitManifest::decode(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return std::nullopt;
  return fromJson(*json);
}

QJsonObject KitManifest::toJson() const {
  QJsonObject author{{"name", this->author.name}};
  put(author, "url", this->author.url);
  QJsonArray contents;
  for (const Item& item : this->contents) {
    QJsonObject o{{"type", item.type}, {"path", item.path}, {"title", item.title}};
    put(o, "preview", item.preview);
    put(o, "previewVertical", item.previewVertical);
    put(o, "cameras", item.cameras);
    put(o, "screens", item.screens);
    put(o, "on", item.on);
    contents.append(o);
  }
  QJsonObject provenance{{"generator", this->provenance.generator},
                         {"tool", this->provenance.tool},
                         {"created", this->provenance.created},
                         {"updated", this->provenance.updated}};
  put(provenance, "client", this->provenance.client);
  QJsonObject origin{{"kind", this->origin.kind}};
  put(origin, "listing", this->origin.listing);
  put(origin, "package", this->origin.package);
  QJsonObject out{
      {"kit", static_cast<double>(kit)},
      {"id", id},
      {"version", version},
      {"title", title},
      {"summary", summary},
      {"author", author},
      {"license", license},
      {"tags", arrayOf(tags)},
      {"language", language},
      {"requires", QJsonObject{{"kit", static_cast<double>(requirements.kit)},
                               {"app", requirements.app},
                               {"features", arrayOf(requirements.features)}}},
      {"contents", contents},
      {"provenance", provenance},
      {"origin", origin},
      {"integrity", QJsonObject{{"algorithm", integrity.algorithm}, {"files", objectOf(integrity.files)}}},
  };
  put(out, "signature", signature);
  if (locales) {
    QJsonObject all;
    for (const auto& [code, loc] : *locales) {
      QJsonObject o;
      put(o, "title", loc.title);
      put(o, "summary", loc.summary);
      put(o, "tags", loc.tags);
      if (loc.items) o.insert("items", objectOf(*loc.items));
      all.insert(code, o);
    }
    out.insert("locales", all);
  }
  return out;
}

std::optional<KitManifest> KitManifest::read(const QString& folder) {
  QFile file(folder + QStringLiteral("/manifest.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return decode(file.readAll());
}

std::map<QString, QString> KitManifest::fileDigests(const QString& folder) {
  std::map<QString, QString> out;
  for (const QString& sub : kitFolders()) {
    const QDir dir(folder + QLatin1Char('/') + sub);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
      if (name.startsWith(QLatin1Char('.'))) continue;
      const QFileInfo info(dir.filePath(name));
      // A link could point anywhere on the disk; only plain files belong to a package.
      if (info.isSymLink() || !info.isFile()) continue;
      QFile file(info.filePath());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      if (file.error() != QFileDevice::NoError) continue;
      out[sub + QLatin1Char('/') + name] = hexDigest(sha256(bytes));
    }
  }
  return out;
}

Result<void> KitManifest::writeIntegrity(const KitManifest& manifest, const QString& folder) {
  KitManifest stamped = manifest;
  stamped.provenance.updated = kitTimestamp();
  stamped.integrity.algorithm = QStringLiteral("sha256");
  stamped.integrity.files = fileDigests(folder);
  return writeJsonFile(folder + QStringLiteral("/manifest.json"), stamped.toJson());
}

bool KitManifest::isIntact(const KitManifest& manifest, const QString& folder) {
  return manifest.integrity.algorithm == QLatin1String("sha256") && manifest.integrity.files == fileDigests(folder);
}

}  // namespace pellavo
