#pragma once
// Small rules of the editor that several places rely on: the five project
// frame rates, the time code its panels show, the render size suggested for a
// picture, and which dropped files and folders are media.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellavo {

// 30 for a rate not above 1 or not finite; else the nearest of 24, 25, 30, 50
// and 60, the earlier of the two on a tie.
double normalizedFPS(double rate);

// "HH:MM:SS:FF" of a time at a frame rate. A rate below 1 counts as 1; a
// time that is not finite, negative or too large to count in frames shows
// "00:00:00:00".
QString editorTimecode(double seconds, double fps);

struct RenderSize {
  double width = 0;  // even whole numbers
  double height = 0;
  bool operator==(const RenderSize&) const = default;
};
// A side not above 0 becomes 1920 (width) or 1080 (height); the size is only
// made smaller, to a long side of at most 3840; each side rounded to even.
RenderSize exportRenderSize(int64_t width, int64_t height);

enum class MediaFileKind { movie, image, audio };
// By the file name's extension alone; none for anything else.
std::optional<MediaFileKind> mediaKind(const QString& path);

// At most this many files come from one drop.
inline constexpr qsizetype kMaxMediaFiles = 500;

// The media files among dropped or chosen paths, in their order. A folder is
// searched (hidden entries and project folders skipped, its files in the
// order a file browser shows full paths: case-insensitive, digit runs by
// value); a project folder (".pellavo") is taken as a single file and so
// normally adds nothing; a missing path is skipped.
QStringList mediaFiles(const QStringList& paths);
// Appends `path` to `list` when the list is not full and its extension names media.
void appendIfMedia(const QString& path, QStringList& list);

// The shown title of a stream card's event kind; "Sohbet mesajı" for "chat" and any text it does not know.
QString eventKindTitle(const QString& kind);

}  // namespace pellavo
