#include "editor/model/EditorUtilities.h"

#include "editor/model/EditorOrder.h"
#include "editor/model/ProjectInfo.h"
#include "support/Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo {

double normalizedFPS(double rate) {
  if (!(rate > 1) || !std::isfinite(rate)) return 30;
  static constexpr std::array<double, 5> rates = {24, 25, 30, 50, 60};
  double best = rates[0];
  for (double r : rates)
    if (std::fabs(r - rate) < std::fabs(best - rate)) best = r;
  return best;
}

QString editorTimecode(double seconds, double fps) {
  const double rate = std::isfinite(fps) && fps >= 1 ? fps : 1;
  const int64_t perSecond = std::max<int64_t>(1, std::llround(rate));
  const double frames = std::floor(seconds * rate + 1e-6);
  // Beyond 2^53 the frame count is no longer a whole number a double holds.
  if (!std::isfinite(frames) || seconds < 0 || frames > 9.0e15) return QStringLiteral("00:00:00:00");
  const auto total = static_cast<int64_t>(frames);
  const int64_t ff = total % perSecond;
  const int64_t s = total / perSecond;
  auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return two(s / 3600) + QLatin1Char(':') + two((s / 60) % 60) + QLatin1Char(':') + two(s % 60) + QLatin1Char(':') + two(ff);
}

RenderSize exportRenderSize(int64_t width, int64_t height) {
  double w = static_cast<double>(width);
  double h = static_cast<double>(height);
  if (w <= 0) w = 1920;
  if (h <= 0) h = 1080;
  const double longSide = std::max(w, h);
  const double scale = std::min(3840.0 / longSide, 1.0);
  // std::round rounds halves away from zero.
  return {2 * std::round(w * scale / 2), 2 * std::round(h * scale / 2)};
}

std::optional<MediaFileKind> mediaKind(const QString& path) {
  // No file name holds a NUL, and the type database's name matching crashes
  // on one (a dropped link can carry it, escaped).
  if (path.contains(QChar(0))) return std::nullopt;
  static const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  const auto is = [&](const QString& prefix) {
    if (type.name().startsWith(prefix)) return true;
    for (const QString& parent : type.allAncestors())
      if (parent.startsWith(prefix)) return true;
    return false;
  };
  if (is(QStringLiteral("video/"))) return MediaFileKind::movie;
  if (is(QStringLiteral("image/"))) return MediaFileKind::image;
  if (is(QStringLiteral("audio/"))) return MediaFileKind::audio;
  return std::nullopt;
}

void appendIfMedia(const QString& path, QStringList& list) {
  if (list.size() >= kMaxMediaFiles) return;
  if (mediaKind(path)) list.append(path);
}

namespace {

bool isProjectFolder(const QFileInfo& info) {
  return info.isDir() && info.suffix() == kProjectFolderExtension;
}

// Everything below `folder`, hidden entries left out; project folders are
// listed but not entered, and neither are linked folders (a link may lead back up).
void listBelow(const QString& folder, QStringList& out) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo& entry : entries) {
    out.append(entry.absoluteFilePath());
    if (entry.isDir() && !entry.isSymLink() && !isProjectFolder(entry)) listBelow(entry.absoluteFilePath(), out);
  }
}

}  // namespace

QStringList mediaFiles(const QStringList& paths) {
  QStringList result;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.exists()) continue;
    if (info.isDir() && !isProjectFolder(info)) {
      QStringList listed;
      listBelow(info.absoluteFilePath(), listed);
      sortFilePaths(listed);
      for (const QString& file : listed) appendIfMedia(file, result);
    } else {
      // Stored as typed, a relative path would name another file once the
      // project is opened from elsewhere.
      appendIfMedia(QDir::cleanPath(info.absoluteFilePath()), result);
    }
  }
  return result;
}

QString eventKindTitle(const QString& kind) {
  if (kind == QLatin1String("follow")) return localized("Takip");
  if (kind == QLatin1String("subscription")) return localized("Abonelik");
  if (kind == QLatin1String("superChat")) return localized("Süper Sohbet");
  if (kind == QLatin1String("member")) return localized("Üyelik");
  if (kind == QLatin1String("gift")) return localized("Hediye abonelik");
  if (kind == QLatin1String("tip")) return localized("Bağış");
  return localized("Sohbet mesajı");
}

}  // namespace pellavo
