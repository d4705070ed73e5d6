#pragma once
// What the updater reads of the account service: the newest release it last
// heard of, and the gate that blocks the studio now or waits for the end of a
// broadcast. The base form has none of them (no account service yet). The
// account service plugs in by deriving and emitting changed() whenever one of
// the values changes.

#include "app/updater/UpdateRelease.h"

#include <QObject>
#include <QUrl>

#include <optional>

namespace pellavo::updater {

// A gate as the updater sees it: a required update with its release, or any
// other gate (suspended, signed out, …), which counts as no required update.
struct UpdateGate {
  bool updateRequired = false;
  Release release;  // meaningful only for a required update
  bool operator==(const UpdateGate&) const = default;
};

class UpdateOffers : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual std::optional<Release> latest() const { return std::nullopt; }
  virtual std::optional<UpdateGate> block() const { return std::nullopt; }
  virtual std::optional<UpdateGate> deferred() const { return std::nullopt; }
  // The maker's website; the download page lies below it.
  virtual QUrl websiteUrl() const { return {}; }

 signals:
  void changed();
};

}  // namespace pellavo::updater
