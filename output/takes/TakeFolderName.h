#pragma once
// Where a new take goes and what it costs on disk: the pure parts of the
// recording control, kept beside the take so that every starter of takes
// (the record button, a broadcast, the diagnostic modes) names folders alike.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace pellavo {

inline constexpr int kTakeTitleCharacters = 60;

// The title made fit for a folder name: the characters file systems and
// shells mishandle become spaces, the ends are trimmed, and at most 60
// user-perceived characters are kept (a cut never splits an emoji or a letter
// from its combining marks). Empty gives the translated "Kayıt".
QString cleanTakeTitle(const QString& title);

// Cleaned title + " " + local "yyyy-MM-dd HH.mm".
QString takeFolderName(const QString& title, const QDateTime& localNow);

// `base`/`name`, or with " (2)", " (3)"… the first path nothing occupies.
QString freeTakeFolder(const QString& base, const QString& name);

// Bytes per hour: the program at the resolution's rate (half again at 60 fps
// and more) with its sound, plus each source and running channel when the
// take keeps its sources.
int64_t estimatedTakeBytesPerHour(int64_t videoKbps, int fps, bool keepSources, int64_t sources,
                                  int64_t runningChannels);

}  // namespace pellavo
