#include "live/desk/LiveMeterEngine.h"

#include "live/golive/LiveCenter.h"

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

}  // namespace pellavo
