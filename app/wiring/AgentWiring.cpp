#include "app/wiring/AgentWiring.h"

#include "agent/core/AIModels.h"
#include "agent/core/AgentSetup.h"
#include "agent/views/AgentChatPanel.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/StoreWiring.h"

namespace pellavo {

void registerAgentPage(StudioModels& models) {
  marketChatPanel() = [&chat = models.agentChat, &setup = models.agentSetup](QWidget* parent) -> QWidget* {
    return new AgentChatPanel(chat, setup, AIChoiceStore::chat(), parent);
  };
}

}  // namespace pellavo
