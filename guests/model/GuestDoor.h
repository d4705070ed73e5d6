#pragma once
// The door of the guest rooms: who knocks (with their snapshot and level),
// whether the door asks or lets guests straight in ("guests.door"), the seat a
// guest is given, admitting and turning away, and the invitation on show.
// Owned by the guest centre, main thread only.

#include "guests/model/Guest.h"
#include "guests/signal/GuestSignalMessage.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace pellavo {

class AccountClock;
class AudioCenter;
class Defaults;
class FrameStore;
class GuestCenter;

class GuestDoor : public QObject {
  Q_OBJECT
 public:
  enum class Mode { ask, open };
  static constexpr int kMaxKnocks = 12;
  static constexpr double kKnockSoundGap = 4;
  static constexpr double kKnockLifetime = 1800;

  GuestDoor(GuestCenter& center, Defaults& defaults, AccountClock& clock, FrameStore& frames, AudioCenter* audio);

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  const QList<GuestKnock>& knocks() const { return knocks_; }
  bool showInvite() const { return showInvite_; }
  void setShowInvite(bool on);

  // Someone at the door of a room: let in at once when the door is open and a
  // seat is free, else kept waiting (a sound for the host, at most every few seconds).
  void knock(const QString& room, const QString& id, const QJsonObject& message);
  bool admit(const QString& id, const QString& room, QString name, const QString& handle, const QString& device,
             const QString& browser);
  void turnAway(const GuestKnock& knock, bool block);
  void removeKnock(const QString& id);
  // A guest keeps the seat of an earlier visit while it is free.
  int slotFor(const QString& id);
  void applySnap(const guestsignal::Snap& snap);
  // Knocks nobody answered for too long go.
  void expireKnocks();

 signals:
  void knocksChanged();
  void modeChanged();
  void showInviteChanged();

 private:
  static std::optional<QImage> decodeSnap(const QByteArray& bytes);

  GuestCenter& center_;
  Defaults& defaults_;
  AccountClock& clock_;
  FrameStore& frames_;
  AudioCenter* audio_;
  Mode mode_ = Mode::ask;
  QList<GuestKnock> knocks_;
  bool showInvite_ = false;
  QHash<QString, int> slots_;
  double lastKnockSound_ = -1e9;
};

std::optional<GuestDoor::Mode> guestDoorFromString(const QString& text);
QString toString(GuestDoor::Mode mode);

}  // namespace pellavo
