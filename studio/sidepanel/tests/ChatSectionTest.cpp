// The stage chat: the newest 60 lines, putting a line on air and taking it
// off, the line bodies, the problem rows, scrolling on a new message only,
// and chat text that is never read as markup.

#include "studio/sidepanel/ChatColumn.h"
#include "studio/sidepanel/ChatSection.h"
#include "studio/sidepanel/tests/SidePanelFixture.h"

#include <QScrollBar>
#include <QTest>

namespace pellavo {
namespace {

using sidetest::line;
using sidetest::SidePanelTest;

// Posts lines into a StageChat and reads what ChatSection makes of them through its column, where
// index 0 is the oldest line shown. Some tests post before the section is built and some after, so
// both the first fill and the live updates are covered. Tests that need line rectangles, indents
// or a scroll range resize and show the section first, since those depend on the layout. The last
// test works on a hub alone, without widgets.
TEST_F(SidePanelTest, ChatListsTheSixtyNewest) {
  ChatSection section(*switcher, chat, services);
  EXPECT_FALSE(section.emptyState()->isHidden());
  // 75 posts with room for 60 push out m0 to m14, so index 0 holds m15 and index 59 holds m74.
  for (int i = 0; i < 75; ++i) chat.post(line(QStringLiteral("m%1").arg(i)), true);
  EXPECT_TRUE(section.emptyState()->isHidden());
  ASSERT_EQ(section.column()->lineCount(), 60);
  EXPECT_EQ(section.column()->message(0).id, QStringLiteral("m15"));
  EXPECT_EQ(section.column()->message(59).id, QStringLiteral("m74"));
  // m3 has already left the sixty on show, so the repeat has to be known by its id and not by what
  // the column holds.
  chat.post(line(QStringLiteral("m3")), true);  // seen before: dropped
  EXPECT_EQ(section.column()->message(59).id, QStringLiteral("m74"));
}

TEST_F(SidePanelTest, OnAirButtonPutsOnTakesOffAndMoves) {
  // One entry for each change of the highlighted line, with nullopt for none. The list compared at
  // the end also proves that moving from b to c is a single change, without an empty step between
  // them.
  std::vector<std::optional<QString>> pushed;
  // The on-air card follows the stage's highlighted line (the hub's, in the studio).
  QObject::connect(&chat, &StageChat::highlightedChanged, &chat, [&] {
    const auto& m = chat.highlighted();
    pushed.push_back(m ? std::optional<QString>(m->id) : std::nullopt);
  });
  for (const char* id : {"a", "b", "c"}) chat.post(line(QString::fromLatin1(id)), true);
  ChatSection section(*switcher, chat, services);
  section.resize(300, 400);
  section.show();
  ChatColumn* column = section.column();
  auto press = [&](int i) { QTest::mouseClick(column, Qt::LeftButton, {}, column->buttonRect(i).center().toPoint()); };

  press(1);
  ASSERT_TRUE(chat.highlighted());
  EXPECT_EQ(chat.highlighted()->id, QStringLiteral("b"));
  EXPECT_TRUE(column->onAir(1));
  press(2);  // another line: the card moves
  EXPECT_EQ(chat.highlighted()->id, QStringLiteral("c"));
  EXPECT_FALSE(column->onAir(1));
  EXPECT_TRUE(column->onAir(2));
  press(2);  // again: off
  EXPECT_FALSE(chat.highlighted());
  EXPECT_FALSE(column->onAir(2));
  // 60 points left of the line's centre is on the line but off its button, so the click must add
  // no fourth entry to `pushed`.
  QTest::mouseClick(column, Qt::LeftButton, {}, column->lineRect(0).center().toPoint() - QPoint(60, 0));
  EXPECT_FALSE(chat.highlighted());  // only the button puts a line on air
  EXPECT_EQ(pushed, (std::vector<std::optional<QString>>{QStringLiteral("b"), QStringLiteral("c"), std::nullopt}));
}

TEST_F(SidePanelTest, LineBodies) {
  using K = StageChatLine::Kind;
  struct Case {
    StageChatLine m;
    const char* body;
  };
  // The two leading spaces part the body from the author. A super chat's own text wins over its
  // amount, which appears with a label when the text is empty; a tip without text shows its kind
  // text alone.
  const Case cases[] = {
      {line("1", "selam"), "  selam"},
      {line("2", ""), ""},  // a plain message without text: the author alone
      {line("3", "Harika yayın", K::superChat, "₺100,00"), "  Harika yayın"},
      {line("4", "", K::superChat, "₺100,00"), "  Süper Sohbet · ₺100,00"},
      {line("5", "", K::follow), "  Yeni takipçi"},
      {line("6", "", K::subscription), "  Yeni abone"},
      {line("7", "", K::subscription, "3. ay"), "  Abone · 3. ay"},
      {line("8", "", K::tip, "100 Bits"), "  100 Bits"},
  };
  for (const Case& c : cases) EXPECT_EQ(chatLineBody(c.m), QString::fromUtf8(c.body)) << c.m.id.toStdString();

  // Two lines that differ in the moderator flag, so the indent can be checked with and without the
  // shield.
  StageChatLine moderator = line("mod", "kurallar");
  moderator.mod = true;
  chat.post(moderator, true);
  chat.post(line("plain", "selam"), true);
  ChatSection section(*switcher, chat, services);
  section.resize(300, 300);
  section.show();
  // The shield goes before the author, on the first line only; other lines start at the edge.
  EXPECT_GT(section.column()->firstLineIndent(0), 0);
  EXPECT_EQ(section.column()->firstLineIndent(1), 0);
  EXPECT_EQ(section.column()->laidOutText(1), QStringLiteral("izleyici_plain  selam"));
}

TEST_F(SidePanelTest, ChatTextIsNeverMarkupAndLongLinesStopAtThree) {
  const QString tag = QStringLiteral("<img src=\"file:///etc/passwd\">");
  chat.post(line("img", tag), true);
  // 40 repeats of 15 characters make 600, far more than three lines hold at this width.
  chat.post(line("long", QString(QStringLiteral("uzun bir mesaj ")).repeated(40)), true);
  ChatSection section(*switcher, chat, services);
  section.resize(300, 400);
  section.show();
  // The tag must come back character for character after the author; read as markup it would
  // vanish from the text.
  EXPECT_EQ(section.column()->laidOutText(0), QStringLiteral("izleyici_img  ") + tag);
  EXPECT_EQ(section.column()->laidOutLines(1), ChatColumn::kMostLines);
  EXPECT_TRUE(section.column()->laidOutText(1).endsWith(QStringLiteral("…")));
}

TEST_F(SidePanelTest, ProblemRowsInPlatformOrder) {
  // Given in the order x, kick, twitch, youtube, so the expected YouTube before X cannot come from
  // the input order. Connected and still connecting platforms get no row.
  chat.setStatus({{QStringLiteral("x"), QStringLiteral("Bağlantı koptu")},
                  {QStringLiteral("kick"), QStringLiteral("Bağlı")},
                  {QStringLiteral("twitch"), QStringLiteral("Bağlanıyor…")},
                  {QStringLiteral("youtube"), QStringLiteral("Sohbet kapalı")}});
  ChatSection section(*switcher, chat, services);
  EXPECT_EQ(section.problemRows(),
            (QStringList{QStringLiteral("YouTube: Sohbet kapalı"), QStringLiteral("X: Bağlantı koptu")}));
  // A new status list replaces the old one whole: the X row goes too, although this list doesn't
  // mention X.
  chat.setStatus({{QStringLiteral("youtube"), QStringLiteral("Bağlı")}});
  EXPECT_TRUE(section.problemRows().isEmpty());
}

TEST_F(SidePanelTest, ANewMessageScrollsAndAnEditInTheMiddleDoesNot) {
  for (int i = 0; i < 40; ++i) chat.post(line(QStringLiteral("m%1").arg(i)), true);
  ChatSection section(*switcher, chat, services);
  section.resize(300, 300);
  section.show();
  QScrollBar* bar = section.list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());  // starts at the newest

