#pragma once
// The application's own addresses ("pellavo://auth…", "pellavo://review/<id>").
// Scheme and host are taken from the raw text: QUrl lower-cases both, and the
// matching here is exact.

#include "app/shell/Neighbours.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo {

struct RawAddress {
  QString scheme;
  std::optional<QString> host;  // none when the text has no authority or an empty one
};

// None when the text does not start with a valid scheme.
std::optional<RawAddress> parseRawAddress(const QString& text);

class AddressRouter {
 public:
  AddressRouter(AccountModel& account, ReviewModel& review, std::function<void()> activate);

  // Each text whose scheme is exactly "pellavo", in order; anything else is
  // dropped without a word.
  void handleAddresses(const QStringList& texts);
  void handleURL(const QString& text);

 private:
  AccountModel& account_;
  ReviewModel& review_;
  std::function<void()> activate_;

 public:
  // Where the one line per address goes; the log unless a test listens.
  std::function<void(const QString&)> log;
};

// The arguments that are addresses of our scheme, in order ("-key value"
// settings skipped).
QStringList addressArguments(const QStringList& arguments);

}  // namespace pellavo
