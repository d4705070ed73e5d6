#pragma once
// The host's rooms on the maker's service: the list, the chosen room (kept in
// "guests.room") and the calls that create, change, renew and delete them.
// Owned by the guest centre, main thread only.

#include "guests/rooms/GuestRoom.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace pellavo {

class AccountCenter;
class Defaults;
class GuestCenter;

class GuestRooms : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
 public:
  GuestRooms(GuestCenter& center, AccountCenter& account, Defaults& defaults);

  const QList<GuestRoom>& list() const { return rooms_; }
  const std::optional<QString>& roomID() const { return roomID_; }
  void setRoomID(std::optional<QString> id);
  std::optional<GuestRoom> currentRoom() const;
  // A create or renew call is under way.
  bool busy() const { return busy_; }

  QCoro::Task<> refresh();
  QCoro::Task<std::optional<GuestRoom>> create(QString title, std::optional<QDateTime> startsAt = std::nullopt);
  // The chosen room, else a new one under the stream title, chosen.
  QCoro::Task<std::optional<GuestRoom>> ensure();
  // The start time: none leaves it, an invalid date clears it, a date sets it.
  QCoro::Task<> update(QString id, std::optional<QString> title, std::optional<QDateTime> startsAt);
  QCoro::Task<> reset(QString id);
  // Sends the room's guests away and closes its signalling before the call.
  QCoro::Task<> remove(QString id);
  void store(const GuestRoom& room);

 signals:
  void roomsChanged();
  void roomIDChanged();
  void busyChanged();

 private:
  void setBusy(bool on);
  void setRooms(QList<GuestRoom> rooms);

  GuestCenter& center_;
  AccountCenter& account_;
  Defaults& defaults_;
  QList<GuestRoom> rooms_;
  std::optional<QString> roomID_;
  bool busy_ = false;
};

}  // namespace pellavo
