/*
 * Turns the state of the agent setup and of the chat into what the panel shows and allows. The
 * functions keep no state and change none of their arguments, so the same input gives the same
 * answer, and the caller asks again after a change. An unknown sign-in, an empty signedIn, counts
 * as signed in when an agent or a screen is picked, but not when the other agent is offered.
 */
#include "agent/views/AgentPanelRules.h"

namespace pellavo {
namespace {

bool hasInstall(const std::vector<AgentInstall>& installs, AgentKind kind) {
  for (const AgentInstall& install : installs)
    if (install.kind == kind) return true;
  return false;
}

}  // namespace

std::optional<AgentKind> resolveChatAgent(const QString& chosenRaw, std::optional<AgentKind> chatAgent,
                                          const std::vector<AgentInstall>& installs) {
  if (const std::optional<AgentKind> chosen = agentKindFromString(chosenRaw); chosen && hasInstall(installs, *chosen))
    return chosen;
  if (chatAgent && hasInstall(installs, *chatAgent)) return chatAgent;
  // Installs are tried in list order; one is passed over here only when its signedIn is exactly
  // false.
  for (const AgentInstall& install : installs)
    if (install.signedIn.value_or(true)) return install.kind;
  if (!installs.empty()) return installs.front().kind;
  return std::nullopt;
}

AgentPanelScreen choosePanelScreen(AgentSetup::Phase phase, const std::optional<AgentInstall>& install,
                                   bool entriesEmpty) {
  // A running check wins even when an install is already given.
  if (phase == AgentSetup::Phase::checking) return AgentPanelScreen::checking;
  if (!install) return AgentPanelScreen::missing;
  if (install->signedIn.value_or(true)) return AgentPanelScreen::chat;
  // A signed-out agent with entries keeps the chat screen, so the conversation stays in view.
  return entriesEmpty ? AgentPanelScreen::signIn : AgentPanelScreen::chat;
}

std::optional<AgentKind> signInAlternative(AgentKind agent, const std::vector<AgentInstall>& installs) {
  const AgentKind other = agent == AgentKind::claude ? AgentKind::codex : AgentKind::claude;
  // An empty optional never equals true, so an unknown sign-in gives no offer.
  for (const AgentInstall& install : installs)
    if (install.kind == other && install.signedIn == true) return other;
  return std::nullopt;
}

// Joins neighbouring steps into one block: text, step, step, text becomes three blocks, the second
// holding two items.
std::vector<AgentChatBlock> chatBlocks(const std::vector<AgentChat::Entry>& entries) {
  std::vector<AgentChatBlock> blocks;
  for (const AgentChat::Entry& entry : entries) {
    if (entry.kind == AgentChat::Entry::Kind::step && !blocks.empty() &&
        blocks.back().kind == AgentChat::Entry::Kind::step) {
      blocks.back().items.push_back(entry);
      continue;
    }
    blocks.push_back({entry.id, entry.kind, {entry}});
  }
  return blocks;
}

bool chatThinking(AgentChat::Phase phase, const std::vector<AgentChat::Entry>& entries) {
  // While stopping the row stays hidden: the stop button already says what happens.
  if (phase != AgentChat::Phase::running) return false;
  if (entries.empty()) return true;
  const AgentChat::Entry& last = entries.back();
  return !last.live && last.state != AgentChat::StepState::running;
}

bool retryOffered(int blockIndex, int blockCount, AgentChat::Phase phase, bool hasInstall) {
  return blockIndex == blockCount - 1 && phase == AgentChat::Phase::idle && hasInstall;
}

bool chatMaySend(AgentChat::Phase phase, int preparing, bool hasInstall, const QString& draft, int pendingCount) {
  // A draft of blanks counts as empty, yet may leave when pendingCount is above zero.
  return phase == AgentChat::Phase::idle && preparing == 0 && hasInstall &&
         (!draft.trimmed().isEmpty() || pendingCount > 0);
}

}  // namespace pellavo
