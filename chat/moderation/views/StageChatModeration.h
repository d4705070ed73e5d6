#pragma once
// The stage's chat under the one moderation model: a line's context menu acts
// on the hub's message of that id, the chat section gets the narrow notice
// row and composer, and the side panel asks before a permanent ban. The
// studio cannot see moderation, so this fills the side panel's hooks.
// Main thread only.

namespace pellavo {

class ChatHub;
class ChatModeration;
class ChatSender;
struct SidePanelServices;

// Fills `hooks`; all three must live as long as the hooks stay filled.
void installStageChatModeration(ChatHub& hub, ChatModeration& mod, ChatSender& sender, SidePanelServices& hooks);

}  // namespace pellavo
