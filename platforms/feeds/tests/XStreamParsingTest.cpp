/*
 * Tests the steps that turn bytes of the X stream into events, without a server or a clock.
 * ObjectFramer cuts objects out of the bytes, parseEvent filters and converts one parsed object,
 * and errorDetail picks a short reason from a failed reply's body. Most cases are table rows, and
 * a failing row prints its input.
 */
#include "platforms/feeds/XStreamParsing.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The framer takes one byte at a time and returns an object only on the byte that closes it, so an
// unfinished object at the end adds nothing to the list.
QList<QByteArray> frame(const QByteArray& stream) {
  xstream::ObjectFramer framer;
  QList<QByteArray> out;
  for (char c : stream)
    if (auto object = framer.feed(c)) out.append(*object);
  return out;
}

// In the second row the escaped quotation mark keeps the string open, so the brace after it does
// not count. The two backslashes then form one escaped character, and the next quotation mark ends
// the string. Text between objects, such as "keep-alive", is dropped.
TEST(XStreamFraming, CutsWholeObjects) {
  struct Case {
    QByteArray stream;
    QList<QByteArray> objects;
  } cases[] = {
      {"{\"a\":\"}\"}\n", {"{\"a\":\"}\"}"}},
      {R"({"a":"x\"}\\"} )", {R"({"a":"x\"}\\"})"}},
      {"keep-alive\r\n{\"a\":1}{\"b\":{\"c\":2}}\n", {"{\"a\":1}", "{\"b\":{\"c\":2}}"}},
      {"{\"a\":{\"b\":1}", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(frame(c.stream), c.objects) << c.stream.constData();
}

TEST(XStreamFraming, DropsAnOversizedObjectAndGoesOn) {
  xstream::ObjectFramer framer;
  framer.feed('{');
  framer.feed('"');
  // Together with the two bytes before it, this goes past kMaxObject. It is an ASSERT so that a
  // failure stops at once and does not repeat for each remaining byte.
  for (qsizetype i = 0; i < xstream::ObjectFramer::kMaxObject; ++i) ASSERT_FALSE(framer.feed('a'));
  // The object is gone: its closing bytes frame nothing, the next object does.
  for (char c : QByteArray("\"}")) EXPECT_FALSE(framer.feed(c));
  std::optional<QByteArray> last;
  // Overwritten on each byte, so what remains is the answer to the closing brace.
  for (char c : QByteArray("{\"b\":1}")) last = framer.feed(c);
  EXPECT_EQ(last, QByteArray("{\"b\":1}"));
}

// Text that does not parse gives an empty object, so a row that expects no event has to be valid
// JSON to test what it is meant to.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// An event must be for user 42, given as a number or as a string, and have both an id and a text.
// With a broadcast id set, a message naming another broadcast is dropped, but one dated before the
// start is kept; without it, the same early message is dropped.
TEST(XStreamEvents, ChatFiltersAndFields) {
  const QDateTime since = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  const QString before = QStringLiteral("2026-03-01T11:59:59Z");
  struct Case {
    QString object;
    std::optional<QString> broadcast;
    bool gives;
  } cases[] = {
      {R"({"data":{"event_type":"broadcast.chat","filter":{"user_id":42},"payload":{"id":"1","message":"selam"}}})", std::nullopt, true},
      {R"({"data":{"event_type":"broadcast.chat","filter":{"user_id":"43"},"payload":{"id":"1","message":"selam"}}})", std::nullopt, false},
      {R"({"data":{"event_type":"broadcast.chat","payload":{"id":"1","broadcast_id":"b2","message":"selam"}}})", QStringLiteral("b1"), false},
      {QStringLiteral(R"({"data":{"event_type":"broadcast.chat","created_at":"%1","payload":{"id":"1","message":"selam"}}})").arg(before),
       QStringLiteral("b1"), true},
      {QStringLiteral(R"({"data":{"event_type":"broadcast.chat","created_at":"%1","payload":{"id":"1","message":"selam"}}})").arg(before),
       std::nullopt, false},
      {R"({"data":{"event_type":"broadcast.chat","payload":{"id":"1"}}})", std::nullopt, false},
      {R"({"data":{"event_type":"broadcast.chat","payload":{"message":"kimliksiz"}}})", std::nullopt, false},
      {R"({"data":{"event_type":"like","payload":{"id":"1","message":"x"}}})", std::nullopt, false},
      {R"({"data":"metin"})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto event = xstream::parseEvent(json(c.object.toUtf8().constData()), QStringLiteral("42"), c.broadcast, since);
    EXPECT_EQ(event.has_value(), c.gives) << c.object.toStdString();
  }

  // Exercises the alternative shapes: a numeric "message_id", the text nested in an object and the
  // author wrapped in "data". The empty name falls back to the user name, and author id 42 equals
  // the account's, which marks the owner.
  const auto full = xstream::parseEvent(
      json(R"({"data":{"event_type":"broadcast.chat","created_at":"2026-03-01T12:00:01.250Z","payload":{"message_id":99,
          "message":{"text":"merhaba"},"author":{"data":{"id":"42","name":"","username":"deniz",
          "profile_image_url":"https://pbs.example/a.jpg"}},"is_moderator":true}}})"),
      QStringLiteral("42"), std::nullopt, since);
  ASSERT_TRUE(full);
  const ChatMessage m = std::get<xstream::MessageEvent>(*full).message;
  EXPECT_EQ(m.id, QStringLiteral("x-99"));
  EXPECT_EQ(m.text, QStringLiteral("merhaba"));
  EXPECT_EQ(m.author, QStringLiteral("deniz"));
  EXPECT_EQ(m.handle, QStringLiteral("@deniz"));
  EXPECT_TRUE(m.owner);
  EXPECT_TRUE(m.mod);
  EXPECT_EQ(m.time, since.addMSecs(1250));
  EXPECT_EQ(m.avatar, QUrl(QStringLiteral("https://pbs.example/a.jpg")));

  // The text may also come under "text". With no author at all, the name becomes "X" and the
  // handle stays unset.
  const auto anonymous = xstream::parseEvent(
      json(R"({"data":{"event_type":"broadcast.chat","payload":{"id":"5","text":"t"}}})"), QStringLiteral("42"), std::nullopt, since);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(std::get<xstream::MessageEvent>(*anonymous).message.author, QStringLiteral("X"));
  EXPECT_FALSE(std::get<xstream::MessageEvent>(*anonymous).message.handle);
}

