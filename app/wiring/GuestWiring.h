#pragma once
// Remote guests joined to the studio: the guest centre's links to the
// go-live engine, the guests' names among the live values, the shell's guest
// commands and the centre's start once the studio's switcher exists.

#include "app/shell/Neighbours.h"

#include <QString>

#include <optional>

namespace pellavo {

class Switcher;

// Before the first use of the guest centre (and only with the maker's service configured).
void wireGuests();
// Once the switcher is made: the half-second work starts and the rooms are read.
void attachStudioGuests(Switcher& switcher);

// The remote controls' guest buttons: a seat (1…4) with "live", "off", "mute"
// or a press that toggles, or "all" off. Nothing without the guest service.
void studioGuestAction(const QString& target, const std::optional<QString>& value);

// The shell's guest commands over the guest centre.
class StudioGuestModel final : public GuestModel {
 public:
  StudioGuestModel();
  void setShowInvite(bool on) override;
  void sendAllBackstage() override;
  int liveGuestCount() const override;
};

}  // namespace pellavo
