/*
 * Turns values of the go-live engine into text, orders them and prepares the cover picture,
 * keeping no state between calls. formatClock and msToNextClockSecond belong together: one writes
 * the clock, the other says when that text changes next. The comparison functions serve as sort
 * orders, and the rendition helpers describe or recognise encoder settings. Apart from the cover
 * file, the ingest settings and the current output rate, results depend on the arguments alone.
 */
#include "live/golive/LiveFormatting.h"

#include "platforms/webapi/KeyGuide.h"
#include "output/settings/OutputSettings.h"
#include "support/Defaults.h"
#include "support/InputFile.h"
#include "support/SettingsKeys.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

QString formatClock(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // A double beyond the int64_t range must not be cast, so absurdly large values read as 0 too.
  if (seconds > static_cast<double>(std::numeric_limits<int64_t>::max() / 2)) seconds = 0;
  const auto s = static_cast<int64_t>(seconds);
  const int64_t minutes = (s / 60) % 60;
  const int64_t secs = s % 60;
  if (s < 3600) return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(secs));
  return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(minutes),
                           static_cast<long long>(secs));
}

// Started 2300 ms ago gives 1000 - 300 + 1 = 701 ms. A start 400 ms ahead gives 401; one 5 seconds
// ahead is capped at 1001, so the caller has to ask again until the start is reached.
int msToNextClockSecond(const QDateTime& started, const QDateTime& now) {
  const int64_t elapsed = started.msecsTo(now);
  if (elapsed < 0) return int(std::min<int64_t>(-elapsed, 1000)) + 1;
  return int(1000 - elapsed % 1000) + 1;
}

QString trimmedBlanks(const QString& text) {
  qsizetype a = 0, b = text.size();
  while (a < b && (text[a] == QLatin1Char(' ') || text[a] == QLatin1Char('\t'))) ++a;
  while (b > a && (text[b - 1] == QLatin1Char(' ') || text[b - 1] == QLatin1Char('\t'))) --b;
  // For a text of blanks only, a has met b and the result is empty.
  return text.mid(a, b - a);
}

// Steps back by grapheme boundaries, so an emoji made of several UTF-16 units counts as one and is
// not cut apart. For "abc" and count 2 the position goes 3, 2, 1 and "bc" is returned.
QString tailCharacters(qsizetype count, const QString& text) {
  if (count <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toEnd();
  qsizetype taken = 0;
  qsizetype position = text.size();
  while (taken < count) {
    const qsizetype previous = finder.toPreviousBoundary();
    // No boundary is left: the text has fewer than count characters.
    if (previous < 0) return text;
    position = previous;
    ++taken;
  }
  return text.mid(position);
}

QString defaultIngestServer(Platform platform, const Defaults& defaults) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) {
    if (const auto guide = keyGuide(platform); guide && guide->server) return *guide->server;
    return {};
  }
  switch (*web) {
    // The ingest hosts are settings, so staging and tests can move them.
    case WebPlatform::youtube:
      // The argument of value_or is evaluated even when the setting exists, so builtInIngest must
      // have an address for YouTube and Twitch in either case.
      return findSetting(defaults, keys::liveIngestYouTube).value_or(*builtInIngest(platform));
    case WebPlatform::twitch:
      return findSetting(defaults, keys::liveIngestTwitch).value_or(*builtInIngest(platform));
    case WebPlatform::kick:
    case WebPlatform::x:
      return {};
  }
}

// Gives 1920×1080, 1280×720, then 1080×1920. Equal orientation and height compare false both ways,
// as a sort needs.
bool renditionComesBefore(const LiveEncoderSettings& a, const LiveEncoderSettings& b) {
  if (a.portrait() != b.portrait()) return !a.portrait();
  return a.height > b.height;
}

bool renditionComesBefore(const PlannedRendition& a, const PlannedRendition& b) {
  return renditionComesBefore(a.settings, b.settings);
}

bool platformComesBefore(Platform a, Platform b) { return toString(a) < toString(b); }

QString renditionSummary(const PlannedRendition& rendition) {
  QStringList names;
  for (Platform p : rendition.platforms) names << displayName(p);
  return names.join(u'+') + u' ' + QString::number(rendition.settings.width) + u'×' +
         QString::number(rendition.settings.height) + u' ' + QString::number(rendition.settings.videoKbps) + u" kbps"_s;
}

LiveEncoderSettings standardTallRendition(int outputFps) {
  return LiveEncoderSettings{1080, 1920, outputFps, outputFps >= 60 ? 9000 : 6000, 160};
}

bool isStandardTallRendition(const LiveEncoderSettings& s, int outputFps) { return s == standardTallRendition(outputFps); }

// Measured against the current output rate, so the answer for the same settings can change with
// that rate.
bool isStandardTallRendition(const LiveEncoderSettings& s) { return isStandardTallRendition(s, OutputRate::fps()); }

std::optional<QByteArray> loadCoverImage(const QString& path) {
  if (!checkInputFile(path).ok()) return std::nullopt;  // a stored path that became a pipe or a folder
  QImageReader reader(path);
  // Applies the orientation stored in the file, so the width and height below are those of the
  // upright picture.
  reader.setAutoTransform(true);
  // Pictures come from the user's files: a huge one is refused, not fatal.
  reader.setAllocationLimit(512);
  QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  // The larger factor fills both sides and the excess is cut. A 1000×1000 picture takes 1.28,
  // becomes 1280×1280 and is drawn at y = -280, losing 280 rows at the top and at the bottom.
  const double scale = std::max(1280.0 / image.width(), 720.0 / image.height());
  const double w = image.width() * scale;
  const double h = image.height() * scale;
  QImage cover(1280, 720, QImage::Format_RGB32);
  // RGB32 has no alpha, so transparent parts of the picture come out black.
  cover.fill(Qt::black);
  {
    // The block ends the painter before the picture is tagged and saved.
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(-(w - 1280) / 2, -(h - 720) / 2, w, h), image);
  }
  cover.setColorSpace(QColorSpace::SRgb);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!cover.save(&buffer, "JPEG", 90)) return std::nullopt;
  return data;
}

}  // namespace pellavo