TEST(XStreamEvents, RemovalsAndFollows) {
  const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-5);
  EXPECT_EQ(xstream::parseEvent(json(R"({"data":{"event_type":"broadcast.chat.remove","payload":{"message_id":7}}})"),
                                QStringLiteral("42"), std::nullopt, since),
            std::optional<xstream::Event>(xstream::RemovedEvent{QStringLiteral("x-7")}));
  // A removal that names no message gives no event, as there would be nothing to remove.
  EXPECT_FALSE(xstream::parseEvent(json(R"({"data":{"event_type":"broadcast.chat.remove","payload":{}}})"),
                                   QStringLiteral("42"), std::nullopt, since));
  // The follow is aimed at user 9, not 42, so it is ignored.
  EXPECT_FALSE(xstream::parseEvent(
      json(R"({"data":{"event_type":"follow.follow","payload":{"source":{"username":"ada"},"target":{"id":"9"}}}})"),
      QStringLiteral("42"), std::nullopt, since));
  const auto follow = xstream::parseEvent(
      json(R"({"data":{"event_type":"follow.follow","payload":{"source":{"data":{"username":"ada"}},"target":{"id":42}}}})"),
      QStringLiteral("42"), std::nullopt, since);
  ASSERT_TRUE(follow);
  const ChatMessage m = std::get<xstream::MessageEvent>(*follow).message;
  // The follow payload has no id of its own, so one is built from the follower's name; the same
  // follower gives the same id again.
  EXPECT_EQ(m.id, QStringLiteral("x-follow-ada"));
  EXPECT_EQ(m.author, QStringLiteral("ada"));
  EXPECT_EQ(m.kind, ChatMessage::Kind(ChatMessage::Follow{}));
}

// The rows show the order of choice: the detail inside "errors", then "detail" ahead of "title",
// then "error". JSON with none of these gives no reason, while plain text is trimmed and used
// itself, cut to 160 characters: 500 letters come out as 160.
TEST(XStreamEvents, ErrorDetail) {
  struct Case {
    QByteArray body;
    std::optional<QString> detail;
  } cases[] = {
      {R"({"errors":[{"detail":"kredi yok"}]})", QStringLiteral("kredi yok")},
      {R"({"detail":"d","title":"t"})", QStringLiteral("d")},
      {R"({"error":"invalid_token"})", QStringLiteral("invalid_token")},
      {R"({"other":1})", std::nullopt},
      {"  Service Unavailable\n", QStringLiteral("Service Unavailable")},
      {"", std::nullopt},
      {QByteArray(500, 'a'), QString(160, QLatin1Char('a'))},
  };
  for (const auto& c : cases) EXPECT_EQ(xstream::errorDetail(c.body), c.detail) << c.body.left(40).constData();
}

}  // namespace
}  // namespace pellavo
