#include "app/wiring/AgentWiring.h"

#include "agent/chat/AgentChat.h"
#include "agent/views/AgentChatPanel.h"
#include "kits/library/KitLibrary.h"
#include "app/wiring/StoreWiring.h"

namespace pellavo {

void registerAgentPage(KitLibrary& kits) {
  marketChatPanel() = [&kits](QWidget* parent) -> QWidget* {
    // A draft the agent just saved shows among the studio's drafts at once.
    AgentChat::shared().draftsChanged = [&kits] { kits.reload(); };
    return new AgentChatPanel(parent);
  };
}

}  // namespace pellavo
