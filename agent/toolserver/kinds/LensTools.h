#pragma once
// validate_lens, preview_lens and save_lens: a camera lens rendered over the
// stand-in camera and put through its quality check by every tool, drawn on
// its six-frame sheet, and stored with its item picture into a draft.

#include "agent/toolserver/kinds/KindTools.h"

#include <QJsonObject>

namespace pellavo {

struct KitPreviews;

// The tool of the verb, given the call's arguments, drawn with `previews`.
QJsonObject lensTool(KindCall::Verb verb, const QJsonObject& arguments, KitPreviews& previews);

}  // namespace pellavo
