#pragma once
// Remote guests joined to the studio: the guest centre's links to the
// go-live engine, the guests' names among the live values, the shell's guest
// commands and the centre's start once the studio's switcher exists.

#include "app/shell/Neighbours.h"
#include "live/desk/LiveDesk.h"

#include <QString>

#include <optional>

namespace pellavo {

class AudioCenter;
class Defaults;
class GuestCenter;
class StudioModels;
class Switcher;

// Makes the guest centre (models.guests) with its links to the engine (only
// with the maker's service configured).
void wireGuests(StudioModels& models);
// The live desk's guest strip over `guests`, hearing `audio`; none without the guests.
LiveDesk::GuestDeckMaker studioGuestDeck(GuestCenter* guests, AudioCenter& audio, Defaults& defaults);
// Once the switcher is made: the half-second work starts and the rooms are read.
void attachStudioGuests(StudioModels& models, Switcher& switcher);

// The remote controls' guest buttons: a seat (1…4) with "live", "off", "mute"
// or a press that toggles, or "all" off. Nothing without the guest service (`guests` null).
void studioGuestAction(GuestCenter* guests, const QString& target, const std::optional<QString>& value);

// The shell's guest commands over the guest centre.
class StudioGuestModel final : public GuestModel {
 public:
  explicit StudioGuestModel(GuestCenter& guests);
  void setShowInvite(bool on) override;
  void sendAllBackstage() override;
  int liveGuestCount() const override;

 private:
  GuestCenter& guests_;
};

}  // namespace pellavo
