#pragma once
// Small pure functions of the go-live engine that many parts of the studio
// call: the stream clock, a text trimmed of blanks and its tail, a
// destination's preset ingest address, the orders of renditions and
// platforms, the one-line summary of a rendition and the standard tall
// rendition.

#include "platforms/account/Platform.h"
#include "live/golive/LiveTypes.h"
#include "output/encoder/LiveSink.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pellavo {

class Defaults;

// "mm:ss" below an hour, else "h:mm:ss"; the seconds truncated toward zero.
// Negative or non-finite input reads as 0.
QString formatClock(double seconds);
// Milliseconds from `now` until the stream clock started at `started` shows
// its next second (and a millisecond past it). Every view that ticks its
// clock by this turns at the same instants, so no two of them differ by a
// second; a start in the future waits for the start.
int msToNextClockSecond(const QDateTime& started, const QDateTime& now);
// `text` without spaces and tabs at either end (other white space kept).
QString trimmedBlanks(const QString& text);
// The last `count` user-perceived characters of `text` (all of it when shorter).
QString tailCharacters(qsizetype count, const QString& text);
// The publishing address a destination starts with; empty when it has none.
// The ingest hosts of the web platforms are settings in `defaults`.
QString defaultIngestServer(Platform platform, const Defaults& defaults);
// Wide before tall; within one orientation the greater height first.
bool renditionComesBefore(const LiveEncoderSettings& a, const LiveEncoderSettings& b);
bool renditionComesBefore(const PlannedRendition& a, const PlannedRendition& b);
// Plain text order of the identifiers.
bool platformComesBefore(Platform a, Platform b);
// "YouTube+Twitch 1920×1080 6000 kbps".
QString renditionSummary(const PlannedRendition& rendition);
// 1080×1920 at the output rate, 6000 (9000 at 60 and more) kbit/s, 160 audio.
LiveEncoderSettings standardTallRendition(int outputFps);
bool isStandardTallRendition(const LiveEncoderSettings& settings);
bool isStandardTallRendition(const LiveEncoderSettings& settings, int outputFps);

// The picture file at `path` scaled to cover 1280×720, cut around its centre
// and coded as JPEG (quality 0.9, sRGB); none when it cannot be read.
std::optional<QByteArray> loadCoverImage(const QString& path);

}  // namespace pellavo
