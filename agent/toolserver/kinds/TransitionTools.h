#pragma once
// validate_transition, preview_transition and save_transition: a scene
// transition kit checked (its parse plays it through the quality check),
// drawn as eight frames between two stand-in scenes, and stored with that
// sheet into a draft.

#include "agent/toolserver/kinds/KindTools.h"

#include <QJsonObject>

namespace pellavo {

class KitKinds;
class Defaults;
struct KitPreviews;

// The tool of the verb, given the call's arguments, drawn with `previews`.
// A save's load tag is in tenths of this computer's speed, kept in `settings`.
QJsonObject transitionTool(KindCall::Verb verb, const QJsonObject& arguments, KitPreviews& previews, Defaults& settings,
                           const KitKinds& kinds);

// The kind's row of the tool server: its three tools, its catalogue
// entries and its documents' reading and check.
KindTools transitionKindTools();

}  // namespace pellavo
