#pragma once
// The studio's one merged live chat: the messages of every platform, the one
// shown on air, a status per platform, the automatic-alerts setting and the
// Kick follower count; it owns the platform readers. Readers, moderation and
// previews hand it messages and removals; the hub drops repeats, keeps the
// list bounded, feeds the chat layer and hands on what subsystems above it act
// on through `Services`. Main thread only.

#include "support/UnsetNames.h"
#include "platforms/account/AccountClock.h"
#include "platforms/account/Platform.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/RecentIds.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class ChatFeed;
class Defaults;
class KickRealtime;
class TwitchEventSub;
class XActivity;
class YouTubeChatReader;

// A channel-points reward redeemed on Twitch, ready for the interactions.
struct ChatReward {
  QString id;        // "twitch-reward-" + 8 random characters
  QString platform;  // "twitch"
  double time = 0;   // seconds since 1970
  QString userID;    // "twitch:" + the user
  QString name;
  QString text;
  QString title;  // at most 60 characters
  int64_t cost = 0;
  bool operator==(const ChatReward&) const = default;
};

// A platform poll's running state, for the interactions.
struct ChatPoll {
  QString platform;  // "twitch"
  QString id;
  QList<QPair<QString, int64_t>> choices;  // title, votes
  bool ended = false;
  bool operator==(const ChatPoll&) const = default;
};

class ChatHub : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostMessages = 600;  // more than this after a post…
  static constexpr int kKeptMessages = 500;  // …trims the list to the newest this many
  // Repeats are checked against this many recent ids, not the whole run.
  static constexpr int kSeenWindow = 20000;

  using TokenProvider = std::function<QCoro::Task<Result<QString>>()>;

  // What the hub hands to the subsystems above it. Each member is set by its
  // one owner (`hub.services().posted = …`); unset ones are skipped.
  struct Services {
    // Every new message, right after it joins the list (the broadcast report counts it).
    std::function<void(const ChatMessage&, bool live)> posted;
    // A live event while automatic alerts are on: the on-air alert queue.
    std::function<void(const ChatMessage&)> alert;
    // A live event while automatic alerts are off: the moment triggers.
    std::function<void(const ChatMessage&)> moment;
    // Every live message and event: the running interactions.
    std::function<void(const ChatMessage&)> interaction;
    std::function<void(const ChatReward&)> reward;
    std::function<void(const ChatPoll&)> poll;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"posted", bool(posted)},
                         {"alert", bool(alert)},
                         {"moment", bool(moment)},
                         {"interaction", bool(interaction)},
                         {"reward", bool(reward)},
                         {"poll", bool(poll)}});
    }
  };

  // Where the readers connect and whose time they keep; tests point these at stand-ins.
  struct ReaderSetup {
    FeedEndpoints feeds;
    PlatformEndpoints platforms;  // the Kick channel pages and the YouTube chats
    QUrl kickWebAPI;  // the Kick web API base, ending in "/api"
    QUrl kickOrigin;  // the Kick web site, sent as the socket's origin
    AccountClock* clock = nullptr;

    // From the settings, with the platforms' own hosts as fall-back.
    static ReaderSetup fromSettings(const Defaults& settings);
  };

  // `settings` holds "live.autoAlerts"; `feed` receives every post.
  explicit ChatHub(Defaults& settings, ChatFeed& feed, QObject* parent = nullptr);
  // The store its settings are kept in, handed on to the chat's other readers.
  Defaults& settings() const { return settings_; }
  ~ChatHub() override;

  Services& services() { return services_; }
  void setReaderSetup(ReaderSetup setup);
  const ReaderSetup& readerSetup() const { return setup_; }

  // Observed state.
  const QList<ChatMessage>& messages() const { return messages_; }
  const std::optional<ChatMessage>& highlighted() const { return highlighted_; }
  const QMap<Platform, QString>& status() const { return status_; }
  bool autoAlerts() const { return autoAlerts_; }
  void setAutoAlerts(bool on);
  std::optional<int64_t> kickFollowers() const { return kickFollowers_; }
  const QStringList& youtubeChats() const { return youtubeChats_; }

  // The message of that id in the list, if it is there.
  std::optional<ChatMessage> message(const QString& id) const;

  // Takes one message from any producer. live: it arrived while the chat is
  // followed in real time (not history, not a preview). A recent id is dropped.
  void post(const ChatMessage& message, bool live);
  // A deleted message leaves the list, the feed and the on-air card; its id stays seen.
  void remove(const QString& id);
  // The plain messages of one sender on a platform, or of everybody there when none.
  void removeSender(Platform platform, const std::optional<QString>& sender);
  void setModerator(Platform platform, const QString& sender, bool mod);
  void setHighlighted(const std::optional<ChatMessage>& message);
  // A platform's connection status text; none removes the entry.
  void setStatus(Platform platform, const std::optional<QString>& text);
  // "<platform>: <status>" for YouTube, Twitch, Kick and X whose status is a problem.
  QStringList problems() const;

  // Readers. Connecting again with the same parameters keeps the running reader.
  void connectTwitch(const QString& userID, const QString& clientID, TokenProvider token);
  void stopTwitch();
  void connectX(const QString& userID, TokenProvider userToken, const QString& appBearer, const QString& clientID,
                const QString& clientSecret, const std::optional<QUrl>& relay);
  void stopX();
  void setXBroadcast(const std::optional<QString>& id);
  void connectKick(const QString& slug);
  void stopKick();
  // The wide broadcast's chat first, then the vertical one's.
  void connectYouTube(const QStringList& chats, TokenProvider token);
  void stopYouTube();

  // Applies one YouTube batch (the readers call it): status "Bağlı", posts
  // with an owner echo from the other chat dropped, then deletions and bans.
  void applyYouTubeBatch(const QList<ChatMessage>& messages, const QStringList& deleted, const QStringList& banned,
                         bool afterFirst, const QDateTime& start);

  bool hasTwitchReader() const { return twitch_ != nullptr; }
  bool hasXReader() const { return xActivity_ != nullptr; }
  bool hasKickReader() const { return kick_ != nullptr; }
  std::optional<QString> kickSlug() const { return kickSlug_; }

 signals:
  void messagesChanged();
  void highlightedChanged();
  void statusChanged();
  void autoAlertsChanged();
  void kickFollowersChanged();
  void youtubeChatsChanged();

 private:
  void setKickFollowers(std::optional<int64_t> count);
  AccountClock& clock() const;

  // Readers are QObjects whose tasks may still be unwinding when the hub drops them.
  struct LaterDeleter {
    void operator()(QObject* object) const;
  };

  Defaults& settings_;
  ChatFeed& feed_;
  Services services_;
  ReaderSetup setup_;

  QList<ChatMessage> messages_;
  std::optional<ChatMessage> highlighted_;
  QMap<Platform, QString> status_;
  bool autoAlerts_ = true;
  std::optional<int64_t> kickFollowers_;
  RecentIds seen_{kSeenWindow};

  template <class Fn>
  void later(Fn fn);

  std::unique_ptr<KickRealtime, LaterDeleter> kick_;
  std::optional<QString> kickSlug_;
  std::vector<std::unique_ptr<YouTubeChatReader, LaterDeleter>> youtube_;
  QStringList youtubeChats_;
  std::unique_ptr<XActivity, LaterDeleter> xActivity_;
  std::optional<QString> xKey_;
  std::unique_ptr<TwitchEventSub, LaterDeleter> twitch_;
  std::optional<QString> twitchKey_;
};

}  // namespace pellavo
