/*
 * Composes the log lines and status notes of a running stream and inspects typed server addresses
 * for a pasted key. The health and output lines are built from fixed text, while the notes a user
 * reads go through localized. Nothing here keeps state: the caller supplies the counts and elapsed
 * minutes and decides when a text is due to be written.
 */
#include "live/golive/LiveRunText.h"

#include "platforms/webapi/YouTubeAPI.h"
#include "support/Localized.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace pellavo {

QString healthPublisherText(const QString& id, double kbps, int64_t dropped, int64_t reconnects) {
  return id + QLatin1Char(' ') + QString::number(static_cast<int64_t>(kbps)) + QStringLiteral(" kbps, atılan ") +
         QString::number(dropped) + QStringLiteral(", yeniden bağlanma ") + QString::number(reconnects);
}

QString healthLine(QStringList publisherTexts, const std::vector<LiveEncoder::RenditionStats>& outputs,
                   int64_t framesSinceLastLine) {
  // Sorted so that the publishers keep the same order from line to line, whatever order the caller
  // collected them in. The outputs stay in the order given.
  std::sort(publisherTexts.begin(), publisherTexts.end());
  QStringList parts;
  for (const auto& o : outputs)
    parts << o.label + QLatin1Char(' ') + QString::number(o.kbps) + QLatin1Char('/') + QString::number(o.videoKbps) +
                 QStringLiteral(" kbps, atlanan ") + QString::number(o.skipped);
  // Dividing by 60 gives a rate per second for a line written once a minute: 1800 frames read as
  // 30.0.
  return QStringLiteral("[yayın] sağlık: ") + publisherTexts.join(QStringLiteral(" · ")) + QStringLiteral(" · kodlayıcı ") +
         parts.join(QStringLiteral(" · ")) + QStringLiteral(" · ") +
         QString::asprintf("%.1f", static_cast<double>(framesSinceLastLine) / 60.0) + QStringLiteral(" kare/sn");
}

QString outputsText(const std::vector<LiveEncoder::SinkCount>& counts) {
  QStringList parts;
  for (const auto& c : counts) parts << c.label + QStringLiteral("→") + QString::number(c.sinks);
  return parts.join(QStringLiteral(", "));
}

// 480 gives 8 hours, while 90 is not a whole number of hours and stays 90 minutes.
QString limitDurationText(int minutes) {
  if (minutes % 60 == 0) return localized("%lld saat", static_cast<int64_t>(minutes / 60));
  return localized("%lld dakika", static_cast<int64_t>(minutes));
}

// With a limit of 480 there is no note up to minute 469, a count-down from 10 to 1 for minutes 470
// to 479, and the reached note from 480 on.
std::optional<QString> timeLimitNote(Platform platform, int limitMinutes, int64_t elapsedMinutes) {
  if (elapsedMinutes < limitMinutes - 10) return std::nullopt;
  const QString name = displayName(platform);
  const QString limit = limitDurationText(limitMinutes);
  if (elapsedMinutes < limitMinutes)
    return localized("%@ yayını %lld dakika sonra süre sınırına gelir (%@)", name,
                     static_cast<int64_t>(limitMinutes - elapsedMinutes), limit);
  return localized("%@ süre sınırı doldu (%@); yayın orada bitmiş olabilir", name, limit);
}

QString preparationFailureText(Platform platform, const Failure& failure) {
  return platform == Platform::youtube ? YouTubeAPI::explainError(failure) : failure.message;
}

bool serverSeemsToCarryKey(const QString& server) {
  const QUrl url(server.trimmed());
  if (!url.isValid()) return false;
  const QUrlQuery query(url);
  // Matches parts of names in any letter case, so "streamKey" counts as well.
  for (const auto& item : query.queryItems()) {
    const QString name = item.first.toLower();
    if (name.contains(QLatin1String("key")) || name.contains(QLatin1String("token")) ||
        name.contains(QLatin1String("secret")))
      return true;
  }
  const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The first part is the application ("live", "app", "live2"); a further
  // part long enough to be a key, with digits in it, is one.
  for (qsizetype i = 1; i < parts.size(); ++i) {
    // For the path "/live/ab12cd34ef56" the second part has 12 characters and digits, so it counts
    // as a key; "/live/studio2" is too short, and a long name without digits passes too.
    const QString& p = parts[i];
    const bool digits = std::any_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
    if (p.size() >= 12 && digits) return true;
  }
  return false;
}

}  // namespace pellavo
