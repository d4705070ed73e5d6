#pragma once
// validate_moment, preview_moment and save_moment: a moment kit checked
// (a draft only needed to save), drawn as eight frames over the stand-in
// camera video, and stored with that sheet and its trigger events.

#include "agent/toolserver/kinds/KindTools.h"
#include "kits/library/KitKindDocument.h"

#include <QJsonObject>

namespace pellavo {

struct Moment;

// The tool of the verb, given the call's arguments, drawn with the state's
// previews; a save's load tag is in tenths of this computer's speed, kept in
// its settings, and its draft's digests cover its kit kinds' folders.
QJsonObject momentTool(KindCall::Verb verb, const QJsonObject& arguments, ToolState& state);

// "Moment \"title\": one shot, 2.5 s · 2 sprite(s), 0 emitter(s) · silent."
QString momentFacts(const Moment& moment);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools momentKindTools();

// How the kind's documents are read into its item and checked, for its row.
KitKindDocument momentDocuments();

}  // namespace pellavo
