#include "app/wiring/AgentWiring.h"

#include "agent/views/AgentChatPanel.h"
#include "app/content/SectionPages.h"

namespace pellavo {

void registerAgentPage() {
  registerSectionPage(AppSection::market, [](Switcher&, QWidget* parent) { return new AgentChatPanel(parent); });
}

}  // namespace pellavo
