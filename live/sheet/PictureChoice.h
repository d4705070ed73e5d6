#pragma once
// The card on which a destination picks the picture it receives while both
// go out, with the note about the choice. A changed note fades in while its
// room springs to the new height, starting from the note of the card it
// replaces.

#include "live/sheet/SetupPieces.h"

#include <optional>

namespace pellavo {

class PlatformAccount;

class PictureChoice : public SetupCard {
  Q_OBJECT
 public:
  // The note a card shows (empty while none or going), the room it takes
  // (the gap above included) and whether its motion has ended.
  struct Note {
    QString text;
    double height = 0;
    bool settled = true;
  };

  PictureChoice(PlatformAccount& a, std::optional<Note> from, QWidget* parent = nullptr);
  Note note() const;

 signals:
  // A segment was picked and the account written.
  void picked();

 private:
  class NoteRoom;
  NoteRoom* room_ = nullptr;
};

}  // namespace pellavo
