/*
 * Converts library entries to JSON and back, reads and writes the index arrays that hold them, and
 * opens the document an entry points to. readKitIndex and writeKitIndex apply fromJson and toJson
 * across a whole array. Decoding is all or nothing: one bad entry rejects the index, so a caller
 * never gets a shortened list.
 */
#include "kits/library/KitLibraryEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace pellavo {

QJsonObject KitLibraryEntry::toJson() const {
  QJsonObject o{{QStringLiteral("package"), origin.package},
                {QStringLiteral("version"), origin.version},
                {QStringLiteral("item"), origin.item},
                {QStringLiteral("revision"), origin.revision}};
  QJsonObject e{{QStringLiteral("id"), id}, {QStringLiteral("origin"), o}, {QStringLiteral("folder"), folder}};
  // An unset flag leaves the key out, so unset, false and true stay three distinct states through
  // a round trip.
  if (hidden) e.insert(QStringLiteral("hidden"), *hidden);
  return e;
}

std::optional<KitLibraryEntry> KitLibraryEntry::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject e = value.toObject();
  const QJsonValue o = e.value(QStringLiteral("origin"));
  if (!e.value(QStringLiteral("id")).isString() || !e.value(QStringLiteral("folder")).isString() || !o.isObject())
    return std::nullopt;
  KitLibraryEntry entry;
  entry.id = e.value(QStringLiteral("id")).toString();
  entry.folder = e.value(QStringLiteral("folder")).toString();
  const QJsonObject origin = o.toObject();
  // Each JSON key is paired with the SceneOrigin member it fills. A missing or non-string value
  // rejects the entry, while an empty string passes.
  for (const auto& [key, field] : {std::pair{"package", &SceneOrigin::package}, std::pair{"version", &SceneOrigin::version},
                                   std::pair{"item", &SceneOrigin::item}, std::pair{"revision", &SceneOrigin::revision}}) {
    const QJsonValue v = origin.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    entry.origin.*field = v.toString();
  }
  // Unlike the keys above, a missing or non-boolean value is tolerated and leaves the flag unset.
  if (const QJsonValue h = e.value(QStringLiteral("hidden")); h.isBool()) entry.hidden = h.toBool();
  return entry;
}

QString KitLibraryEntry::documentPath() const { return QDir(folder).filePath(origin.item); }

std::optional<QJsonValue> KitLibraryEntry::readDocument() const {
  QFile file(documentPath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

std::optional<std::vector<KitLibraryEntry>> readKitIndex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  // An empty array is still a valid index and gives an empty vector, which callers can tell apart
  // from none.
  if (!doc.isArray()) return std::nullopt;
  std::vector<KitLibraryEntry> entries;
  for (const QJsonValue& v : doc.array()) {
    auto entry = KitLibraryEntry::fromJson(v);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

bool writeKitIndex(const QString& path, const std::vector<KitLibraryEntry>& entries) {
  QJsonArray array;
  for (const auto& e : entries) array.append(e.toJson());
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A failed write needs no check here: QSaveFile remembers it, and commit then returns false and
  // leaves the old index in place.
  file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
  return file.commit();
}

QString kitItemID(const QString& packageID, const QString& filePath) {
  // Only the last suffix is dropped, and folders do not count: package "local.x" with
  // "scenes/a.b.json" gives "kit:local.x/a.b".
  return QStringLiteral("kit:") + packageID + QLatin1Char('/') + QFileInfo(filePath).completeBaseName();
}

}  // namespace pellavo
