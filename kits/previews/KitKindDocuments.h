#pragma once
// Reading and checking the documents of every kind of the kit kind table.
// The checks run each item against the stand-in pictures and sample chat the
// previews draw on, so they are made here, beside the preview sheets; the
// kit tools' row of each kind holds its own.

#include "kits/library/KitKindDocument.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitSheets.h"

#include <QByteArray>

#include <optional>

namespace pellavo {

struct Look;

// Each kind's reading and check of its documents, which its row of the kit
// tools holds (its own agent/toolserver/kinds/…Tools.cpp).
KitKindDocument momentDocuments();
KitKindDocument transitionDocuments();
KitKindDocument lookDocuments();
KitKindDocument lensDocuments();
KitKindDocument backgroundDocuments();
KitKindDocument pageDocuments();
KitKindDocument interactionDocuments();
KitKindDocument chatLookDocuments();
KitKindDocument alertDocuments();

// A look on for the whole stream stutters past this many milliseconds a 1080p frame.
inline constexpr double kLookCostLimit = 25;
// Milliseconds of one 1080p frame of the look over the stand-in camera, drawn with `previews`.
double kitStandinLookCost(const KitPreviews& previews, const Look& look);

// What the checks hand back, by kind. A page's check gives its PageCheckTimes
// and an interaction's its KitSheets::InteractionRun (the 14 s play).
struct KitLookFindings {
  double cost = 0;  // milliseconds a 1080p frame
};
struct KitLensFindings {
  KitLensInput input;  // the stand-in picture the lens was checked on, and what was found in it
  double cost = 0;
};
struct KitBackgroundFindings {
  double cost = 0;
  // A 3D background: its replayed frames and their contact sheet (none when nothing was drawn).
  std::optional<KitSheets::ThreePreview> three;
  std::optional<QByteArray> threeSheet;
};
struct KitChatFindings {
  double slowestCard = 0;  // milliseconds
  double busyCost = 0;     // milliseconds a 1080p frame of a busy chat
};
struct KitAlertFindings {
  double cost = 0;  // milliseconds a frame of a free drawing; 0 for a card
};

}  // namespace pellavo
