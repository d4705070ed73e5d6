#pragma once
// The status text and symbol of a tool step, from the tool name as the
// stream readers give it.

#include "agent/chat/AgentChat.h"

#include <QString>

namespace pellavo {

// The running text while running, the failed text when failed, else the done text.
QString toolStatusText(const QString& tool, AgentChat::StepState state);
QString toolSymbol(const QString& tool);

}  // namespace pellavo
