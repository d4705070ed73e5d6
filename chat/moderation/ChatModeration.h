#pragma once
// The one moderation model of the merged chat: per platform, whether the
// studio can act on its chat now and, when not, why not; the scopes granted
// to the Twitch and Kick sign-ins; the one notice that moderation and sending
// show; the timeouts and bans that can still be undone; the line whose ban
// waits for confirmation and the pinned line. Every action is admitted on the
// main thread and then runs as one main-thread task whose outcome the user
// sees only once the platform has answered. Main thread only.

#include "chat/moderation/ModerationLinks.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/webapi/PlatformEndpoints.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class Defaults;
class SerialQueue;

class ChatModeration : public QObject {
  Q_OBJECT
 public:
  enum class Ability { ready, reconnect, unsupported };

  struct Notice {
    QString text;
    bool failed = false;
    std::optional<QUuid> undo;
    bool operator==(const Notice&) const = default;
  };

  struct Sanction {
    QUuid id;
    Platform platform = Platform::custom;
    QString user;
    QString name;
    std::optional<int64_t> minutes;  // none: a permanent ban
    std::optional<QString> banID;    // YouTube: the ban in the first chat
    QStringList otherBans;           // YouTube: the same ban in the further chats
    QStringList chats;               // YouTube: every chat the action took effect in
    QDateTime at;
    bool operator==(const Sanction&) const = default;
  };

  static constexpr int kRecentLimit = 50;
  static constexpr double kFailureSeconds = 7;
  static constexpr double kSuccessSeconds = 4;
  static constexpr double kUndoSeconds = 8;

  // `settings` gives the platforms' addresses, read again for every request.
  ChatModeration(ModerationAccounts& accounts, ModerationFeed& feed, const Defaults& settings,
                 QObject* parent = nullptr);
  ~ChatModeration() override;

  ModerationAccounts& accounts() const { return accounts_; }
  ModerationFeed& feed() const { return feed_; }
  // Where the requests go now.
  PlatformEndpoints platforms() const;
  FeedEndpoints feeds() const;

  // Observed fields.
  const std::optional<Notice>& notice() const { return notice_; }
  const std::optional<ChatMessage>& asking() const { return asking_; }
  void setAsking(const std::optional<ChatMessage>& message);
  const QList<Sanction>& recent() const { return recent_; }
  const QHash<Platform, QSet<QString>>& scopes() const { return scopes_; }
  const std::optional<QString>& pinned() const { return pinned_; }
  std::optional<int64_t> kickBroadcaster() const { return kickBroadcaster_; }

  Ability ability(Platform platform) const;
  // Why the platform cannot be moderated now; none when it can.
  std::optional<QString> readiness(Platform platform) const;
  // None when no scope set has been read for the platform.
  std::optional<bool> hasScope(Platform platform, const QString& scope) const;
  bool needsReconnect(Platform platform) const;

  // Notices: a newer one replaces the older and its timer.
  void showNotice(const Notice& notice, double seconds);
  void notify(const QString& text, std::optional<QUuid> undo = std::nullopt);
  void refuse(const QString& text);
  // The notice row's close button.
  void closeNotice();

  // The permission check and the endpoint self-test (which runs at its end
  // when `probeOnCheck` is set). Neither shows anything nor fails.
  QCoro::Task<> loadScopes();
  QCoro::Task<> probe();
  bool probeOnCheck = false;

  // The actions. Each returns at once; the outcome arrives as a notice.
  void remove(const ChatMessage& message);  // deletes the message
  void sanction(const ChatMessage& message, std::optional<int64_t> minutes);
  bool canSetModerator(const ChatMessage& message) const;
  void setModerator(const ChatMessage& message, bool on);
  void pin(const ChatMessage& message, bool on);
  void undo(const QUuid& id);

  // Runs an action's work: a failure is logged and shown with `failureText`,
  // and a 401 or 403 re-reads the permissions.
  QCoro::Task<> attempt(QString failureText, QCoro::Task<Result<void>> work);

  static QString durationText(int64_t minutes);

  // The streamer's own Twitch user id: the stored one, else looked up and stored.
  QCoro::Task<Result<QString>> twitchUserID(QString token);
  // Kick's broadcaster user id: the cached one, else the token's channel's.
  QCoro::Task<Result<int64_t>> kickBroadcasterID(QString token);

  // Running tasks of this model; tests wait for none.
  int running() const { return running_; }

 signals:
  void noticeChanged();
  void askingChanged();
  void recentChanged();
  void scopesChanged();
  void pinnedChanged();

 private:
  QCoro::Task<Result<void>> deleteWork(ChatMessage message);
  QCoro::Task<Result<void>> sanctionWork(ChatMessage message, QString sender, std::optional<int64_t> minutes);
  QCoro::Task<Result<void>> moderatorWork(ChatMessage message, QString sender, bool on);
  QCoro::Task<Result<void>> pinWork(ChatMessage message, bool on);
  QCoro::Task<Result<void>> undoWork(Sanction record);
  // One Helix request on the streamer's own channel, whose id is looked up
  // first (and named as the moderator too when `moderator` is set).
  QCoro::Task<Result<void>> twitchHelix(QString token, QString method, QString path, bool moderator,
                                        QString name = {}, QString value = {},
                                        std::optional<QJsonValue> body = std::nullopt);
  void record(const Sanction& sanction);
  void setPinned(const std::optional<QString>& id);
  QCoro::Task<Result<QStringList>> grantedScopes(Platform platform);
  void readScopes(Platform platform, Result<QStringList> read);
  // Starts `attempt` as its own task, counted in running().
  void start(QString failureText, QCoro::Task<Result<void>> work);

  friend class ChatSender;

  ModerationAccounts& accounts_;
  ModerationFeed& feed_;
  const Defaults& settings_;
  std::optional<Notice> notice_;
  std::optional<ChatMessage> asking_;
  QList<Sanction> recent_;
  QHash<Platform, QSet<QString>> scopes_;
  std::optional<int64_t> kickBroadcaster_;
  std::optional<QString> pinned_;
  std::unique_ptr<SerialQueue> timers_;
  uint64_t noticeTimer_ = 0;
  uint64_t noticeGeneration_ = 0;
  int running_ = 0;
};

}  // namespace pellavo
