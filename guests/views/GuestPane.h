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

 private:
  GuestSection* section_;
};

}  // namespace pellavo
