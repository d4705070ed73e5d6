/*
 * Gives the chat tests a ready hub, a feed and a builder for messages. The hub's services are
 * replaced by lambdas that note ids in lists, so a test posts a message and then compares those
 * lists, the hub's messages and the feed's entries. The running language is global, so it is set
 * before each test and put back to English after it.
 */
#pragma once
// A hub of its own over scratch settings and a feed of its own, with every
// neighbour recorded; the media clock is fake and the texts Turkish.

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellavo::chattest {

inline ChatMessage message(const QString& id, Platform platform = Platform::youtube, ChatMessage::Kind kind = ChatMessage::Message{},
                           std::optional<QString> sender = std::nullopt) {
  ChatMessage m;
  m.id = id;
  m.platform = platform;
  m.author = QStringLiteral("izleyici");
  m.text = QStringLiteral("selam ") + id;
  m.kind = std::move(kind);
  m.sender = std::move(sender);
  // Every message gets the same fixed time; tests that depend on order or age shift it themselves.
  m.time = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  return m;
}

class HubTest : public ::testing::Test {
 protected:
  HubTest() {
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    auto& n = hub->services();
    n.posted = [this](const ChatMessage& m, bool live) { posted << qMakePair(m.id, live); };
    n.alert = [this](const ChatMessage& m) { alerts << m.id; };
    n.moment = [this](const ChatMessage& m) { moments << m.id; };
    n.interaction = [this](const ChatMessage& m) { interactions << m.id; };
  }
  ~HubTest() override { forTesting::setRunningLanguage(QStringLiteral("en")); }

  QStringList ids() const {
    QStringList out;
    for (const ChatMessage& m : hub->messages()) out << m.id;
    return out;
  }
  QStringList feedIds() const {
    QStringList out;
    for (const ChatFeed::Entry& e : feed.snapshot().entries) out << e.msg.id;
    return out;
  }

  // Order matters from here on: the settings file lies in the folder, and the hub is built from
  // the settings and the feed, so those must exist first.
  FakeMediaClock media{1000};
  QTemporaryDir folder;
  Defaults settings{folder.filePath(QStringLiteral("defaults.json")), {}};
  ChatFeed feed;
  std::unique_ptr<ChatHub> hub = std::make_unique<ChatHub>(settings, feed);
  QList<QPair<QString, bool>> posted;
  QStringList alerts, moments, interactions;
};

}  // namespace pellavo::chattest
