// The lab modes that replay saved notifications: Twitch's list with its line
// per event, X's glued objects, the EventSub probe against a local socket and
// on the address its store gives, and flags without their arguments or files
// falling through.

#include "chat/parselab/ChatParseLab.h"
#include "platforms/feeds/testing/EventSubStandIn.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Each test runs with Turkish texts, because the expected lines are spelled out in Turkish. The
// language is process-wide state, so the destructor puts English back and later tests in the same
// run don't inherit the change.
class ParseLab : public ::testing::Test {
 protected:
  ParseLab() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  ~ParseLab() override { forTesting::setRunningLanguage(QStringLiteral("en")); }
  // Saves the bytes in the fixture's temporary directory and returns the full path. The QFile
  // closes when it goes out of scope, so the content is on disk before a parser opens the path.
  QString write(const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // Must stay declared before `settings`, whose initialiser asks `dir` for a path; members are
  // built in declaration order.
  QTemporaryDir dir;
  Defaults settings{dir.filePath(QStringLiteral("defaults.json")), {}};
};

TEST_F(ParseLab, TwitchNotificationsOneLinePerEvent) {
  // The type is given in two places: under "subscription" in the first entry, at the top level in
  // the other four. The last entry has a number where a type name belongs.
  const QByteArray saved = R"([
    {"subscription":{"type":"channel.chat.message"},"event":{"message_id":"0123456789abcdefghijk","chatter_user_id":"1",
      "chatter_user_login":"kanal","chatter_user_name":"kanal","broadcaster_user_id":"1","color":"#FF0000","message":{"text":"<b>selam</b>"}}},
    {"type":"channel.chat.notification","event":{"notice_type":"announcement"}},
    {"type":"channel.poll.end","event":{"id":"p","choices":[{"title":"evet","votes":2},{"title":"hayır","votes":1}]}},
    {"type":"channel.chat.clear","event":{}},
    {"type":42,"event":{}}
  ])";
  const QString file = write("twitch.json", saved);
  QStringList out;
  ASSERT_EQ(chatParseFlags(CommandLine({QStringLiteral("pellavo"), QStringLiteral("--twitchparse"), file}), settings,
                           [&](const QString& l) { out << l; }),
            0);
  // One count line plus one line for each of the five entries, the skipped and the unrecognised
  // ones included.
  ASSERT_EQ(out.size(), 6);
  EXPECT_EQ(out[0], QStringLiteral("5 bildirim"));
  // The 21-character message id is cut to its first 15 characters after "tw-". The two spaces that
  // follow in the expected prefix prove the cut.
  EXPECT_TRUE(out[1].startsWith(QStringLiteral("mesaj    tw-0123456789abcde  kanal: <b>selam</b>  "))) << out[1].toStdString();
  EXPECT_TRUE(out[1].endsWith(QStringLiteral(" renk #FF0000"))) << out[1].toStdString();
  EXPECT_EQ(out[2], QStringLiteral("atlandı  channel.chat.notification announcement"));
  EXPECT_EQ(out[3], QStringLiteral("anket p bitti  [(\"evet\", 2), (\"hayır\", 1)]"));
  EXPECT_EQ(out[4], QStringLiteral("sohbet temizlendi"));
  EXPECT_EQ(out[5], QStringLiteral("biçim tanınmadı"));
  // Bytes that are no JSON still give the count line, with zero, rather than an empty list.
  EXPECT_EQ(twitchParseLines("not json"), QStringList{QStringLiteral("0 bildirim")});
}

TEST_F(ParseLab, XObjectsGluedTogether) {
  // Three whole objects follow each other with no separator, then a broken one that must add no
  // line. The brace inside "a}b" checks that braces within strings don't end an object.
  const QByteArray stream =
      R"({"data":{"event_type":"broadcast.chat","payload":{"message_id":"7","message":"a}b","author":{"name":"Ada"}}}})"
      R"({"data":{"event_type":"broadcast.chat.remove","payload":{"message_id":"7"}}}{"data":{"event_type":"other"}}{bozuk)";
  EXPECT_EQ(xParseLines(stream, QStringLiteral("42"), std::nullopt),
            (QStringList{QStringLiteral("mesaj  x-7  Ada: a}b  "), QStringLiteral("silindi x-7"), QStringLiteral("atlandı other")}));
}

TEST_F(ParseLab, FlagsWithoutTheirArgumentsOrFilesFallThrough) {
  const LabPrint ignore = [](const QString&) {};
  // EXPECT_FALSE looks at whether the optional holds a value, so even an exit code of 0 would fail
  // here.
  for (const QStringList& args : {QStringList{"pellavo", "--twitchparse"}, QStringList{"pellavo", "--twitchparse", "/yok/dosya.json"},
                                  QStringList{"pellavo", "--xparse", "/yok"}, QStringList{"pellavo", "--xparse", "/yok", "42"},
                                  QStringList{"pellavo", "--chatlab"}})
    EXPECT_FALSE(chatParseFlags(CommandLine(args), settings, ignore)) << args.join(' ').toStdString();
}

// The probe goes to the address the store it is handed gives the feeds, and
// never to one that is plain ws away from this machine.
TEST_F(ParseLab, TheSocketProbeRefusesAPlainAddressItsStoreGives) {
  // The address is written to the same store that is passed to chatParseFlags below. The expected
  // 1, unlike none, means the flag was recognised and the probe refused.
  ASSERT_TRUE(writeSetting(settings, keys::liveEndpoint.at(u"twitchEventSub"), QStringLiteral("ws://eventsub.example")));
  QStringList out;
  EXPECT_EQ(chatParseFlags(CommandLine({QStringLiteral("pellavo"), QStringLiteral("--twitchws")}), settings,
                           [&](const QString& l) { out << l; }),
            1);
  EXPECT_EQ(out, QStringList{QStringLiteral("adres güvenli değil: ws://eventsub.example")});
}

TEST_F(ParseLab, SocketProbePrintsTypesAndLengthsNeverTheSession) {
  testing::EventSubStandIn ws;
  QStringList out;
  QTimer poke;
  bool welcomed = false;
  QObject::connect(&poke, &QTimer::timeout, [&] {
    // The timer ticks every millisecond, so the flag keeps the welcome from being sent again once
    // the connection is there.
    if (!welcomed && ws.connectionCount() == 1) {
      welcomed = true;
      // This id is 20 characters long, which is the length the first printed line must report.
      ws.sendWelcome(0, QStringLiteral("gizli-oturum-kimligi"), 30);
    }
  });
  poke.start(1);
  probeTwitchSocket(QUrl(ws.base().toString() + QStringLiteral("/ws")), [&](const QString& line) {
    out << line;
    // Closing after the first line makes the second one the close report, and lets the probe
    // return without waiting out its default 25 seconds.
    if (out.size() == 1) ws.closeWith(0, 4003);
  });
  ASSERT_EQ(out.size(), 2);
  EXPECT_TRUE(out[0].endsWith(QStringLiteral(" sn: session_welcome · oturum kimliği 20 karakter · canlı tutma 30 sn")))
      << out[0].toStdString();
  EXPECT_FALSE(out.join(QLatin1Char('\n')).contains(QStringLiteral("gizli")));
  EXPECT_TRUE(out[1].contains(QStringLiteral(" sn: bağlantı kapandı (kod 4003): "))) << out[1].toStdString();
}

}  // namespace
}  // namespace pellavo
