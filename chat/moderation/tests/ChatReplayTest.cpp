// The chat replay reader on saved files: which file belongs to a video, and
// what each kind of line and item turns into.

#include "chat/moderation/ChatReplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pellavo;
using ChatReplay::Message;

namespace {

// Builds chat replay lines as JSON text and checks what ChatReplay makes of them, in memory and on
// files in a temporary folder. text() makes the item of an ordinary message, action() wraps an
// item and its offset into a full line, and the result goes straight to parse() or through touch()
// into a file for load(). The tests share no state. Between them they pin down the fields of a
// message, the order of a whole file, and which file chatFile() picks as a folder fills up.
QByteArray action(const QByteArray& offset, const QByteArray& item) {
  // Both arguments are pasted in as raw JSON, so the caller decides the type of the offset: "1500"
  // with its own quotes is a string, a bare 2500 a number. An empty offset leaves the
  // videoOffsetTimeMsec key out altogether.
  return R"({"replayChatItemAction":{"actions":[{"addChatItemAction":{"item":)" + item + R"(}}])" +
         (offset.isEmpty() ? QByteArray() : R"(,"videoOffsetTimeMsec":)" + offset) + "}}";
}

// The author is placed between quotes without escaping, so it must hold no quote or backslash.
// runs must already be a complete JSON array.
QByteArray text(const QByteArray& author, const QByteArray& runs) {
  return R"({"liveChatTextMessageRenderer":{"authorName":{"simpleText":")" + author + R"("},"message":{"runs":)" +
         runs + "}}}";
}

// An existing file is truncated. The QFile closes when it leaves scope, so the bytes are on disk
// before the caller reads them. ASSERT_TRUE returns from this helper only; the calling test
// carries on after a failed open.
void touch(const QString& path, const QByteArray& bytes = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(ChatReplay, ItemsBecomeTimedMessages) {
  struct Case {
    const char* name;
    QByteArray line;
    QList<Message> expected;
  };
  // Offsets are milliseconds in a line and seconds in a message, so "1500" becomes 1.5 and "1"
  // becomes 0.001. A super chat repeats its words behind the amount in detail: "$5" and
  // "tebrikler" give "$5 tebrikler". A gift header of the wrong type, here the number 5, costs the
  // author and detail but not the message.
  const QList<Case> cases = {
      {"text with a string offset", action(R"("1500")", text("Ayşe", R"([{"text":" merhaba "}])")),
       {{1.5, "Ayşe", "merhaba", "chat", ""}}},
      {"numeric offset", action("2500", text("Can", R"([{"text":"selam"}])")), {{2.5, "Can", "selam", "chat", ""}}},
      {"runs of only white space give nothing", action("1", text("Can", R"([{"text":"  \n "}])")), {}},
      {"standard emoji is the emoji itself",
       action("1", text("Can", R"([{"text":"a "},{"emoji":{"emojiId":"😀","shortcuts":[":grinning:"]}}])")),
       {{0.001, "Can", "a 😀", "chat", ""}}},
      {"channel emoji gives its first shortcut",
       action("1", text("Can", R"([{"emoji":{"emojiId":"UCx/abc","shortcuts":[":kanal:",":b:"]}}])")),
       {{0.001, "Can", ":kanal:", "chat", ""}}},
      {"super chat without a message keeps the amount",
       action("3000", R"({"liveChatPaidMessageRenderer":{"authorName":{"simpleText":"Ece"},"purchaseAmountText":{"simpleText":"₺50,00"}}})"),
       {{3, "Ece", "", "superChat", "₺50,00"}}},
      {"super chat with a message",
       action("3000", R"({"liveChatPaidMessageRenderer":{"authorName":{"runs":[{"text":"Ece"}]},"purchaseAmountText":{"simpleText":"$5"},"message":{"runs":[{"text":"tebrikler"}]}}})"),
       {{3, "Ece", "tebrikler", "superChat", "$5 tebrikler"}}},
      {"sticker", action("4000", R"({"liveChatPaidStickerRenderer":{"authorName":{"simpleText":"Ece"},"purchaseAmountText":{"simpleText":"$2"}}})"),
       {{4, "Ece", "", "superChat", "$2"}}},
      {"membership reads its header as runs only",
       action("5000", R"({"liveChatMembershipItemRenderer":{"authorName":{"simpleText":"Mert"},"headerSubtext":{"simpleText":"Hoş geldin"}}})"),
       {{5, "Mert", "", "member", ""}}},
      {"gift announcement",
       action("6000", R"({"liveChatSponsorshipsGiftPurchaseAnnouncementRenderer":{"header":{"liveChatSponsorshipsHeaderRenderer":{"authorName":{"simpleText":"Deniz"},"primaryText":{"runs":[{"text":"5 üyelik "},{"text":"hediye etti"}]}}}}})"),
       {{6, "Deniz", "", "gift", "5 üyelik hediye etti"}}},
      {"gift without a header is still kept",
       action("6000", R"({"liveChatSponsorshipsGiftPurchaseAnnouncementRenderer":{"header":5}})"), {{6, "", "", "gift", ""}}},
      {"the text renderer wins over another key",
       action("7000", R"({"liveChatPaidStickerRenderer":{"authorName":{"simpleText":"X"}},"liveChatTextMessageRenderer":{"authorName":{"simpleText":"Y"},"message":{"runs":[{"text":"metin"}]}}})"),
       {{7, "Y", "metin", "chat", ""}}},
      {"missing offset is zero", action("", text("Can", R"([{"text":"ilk"}])")), {{0, "Can", "ilk", "chat", ""}}},
      {"not json", "{\"replayChatItemAction\":", {}},
      {"top level is no object", "[1,2]", {}},
      {"unknown renderer", action("1", R"({"liveChatViewerEngagementMessageRenderer":{}})"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<Message> got = ChatReplay::parse(c.line);
    // Fatal, because the loop indexes expected by the length of got and would run past its end if
    // more messages came back.
    ASSERT_EQ(got.size(), c.expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].t, c.expected[i].t);
      EXPECT_EQ(got[i].author.toStdString(), c.expected[i].author.toStdString());
      EXPECT_EQ(got[i].text.toStdString(), c.expected[i].text.toStdString());
      EXPECT_EQ(got[i].kind.toStdString(), c.expected[i].kind.toStdString());
      EXPECT_EQ(got[i].detail.toStdString(), c.expected[i].detail.toStdString());
    }
  }
}

TEST(ChatReplay, LinesAreSortedStablyAndBadLinesSkipped) {
  // The offsets arrive as 2000, 1000, none and 1000, with a broken and a blank line between them.
  // The line without an offset counts as 0 and moves to the front, while the two at 1000 keep
  // their file order. Line ends are mixed, and the last line has none.
  const QByteArray file = action("2000", text("B", R"([{"text":"iki"}])")) + "\r\n" + "bozuk satır\n\n" +
                          action("1000", text("A", R"([{"text":"bir-a"}])")) + "\r\n" +
                          action("", text("Z", R"([{"text":"sıfır"}])")) + "\n" +
                          action("1000", text("A", R"([{"text":"bir-b"}])"));
  QStringList order;
  for (const Message& m : ChatReplay::parse(file)) order.append(m.text);
  EXPECT_EQ(order, (QStringList{"sıfır", "bir-a", "bir-b", "iki"}));
}

// The steps build on one another: each touch() changes the folder that the next chatFile() call
// looks at, so their order is part of the test.
TEST(ChatReplay, TheChatFileOfAVideo) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const auto at = [&](const char* name) { return QDir(folder).filePath(QString::fromUtf8(name)); };
  touch(at("yayin.mp4"));
  touch(at("baska.live_chat.json"));
  EXPECT_EQ(ChatReplay::chatFile(at("yayin.mp4")), at("baska.live_chat.json"));  // the only one there
  touch(at("ucuncu.live_chat.json"));
  EXPECT_FALSE(ChatReplay::chatFile(at("yayin.mp4")));  // two others: none
  touch(at("yayin.live_chat.json"), action("1000", text("A", R"([{"text":"merhaba"}])")));
  EXPECT_EQ(ChatReplay::chatFile(at("yayin.mp4")), at("yayin.live_chat.json"));  // its own name wins
  touch(at("BUYUK.LIVE_CHAT.JSON"));
  EXPECT_EQ(ChatReplay::load(at("yayin.live_chat.json")).size(), 1);
  // A file that does not exist gives an empty list, the same result as a file without messages.
  EXPECT_TRUE(ChatReplay::load(at("yok.live_chat.json")).isEmpty());
}
