#pragma once
// One scheduled broadcast: its details, when it starts, when to remind, and
// what the studio mirrored of it elsewhere (an upcoming YouTube broadcast, a
// guest room). A plain value; every change goes back through the plans store.

#include "platforms/account/Platform.h"
#include "platforms/feeds/StreamSetup.h"
#include "support/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace pellavo {

struct StreamPlan {
  QUuid id;
  StreamSetup setup;
  QDateTime start;
  QList<int> reminders;  // minutes before the start; 0 is the start itself
  std::optional<QString> youtubeID;
  std::optional<QString> youtubeError;
  std::optional<QDateTime> snoozed;
  std::optional<QString> guestRoom;

  // The title, or "Canlı yayın" when it holds nothing but spaces and tabs.
  QString titleOrDefault() const;
  // The known platforms of the setup, in order, repeats kept.
  QList<Platform> targets() const;
  // The short watch link of the YouTube broadcast, when there is one.
  std::optional<QUrl> watchLink(const QUrl& shortLinkBase) const;

  // Dates as seconds since 2001-01-01T00:00:00Z; the id in upper case.
  QJsonObject toJson() const;
  static Result<StreamPlan> fromJson(const QJsonValue& value);

  bool operator==(const StreamPlan&) const = default;
};

QString planIDText(const QUuid& id);

}  // namespace pellavo
