#pragma once
// What the moderation tests share: the platforms' stand-ins on 127.0.0.1 with
// the platform addresses pointed at them, the go-live engine's accounts and
// the chat feed as the model reads them, and helpers that wait for the
// model's tasks.

#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "platforms/webapi/testing/XStandIn.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QTemporaryDir>
#include <QSet>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << '[' << list.join(" | ").toStdString() << ']'; }

namespace pellavo::test {

// Points the platform addresses in `settings` at the stand-ins, with the user
// texts in their Turkish source form.
inline void pointAtStandIns(Defaults& settings, const QJsonObject& endpoints) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  (void)settings.set(QStringLiteral("platforms.endpoints"), endpoints);
}

// Twitch's identity service and the Helix routes of chat moderation and
// sending, with Twitch's error shape.
class TwitchStandIn : public testing::PlatformStandIn {
 public:
  QString userID = QStringLiteral("141981764");
  QStringList scopes;
  bool userLookupFails = false;
  // POST /helix/chat/messages answers "is_sent": false with this reason.
  QString dropReason;

  static testing::StandInReply error(int status, const QString& message);

 protected:
  std::optional<testing::StandInReply> answer(const testing::StandInRequest& request) override;
  testing::StandInReply notFound(const testing::StandInRequest& request) const override;
  testing::StandInReply unauthorized() const override;
  bool needsToken(const testing::StandInRequest& request) const override;
};

// The engine's side: accounts with tokens, the X broadcast, the live phase.
class TestAccounts : public ModerationAccounts {
 public:
  QHash<Platform, Account> accounts;
  QSet<Platform> renewalFails;
  std::optional<QString> broadcast;
  bool isLive = false;
  QSet<Platform> failedPlatforms;
  QString token = QStringLiteral("erisim-1");

  Account account(Platform platform) const override { return accounts.value(platform); }
  QCoro::Task<Result<QString>> validToken(Platform platform) override;
  void saveID(Platform platform, const QString& id) override { accounts[platform].savedID = id; }
  std::optional<QString> xBroadcast() const override { return broadcast; }
  bool live() const override { return isLive; }
  bool failed(Platform platform) const override { return failedPlatforms.contains(platform); }

  // A connected destination.
  void connect(Platform platform);
};

class TestFeed : public ModerationFeed {
 public:
  QStringList chats;
  QStringList removed;
  QList<QPair<Platform, QString>> removedSenders;
  QList<std::tuple<Platform, QString, bool>> moderators;

  QStringList youtubeChats() const override { return chats; }
  void remove(const QString& id) override { removed.append(id); }
  void removeSender(Platform platform, const QString& sender) override { removedSenders.append({platform, sender}); }
  void setModerator(Platform platform, const QString& sender, bool on) override {
    moderators.append({platform, sender, on});
  }
};

class ModerationFixture : public ::testing::Test {
 protected:
  ModerationFixture();
  ~ModerationFixture() override;

  // Every platform connected and ready to moderate and write.
  void allReady();
  // Waits until the model's and the sender's tasks are done.
  void settle();
  // The notice's text, or "" when none.
  QString noticeText() const { return mod.notice() ? mod.notice()->text : QString(); }

  ChatMessage line(Platform platform, const QString& id, const QString& sender = QStringLiteral("u1"),
                   ChatMessage::Kind kind = ChatMessage::Message{}) const;

  testing::YouTubeStandIn youtube;
  testing::KickStandIn kick;
  testing::XStandIn x;
  TwitchStandIn twitch;
  QTemporaryDir folder;
  // The store the model and the sender are handed: the stand-ins' addresses, the sender's choices.
  Defaults settings{folder.filePath(QStringLiteral("defaults.json")), {}};
  TestAccounts accounts;
  TestFeed feed;
  ChatModeration mod{accounts, feed, settings};
  ChatSender* sender = nullptr;
};

}  // namespace pellavo::test
