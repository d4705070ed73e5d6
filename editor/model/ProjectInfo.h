#pragma once
// Editor project folders: the description of a plain project (`proje.json`),
// what a project takes from it when it opens, its rewrite after the output
// changes, and where new projects go.
//
// A plain project is a folder named by its title followed by ".pellavo" that
// holds `proje.json`, `edit.json`, "media/" once music has been added (copies
// of the music files) and ".editor/" (caches that can be rebuilt at any
// time). A short-video project adds `kisa.json`. A recording opened for
// editing is its take folder with `edit.json` and ".editor/" added and no
// `proje.json`. Every other file in the folder is left alone.

#include "support/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

inline const QString kProjectInfoFile = QStringLiteral("proje.json");
inline const QString kEditFile = QStringLiteral("edit.json");
inline const QString kShortInfoFile = QStringLiteral("kisa.json");
inline const QString kProjectMediaFolder = QStringLiteral("media");
inline const QString kEditorCacheFolder = QStringLiteral(".editor");
inline const QString kProjectFolderExtension = QStringLiteral("pellavo");

struct ProjectInfo {
  int64_t format = 1;  // always 1; not checked on reading
  QString title;
  QDateTime created;            // UTC, whole seconds
  std::vector<int64_t> output;  // [width, height] in pixels
  double fps = 30;
  std::optional<bool> formatChosen;  // absent: not chosen
  bool operator==(const ProjectInfo&) const = default;
};

Result<ProjectInfo> decodeProjectInfo(const QByteArray& bytes);
// Pretty-printed, keys sorted; fails only on a number that is not finite.
Result<QByteArray> encodeProjectInfo(const ProjectInfo& info);
QJsonObject toJson(const ProjectInfo& info);

// What an opening project takes from its description.
struct ProjectSettings {
  int64_t width = 1920;
  int64_t height = 1080;
  double fps = 30;  // one of the five project rates
  QString title;
  bool formatDecided = false;
};
// Each side at least 16; one element gives a height of 1080, none 1920 × 1080.
ProjectSettings projectSettings(const ProjectInfo& info);
// `proje.json` of `folder` read and decoded; a missing or undecodable file fails.
Result<ProjectInfo> readProjectInfo(const QString& folder);

// Brings `proje.json` of `folder` up to date with the document's output and
// rate: `output` and `fps` are replaced, `formatChosen` becomes true when the
// format is decided (never cleared), the rest stays as read. False, writing
// nothing, when the file is missing or undecodable (a recording has none).
// The file is replaced atomically, so a crash or a full disk never leaves a
// truncated description behind; a failed write is logged and returned.
Result<bool> saveProjectInfo(const QString& folder, double outputWidth, double outputHeight, double fps,
                             bool formatDecided);

// The root of new projects: $PELLAVO_PROJECTS_DIR taken literally when set,
// else "Pellavo/Projeler" in the user's videos folder, named in the interface
// language when first made ("Projects" in English). Not created here.
QString projectsFolder();

}  // namespace pellavo
