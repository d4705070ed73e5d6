#pragma once
// Keeps the stage's chat list (studio code, which cannot see the hub) in step
// with the hub: messages, the message on air and the statuses go to the
// stage; an on-air choice made on the stage goes back to the hub.

#include "platforms/chatmessage/ChatMessage.h"
#include "studio/sidepanel/StageChatLine.h"

namespace pellavo {

class ChatHub;
class StageChat;

StageChatLine stageChatLine(const ChatMessage& message);
// For as long as both live; call once per pair.
void connectStageChat(ChatHub& hub, StageChat& stage);

}  // namespace pellavo
