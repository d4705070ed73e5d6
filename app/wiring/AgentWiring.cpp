#include "app/wiring/AgentWiring.h"

#include "agent/views/AgentChatPanel.h"
#include "app/wiring/StoreWiring.h"

namespace pellavo {

void registerAgentPage() {
  marketChatPanel() = [](QWidget* parent) -> QWidget* { return new AgentChatPanel(parent); };
}

}  // namespace pellavo
