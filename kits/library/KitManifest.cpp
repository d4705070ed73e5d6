/*
 * Converts a package's manifest between JSON and its in-memory record, and stamps or checks the
 * digests of the files stored beside it. One list of keys and members per record drives both
 * directions: ReadFields walks it over a Reader, and WriteFields walks it into a JSON object.
 * Reading is all or nothing: most wrong values only lower a flag, which fromJson tests before it
 * gives the record out. The digests are taken from the folder afresh on each call, so
 * writeIntegrity has to run after the last change to a package file for isIntact to hold.
 */
#include "kits/library/KitManifest.h"

#include "support/HexDigest.h"
#include "support/JsonFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <concepts>
#include <type_traits>

namespace pellavo {

// Cuts the milliseconds off instead of rounding, so 10:15:07.912 gives 10:15:07Z. The final Z
// comes from the time being in UTC; a local time would be written without it.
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

  // Folds null into undefined, so the typed readers below have one case of absence to test. A
  // missing required key lowers ok here and still comes back undefined, which those readers turn
  // into an empty optional.
  QJsonValue raw(const char* key, bool required) {
    const QJsonValue v = o_.value(QLatin1String(key));
    if ((v.isUndefined() || v.isNull()) && required) ok = false;
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
  }
  // The empty text is only a filler that lets the walk over the fields go on; ok is already false
  // by then.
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
      // One element of another type spoils the whole list; nothing is skipped or converted.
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
  // Lowers the flag and gives the empty optional in one expression. Callers name T because nothing
  // in the call lets it be deduced.
  template <class T>
  std::optional<T> fail() {
    ok = false;
    return std::nullopt;
  }
  // A reference, not a copy: the object must outlive the reader, which is why callers keep it in a
  // named local first.
  const QJsonObject& o_;
};

QJsonArray arrayOf(const QStringList& list) { return QJsonArray::fromStringList(list); }

QJsonObject objectOf(const std::map<QString, QString>& map) {
  QJsonObject o;
  for (const auto& [k, v] : map) o.insert(k, v);
  return o;
}

// Each record's fields, named once: reading and writing both walk them (the
// record const for writing). Sub-records, lists of records and maps of them
// are read and written around these.
template <class A, class T>
concept RecordOf = std::same_as<std::remove_const_t<A>, T>;

// The constraint is what selects the overload. These templates share one shape, so without it a
// call would be ambiguous.
template <RecordOf<KitManifest::Author> A, class V>
void fields(A& a, V&& v) {
  v("name", a.name); v("url", a.url);
}
template <RecordOf<KitManifest::Requires> A, class V>
void fields(A& q, V&& v) {
  v("kit", q.kit); v("app", q.app); v("features", q.features);
}
template <RecordOf<KitManifest::Item> A, class V>
void fields(A& i, V&& v) {
  v("type", i.type); v("path", i.path); v("title", i.title); v("preview", i.preview);
  v("previewVertical", i.previewVertical); v("cameras", i.cameras); v("screens", i.screens); v("on", i.on);
}
template <RecordOf<KitManifest::Provenance> A, class V>
void fields(A& p, V&& v) {
  v("generator", p.generator); v("tool", p.tool); v("client", p.client); v("created", p.created);
  v("updated", p.updated);
}
template <RecordOf<KitManifest::Origin> A, class V>
void fields(A& o, V&& v) {
  v("kind", o.kind); v("listing", o.listing); v("package", o.package);
}
template <RecordOf<KitManifest::Integrity> A, class V>
void fields(A& g, V&& v) {
  v("algorithm", g.algorithm); v("files", g.files);
}
template <RecordOf<KitManifest::Localized> A, class V>
void fields(A& l, V&& v) {
  v("title", l.title); v("summary", l.summary); v("tags", l.tags); v("items", l.items);
}
// The manifest's own plain fields; its sub-records, contents and locales are the caller's.
template <RecordOf<KitManifest> A, class V>
void fields(A& m, V&& v) {
  v("kit", m.kit); v("id", m.id); v("version", m.version); v("title", m.title); v("summary", m.summary);
  v("license", m.license); v("tags", m.tags); v("language", m.language); v("signature", m.signature);
}

