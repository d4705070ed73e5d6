#include "live/golive/LiveChatLinks.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatHubFeed.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveRunHooks.h"

#include <QUrl>

namespace pellavo {

void installChatRunHooks(LiveRunServices& hooks) {
  hooks.connectYouTube = [](const QStringList& chats, LiveTokenSource token) {
    ChatHub::shared().connectYouTube(chats, std::move(token));
  };
  hooks.connectTwitch = [](const QString& userID, const QString& clientID, LiveTokenSource token) {
    ChatHub::shared().connectTwitch(userID, clientID, std::move(token));
  };
  hooks.connectX = [](const XReaderStart& s) {
    std::optional<QUrl> relay;
    if (s.relay) relay = QUrl(*s.relay);
    ChatHub::shared().connectX(s.userID, s.token, s.bearer, s.clientID, s.clientSecret.value_or(QString()), relay);
  };
  hooks.stopKick = [] { ChatHub::shared().stopKick(); };
  hooks.setXBroadcast = [](const QString& broadcast) {
    ChatHub::shared().setXBroadcast(broadcast.isEmpty() ? std::nullopt : std::optional<QString>(broadcast));
  };
  hooks.post = [](const ChatMessage& message) { ChatHub::shared().post(message, true); };
  hooks.notice = [](const QString& text, bool failed, double seconds) {
    if (ChatModeration* moderation = ChatModeration::shared())
      moderation->showNotice(ChatModeration::Notice{text, failed, std::nullopt}, seconds);
  };
}

ModerationAccounts::Account LiveModerationAccounts::account(Platform platform) const {
  const PlatformAccount& a = center_.account(platform);
  return {a.enabled(), a.useAccount(), a.connected(), a.savedID().value_or(QString()), a.clientIDInUse()};
}

QCoro::Task<Result<QString>> LiveModerationAccounts::validToken(Platform platform) {
  return center_.validToken(center_.account(platform));
}

void LiveModerationAccounts::saveID(Platform platform, const QString& id) { center_.account(platform).setSavedID(id); }

std::optional<QString> LiveModerationAccounts::xBroadcast() const { return center_.xBroadcast(); }

bool LiveModerationAccounts::live() const { return center_.phase().isLive(); }

bool LiveModerationAccounts::failed(Platform platform) const {
  const auto it = center_.status().find(platform);
  return it != center_.status().end() && it->second.failed;
}

void installChatModeration(LiveCenter& center) {
  if (ChatModeration::shared()) return;
  // They live as long as the application.
  static LiveModerationAccounts accounts(center);
  static ChatHubFeed feed(ChatHub::shared());
  auto* moderation = new ChatModeration(accounts, feed, &ChatHub::shared());
  ChatModeration::setShared(moderation);
  ChatSender::setShared(new ChatSender(*moderation, moderation));
}

}  // namespace pellavo
