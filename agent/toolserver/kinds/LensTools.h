#pragma once
// validate_lens, preview_lens and save_lens: a camera lens rendered over the
// stand-in camera and put through its quality check by every tool, drawn on
// its six-frame sheet, and stored with its item picture into a draft.

#include "agent/toolserver/kinds/KindTools.h"

#include <QJsonObject>

namespace pellavo {

// The tool of the verb, given the call's arguments.
QJsonObject lensTool(KindCall::Verb verb, const QJsonObject& arguments);

}  // namespace pellavo
