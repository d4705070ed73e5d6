#pragma once
// validate_lens, preview_lens and save_lens: a camera lens rendered over the
// stand-in camera and put through its quality check by every tool, drawn on
// its six-frame sheet, and stored with its item picture into a draft.

#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitKindDocument.h"
#include "kits/previews/KitPreview.h"

#include <QJsonObject>

namespace pellavo {

// The tool of the verb, given the call's arguments, drawn with the state's
// previews; a save's load tag is in tenths of this computer's speed, kept in
// its settings, and its draft's digests cover its kit kinds' folders.
QJsonObject lensTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools lensKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument lensDocuments();

// What the lens's check hands back.
struct KitLensFindings {
  KitLensInput input;  // the stand-in picture the lens was checked on, and what was found in it
  double cost = 0;
};

}  // namespace pellavo
