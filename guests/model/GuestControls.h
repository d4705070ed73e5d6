#pragma once
// What the host does with one guest beyond the stage: asking for another
// microphone or camera, the private chat both ways, the audience's chat shared
// with the guests' pages while live, and the guest's sound in the mixer.
// Owned by the guest centre, main thread only.

#include "guests/model/Guest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

class AccountClock;
class AudioCenter;
class GuestCenter;

class GuestControls {
 public:
  // The characters of a private chat line that travel, either way.
  static constexpr int kChatTextLimit = 500;

  GuestControls(GuestCenter& center, AccountClock& clock, AudioCenter* audio);

  void askDevice(Guest& guest, GuestDeviceRequest::Kind kind, const QString& deviceID, const QString& label);
  void applyDeviceReply(Guest& guest, const QJsonObject& message);
  void cancelDeviceRequest(Guest& guest);
  void sendChat(Guest& guest, const QString& text);
  void receiveChat(Guest& guest, const QJsonObject& message);
  // The audience lines since the last pass go to every guest, while live with "guests.shareChat" on.
  void shareAudienceChat();
  const std::optional<QString>& lastChat() const { return lastChat_; }
  void setMuted(Guest& guest, bool muted);
  void setVolume(Guest& guest, float gainDb);

 private:
  GuestCenter& center_;
  AccountClock& clock_;
  AudioCenter* audio_;
  std::optional<QString> lastChat_;
};

}  // namespace pellavo
