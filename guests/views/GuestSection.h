#pragma once
// The guests section of the studio's side panel: the header with the invite
// button (its popover is the invitation) and, while guests are admitted, the
// "Tümü" link; the guests waiting at the door; the admitted guests, one large
// tile with its controls or a two-column grid; the layout strip while anyone
// is live; and the notices. It keeps nothing: it follows the guest centre.

#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGridLayout;
class QVBoxLayout;

namespace pellavo {

class AccountCenter;
class AudioCenter;
class Defaults;
class Guest;
class GuestCenter;
class IconButton;


struct GuestSectionParts {
  AudioCenter* audio = nullptr;
  AccountCenter* account = nullptr;
  Defaults* defaults = nullptr;     // required: the settings store
};

// The stage button, the mute button and the options button of one guest.
QWidget* guestControlRow(Guest& g, GuestCenter& gc, QWidget* parent);

class GuestSection : public QWidget {
  Q_OBJECT
 public:
  // `onMore`: where "Tümü" leads; none: no link.
  GuestSection(GuestCenter& gc, std::function<void()> onMore, GuestSectionParts parts, QWidget* parent = nullptr);
  ~GuestSection() override;

  QWidget* content() const { return content_; }
  const GuestSectionParts& parts() const { return parts_; }
  IconButton* inviteButton() const { return invite_; }
  Popover* invitePopover() const { return invitePopover_; }
  // Builds the content now rather than on the next turn of the event loop.
  void rebuild();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleRebuild();
  void followInvite();
  QWidget* singleGuest(Guest& g);
  QWidget* gridCell(Guest& g);
  bool talkShown(const Guest& g) const;

  GuestCenter& gc_;
  std::function<void()> onMore_;
  GuestSectionParts parts_;
  QVBoxLayout* column_ = nullptr;
  QWidget* more_ = nullptr;
  IconButton* invite_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<Popover> invitePopover_;
  bool pending_ = false;
};

}  // namespace pellavo