  // Away from the bottom, so a jump to the newest line would show in the bar's value.
  bar->setValue(0);
  // The copy keeps its id, so the line is changed where it stands and no new one is added.
  StageChatLine middle = chat.messages()[20];
  middle.mod = true;
  chat.replace(middle);
  EXPECT_EQ(bar->value(), 0);
  chat.setHighlighted(chat.messages()[5]);
  EXPECT_EQ(bar->value(), 0);

  // A new message scrolls down even though the bar was moved to the top.
  chat.post(line(QStringLiteral("yeni")), true);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(section.column()->message(section.column()->lineCount() - 1).id, QStringLiteral("yeni"));
}

TEST(StageChatList, SeenIdsTrimAndRemoval) {
  StageChat hub;
  // 601 posts with 500 kept drop m0 to m100, which leaves m101 in front and m600 at the back.
  for (int i = 0; i < 601; ++i) hub.post(line(QStringLiteral("m%1").arg(i)), true);
  ASSERT_EQ(hub.messages().size(), StageChat::kKeptMessages);
  EXPECT_EQ(hub.messages().front().id, QStringLiteral("m101"));
  hub.setHighlighted(hub.messages().back());
  // The removed line is the highlighted one, so the highlight has to go with it.
  hub.remove(QStringLiteral("m600"));
  EXPECT_FALSE(hub.highlighted());
  hub.post(line(QStringLiteral("m600")), true);  // removed ids stay seen
  EXPECT_EQ(hub.messages().back().id, QStringLiteral("m599"));
}

}  // namespace
}  // namespace pellavo
