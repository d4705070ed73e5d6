#include "live/desk/LiveMeterEngine.h"

#include "live/golive/LiveCenter.h"

#include <QPointer>

namespace pellavo {

MeterReading meterReading(const LiveCenter& center) {
  MeterReading reading;
  for (const auto& [platform, status] : center.status()) {
    const PlatformAccount& account = center.account(platform);
    reading.push_back({platform, status.text, status.failed, status.viewers, status.link, center.isStreaming(platform),
                       account.useAccount(), account.displayName()});
  }
  return reading;
}

void attachLiveMeter(LiveCenter& center, LiveMeter& meter) {
  QPointer<LiveMeter> m(&meter);
  center.runServices.meterStart = [m](const QString& title, const QDateTime& start) {
    if (m) m->start(title, start);
  };
  center.runServices.meterSample = [m](LiveCenter& c) {
    if (m) m->tick(meterReading(c));
  };
  center.runServices.meterFinish = [m](LiveCenter& c, const std::optional<QString>& recording) {
    if (m) m->finish(meterReading(c), recording);
  };
}

}  // namespace pellavo
