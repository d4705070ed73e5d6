#pragma once
// The two outside coding agents the assistant drives. The raw text is also the
// executable's file name, the suffix of the per-agent settings keys and the
// value stored in the chat history.

#include <QString>

#include <array>
#include <optional>

namespace pellavo {

enum class AgentKind { claude, codex };

// Discovery order, and the order of every list of agents the user sees.
inline constexpr std::array<AgentKind, 2> kAgentKinds{AgentKind::claude, AgentKind::codex};

QString toString(AgentKind kind);
std::optional<AgentKind> agentKindFromString(const QString& text);
// "Claude Code" or "Codex".
QString agentDisplayName(AgentKind kind);

}  // namespace pellavo
