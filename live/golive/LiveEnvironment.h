#pragma once
// What the go-live model reads of the process around it: the settings store,
// the maker service's address (the token relays of the built-in apps), the
// platforms' addresses and built-in client ids, the clocks. Every member has
// the studio's own form when left empty; tests put their own in.
//
// dryRun (diagnostic modes and UI snapshots): no settings record of the live
// session or the accounts is written, secrets stay in process memory and the
// built-in apps talk to a loopback stand-in address instead of the service.

#include "platforms/account/AccountClock.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/webapi/PlatformEndpoints.h"

#include <QDateTime>
#include <QUrl>

#include <functional>

namespace pellavo {

class Defaults;

// The process-wide switch; once set it stays set for the process.
bool dryRun();
// Sets it, and moves the keychain to process memory for the rest of the run.
void setDryRun();
// Where the built-in apps' token relays point while dryRun is set: a loopback
// port nothing listens on, so a request fails at once and carries nothing off.
QUrl dryRunServiceBase();

struct LiveEnvironment {
  Defaults* defaults = nullptr;                          // the settings store; whoever makes the engine hands one
  std::function<QUrl()> serviceBase;                     // the account service's base; null: none
  std::function<PlatformEndpoints()> platformEndpoints;  // null: read from the settings store on every call
  std::function<FeedEndpoints()> feedEndpoints;          // null: read from the settings store on every call
  AccountClock* clock = nullptr;                         // null: the real clock (sleeps, wall date)

  Defaults& settings() const;
  // The service base, or dryRunServiceBase() while dryRun is set.
  QUrl base() const;
  PlatformEndpoints platforms() const;
  FeedEndpoints feeds() const;
  AccountClock& time() const;
  QDateTime now() const { return time().wallNow(); }
};

}  // namespace pellavo
