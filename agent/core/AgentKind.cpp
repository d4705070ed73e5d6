#include "agent/core/AgentKind.h"

namespace pellavo {

QString toString(AgentKind kind) {
  return kind == AgentKind::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

std::optional<AgentKind> agentKindFromString(const QString& text) {
  if (text == QLatin1String("claude")) return AgentKind::claude;
  if (text == QLatin1String("codex")) return AgentKind::codex;
  return std::nullopt;
}

QString agentDisplayName(AgentKind kind) {
  return kind == AgentKind::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

}  // namespace pellavo
