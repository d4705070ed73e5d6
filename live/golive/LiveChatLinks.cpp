#include "live/golive/LiveChatLinks.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatHubFeed.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveRunHooks.h"

#include <QUrl>

namespace pellavo {

void installChatRunHooks(LiveRunServices& hooks, ChatHub& hub) {
  hooks.connectYouTube = [&hub](const QStringList& chats, LiveTokenSource token) {
    hub.connectYouTube(chats, std::move(token));
  };
  hooks.connectTwitch = [&hub](const QString& userID, const QString& clientID, LiveTokenSource token) {
    hub.connectTwitch(userID, clientID, std::move(token));
  };
  hooks.connectX = [&hub](const XReaderStart& s) {
    std::optional<QUrl> relay;
    if (s.relay) relay = QUrl(*s.relay);
    hub.connectX(s.userID, s.token, s.bearer, s.clientID, s.clientSecret.value_or(QString()), relay);
  };
  hooks.stopKick = [&hub] { hub.stopKick(); };
  hooks.setXBroadcast = [&hub](const QString& broadcast) {
    hub.setXBroadcast(broadcast.isEmpty() ? std::nullopt : std::optional<QString>(broadcast));
  };
  hooks.post = [&hub](const ChatMessage& message) { hub.post(message, true); };
  hooks.notice = [](const QString& text, bool failed, double seconds) {
    if (ChatModeration* moderation = ChatModeration::shared())
      moderation->showNotice(ChatModeration::Notice{text, failed, std::nullopt}, seconds);
  };
}

ModerationAccounts::Account LiveModerationAccounts::account(Platform platform) const {
  const PlatformAccount& a = center_.destinations().account(platform);
  return {a.enabled(), a.useAccount(), a.connected(), a.savedID().value_or(QString()), a.clientIDInUse()};
}

QCoro::Task<Result<QString>> LiveModerationAccounts::validToken(Platform platform) {
  return center_.destinations().validToken(center_.destinations().account(platform));
}

void LiveModerationAccounts::saveID(Platform platform, const QString& id) { center_.destinations().account(platform).setSavedID(id); }

std::optional<QString> LiveModerationAccounts::xBroadcast() const { return center_.broadcast().xBroadcast(); }

bool LiveModerationAccounts::live() const { return center_.broadcast().phase().isLive(); }

bool LiveModerationAccounts::failed(Platform platform) const {
  const auto it = center_.broadcast().status().find(platform);
  return it != center_.broadcast().status().end() && it->second.failed;
}

void installChatModeration(LiveCenter& center, ChatHub& hub) {
  if (ChatModeration::shared()) return;
  // They live as long as the application.
  static LiveModerationAccounts accounts(center);
  static ChatHubFeed feed(hub);
  auto* moderation = new ChatModeration(accounts, feed, &hub);
  ChatModeration::setShared(moderation);
  ChatSender::setShared(new ChatSender(*moderation, moderation));
}

}  // namespace pellavo
