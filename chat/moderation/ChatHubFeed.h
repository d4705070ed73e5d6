#pragma once
// The merged chat hub as moderation changes it: the YouTube chats it reads,
// and the lines that leave it or change their moderator mark once a platform
// has accepted an action.

#include "chat/moderation/ModerationLinks.h"

namespace pellavo {

class ChatHub;

class ChatHubFeed : public ModerationFeed {
 public:
  explicit ChatHubFeed(ChatHub& hub) : hub_(hub) {}

  QStringList youtubeChats() const override;
  void remove(const QString& id) override;
  void removeSender(Platform platform, const QString& sender) override;
  void setModerator(Platform platform, const QString& sender, bool on) override;

 private:
  ChatHub& hub_;
};

}  // namespace pellavo
