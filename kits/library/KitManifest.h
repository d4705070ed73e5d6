#pragma once
// A kit package is a folder: manifest.json, the standard folders (scenes,
// one per kit kind, assets, previews) with item documents, assets and previews, and in the manifest a SHA-256 digest of
// every file lying directly in those folders. Drafts, store installs, review
// copies and frozen copies all share this layout.
//
// The record that ties an added item back to its package is SceneOrigin
// (engine/model/StudioScene.h), with its JSON in engine/model/SceneJson.h.

#include "engine/model/StudioScene.h"
#include "kits/library/KitKind.h"
#include "support/Result.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {

struct KitManifest {
  struct Author {
    QString name;
    std::optional<QString> url;
    bool operator==(const Author&) const = default;
  };
  struct Requires {
    int64_t kit = 1;
    QString app;  // the lowest studio version that can use the package
    QStringList features;
    bool operator==(const Requires&) const = default;
  };
  struct Item {
    QString type;  // "scene", "moment", … "alert"
    QString path;  // "<kind folder>/<name>.json"
    QString title;
    std::optional<QString> preview;
    std::optional<QString> previewVertical;
    std::optional<int64_t> cameras;
    std::optional<int64_t> screens;
    std::optional<QStringList> on;
    bool operator==(const Item&) const = default;
  };
  struct Provenance {
    QString generator;
    QString tool;
    std::optional<QString> client;
    QString created;  // ISO 8601 UTC, whole seconds, "Z"
    QString updated;
    bool operator==(const Provenance&) const = default;
  };
  struct Origin {
    QString kind;  // "draft", "store", "review" or "local"
    std::optional<QString> listing;
    std::optional<QString> package;  // SHA-256 of the archive it came from
    bool operator==(const Origin&) const = default;
  };
  struct Integrity {
    QString algorithm = QStringLiteral("sha256");
    std::map<QString, QString> files;  // package-relative path → 64 lower-case hex digits
    bool operator==(const Integrity&) const = default;
  };
  struct Localized {
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<QStringList> tags;
    std::optional<std::map<QString, QString>> items;  // item path → title
    bool operator==(const Localized&) const = default;
  };

  int64_t kit = 1;
  QString id;
  QString version;
  QString title;
  QString summary;
  Author author;
  QString license;
  QStringList tags;
  QString language;
  Requires requirements;  // "requires" in the file
  std::vector<Item> contents;
  Provenance provenance;
  Origin origin;
  Integrity integrity;
  std::optional<QString> signature;  // carried, never set nor checked here
  std::optional<std::map<QString, Localized>> locales;

  bool operator==(const KitManifest&) const = default;

  // A required key missing or any value of the wrong type gives none; null
  // counts as absent; unknown keys are dropped.
  static std::optional<KitManifest> fromJson(const QJsonValue& json);
  static std::optional<KitManifest> decode(const QByteArray& bytes);
  QJsonObject toJson() const;

  // <folder>/manifest.json, or none when missing, unreadable or not a manifest.
  static std::optional<KitManifest> read(const QString& folder);
  // Path → digest of every file directly inside the standard folders of
  // `kinds` (KitKinds::packageFolders), names beginning with "." and symbolic
  // links left out. Never fails.
  static std::map<QString, QString> fileDigests(const QString& folder, const KitKinds& kinds);
  // Stamps a copy (updated now, digests of the folder) and replaces
  // <folder>/manifest.json atomically.
  static Result<void> writeIntegrity(const KitManifest& manifest, const QString& folder, const KitKinds& kinds);
  // The manifest's digests are exactly the folder's.
  static bool isIntact(const KitManifest& manifest, const QString& folder, const KitKinds& kinds);
};

// Origins key the runtime libraries' lookups; all four fields count.
inline size_t qHash(const SceneOrigin& origin, size_t seed = 0) {
  return qHashMulti(seed, origin.package, origin.version, origin.item, origin.revision);
}

// Now as ISO 8601 UTC with whole seconds and "Z".
QString kitTimestamp();

}  // namespace pellavo
