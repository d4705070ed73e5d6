/*
 * Connects the go-live engine to the live meter: it turns the engine's statuses and accounts into
 * a reading and installs hooks that pass it on.
 */
#include "live/desk/LiveMeterEngine.h"

#include "live/golive/LiveCenter.h"

#include <QPointer>

namespace pellavo {

MeterReading meterReading(const LiveCenter& center) {
  MeterReading reading;
  for (const auto& [platform, status] : center.broadcast().status()) {
    const PlatformAccount& account = center.destinations().account(platform);
    // Positional, so the order must follow the fields of MeterDestination.
    reading.push_back({platform, status.text, status.failed, status.viewers, status.link, center.broadcast().isStreaming(platform),
                       account.useAccount(), account.displayName()});
  }
  return reading;
}

void attachLiveMeter(LiveCenter& center, LiveMeter& meter) {
  // The hooks can outlive the meter; the QPointer turns null when it is destroyed, and they then
  // do nothing.
  QPointer<LiveMeter> m(&meter);
  center.broadcast().runServices.meterStart = [m](const QString& title, const QDateTime& start) {
    if (m) m->start(title, start);
  };
  center.broadcast().runServices.meterSample = [m](LiveCenter& c) {
    if (m) m->tick(meterReading(c));
  };
  center.broadcast().runServices.meterFinish = [m](LiveCenter& c, const std::optional<QString>& recording) {
    if (m) m->finish(meterReading(c), recording);
  };
}

}  // namespace pellavo
