#pragma once
// The go-live window's guests tab: the guest section (invitation, knocks,
// guests, layout strip, notices) in a column that scrolls when the guests
// outgrow the window. The window is already where every guest option is, so
// the section's "Tümü" link is not offered here.

#include "guests/views/GuestSection.h"

#include <QWidget>

namespace pellavo {

class GuestPane : public QWidget {
  Q_OBJECT
 public:
  GuestPane(GuestCenter& gc, GuestSectionParts parts, QWidget* parent = nullptr);

  GuestSection* section() const { return section_; }
  // The line shown while nobody is in the room or at the door.
  QWidget* emptyHint() const { return hint_; }

 private:
  GuestSection* section_;
  QWidget* hint_;
};

}  // namespace pellavo
