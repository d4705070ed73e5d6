/*
 * Joins the go-live engine to the chat hub in both directions. Run hooks pass reader starts, posts
 * and notices from the engine to the hub and the moderation, while the account adapter answers
 * moderation's questions from the engine's live state. One object parented to the hub holds the
 * adapter, feed, moderation and sender, and the engine's services keep plain pointers into it.
 */
#include "live/golive/LiveChatLinks.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatHubFeed.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/golive/LiveRunHooks.h"

#include <QUrl>

namespace pellavo {

namespace {

// The moderation with what it reads, as one child of the hub.
class HubModeration : public QObject {
 public:
  // The hub becomes the QObject parent and so deletes this object. Using this as the context of
  // the connections below also ends them when it goes.
  HubModeration(LiveCenter& center, ChatHub& hub)
      : QObject(&hub), accounts(center), feed(hub), moderation(accounts, feed, hub.settings()), sender(moderation, hub.settings()) {
    // An account's sign-in read from the keychain after the views were made
    // changes what they may offer; they follow the moderation's abilities.
    for (Platform p : ChatSender::kChatPlatforms)
      connect(&center.destinations().account(p), &PlatformAccount::changed, this,
              [this] { emit moderation.scopesChanged(); });
  }

  // Members are built in this order, whatever the initialiser list says. Moderation needs the
  // accounts and the feed, and the sender needs the moderation, so moving a line would hand out an
  // object not yet constructed.
  LiveModerationAccounts accounts;
  ChatHubFeed feed;
  ChatModeration moderation;
  ChatSender sender;
};

}  // namespace

// The lambdas hold references to the hub and the neighbours, so both must outlive the hooks.
void installChatRunHooks(LiveRunServices& hooks, ChatHub& hub, const LiveServices& neighbours) {
  hooks.connectYouTube = [&hub](const QStringList& chats, LiveTokenSource token) {
    hub.connectYouTube(chats, std::move(token));
  };
  hooks.connectTwitch = [&hub](const QString& userID, const QString& clientID, LiveTokenSource token) {
    hub.connectTwitch(userID, clientID, std::move(token));
  };
  hooks.connectX = [&hub](const XReaderStart& s) {
    std::optional<QUrl> relay;
    // A missing relay stays absent, while a missing client secret is passed on as an empty string.
    if (s.relay) relay = QUrl(*s.relay);
    hub.connectX(s.userID, s.token, s.bearer, s.clientID, s.clientSecret.value_or(QString()), relay);
  };
  hooks.stopKick = [&hub] { hub.stopKick(); };
  hooks.setXBroadcast = [&hub](const QString& broadcast) {
    // An empty ID means no broadcast, which the hub expects as an empty optional.
    hub.setXBroadcast(broadcast.isEmpty() ? std::nullopt : std::optional<QString>(broadcast));
  };
  hooks.post = [&hub](const ChatMessage& message) { hub.post(message, true); };
  // Moderation is looked up when a notice arrives, so the hooks may be installed before it. A
  // notice that comes while there is none is dropped.
  hooks.notice = [&neighbours](const QString& text, bool failed, double seconds) {
    if (ChatModeration* moderation = neighbours.moderation)
      moderation->showNotice(ChatModeration::Notice{text, failed, std::nullopt}, seconds);
  };
}

ModerationAccounts::Account LiveModerationAccounts::account(Platform platform) const {
  const PlatformAccount& a = center_.destinations().account(platform);
  // The chat's views ask as the studio starts: a locked keychain must not hold them.
  const std::optional<bool> connected = a.connectedIfRead();
  // Three states go into two fields: a sign-in not yet read gives connected false with the last
  // field true, which keeps it apart from a known "not connected".
  return {a.enabled(), a.useAccount(), connected.value_or(false), a.savedID().value_or(QString()), a.clientIDInUse(),
          !connected.has_value()};
}

QCoro::Task<Result<QString>> LiveModerationAccounts::validToken(Platform platform) {
  return center_.destinations().validToken(center_.destinations().account(platform));
}

void LiveModerationAccounts::saveID(Platform platform, const QString& id) { center_.destinations().account(platform).setSavedID(id); }

std::optional<QString> LiveModerationAccounts::xBroadcast() const { return center_.broadcast().xBroadcast(); }

bool LiveModerationAccounts::live() const { return center_.broadcast().phase().isLive(); }

// A platform without a status entry counts as not failed.
bool LiveModerationAccounts::failed(Platform platform) const {
  const auto it = center_.broadcast().status().find(platform);
  return it != center_.broadcast().status().end() && it->second.failed;
}

void installChatModeration(LiveCenter& center, ChatHub& hub) {
  LiveServices& neighbours = center.services();
  // A second call leaves the existing moderation in place, so pointers already handed out stay
  // valid.
  if (neighbours.moderation) return;
  auto* made = new HubModeration(center, hub);
  // Both pointers aim at members of the object made above, so neither may be deleted on its own.
  neighbours.moderation = &made->moderation;
  neighbours.sender = &made->sender;
}

}  // namespace pellavo
