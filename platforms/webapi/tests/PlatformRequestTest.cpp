/*
 * Pins down the helpers that the platform calls share: building request addresses, parsing
 * timestamps, trimming and cleaning text, reading endpoint settings, and cutting a chat stream
 * into JSON objects. Nothing here goes over the network; inputs go straight into the functions,
 * mostly from tables where an empty optional means the input must be refused. The stream splitter
 * is the one part whose state builds up from call to call, so its tests feed pieces in order and
 * then look at what is still pending.
 */
#include "platforms/webapi/ChatStreamSplitter.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/TextCleaning.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

using namespace pellavo;

TEST(PlatformRequest, IdentifiersStayOneSegmentAndDotsAreRefused) {
  // The base ends in a slash and the template starts with one; the expected paths show that they
  // join with a single slash.
  const QUrl base(QStringLiteral("http://127.0.0.1:9/prefix/"));
  struct Case {
    QString segment;
    std::optional<QString> path;  // none: refused
  };
  // Encoding is applied to the identifier as given, so "%2F" becomes "%252F" and cannot turn into
  // a slash when decoded once. "../../admin" is allowed because its slashes are encoded, which
  // leaves one odd but harmless segment. Empty, "." and ".." are refused, since encoding would not
  // stop them from changing the path.
  const QList<Case> cases = {
      {QStringLiteral("abc"), QStringLiteral("/prefix/2/broadcasts/abc/state")},
      {QStringLiteral("a/b"), QStringLiteral("/prefix/2/broadcasts/a%2Fb/state")},
      {QStringLiteral("../../admin"), QStringLiteral("/prefix/2/broadcasts/..%2F..%2Fadmin/state")},
      {QStringLiteral("a?b#c d"), QStringLiteral("/prefix/2/broadcasts/a%3Fb%23c%20d/state")},
      {QStringLiteral("%2F"), QStringLiteral("/prefix/2/broadcasts/%252F/state")},
      {QString(), std::nullopt},
      {QStringLiteral("."), std::nullopt},
      {QStringLiteral(".."), std::nullopt},
  };
  for (const Case& c : cases) {
    auto url = endpointURL(base, QStringLiteral("/2/broadcasts/{}/state"), {c.segment});
    ASSERT_EQ(url.ok(), c.path.has_value()) << c.segment.toStdString();
    if (c.path) { EXPECT_EQ(url->path(QUrl::FullyEncoded), *c.path) << c.segment.toStdString(); }
  }
  // The number of identifiers must match the number of placeholders: one for two fails, and so
  // does one for none.
  EXPECT_FALSE(endpointURL(base, QStringLiteral("/a/{}/{}"), {QStringLiteral("x")}).ok());
  EXPECT_FALSE(endpointURL(base, QStringLiteral("/a"), {QStringLiteral("x")}).ok());
}

TEST(PlatformRequest, QueryValuesCannotSplitOrTurnIntoSpaces) {
  auto url = endpointURL(
      QUrl(QStringLiteral("https://example.test")), QStringLiteral("/q"), {},
      {{QStringLiteral("pageToken"), QStringLiteral("a+b c&d=e#f")}, {QStringLiteral("q"), QStringLiteral("ç")}});
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->query(QUrl::FullyEncoded), QStringLiteral("pageToken=a%2Bb%20c%26d%3De%23f&q=%C3%A7"));
}