// Reads each field by its type: a plain one is required, an optional one may be absent.
struct ReadFields {
  Reader& r;
  // A default given in the header is no fallback for a plain member: a missing key writes an empty
  // text, list or map, or 0, over it and spoils the read. Turning a member from plain to optional
  // therefore changes which manifests are accepted.
  void operator()(const char* key, QString& v) { v = r.text(key); }
  void operator()(const char* key, std::optional<QString>& v) { v = r.optionalText(key); }
  void operator()(const char* key, int64_t& v) { v = r.integer(key); }
  void operator()(const char* key, std::optional<int64_t>& v) { v = r.optionalInteger(key); }
  void operator()(const char* key, QStringList& v) { v = r.texts(key); }
  void operator()(const char* key, std::optional<QStringList>& v) { v = r.optionalTexts(key); }
  void operator()(const char* key, std::map<QString, QString>& v) {
    v = r.textMap(key, true).value_or(std::map<QString, QString>());
  }
  void operator()(const char* key, std::optional<std::map<QString, QString>>& v) { v = r.textMap(key, false); }
};

// Writes each field; an absent optional one is left out.
struct WriteFields {
  QJsonObject& o;
  void operator()(const char* key, const QString& v) { o.insert(QLatin1String(key), v); }
  // Exact up to 2^53, the same bound the reader sets, so a number that was read is written back
  // unchanged.
  void operator()(const char* key, int64_t v) { o.insert(QLatin1String(key), static_cast<double>(v)); }
  void operator()(const char* key, const QStringList& v) { o.insert(QLatin1String(key), arrayOf(v)); }
  void operator()(const char* key, const std::map<QString, QString>& v) { o.insert(QLatin1String(key), objectOf(v)); }
  template <class T>
  void operator()(const char* key, const std::optional<T>& v) {
    // Hands the inner value to the plain overload of its type. A list that is present but empty is
    // still written, so absent and empty stay distinct through a write and a read.
    if (v) (*this)(key, *v);
  }
};

template <class T>
QJsonObject written(const T& record) {
  QJsonObject o;
  fields(record, WriteFields{o});
  return o;
}

// Each sub-record is read by the same rule: required object, then its fields.
template <class T>
T sub(Reader& parent, const char* key) {
  T out;
  auto o = parent.object(key, true);
  // The missing object has already lowered parent.ok, so this default record is never given out by
  // fromJson.
  if (!o) return out;
  Reader r(*o);
  fields(out, ReadFields{r});
  // The nested reader has a flag of its own, which must be passed up by hand or a bad sub-record
  // would go unnoticed.
  if (!r.ok) parent.ok = false;
  return out;
}

}  // namespace

// Errors in the top-level fields and sub-records gather in r.ok until the end, while a bad content
// item or locale returns at once because its reader is local to the loop.
std::optional<KitManifest> KitManifest::fromJson(const QJsonValue& json) {
  if (!json.isObject()) return std::nullopt;
  const QJsonObject top = json.toObject();
  Reader r(top);
  KitManifest m;
  fields(m, ReadFields{r});
  m.author = sub<Author>(r, "author");
  m.requirements = sub<Requires>(r, "requires");
  // The key is required, but an empty array passes and leaves the contents empty.
  if (auto items = r.array("contents", true)) {
    for (const QJsonValue& v : *items) {
      if (!v.isObject()) return std::nullopt;
      const QJsonObject io = v.toObject();
      Reader i(io);
      Item item;
      fields(item, ReadFields{i});
      if (!i.ok) return std::nullopt;
      m.contents.push_back(std::move(item));
    }
  }
  m.provenance = sub<Provenance>(r, "provenance");
  m.origin = sub<Origin>(r, "origin");
  m.integrity = sub<Integrity>(r, "integrity");
  // An absent key leaves the member unset, while an empty object gives an empty map; toJson keeps
  // the two apart.
  if (auto locales = r.object("locales", false)) {
    std::map<QString, Localized> out;
    for (auto it = locales->begin(); it != locales->end(); ++it) {
      if (!it.value().isObject()) return std::nullopt;
      const QJsonObject lo = it.value().toObject();
      Reader l(lo);
      Localized loc;
      fields(loc, ReadFields{l});
      if (!l.ok) return std::nullopt;
      out[it.key()] = std::move(loc);
    }
    m.locales = std::move(out);
  }
  // Must stay after the last read through r, the locales included, since any of them can lower the
  // flag.
  if (!r.ok) return std::nullopt;
  return m;
}

