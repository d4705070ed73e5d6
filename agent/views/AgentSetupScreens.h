#pragma once
// The chat panel's set-up screens: looking for agents, none found, and signed out.

#include "agent/core/AgentKind.h"

#include <functional>
#include <optional>

class QWidget;

namespace pellavo {

class AgentSetup;

QWidget* makeCheckingScreen(QWidget* parent);
QWidget* makeMissingScreen(AgentSetup& setup, QWidget* parent);
// `other` is the agent offered instead, when it is signed in.
QWidget* makeSignInScreen(AgentSetup& setup, AgentKind agent, std::optional<AgentKind> other,
                          std::function<void(AgentKind)> useOther, QWidget* parent);

}  // namespace pellavo
