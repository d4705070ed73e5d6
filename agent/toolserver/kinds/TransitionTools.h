#pragma once
// validate_transition, preview_transition and save_transition: a scene
// transition kit checked (its parse plays it through the quality check),
// drawn as eight frames between two stand-in scenes, and stored with that
// sheet into a draft.

#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitKindDocument.h"

#include <QJsonObject>

namespace pellavo {

// The tool of the verb, given the call's arguments, drawn with the state's
// previews; a save's load tag is in tenths of this computer's speed, kept in
// its settings, and its draft's digests cover its kit kinds' folders.
QJsonObject transitionTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools transitionKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument transitionDocuments();

}  // namespace pellavo
