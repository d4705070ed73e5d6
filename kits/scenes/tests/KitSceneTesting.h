/*
 * Turns JSON text into a finished scene check and makes its findings easy to look up. A test
 * builds a document with scene(), passes it to check(), and gets back a Checked with the parsed
 * scene, if there is one, and the report that parse() filled. Source names come from a binding:
 * plainBinding() for checks without files, or Draft::binding() when assets must be found on disk.
 */
#pragma once
// What the kit scene tests share: documents from JSON text, a binding with
// recognisable source names, a draft folder on disk and issue lookups.

#include "kits/scenes/KitScene.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pellavo::testing {

// Malformed text fails the test but does not stop it; the caller then gets an empty object.
inline QJsonValue json(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Leaves every other member of the binding at its default, so tests can set just the one they are
// about.
inline KitBinding plainBinding() {
  KitBinding b;
  b.camera = [](int slot) { return QStringLiteral("cam-%1").arg(slot); };
  b.screen = [](int slot) { return QStringLiteral("screen:%1").arg(slot); };
  return b;
}

struct Checked {
  std::optional<KitSceneResult> result;
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();

  // Level, path and message must all match exactly; part of a message is not enough.
  bool has(KitIssue::Level level, const QString& path, const QString& message) const {
    for (const KitIssue& i : report->issues)
      if (i.level == level && i.path == path && i.message == message) return true;
    return false;
  }
  bool hasError(const QString& path, const QString& message) const { return has(KitIssue::Level::error, path, message); }
  bool hasWarning(const QString& path, const QString& message) const {
    return has(KitIssue::Level::warning, path, message);
  }
  // Any finding at the path.
  bool hasAt(const QString& path) const {
    for (const KitIssue& i : report->issues)
      if (i.path == path) return true;
    return false;
  }
  std::string summary() const { return report->summary().toStdString(); }
  // Call this only when result holds a scene. The index is checked by at(), the optional is not.
  const Layer& layer(size_t i = 0) const { return result->scene.layers.at(i); }
};

inline Checked check(const QByteArray& document, const KitBinding& binding = plainBinding()) {
  Checked c;
  c.result = KitSceneResult::parse(json(document), binding, c.report);
  return c;
}

// A scene document around the given layers (a JSON array's inside) and extra top-level members.
inline QByteArray scene(const QByteArray& layers, const QByteArray& extra = {}) {
  // extra goes in as complete members without a trailing comma, which is added here.
  return "{\"kit\": 1, \"name\": \"S\", " + (extra.isEmpty() ? QByteArray() : extra + ", ") + "\"layers\": [" + layers +
         "]}";
}

inline constexpr const char* kFull = R"("frame": {"x": 0, "y": 0, "w": 1, "h": 1})";
inline constexpr const char* kSmall = R"("frame": {"x": 0.1, "y": 0.1, "w": 0.3, "h": 0.2})";

// A draft package folder: manifest.json with the id, and files written on demand.
class Draft {
 public:
  explicit Draft(const QString& id = QStringLiteral("local.test")) {
    write(QStringLiteral("manifest.json"), manifest(id));
  }
  QString folder() const { return dir_.path(); }
  void write(const QString& relative, const QByteArray& bytes) const {
    const QString path = QDir(dir_.path()).filePath(relative);
    // Opening a file for writing does not create its folder, so assets/ has to be made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failure leaves only this function; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString path(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }
  // The draft's binding, checking shaders and saved backgrounds with `checks`.
  KitBinding binding(KitSceneServices checks = {}) const {
    KitBinding b = plainBinding();
    b.checks = std::move(checks);
    b.home = folder();
    const QString assets = QDir(folder()).filePath(QStringLiteral("assets"));
    // Captures the folder path by value, so the lookup does not depend on the Draft object itself.
    // A missing file gives nullopt.
    b.asset = [assets](const QString& name) -> std::optional<QString> {
      const QString p = QDir(assets).filePath(name);
      return QFileInfo::exists(p) ? std::optional<QString>(p) : std::nullopt;
    };
    return b;
  }

  static QByteArray manifest(const QString& id) {
    return QStringLiteral(R"({"kit": 1, "id": "%1", "version": "1.0.0", "title": "T", "summary": "", "author": {"name": "A"},
      "license": "x", "tags": [], "language": "tr", "requires": {"kit": 1, "app": "1.0", "features": []},
      "contents": [], "provenance": {"generator": "g", "tool": "t", "created": "2026-01-01T00:00:00Z",
      "updated": "2026-01-01T00:00:00Z"}, "origin": {"kind": "draft"}, "integrity": {"algorithm": "sha256", "files": {}}})")
        .arg(id)
        .toUtf8();
  }

 private:
  // Deletes the folder and its files when the Draft is destroyed.
  QTemporaryDir dir_;
};

}  // namespace pellavo::testing