TEST(PlatformRequest, TimestampsTable) {
  struct Case {
    const char* text;
    std::optional<qint64> msecs;
  };
  // The offset row is the same instant as the first, since 12:00 at +02:00 is 10:00 UTC. A bare
  // date, a space in place of the T and month 13 are refused, not guessed at.
  const QList<Case> cases = {
      {"2024-05-01T10:00:00Z", 1714557600000},      {"2024-05-01T10:00:00.123Z", 1714557600123},
      {"2024-05-01T12:00:00+02:00", 1714557600000}, {"2024-05-01", std::nullopt},
      {"2024-05-01 10:00:00Z", std::nullopt},       {"2024-13-01T10:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = parseTimestamp(QString::fromLatin1(c.text));
    ASSERT_EQ(t.has_value(), c.msecs.has_value()) << c.text;
    if (t) { EXPECT_EQ(t->toMSecsSinceEpoch(), *c.msecs) << c.text; }
  }
}

TEST(PlatformRequest, YouTubeTextsTable) {
  const QString heart = QStringLiteral("\u2764\uFE0F");
  EXPECT_EQ(withoutAngleSigns(QStringLiteral("I <3 live")), QStringLiteral("I ") + heart + QStringLiteral(" live"));
  EXPECT_EQ(withoutAngleSigns(QStringLiteral("a<b>c")), QStringLiteral("a\u2039b\u203Ac"));
  EXPECT_EQ(withoutAngleSigns(QStringLiteral("<<3")), QStringLiteral("\u2039") + heart);
  EXPECT_EQ(youtubeTitle(QString(150, QLatin1Char('a'))).size(), 100);
  // A family emoji of several scalars counts as one character.
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  EXPECT_EQ(youtubeTitle(QString(99, QLatin1Char('a')) + family + QStringLiteral("b")),
            QString(99, QLatin1Char('a')) + family);

  // The limit is 5000 UTF-8 bytes, not characters. "ş" takes two bytes, so 4998 + 2 fits exactly,
  // while 4999 + 2 = 5001 drops the whole letter instead of half of it.
  EXPECT_EQ(YouTubeAPI::cleanDescription(QString(6000, QLatin1Char('x'))).size(), 5000);
  const QString exact = QString(4998, QLatin1Char('x')) + QStringLiteral("ş");
  EXPECT_EQ(YouTubeAPI::cleanDescription(exact), exact);
  EXPECT_EQ(YouTubeAPI::cleanDescription(QString(4999, QLatin1Char('x')) + QStringLiteral("ş")),
            QString(4999, QLatin1Char('x')));
  EXPECT_EQ(YouTubeAPI::cleanDescription(QString(2000, QLatin1Char('<'))), QString(1666, QChar(0x2039)));

  // Tab and carriage return go; the line feed and U+007F stay.
  EXPECT_EQ(removeControlCharacters(QStringLiteral("a\tb\r\nc\u007F")), QStringLiteral("ab\nc\u007F"));
}

// Plain http is taken for a loopback address, where nothing leaves the machine. For another host
// the setting is ignored and the built-in address stays, because tokens would travel unencrypted.
TEST(PlatformRequest, AddressesFromSettingsMustNotCarryTokensInClear) {
  QTemporaryDir folder;
  Defaults defaults(folder.filePath(QStringLiteral("defaults.json")), {});
  (void)defaults.set(QStringLiteral("platforms.endpoints"),
                     QJsonObject{{QStringLiteral("youtubeAPI"), QStringLiteral("http://127.0.0.1:8080")},
                                 {QStringLiteral("kickAPI"), QStringLiteral("http://kick.example")},
                                 {QStringLiteral("xAPI"), QStringLiteral("https://x.example/base")}});
  const PlatformEndpoints e = PlatformEndpoints::fromDefaults(defaults);
  EXPECT_EQ(e.youtubeAPI, QUrl(QStringLiteral("http://127.0.0.1:8080")));
  EXPECT_EQ(e.kickAPI, PlatformEndpoints().kickAPI);
  EXPECT_EQ(e.xAPI, QUrl(QStringLiteral("https://x.example/base")));
}

namespace {

// Feeds every piece even after one has failed: feed stands left of the &&, so it is not
// short-circuited. This lets the limit test see what the splitter does with input after an
// overflow.
QList<QByteArray> split(const QList<QByteArray>& pieces, ChatStreamSplitter& splitter, bool* ok = nullptr) {
  QList<QByteArray> out;
  bool fine = true;
  for (const QByteArray& piece : pieces)
    fine = splitter.feed(piece, [&](const QByteArray& object) { out.append(object); }) && fine;
  if (ok) *ok = fine;
  return out;
}

}  // namespace

TEST(ChatStreamSplitter, ObjectsTable) {
  struct Case {
    const char* name;
    QList<QByteArray> pieces;
    QList<QByteArray> objects;
    // Bytes of an unfinished object still held after the last piece.
    qsizetype pendingAfter = 0;
  };
  // Braces count only outside strings, and a backslash hides the character after it. The pieces of
  // the split row break inside a string and right after a backslash, so both states must survive
  // between feeds. Its last piece leaves one byte, "{", pending; the truncated row leaves the five
  // bytes of {"b":.
  const QList<Case> cases = {
      {"comma and line break", {"{\"a\":1},\n{\"b\":2}"}, {"{\"a\":1}", "{\"b\":2}"}},
      {"wrapped in a list", {"[{\"a\":1}, {\"b\":2}]"}, {"{\"a\":1}", "{\"b\":2}"}},
      {"brace inside a string", {R"({"t":"}{"})"}, {R"({"t":"}{"})"}},
      {"escaped quote then brace", {R"({"t":"a\"}"} {"u":1})"}, {R"({"t":"a\"}"})", R"({"u":1})"}},
      {"escaped backslash ends the string", {R"({"t":"a\\"}{"u":2})"}, {R"({"t":"a\\"})", R"({"u":2})"}},
      {"nested object", {R"({"a":{"b":{}},"c":1})"}, {R"({"a":{"b":{}},"c":1})"}},
      {"split across pieces", {"{\"te", "xt\":\"x}\\", "\"\"}", "{"}, {"{\"text\":\"x}\\\"\"}"}, 1},
      {"truncated object", {"{\"a\":1}{\"b\":"}, {"{\"a\":1}"}, 5},
  };
  for (const Case& c : cases) {
    ChatStreamSplitter splitter;
    EXPECT_EQ(split(c.pieces, splitter), c.objects) << c.name;
    EXPECT_EQ(splitter.pending(), c.pendingAfter) << c.name;
  }
}

TEST(ChatStreamSplitter, AnObjectPastTheLimitEndsTheStream) {
  ChatStreamSplitter splitter;
  // The wrapping adds six bytes in front and two behind, so this object is eight bytes over the
  // limit. The object at the edge further down subtracts the same eight.
  const QByteArray big = "{\"t\":\"" + QByteArray(ChatStreamSplitter::kObjectLimit, 'x') + "\"}";
  bool ok = true;
  // The object before the oversized one is still delivered, the one after it is not, and the
  // buffer is emptied: an overflow ends the stream for good.
  const auto objects = split({"{\"a\":1}", big.left(1000), big.mid(1000), "{\"b\":1}"}, splitter, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(splitter.overflowed());
  EXPECT_EQ(objects, QList<QByteArray>{"{\"a\":1}"});
  EXPECT_EQ(splitter.pending(), 0);

  // Exactly at the limit still passes.
  ChatStreamSplitter fits;
  const QByteArray edge = "{\"t\":\"" + QByteArray(ChatStreamSplitter::kObjectLimit - 8, 'x') + "\"}";
  ASSERT_EQ(edge.size(), ChatStreamSplitter::kObjectLimit);
  EXPECT_EQ(split({edge}, fits, &ok), QList<QByteArray>{edge});
  EXPECT_TRUE(ok);
}
