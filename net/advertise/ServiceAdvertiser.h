#pragma once
// Announces a TCP service on the local network, so that clients (the phone
// app) find the studio by its service type without typing an address.

#include <QString>

#include <cstdint>
#include <functional>

namespace pellavo::net {

class ServiceAdvertiser {
 public:
  virtual ~ServiceAdvertiser() = default;

  // Announces `name` of `type` on `port` in the default domain, replacing an
  // earlier announcement. A name taken by another host is replaced by the next
  // free one the network offers. `failed` is called at most once per call with
  // the reason when the service cannot be announced (the caller's listener
  // keeps running; the service is just not found by browsing).
  virtual void advertise(const QString& name, const QString& type, uint16_t port,
                         std::function<void(const QString& reason)> failed) = 0;
  // Takes the announcement back; nothing when none is up.
  virtual void withdraw() = 0;
};

}  // namespace pellavo::net
