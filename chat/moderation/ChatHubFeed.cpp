#include "chat/moderation/ChatHubFeed.h"

#include "chat/hub/ChatHub.h"

namespace pellavo {

QStringList ChatHubFeed::youtubeChats() const { return hub_.youtubeChats(); }
void ChatHubFeed::remove(const QString& id) { hub_.remove(id); }
// A sender is always named here: the hub would otherwise clear the platform's whole chat.
void ChatHubFeed::removeSender(Platform platform, const QString& sender) {
  if (!sender.isEmpty()) hub_.removeSender(platform, sender);
}
void ChatHubFeed::setModerator(Platform platform, const QString& sender, bool on) {
  hub_.setModerator(platform, sender, on);
}

}  // namespace pellavo
