#include "live/golive/LiveEnvironment.h"

#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"

#include <atomic>

namespace pellavo {

namespace {
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::atomic<bool> gDryRun{false};
}

bool dryRun() { return gDryRun.load(); }

void setDryRun() {
  keychainKeepInMemory();
  gDryRun.store(true);
}

QUrl dryRunServiceBase() { return QUrl(QStringLiteral("http://127.0.0.1:9/")); }

Defaults& LiveEnvironment::settings() const { return *defaults; }

QUrl LiveEnvironment::base() const {
  if (dryRun()) return dryRunServiceBase();
  return serviceBase ? serviceBase() : QUrl();
}

PlatformEndpoints LiveEnvironment::platforms() const {
  return platformEndpoints ? platformEndpoints() : PlatformEndpoints::fromDefaults(settings());
}

FeedEndpoints LiveEnvironment::feeds() const {
  return feedEndpoints ? feedEndpoints() : FeedEndpoints::fromSettings(settings());
}

AccountClock& LiveEnvironment::time() const { return clock ? *clock : AccountClock::real(); }

}  // namespace pellavo
