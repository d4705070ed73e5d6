#pragma once
// One entry of a kit item library's index file ("alerts.json", "chats.json",
// …): the item id, where its document came from and the package folder it is
// read from. The index files are compact JSON arrays of these, replaced
// atomically in the packages root.

#include "engine/model/StudioScene.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

struct KitLibraryEntry {
  QString id;
  SceneOrigin origin;  // origin.item: the document's path inside the package
  QString folder;      // the package folder
  std::optional<bool> hidden;

  bool operator==(const KitLibraryEntry&) const = default;

  QJsonObject toJson() const;
  static std::optional<KitLibraryEntry> fromJson(const QJsonValue& value);
  // The document's path: origin.item inside folder.
  QString documentPath() const;
  // The document as JSON (its object or array), or none when it cannot be read or parsed.
  std::optional<QJsonValue> readDocument() const;
};

// The whole array, or none when the file is missing or any entry does not decode.
std::optional<std::vector<KitLibraryEntry>> readKitIndex(const QString& path);
// Compact, replaced atomically; false when it could not be written.
bool writeKitIndex(const QString& path, const std::vector<KitLibraryEntry>& entries);

// "kit:" + package id + "/" + the file's last path component without its extension.
QString kitItemID(const QString& packageID, const QString& filePath);

}  // namespace pellavo
