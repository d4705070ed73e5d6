#pragma once
// A fixed, varied chat from three platforms for pictures of the chat views
// and the on-air card without any platform connection: nine lines and
// events, a status per platform, a highlighted message on air and one alert.

#include "platforms/chatmessage/ChatMessage.h"

#include <QList>

namespace pellavo {

class ChatHub;
class LiveOverlay;

// The nine messages, stamped now.
QList<ChatMessage> demoChatMessages();

// Posts them as not live (no alert, moment or interaction follows), replaces
// the hub's platform statuses, highlights the second and puts it on air, and
// queues the Super Chat as an alert. A second call posts nothing new (the ids
// are seen) but sets the rest again. Main thread.
void postDemoChat(ChatHub& hub, LiveOverlay& overlay);

}  // namespace pellavo
