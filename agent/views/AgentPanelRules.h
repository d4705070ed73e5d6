#pragma once
// The decisions of the agent chat panel, apart from its widgets: which agent
// talks, which screen shows, how entries group into blocks, when the thinking
// row and the retry button show, and when a message may leave.

#include "agent/chat/AgentChat.h"
#include "agent/core/AgentKind.h"
#include "agent/core/AgentSetup.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

enum class AgentPanelScreen { checking, missing, signIn, chat };

struct AgentChatBlock {
  QUuid id;  // the first entry's, so the block keeps it while later steps join
  AgentChat::Entry::Kind kind = AgentChat::Entry::Kind::text;
  std::vector<AgentChat::Entry> items;
  bool operator==(const AgentChatBlock&) const = default;
};

// The stored choice wins only when installed, then the conversation's agent,
// then the first install that may be signed in, then the first install.
std::optional<AgentKind> resolveChatAgent(const QString& chosenRaw, std::optional<AgentKind> chatAgent,
                                          const std::vector<AgentInstall>& installs);
AgentPanelScreen choosePanelScreen(AgentSetup::Phase phase, const std::optional<AgentInstall>& install,
                                   bool entriesEmpty);
// The other agent, offered on the sign-in screen only when it is known to be signed in.
std::optional<AgentKind> signInAlternative(AgentKind agent, const std::vector<AgentInstall>& installs);
std::vector<AgentChatBlock> chatBlocks(const std::vector<AgentChat::Entry>& entries);
bool chatThinking(AgentChat::Phase phase, const std::vector<AgentChat::Entry>& entries);
bool retryOffered(int blockIndex, int blockCount, AgentChat::Phase phase, bool hasInstall);
bool chatMaySend(AgentChat::Phase phase, int preparing, bool hasInstall, const QString& draft, int pendingCount);

}  // namespace pellavo