std::optional<KitManifest> KitManifest::decode(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return std::nullopt;
  return fromJson(*json);
}

QJsonObject KitManifest::toJson() const {
  // Counterpart of fromJson: a sub-record added there needs its insert here too, or writeIntegrity
  // would drop it when it rewrites the file.
  QJsonObject out = written(*this);
  out.insert(QLatin1String("author"), written(author));
  out.insert(QLatin1String("requires"), written(requirements));
  QJsonArray items;
  for (const Item& item : contents) items.append(written(item));
  out.insert(QLatin1String("contents"), items);
  out.insert(QLatin1String("provenance"), written(provenance));
  out.insert(QLatin1String("origin"), written(origin));
  out.insert(QLatin1String("integrity"), written(integrity));
  if (locales) {
    QJsonObject all;
    for (const auto& [code, loc] : *locales) all.insert(code, written(loc));
    out.insert(QLatin1String("locales"), all);
  }
  return out;
}

std::optional<KitManifest> KitManifest::read(const QString& folder) {
  QFile file(folder + QStringLiteral("/manifest.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return decode(file.readAll());
}

std::map<QString, QString> KitManifest::fileDigests(const QString& folder, const KitKinds& kinds) {
  std::map<QString, QString> out;
  for (const QString& sub : kinds.packageFolders()) {
    const QDir dir(folder + QLatin1Char('/') + sub);
    // Hidden entries are asked for so that a file hidden by an attribute still gets its digest;
    // names with a leading dot are dropped below.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
      if (name.startsWith(QLatin1Char('.'))) continue;
      const QFileInfo info(dir.filePath(name));
      // A link could point anywhere on the disk; only plain files belong to a package.
      if (info.isSymLink() || !info.isFile()) continue;
      QFile file(info.filePath());
      // An unreadable file gets no entry instead of an error. If the manifest lists it, the maps
      // differ and isIntact gives false.
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      // readAll can return part of a file when reading fails, so the error state is checked before
      // those bytes are hashed.
      if (file.error() != QFileDevice::NoError) continue;
      out[sub + QLatin1Char('/') + name] = hexDigest(sha256(bytes));
    }
  }
  return out;
}

Result<void> KitManifest::writeIntegrity(const KitManifest& manifest, const QString& folder, const KitKinds& kinds) {
  // The caller's manifest stays as it was, with its old digests and update time; the stamped
  // values exist only in the written file.
  KitManifest stamped = manifest;
  stamped.provenance.updated = kitTimestamp();
  stamped.integrity.algorithm = QStringLiteral("sha256");
  stamped.integrity.files = fileDigests(folder, kinds);
  return writeJsonFile(folder + QStringLiteral("/manifest.json"), stamped.toJson());
}

// The maps must match in both directions, so an added, removed or changed file each gives false.
// Another algorithm name gives false before any file is read.
bool KitManifest::isIntact(const KitManifest& manifest, const QString& folder, const KitKinds& kinds) {
  return manifest.integrity.algorithm == QLatin1String("sha256") &&
         manifest.integrity.files == fileDigests(folder, kinds);
}

}  // namespace pellavo
