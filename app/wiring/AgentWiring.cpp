#include "app/wiring/AgentWiring.h"

#include "agent/chat/AgentChat.h"
#include "agent/core/AIModels.h"
#include "agent/core/AgentProcess.h"
#include "agent/core/AgentSetup.h"
#include "agent/views/AgentChatPanel.h"
#include "app/engine/StudioModels.h"
#include "kits/library/KitLibrary.h"
#include "app/wiring/ShellHeld.h"

#include <QDir>

namespace pellavo {

void registerAgentPage(StudioModels& models) {
  models.held().storePage.chatPanel = [&chat = models.agentChat, &setup = models.agentSetup, &kits = models.kits,
                                       &choices = models.chatChoices, &defaults = models.defaults](QWidget* parent) -> QWidget* {
    // A draft the agent just saved shows among the studio's drafts at once.
    chat.draftsChanged = [&kits] { kits.reload(); };
    return new AgentChatPanel(chat, setup, choices, defaults, parent);
  };
}

void removeLeftAgentRunFolders() { removeStaleAgentRunFolders(QDir::tempPath()); }

}  // namespace pellavo
