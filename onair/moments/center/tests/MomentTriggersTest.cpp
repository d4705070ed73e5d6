/*
 * Tests the path from a chat message to a moment: the message's kind gives the event, the event's
 * binding gives the moment, and the gap decides whether it fires. The fixture stands in for the
 * library, the moment centre and the alert queue, collecting fired ids and alert cards in lists.
 * Time is a fake clock, and bindings are checked both in memory and in the stored JSON.
 */
#include "onair/moments/center/MomentTriggers.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

struct TriggerFixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
  std::map<QString, Moment> installed;
  QStringList fired;
  std::vector<ChatMessage> alerts;
  bool autoAlerts = false;
  FakeMediaClock clock{5000};

  TriggerFixture() {
    for (const char* id : {"alkis", "konfeti"}) {
      Moment m;
      m.id = QString::fromLatin1(id);
      m.title = m.id.toUpper();
      installed[m.id] = m;
    }
  }
  MomentTriggers::Services services() {
    // The callbacks capture the fixture and read it at each call, so later changes to installed
    // and autoAlerts take effect at once. The fixture must outlive the triggers, so tests declare
    // it first.
    return {[this](const QString& id) -> std::optional<Moment> {
              const auto it = installed.find(id);
              return it == installed.end() ? std::nullopt : std::optional<Moment>(it->second);
            },
            [this](const QString& id) { fired << id; },
            [this] { return autoAlerts; },
            [this](const ChatMessage& m) { alerts.push_back(m); }};
  }
};

ChatMessage eventMessage(ChatMessage::Kind kind) {
  ChatMessage m;
  m.kind = kind;
  return m;
}

TEST(MomentTriggers, GapBetweenEventMoments) {
  TriggerFixture f;
  MomentTriggers t(f.defaults, f.services());
  t.assign(StreamEvent::follow, QStringLiteral("alkis"));
  t.setGap(15);
  test::LogCapture log;
  t.fire(eventMessage(ChatMessage::Follow{}));  // the first always passes
  // 14.9 s is too early, and the log shows whole seconds cut off, hence 14. The next 0.1 s makes
  // exactly 15, which passes: the gap is a minimum that may be met exactly. It also shows that a
  // refused event does not restart the gap.
  f.clock.advance(14.9);
  t.fire(eventMessage(ChatMessage::Follow{}));
  f.clock.advance(0.1);
  t.fire(eventMessage(ChatMessage::Follow{}));
  EXPECT_EQ(f.fired, (QStringList{"alkis", "alkis"}));
  EXPECT_TRUE(log.contains(QString::fromUtf8("[an] olay follow → ALKIS")));
  EXPECT_TRUE(log.contains(
      QString::fromUtf8("[an] olay follow: ALKIS çalmadı (son tetiklemeden 14 sn geçti, en az ara 15 sn)")));
  // A plain message, an unbound event and a gap of 0.
  t.fire(eventMessage(ChatMessage::Message{}));
  t.fire(eventMessage(ChatMessage::Tip{QStringLiteral("5")}));
  // With no gap, two events at the same instant both fire: two from before and two now make four.
  // The plain message and the unbound tip added nothing.
  t.setGap(0);
  t.fire(eventMessage(ChatMessage::Follow{}));
  t.fire(eventMessage(ChatMessage::Follow{}));
  EXPECT_EQ(f.fired.size(), 4);
}

TEST(MomentTriggers, StoredFormBindingsAndTests) {
  TriggerFixture f;
  (void)f.defaults.set(keys::momentsTriggers.key(),
                       QJsonObject{{"gap", 20}, {"map", QJsonObject{{"follow", "alkis"}, {"raid", "konfeti"}}}});
  MomentTriggers t(f.defaults, f.services());
  EXPECT_EQ(t.gap(), 20);
  // "raid" is not a known event, so only follow is left of the two stored bindings.
  EXPECT_EQ(t.map().size(), 1u);
  // Loading writes the stored form back without the unknown key.
  EXPECT_EQ(f.defaults.object(keys::momentsTriggers.key())->value("map").toObject(),
            (QJsonObject{{"follow", "alkis"}}));

  // follow is taken by an installed moment: only tip binds; once follow's
  // moment is gone, both do.
  EXPECT_EQ(t.bindKit(QStringLiteral("konfeti"), QStringList{"follow", "tip"}), std::vector{StreamEvent::tip});
  f.installed.erase(QStringLiteral("alkis"));
  // Clears the tip bound just above, so that both events are free for the next bindKit.
  t.assign(StreamEvent::tip, QString());
  EXPECT_EQ(t.bindKit(QStringLiteral("konfeti"), QStringList{"follow", "tip"}),
            (std::vector{StreamEvent::follow, StreamEvent::tip}));
  t.unbind(QStringLiteral("konfeti"));
  EXPECT_TRUE(t.map().empty());
  EXPECT_TRUE(f.defaults.object(keys::momentsTriggers.key())->value("map").toObject().isEmpty());

  // A test passes the gap: straight to the moment with alerts off, as an alert card with them on.
  t.assign(StreamEvent::superchat, QStringLiteral("konfeti"));
  // A gap far longer than the 1 s that passes, so the second fire can only come from test()
  // ignoring it.
  t.setGap(1000);
  t.fire(eventMessage(ChatMessage::SuperChat{QStringLiteral("x")}));
  f.clock.advance(1);
  t.test(StreamEvent::superchat);
  EXPECT_EQ(f.fired, (QStringList{"konfeti", "konfeti"}));
  f.autoAlerts = true;
  t.test(StreamEvent::superchat);
  ASSERT_EQ(f.alerts.size(), 1u);
  // The sample card carries the platform and amount that suit its event, since it is shown like a
  // real one.
  EXPECT_EQ(f.alerts[0].platform, Platform::youtube);
  EXPECT_EQ(std::get<ChatMessage::SuperChat>(f.alerts[0].kind).text, QString::fromUtf8("₺50,00"));

  // Transient runs leave the settings alone.
  t.transient = true;
  t.assign(StreamEvent::gift, QStringLiteral("konfeti"));
  // The assignment itself went through; only the write to the settings is held back.
  EXPECT_FALSE(f.defaults.object(keys::momentsTriggers.key())->value("map").toObject().contains("gift"));
}

TEST(MomentTriggers, EventsOfChatKinds) {
  EXPECT_EQ(streamEventOf(ChatMessage::Message{}), std::nullopt);
  EXPECT_EQ(streamEventOf(ChatMessage::Follow{}), StreamEvent::follow);
  EXPECT_EQ(streamEventOf(ChatMessage::Gift{}), StreamEvent::gift);
  EXPECT_EQ(streamEventOf(ChatMessage::Member{}), StreamEvent::member);
  // Bindings are stored under these raw names, so a name that did not read back to its event would
  // lose its binding at the next load.
  for (StreamEvent e : allStreamEvents()) EXPECT_EQ(streamEventFromRaw(streamEventRaw(e)), e);
  EXPECT_EQ(streamEventFromRaw(QStringLiteral("raid")), std::nullopt);
}

}  // namespace
}  // namespace pellavo
