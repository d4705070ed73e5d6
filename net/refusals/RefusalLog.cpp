#include "net/refusals/RefusalLog.h"

#include "platform/MediaClock.h"
#include "support/LogLine.h"

namespace pellavo::net {

RefusalLog::RefusalLog(std::function<double()> now) : now_(std::move(now)) {}

double RefusalLog::now() const { return now_ ? now_() : MediaClock::now(); }

void RefusalLog::forgetQuietSources(double now) {
  // A source quiet for a whole window has nothing left out worth keeping:
  // its next refusal is logged anyway, and an unlogged count is dropped.
  for (auto it = sources_.begin(); it != sources_.end();) {
    if (now - it->loggedAt >= kWindowSeconds && it->leftOut == 0) it = sources_.erase(it);
    else ++it;
  }
}

void RefusalLog::refused(const QHostAddress& from, const QString& line) {
  const double t = now();
  // IPv4 seen through an IPv6 socket is the same host as plain IPv4.
  bool isV4 = false;
  const quint32 v4 = from.toIPv4Address(&isV4);
  QString address = isV4 ? QHostAddress(v4).toString() : from.toString();
  if (!sources_.contains(address) && sources_.size() >= kMostSources) {
    forgetQuietSources(t);
    // Past the bound the remaining addresses share one entry.
    if (sources_.size() >= kMostSources) address = QStringLiteral("*");
  }
  const auto it = sources_.find(address);
  if (it != sources_.end() && t - it->loggedAt < kWindowSeconds) {
    ++it->leftOut;
    return;
  }
  const int64_t leftOut = it == sources_.end() ? 0 : it->leftOut;
  QString text = line + QStringLiteral(" · ") + address;
  if (leftOut > 0) text += QStringLiteral(" · son satırdan beri %1 ret daha yazılmadı").arg(leftOut);
  logLine(text);
  sources_.insert(address, Source{t, 0});
}

}  // namespace pellavo::net
