#pragma once
// The chat side of the go-live model: the readers of the connected accounts'
// chats and who may write in a running broadcast's chat (X and Twitch). A part
// of its LiveCenter, made and owned by it and reached through it
// (center.chats()). Main thread only.

#include "platforms/feeds/StreamSetup.h"
#include "platforms/webapi/XAPI.h"

#include <QCoroTask>
#include <QString>

namespace pellavo {

class LiveCenter;
class PlatformAccount;

class LiveChats {
 public:
  explicit LiveChats(LiveCenter& center) : center_(center) {}
  LiveChats(const LiveChats&) = delete;
  LiveChats& operator=(const LiveChats&) = delete;

  // Starts the readers of the enabled accounts and returns at once.
  void connectAccountChats();

  // Carrying a changed chat audience to the running broadcast.
  void applyXChat();
  void applyTwitchChat();
  // The chat audiences on the platforms.
  QCoro::Task<> setXChatAudience(QString broadcast, XChatAudience audience);
  QCoro::Task<> setTwitchChatAudience(PlatformAccount& account, TwitchChatAudience audience);

  // Chat readers that need more than a token.
  QCoro::Task<> startTwitchChat(PlatformAccount& account);
  QCoro::Task<> checkTwitchToken(PlatformAccount& account);
  QCoro::Task<> startXActivity(PlatformAccount& account);

 private:
  LiveCenter& center_;
};

}  // namespace pellavo
