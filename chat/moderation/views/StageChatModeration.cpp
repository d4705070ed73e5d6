#include "chat/moderation/views/StageChatModeration.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/views/ChatBanConfirmation.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModMenu.h"
#include "chat/moderation/views/ChatModNotice.h"
#include "studio/sidepanel/SidePanelSections.h"

#include <QMenu>

namespace pellavo {

void installStageChatModeration(ChatHub& hub, ChatModeration& mod, ChatSender& sender, SidePanelServices& hooks) {
  hooks.fillChatMenu = [&hub, &mod](QMenu& menu, const StageChatLine& line) {
    // The stage's line lacks what moderation needs (the sender, the room);
    // the hub's message has it. A line the hub no longer holds gets no menu.
    if (const auto message = hub.message(line.id)) ChatModMenu::fill(&menu, *message, mod);
  };
  hooks.makeChatNotice = [&mod](QWidget* parent) -> QWidget* { return new ChatModNotice(mod, true, parent); };
  hooks.makeChatComposer = [&hub, &sender](QWidget* parent) -> QWidget* {
    auto* composer = new ChatComposer(sender, true, parent);
    // Whether anything can be written follows the chats connecting and dropping.
    QObject::connect(&hub, &ChatHub::statusChanged, composer, &ChatComposer::refresh);
    return composer;
  };
  hooks.confirmChatBans = [&mod](QWidget* host) { new ChatBanConfirmation(mod, host); };
}

}  // namespace pellavo
