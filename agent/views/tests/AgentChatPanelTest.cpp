/*
 * Tests the chat panel in three layers: the plain rules that choose agent, screen, blocks and
 * thinking state; single cards and lists; and the whole panel on a shared fixture. In the last
 * group a conversation is seeded first, then the panel is built for a given set of installs, and
 * from there changes go in through the chat, the setup or the panel's own controls and are read
 * back from its widgets. Turns that need a running agent use the fake executable and wait for the
 * idle phase. Language, motion and environment variables belong to the process, so the tests that
 * change them put them back.
 */
#include "agent/testing/fake-agent/FakeAgentFixture.h"
#include "agent/views/tests/AgentPanelFixture.h"
#include "agent/views/AgentCards.h"
#include "agent/views/AgentChatComposer.h"
#include "agent/views/AgentChatHistory.h"
#include "agent/views/AgentChatPanel.h"
#include "agent/views/AgentParts.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace pellavo {
namespace {

using Kind = AgentChat::Entry::Kind;
using test::entry;
using test::install;

// The rules apply in order: an installed choice, then the installed agent of the stored
// conversation, then the first install not known to be signed out, then simply the first. With
// claude chosen but signed out and codex signed in, the first rule already answers claude, and
// sign-in is not looked at.
TEST(AgentPanelRules, AgentResolution) {
  const auto claudeIn = install(AgentKind::claude, true);
  const auto claudeOut = install(AgentKind::claude, false);
  // Sign-in has three values here: yes, no and not known. Not known is treated as possibly signed
  // in, so this install is taken ahead of a codex that surely is.
  const auto claudeUnknown = install(AgentKind::claude, std::nullopt);
  const auto codexIn = install(AgentKind::codex, true);
  const auto codexOut = install(AgentKind::codex, false);
  struct Case {
    const char* name;
    QString chosen;
    std::optional<AgentKind> stored;
    std::vector<AgentInstall> installs;
    std::optional<AgentKind> agent;
  };
  const Case cases[] = {
      {"chosen but not installed", "codex", {}, {claudeIn}, AgentKind::claude},
      {"chosen and installed", "codex", {}, {claudeIn, codexOut}, AgentKind::codex},
      {"unrecognised choice", "gemini", {}, {claudeIn, codexIn}, AgentKind::claude},
      {"first signed in", "", {}, {claudeOut, codexIn}, AgentKind::codex},
      {"unknown sign-in counts", "", {}, {claudeUnknown, codexIn}, AgentKind::claude},
      {"all signed out: the first", "", {}, {claudeOut, codexOut}, AgentKind::claude},
      {"stored conversation wins over sign-in", "", AgentKind::codex, {claudeIn, codexOut}, AgentKind::codex},
      {"stored conversation not installed", "", AgentKind::codex, {claudeIn}, AgentKind::claude},
      {"choice before conversation", "claude", AgentKind::codex, {claudeOut, codexIn}, AgentKind::claude},
      {"nothing installed", "claude", AgentKind::claude, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveChatAgent(c.chosen, c.stored, c.installs), c.agent);
  }
}

// A running check hides everything else, and after it a missing install comes next. The sign-in
// screen needs two things, an install known to be signed out and an empty chat; an existing
// conversation stays readable even when signed out.
TEST(AgentPanelRules, ScreenChoice) {
  using S = AgentPanelScreen;
  struct Case {
    AgentSetup::Phase phase;
    std::optional<AgentInstall> install;
    bool empty;
    S screen;
  };
  const Case cases[] = {
      {AgentSetup::Phase::checking, install(AgentKind::claude, true), false, S::checking},
      {AgentSetup::Phase::done, std::nullopt, true, S::missing},
      {AgentSetup::Phase::done, install(AgentKind::claude, true), true, S::chat},
      {AgentSetup::Phase::done, install(AgentKind::claude, std::nullopt), true, S::chat},
      {AgentSetup::Phase::done, install(AgentKind::claude, false), true, S::signIn},
      {AgentSetup::Phase::done, install(AgentKind::claude, false), false, S::chat},
  };
  for (const Case& c : cases) EXPECT_EQ(choosePanelScreen(c.phase, c.install, c.empty), c.screen);
  // Offering the other agent asks for more than choosing one does: its sign-in must be known to be
  // true, so the unknown state, which counts when an agent is resolved, is not enough here.
  EXPECT_EQ(signInAlternative(AgentKind::claude, {install(AgentKind::claude, false), install(AgentKind::codex, true)}),
            AgentKind::codex);
  EXPECT_EQ(signInAlternative(AgentKind::claude,
                              {install(AgentKind::claude, false), install(AgentKind::codex, std::nullopt)}),
            std::nullopt);
  EXPECT_EQ(signInAlternative(AgentKind::claude, {install(AgentKind::claude, false)}), std::nullopt);
}

// Seven entries become six blocks: the two neighbouring steps join, the later step stands alone
// because a text lies between, and the two errors stay apart although they are neighbours.
TEST(AgentPanelRules, BlocksGroupOnlyConsecutiveSteps) {
  const std::vector<AgentChat::Entry> entries{entry(Kind::user, "a"), entry(Kind::step), entry(Kind::step),
                                              entry(Kind::text, "b"), entry(Kind::step), entry(Kind::error, "x"),
                                              entry(Kind::error, "y")};
  const auto blocks = chatBlocks(entries);
  ASSERT_EQ(blocks.size(), 6u);
  const std::vector<std::pair<Kind, size_t>> shape{{Kind::user, 1}, {Kind::step, 2}, {Kind::text, 1},
                                                   {Kind::step, 1}, {Kind::error, 1}, {Kind::error, 1}};
  for (size_t i = 0; i < shape.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, shape[i].first);
    EXPECT_EQ(blocks[i].items.size(), shape[i].second);
  }
  EXPECT_EQ(blocks[1].id, entries[1].id);  // the first step's id, also after the second joined
}

// The indicator fills the gaps in a running turn: it shows while the last entry is complete, or
// there is none yet, and gives way to text still arriving or a step still running, which show
// progress themselves. Stopping counts as no longer thinking.
TEST(AgentPanelRules, Thinking) {
  using P = AgentChat::Phase;
  auto live = entry(Kind::text, "partial");
  live.live = true;
  struct Case {
    const char* name;
    P phase;
    std::vector<AgentChat::Entry> entries;
    bool thinking;
  };
  const Case cases[] = {
      {"idle", P::idle, {entry(Kind::user, "a")}, false},
      {"running, nothing yet", P::running, {}, true},
      {"running after the message", P::running, {entry(Kind::user, "a")}, true},
      {"streaming text", P::running, {entry(Kind::user, "a"), live}, false},
      {"text complete", P::running, {entry(Kind::user, "a"), entry(Kind::text, "b")}, true},
      {"step running", P::running, {entry(Kind::step, {}, AgentChat::StepState::running)}, false},
      {"step done", P::running, {entry(Kind::step, {}, AgentChat::StepState::done)}, true},
      {"stopping", P::stopping, {entry(Kind::user, "a")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chatThinking(c.phase, c.entries), c.thinking);
  }
  // The first two arguments are a block's index and the number of blocks, so 2 of 3 is the last
  // one. Being last, an idle chat and the final flag are all needed; the lines after this take
  // away one at a time.
  EXPECT_TRUE(retryOffered(2, 3, P::idle, true));
  EXPECT_FALSE(retryOffered(1, 3, P::idle, true));
  EXPECT_FALSE(retryOffered(2, 3, P::running, true));
  EXPECT_FALSE(retryOffered(2, 3, P::idle, false));
}

// Both shell commands and the JSON must carry the same path, each with its own quoting. For the
// path with a double quote and a dollar sign, the JSON puts a backslash before the quote and
// leaves the dollar alone, while the shell command uses single quotes, inside which neither has a
// meaning.
TEST(AgentConnectList, RowsForTheExecutable) {
  struct Case {
    QString path;
    QString json;
    QString claude;
  };
  const Case cases[] = {
      {"/opt/Pellavo/pellavo", R"({"mcpServers": {"pellavo": {"command": "/opt/Pellavo/pellavo", "args": ["--mcp"]}}})",
       R"(claude mcp add --scope user pellavo -- "/opt/Pellavo/pellavo" --mcp)"},
      // A path that double quotes would still expand goes in single quotes; the JSON escapes its quote.
      {R"(/home/a"$b/pellavo)", R"({"mcpServers": {"pellavo": {"command": "/home/a\"$b/pellavo", "args": ["--mcp"]}}})",
       R"(claude mcp add --scope user pellavo -- '/home/a"$b/pellavo' --mcp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto rows = AgentConnectList::rows(c.path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text.toStdString(), c.json.toStdString());
    EXPECT_EQ(rows[1].text.toStdString(), c.claude.toStdString());
    EXPECT_TRUE(rows[2].text.startsWith(QStringLiteral("codex mcp add pellavo -- "))) << rows[2].text.toStdString();
  }
}

TEST(AgentStepsCard, CollapsesLongRunsAndShowsOnlyItsOwnPictures) {
  QTemporaryDir dir;
  const QString images = dir.filePath(QStringLiteral("images"));
  ASSERT_TRUE(QDir().mkpath(images));
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(images + QStringLiteral("/a.png")));
  // This picture is as readable as the other one, so its folder is the sole reason for it not to
  // be shown.
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("outside.png"))));
  std::vector<AgentChat::Entry> steps;
  for (int i = 0; i < 6; ++i) steps.push_back(entry(Kind::step, {}, AgentChat::StepState::done));
  steps[0].images = {images + QStringLiteral("/a.png"), dir.filePath(QStringLiteral("outside.png"))};
  AgentStepsCard card(steps, images);
  EXPECT_EQ(card.shownSteps(), AgentStepsCard::kCollapsedSteps);
  auto* more = card.findChild<QAbstractButton*>(QStringLiteral("moreSteps"));
  ASSERT_NE(more, nullptr);
  // Six steps with three shown leave 6 - 3 = 3 for the button to announce.
  EXPECT_EQ(more->text(), localized("%lld adım daha", 3));
  more->click();
  EXPECT_TRUE(card.all());
  EXPECT_EQ(card.shownSteps(), 6);
  int pictures = 0;
  // The card itself is not shown, so isVisible would be false for all its labels; isVisibleTo asks
  // whether a label would show along with the card.
  for (QLabel* label : card.findChildren<QLabel*>())
    if (label->isVisibleTo(&card) && !label->pixmap().isNull()) ++pictures;
  EXPECT_EQ(pictures, 1);
  // Four steps are shown whole.
  steps.resize(4);
  EXPECT_EQ(AgentStepsCard(steps, images).shownSteps(), 4);
}

class PanelTest : public test::PanelFixture {};

// Walks one live panel through its screens by changing the setup and the choice under it; the
// panel is not built again in between, so it has to follow both by itself.
TEST_F(PanelTest, ScreensFollowTheSetup) {
  AgentChatPanel& p = panel({});
  EXPECT_EQ(p.screen(), AgentPanelScreen::missing);
  // Both install cards, Claude first.
  const auto cards = p.findChildren<AgentInstallCard*>();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(cards[0]->kind(), AgentKind::claude);
  EXPECT_EQ(p.pickerButton()->current()->id, QStringLiteral("claude"));
  // Nothing installed: the header names the engine, not a model nobody runs,
  // and each card's command is one unbroken line to select and copy whole.
  EXPECT_EQ(pickerButtonTitle(p.pickerButton()->current(), store_), QStringLiteral("Claude"));
  for (AgentInstallCard* card : cards) {
    const auto fields = card->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0]->text(), AgentInstallCard::manualCommand(card->kind(), settings_));
    EXPECT_TRUE(fields[0]->isReadOnly());
  }
  // Replaces the scan result under the open panel, with claude signed out and codex signed in.
  setup_.adoptScanForTesting({{install(AgentKind::claude, false), install(AgentKind::codex, true)}, {}});
  // The first install that may be signed in talks.
  EXPECT_EQ(p.agent(), AgentKind::codex);
  EXPECT_EQ(p.screen(), AgentPanelScreen::chat);
  // An explicit choice beats the sign-in state, so the panel goes to claude, and with an empty
  // chat that means the sign-in screen. Codex is known to be signed in, which is why the button
  // for the other agent exists.
  p.setChosenRaw(QStringLiteral("claude"));
  EXPECT_EQ(p.screen(), AgentPanelScreen::signIn);
  auto* useOther = p.findChild<QAbstractButton*>(QStringLiteral("useOther"));
  ASSERT_NE(useOther, nullptr);
  useOther->click();
  // The button stores a choice just as the picker would; it does not merely change the screen.
  EXPECT_EQ(p.chosenRaw(), QStringLiteral("codex"));
  EXPECT_EQ(p.screen(), AgentPanelScreen::chat);
  EXPECT_TRUE(p.banner()->isHidden());
}

TEST_F(PanelTest, SignedOutWithAConversationShowsTheChatAndTheBanner) {
  seed(AgentKind::claude, {entry(Kind::user, "merhaba"), entry(Kind::text, "selam")});
  AgentChatPanel& p = panel({install(AgentKind::claude, false)});
  EXPECT_EQ(p.screen(), AgentPanelScreen::chat);
  EXPECT_FALSE(p.banner()->isHidden());
  EXPECT_FALSE(p.newChatButton()->isHidden());
  // Emptying the chat takes away the reason to keep showing it, so the same sign-in state now
  // leads to the sign-in screen. There is no other install to offer, hence no button for one.
  chat_->clear();
  EXPECT_EQ(p.screen(), AgentPanelScreen::signIn);
  EXPECT_TRUE(p.newChatButton()->isHidden());
  EXPECT_EQ(p.findChild<QAbstractButton*>(QStringLiteral("useOther")), nullptr);
}

// A conversation belongs to one agent, so changing agents ends it. The request is therefore held
// in switchTo until it is confirmed, and neither the entries nor the stored choice change before
// that.
TEST_F(PanelTest, SwitchingAgentsAsksFirstWhenAConversationExists) {
  seed(AgentKind::codex, {entry(Kind::user, "merhaba")});
  AgentChatPanel& p = panel({install(AgentKind::claude, true), install(AgentKind::codex, true)});
  // No choice is stored; codex comes from the seeded conversation.
  EXPECT_EQ(p.agent(), AgentKind::codex);
  p.selectAgent(AgentKind::codex);  // the agent in use: nothing
  EXPECT_FALSE(p.switchTo().has_value());
  p.selectAgent(AgentKind::claude);
  ASSERT_EQ(p.switchTo(), AgentKind::claude);
  ASSERT_NE(p.sheet(), nullptr);
  p.cancelSwitch();
  // Lets the sheet finish closing before the state is read and a second request opens another one.
  QApplication::processEvents();
  EXPECT_FALSE(p.switchTo().has_value());
  EXPECT_EQ(chat_->entries().size(), 1u);
  // Still empty: asking for a switch and cancelling it leaves no trace in the settings.
  EXPECT_EQ(p.chosenRaw(), QString());
  p.selectAgent(AgentKind::claude);
  p.confirmSwitch();
  // Confirming clears the conversation and stores the choice. Both are needed, because the old
  // conversation would otherwise keep pointing to codex once the choice was gone.
  EXPECT_TRUE(chat_->entries().empty());
  EXPECT_EQ(p.chosenRaw(), QStringLiteral("claude"));
  EXPECT_EQ(p.agent(), AgentKind::claude);
  // Without a conversation the switch is stored at once.
  p.selectAgent(AgentKind::codex);
  EXPECT_FALSE(p.switchTo().has_value());
  EXPECT_EQ(p.chosenRaw(), QStringLiteral("codex"));
}

// The sheet's own button switches, as the panel's confirmation does.
TEST_F(PanelTest, TheSheetsButtonSwitchesTheAgent) {
  seed(AgentKind::codex, {entry(Kind::user, "merhaba")});
  AgentChatPanel& p = panel({install(AgentKind::claude, true), install(AgentKind::codex, true)});
  p.selectAgent(AgentKind::claude);
  ASSERT_NE(p.sheet(), nullptr);
  auto* start = p.sheet()->findChild<QAbstractButton*>(QStringLiteral("destructive"));
  ASSERT_NE(start, nullptr);
  start->click();
  // Runs what the click has posted, so the checks see the state after the sheet is done.
  QApplication::processEvents();
  EXPECT_EQ(p.agent(), AgentKind::claude);
  EXPECT_EQ(p.chosenRaw(), QStringLiteral("claude"));
  EXPECT_TRUE(chat_->entries().empty());
  EXPECT_FALSE(p.switchTo().has_value());
}

// An open question must not stay on the window after the panel that would act on the answer is
// gone.
TEST_F(PanelTest, APanelThatGoesTakesItsConfirmationWithIt) {
  seed(AgentKind::codex, {entry(Kind::user, "merhaba")});
  AgentChatPanel& p = panel({install(AgentKind::claude, true), install(AgentKind::codex, true)});
  p.selectAgent(AgentKind::claude);
  // A guarded pointer turns null when the sheet is deleted, so it can be tested afterwards; a
  // plain pointer would dangle.
  QPointer<InWindowSheet> sheet = p.sheet();
  ASSERT_NE(sheet, nullptr);
  delete panel_;
  // The fixture holds a plain pointer, which has to be cleared once the panel is deleted here.
  panel_ = nullptr;
  // Two outcomes are right at this point: the sheet is already gone, or it is hidden and waiting
  // for its deferred deletion.
  EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
  // Deferred deletions wait for an event loop that is not running here, so they are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
  // Losing the sheet is not an answer: the conversation that a confirmed switch would clear is
  // still there.
  EXPECT_EQ(chat_->entries().size(), 1u);
}

TEST_F(PanelTest, ARegistrationProblemShowsTheAlertUntilAcknowledged) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  setup_.setProblemForTesting(QStringLiteral("kayıt olmadı"));
  ASSERT_NE(p.sheet(), nullptr);
  auto* ok = p.sheet()->findChild<QAbstractButton*>(QStringLiteral("alertOk"));
  ASSERT_NE(ok, nullptr);
  ok->click();
  QApplication::processEvents();
  // The button clears the problem in the setup and does not just close the sheet; a problem left
  // there could be shown again.
  EXPECT_FALSE(setup_.problem().has_value());
}

// The texts are compared as one ordered list, so a missing, extra or moved item fails as well.
// With no install the terminal section is left out, heading included; an agent already registered
// keeps its line, but as a disabled statement.
TEST_F(PanelTest, ConnectionMenuOffersRegistrationOnlyWhenItCan) {
  struct Case {
    std::vector<AgentInstall> installs;
    QStringList items;  // text and enabled ("-" for disabled)
  };
  const QString other = localized("Başka Bir Uygulamadan Bağlan…");
  const QString rescan = localized("Yeniden Tara");
  const QString heading = "-" + localized("Terminal'den de kullan");
  const QString share = localized("Asistanla Bir Klasör Paylaş…");
  const Case cases[] = {
      {{}, {share, other, rescan}},
      {{install(AgentKind::codex, true)}, {heading, localized("Pellavo'yu Codex'e Ekle"), share, other, rescan}},
      {{install(AgentKind::claude, true, "/x", true)},
       {heading, "-" + localized("Pellavo, Claude Code'a ekli"), share, other, rescan}},
  };
  for (const Case& c : cases) {
    AgentChatPanel& p = panel(c.installs);
    // The menu is made without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(p.makeConnectionMenu(nullptr));
    QStringList items;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
    EXPECT_EQ(items, c.items);
    // The heading is a line of text of its own, not a rule.
    menu->adjustSize();
    for (QAction* action : menu->actions())
      if (action->objectName() == QLatin1String("terminalHeading"))
        EXPECT_GE(menu->actionGeometry(action).height(), menu->fontMetrics().height());
  }
  // "Connect from another app" opens the popover with the connect list.
  AgentChatPanel& p = panel({});
  std::unique_ptr<QMenu> menu(p.makeConnectionMenu(nullptr));
  for (QAction* action : menu->actions())
    if (action->text() == other) action->trigger();
  ASSERT_TRUE(p.connectOpen());
  // Searched for from the window, not from the panel, because the popover need not be a child of
  // the panel.
  EXPECT_NE(window_->findChild<AgentConnectList*>(), nullptr);
  p.setConnect(false);
  QApplication::processEvents();
  EXPECT_FALSE(p.connectOpen());
}

// While one registration runs neither agent's registration item can start another.
TEST_F(PanelTest, ARegistrationUnderWayDisablesTheItemForEitherAgent) {
  const QString claudeItem = localized("Pellavo'yu Claude Code'a Ekle");
  const QString codexItem = localized("Pellavo'yu Codex'e Ekle");
  AgentChatPanel& p = panel({install(AgentKind::claude, true), install(AgentKind::codex, true)});
  // Builds a new menu for each question, since the items are set up when the menu is made. A
  // missing item gives no value, so comparing with false tells "disabled" from "not there".
  const auto itemEnabled = [&p](const QString& text) -> std::optional<bool> {
    std::unique_ptr<QMenu> menu(p.makeConnectionMenu(nullptr));
    for (QAction* action : menu->actions())
      if (action->text() == text) return action->isEnabled();
    return std::nullopt;
  };
  EXPECT_EQ(itemEnabled(claudeItem), true);
  setup_.setRegisteringForTesting(AgentKind::codex);  // the other agent's registration
  EXPECT_EQ(itemEnabled(claudeItem), false);
  // The menu offers registration for the agent in use, so codex has to be chosen before its item
  // can be looked up.
  p.setChosenRaw(QStringLiteral("codex"));
  EXPECT_EQ(itemEnabled(codexItem), false);
  setup_.setRegisteringForTesting(std::nullopt);
  EXPECT_EQ(itemEnabled(codexItem), true);
}

// Follows one chat through the states that hold a message back: a blank draft, a turn under way
// and an attachment being prepared. In each, canSend is false and send must do nothing, because it
// can be called without going through the button.
TEST_F(PanelTest, SendRules) {
  const QString claude = fakeAgent(QStringLiteral("claude"));
  ASSERT_FALSE(claude.isEmpty());
  AgentChatPanel& p = panel({install(AgentKind::claude, true, claude)});
  p.setDraft(QStringLiteral("  \n "));
  EXPECT_FALSE(p.canSend());
  p.send();
  EXPECT_TRUE(chat_->entries().empty());
  // A refused draft is left exactly as typed, blank characters included.
  EXPECT_EQ(p.draft(), QStringLiteral("  \n "));
  // A starter's prompt leaves the half-written draft alone.
  p.setDraft(QStringLiteral("yarım"));
  p.send(QStringLiteral("bir an tasarla"));
  ASSERT_EQ(chat_->entries().size(), 1u);
  EXPECT_EQ(chat_->entries()[0].text, QStringLiteral("bir an tasarla"));
  EXPECT_EQ(p.draft(), QStringLiteral("yarım"));
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::running);
  // Running: nothing leaves, the picker is off, the button is the stop button.
  EXPECT_FALSE(p.canSend());
  p.send();
  EXPECT_EQ(chat_->entries().size(), 1u);
  EXPECT_FALSE(p.pickerButton()->isEnabled());
  // The button stays enabled and lit although canSend is false, since it now stops the turn; tying
  // its state to canSend alone would make a running turn impossible to stop.
  EXPECT_TRUE(p.composer()->sendButton()->isEnabled());
  EXPECT_TRUE(p.composer()->sendLit());
  // The turn has to end first, or the next canSend would be false because of the phase and not
  // because of the attachment.
  ASSERT_TRUE(test::waitUntil([&] { return chat_->phase() == AgentChat::Phase::idle; }));
  // Preparing an attachment holds the message back.
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString picture = dir_.filePath(QStringLiteral("ref.png"));
  ASSERT_TRUE(image.save(picture));
  const size_t before = chat_->entries().size();
  chat_->addAttachments({picture});
  // The counter goes up before addAttachments returns, so there is no moment in which the message
  // could leave without its picture.
  ASSERT_GT(chat_->preparing(), 0);
  EXPECT_FALSE(p.canSend());
  p.send();
  EXPECT_EQ(chat_->entries().size(), before);
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  // A pending attachment alone may be sent.
  p.setDraft(QString());
  EXPECT_TRUE(p.canSend());
  p.send();
  EXPECT_GT(chat_->entries().size(), before);
  ASSERT_TRUE(test::waitUntil([&] { return chat_->phase() == AgentChat::Phase::idle; }));
}

// Two errors in a row stay two blocks, giving three views, but the button belongs to the last
// block alone. When a user message follows the error, the last block is no error and no button is
// shown.
TEST_F(PanelTest, RetryOnlyOnTheLastErrorBlock) {
  seed(AgentKind::claude, {entry(Kind::user, "a"), entry(Kind::error, "ilk"), entry(Kind::error, "son")});
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  EXPECT_EQ(p.history()->blockViews().size(), 3);
  EXPECT_EQ(p.history()->retryButtons(), 1);
  chat_->clear();
  seed(AgentKind::claude, {entry(Kind::error, "ilk"), entry(Kind::user, "a")});
  // Makes the chat anew over the same folder, so that it begins with the conversation just seeded.
  chat_ = std::make_unique<AgentChat>(folder_, store_);
  AgentChatPanel& again = panel({install(AgentKind::claude, true)});
  EXPECT_EQ(again.history()->retryButtons(), 0);
}

// Feeds events to the chat by hand, so each stage of a turn can be looked at while it stands
// still.
TEST_F(PanelTest, HistoryFollowsAStreamedTurn) {
  AgentChatPanel& p = panel({install(AgentKind::codex, true)});
  EXPECT_TRUE(p.history()->showsEmptyState());
  EXPECT_TRUE(p.findChild<QWidget*>(QStringLiteral("emptyExplanation"))
                  ->property("text").toString().startsWith(QStringLiteral("Codex")));
  auto run = std::make_shared<AgentChat::Run>();
  // Events are applied together with the run they belong to, so the chat is given this run first;
  // no process stands behind it.
  chat_->adoptRunForTesting(run);
  chat_->apply(AgentEvents::ToolStart{QStringLiteral("t1"), QStringLiteral("save_moment"), std::nullopt}, run);
  // Hands over what has been gathered at once, so the test does not wait for the next update of
  // the stream.
  chat_->flushStream();
  EXPECT_FALSE(p.history()->showsEmptyState());
  EXPECT_FALSE(p.history()->thinkingShown());
  chat_->apply(AgentEvents::ToolEnd{QStringLiteral("t1"), QStringLiteral("save_moment"), true, {}, {}}, run);
  chat_->flushStream();
  // The tool has ended and no text has come yet: this is the gap that the indicator fills.
  EXPECT_TRUE(p.history()->thinkingShown());
  chat_->apply(AgentEvents::Delta{QStringLiteral("Bir **an** ")}, run);
  chat_->flushStream();
  EXPECT_FALSE(p.history()->thinkingShown());
  chat_->apply(AgentEvents::Delta{QStringLiteral("hazırladım.")}, run);
  chat_->flushStream();
  // Both deltas went into one text block, so there are two views: the step and the text. The bold
  // marks are formatting by now and missing from the plain text, even though the text arrived in
  // two pieces.
  const auto views = p.history()->blockViews();
  ASSERT_EQ(views.size(), 2);
  auto* text = qobject_cast<AgentText*>(views[1]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), QStringLiteral("Bir an hazırladım."));
}

TEST_F(PanelTest, ComposerButtonLitAndDisabled) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true), install(AgentKind::codex, true)});
  AgentChatComposer* c = p.composer();
  struct Case {
    QString draft;
    bool lit;
  };
  // Blank characters do not light the button, but the draft keeps them: " a " is stored with its
  // spaces and can be sent. With no turn running, lit and enabled go together.
  for (const Case& k : {Case{"", false}, Case{"   ", false}, Case{"\n\n", false}, Case{"a", true}, Case{" a ", true}}) {
    SCOPED_TRACE(k.draft.toStdString());
    c->field()->setPlainText(k.draft);
    EXPECT_EQ(p.draft(), k.draft);
    EXPECT_EQ(c->sendLit(), k.lit);
    EXPECT_EQ(c->sendButton()->isEnabled(), k.lit);
  }
  EXPECT_EQ(c->modelLine(), localized("%@ · kendi aboneliğinle · yalnız Pellavo araçları", "Claude Code"));
  // The chat is empty, so the switch happens at once and the line can be read straight away.
  p.selectAgent(AgentKind::codex);
  EXPECT_EQ(c->modelLine(), localized("%@ · kendi aboneliğinle · yalnız Pellavo araçları", "Codex"));
}

// Takes files from the drop to the tray: a placeholder stands for each file while it is prepared
// and gives way to a tile.
TEST_F(PanelTest, DroppedFilesReachTheTray) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  AgentChatComposer* c = p.composer();
  const QString text = dir_.filePath(QStringLiteral("notlar.txt"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("metin");
  file.close();
  // Accepting the drop says only that it held a local file. The text file is turned down later,
  // during preparation, and leaves a notice and no tray.
  EXPECT_TRUE(p.dropFiles({QUrl::fromLocalFile(text)}));
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  EXPECT_FALSE(c->trayShown());
  EXPECT_FALSE(c->noticeText().isEmpty());
  // An address on the web is not a local file, so the drop itself is refused.
  EXPECT_FALSE(p.dropFiles({QUrl(QStringLiteral("https://example.com/a.png"))}));
  QList<QUrl> pictures;
  for (int i = 0; i < 3; ++i) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(40 * i, 90, 200));
    const QString path = dir_.filePath(QStringLiteral("p%1.png").arg(i));
    ASSERT_TRUE(image.save(path));
    pictures << QUrl::fromLocalFile(path);
  }
  EXPECT_TRUE(p.dropFiles(pictures));
  EXPECT_TRUE(c->trayShown());
  EXPECT_EQ(c->placeholders(), 3);
  // The tray already shows, but sending now would leave out pictures the user can see waiting.
  EXPECT_FALSE(c->sendButton()->isEnabled());
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  EXPECT_EQ(c->placeholders(), 0);
  EXPECT_EQ(c->tiles(), 3);
  EXPECT_TRUE(c->sendButton()->isEnabled());
  // Removing a tile while another file is still being prepared keeps its placeholder.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::green);
  const QString fourth = dir_.filePath(QStringLiteral("p3.png"));
  ASSERT_TRUE(image.save(fourth));
  ASSERT_TRUE(p.dropFiles({QUrl::fromLocalFile(fourth)}));
  // No events have run since the drop, so the fourth file is still being prepared. Three tiles
  // less one make 2, the placeholder stays, and when it is ready the count is 3 again.
  chat_->removeAttachment(chat_->pending().front().id);
  EXPECT_EQ(c->tiles(), 2);
  EXPECT_EQ(c->placeholders(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  EXPECT_EQ(c->tiles(), 3);
}

TEST_F(PanelTest, TheStartersFadeInOnceAndSendTheirPrompt) {
  const QString claude = fakeAgent(QStringLiteral("claude"));
  AgentChatPanel& p = panel({install(AgentKind::claude, true, claude)});
  auto* starters = p.findChild<AgentStarters*>();
  ASSERT_NE(starters, nullptr);
  // The starters come in with a fade, so the click waits until they are shown.
  ASSERT_TRUE(test::waitUntil([&] { return starters->shown(); }));
  p.setDraft(QStringLiteral("yarım"));
  auto* first = starters->findChild<QAbstractButton*>(QStringLiteral("starter0"));
  ASSERT_NE(first, nullptr);
  first->click();
  ASSERT_FALSE(chat_->entries().empty());
  EXPECT_EQ(chat_->entries()[0].text, AgentStarters::starters()[0].prompt);
  // A starter sends its own prompt past the draft, so what was half typed survives.
  EXPECT_EQ(p.draft(), QStringLiteral("yarım"));
  // Lets the fake agent finish, so no turn is running when the fixture is taken down.
  ASSERT_TRUE(test::waitUntil([&] { return chat_->phase() == AgentChat::Phase::idle; }));
}

// The whole way: typed in the field, Return, the stand-in's streamed turn in the history.
TEST_F(PanelTest, AMessageTypedAndSentGetsTheStreamedReply) {
  const QString script = dir_.filePath(QStringLiteral("script.jsonl"));
  QFile fixture(QStringLiteral(PELLAVO_AGENT_FIXTURES "/claude-turn.jsonl"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // The recorded turn's picture is only a signature; a real one shows in the card.
  QImage result(24, 16, QImage::Format_RGB32);
  result.fill(Qt::magenta);
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  result.save(&png, "PNG");
  QList<QJsonObject> steps;
  // Each recorded line becomes one step that the fake agent writes out. Splitting at line ends
  // leaves an empty piece after the last one, which is skipped.
  for (QByteArray line : fixture.readAll().split('\n')) {
    line.replace("iVBORw0KGgo=", png.data().toBase64());
    if (!line.isEmpty()) steps << QJsonObject{{QStringLiteral("out"), QString::fromUtf8(line)}};
  }
  ASSERT_FALSE(test::writeAgentScript(script, steps).isEmpty());
  // The agent's process takes its environment when it starts, so both variables have to be set
  // before the message is sent.
  qputenv("FAKE_AGENT_SCRIPT", QFile::encodeName(script));
  qputenv("FAKE_AGENT_RECORD", QFile::encodeName(dir_.filePath(QStringLiteral("record.jsonl"))));
  AgentChatPanel& p = panel({install(AgentKind::claude, true, fakeAgent(QStringLiteral("claude")))});
  AgentMessageField* field = p.composer()->field();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("neon bir sahne"));
  EXPECT_TRUE(p.composer()->sendLit());
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(p.draft(), QString());
  EXPECT_EQ(chat_->phase(), AgentChat::Phase::running);
  const bool ended = test::waitUntil([&] { return chat_->phase() == AgentChat::Phase::idle; }, 60);
  // The variables are removed before the result is asserted: a failed assertion leaves the test at
  // once, and later tests would then run with this script.
  qunsetenv("FAKE_AGENT_SCRIPT");
  qunsetenv("FAKE_AGENT_RECORD");
  ASSERT_TRUE(ended);
  const QList<QWidget*> views = p.history()->blockViews();
  // The turn reads as user message, text, steps, text. The number is asserted first because the
  // subscripts below rely on it.
  ASSERT_EQ(views.size(), 4);
  EXPECT_EQ(views[0]->property("blockKind").toInt(), static_cast<int>(Kind::user));
  ASSERT_NE(qobject_cast<AgentText*>(views[1]), nullptr);
  EXPECT_EQ(qobject_cast<AgentText*>(views[3])->toPlainText(), QStringLiteral("Saved Neon Scene; it is in Drafts."));
  auto* card = qobject_cast<AgentStepsCard*>(views[2]);
  ASSERT_NE(card, nullptr);
  int pictures = 0;
  for (QLabel* label : card->findChildren<QLabel*>())
    if (!label->pixmap().isNull()) ++pictures;
  EXPECT_EQ(pictures, 1);  // the tool's result picture, from the chat's images folder
  EXPECT_FALSE(p.history()->thinkingShown());
  EXPECT_FALSE(p.newChatButton()->isHidden());
}

// A sign-in with no terminal to open it: the panel says so and offers the
// command, which its copy button puts on the clipboard. Pictured in both
// languages and schemes, with the connection menu.
TEST_F(PanelTest, WithoutATerminalTheCommandIsOfferedToCopy) {
  QDir().mkpath(QStringLiteral(PELLAVO_SNAPSHOT_DIR));
  // Without this a picture could catch an animation half way.
  StudioMotion::setInstant(true);
  for (const char* language : {"en", "tr"}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    AgentChatPanel& p = panel({install(AgentKind::claude, false, "/opt/it's/claude")});
    const QByteArray oldPath = qgetenv("PATH");
    // An empty search path makes sure that no terminal program is found, whatever is installed.
    // The real path comes back right after the call, so nothing else runs without it.
    qputenv("PATH", "/nonexistent");
    setup_.openLogin(AgentKind::claude);
    qputenv("PATH", oldPath);
    QApplication::processEvents();
    auto* alert = window_->findChild<QWidget*>(QStringLiteral("terminalAlert"));
    ASSERT_TRUE(alert);
    auto* command = alert->findChild<QLineEdit*>(QStringLiteral("terminalCommand"));
    ASSERT_TRUE(command);
    // Inside single quotes a shell has no way to escape a quote, so the text is closed, an escaped
    // quote is added and the text is opened again: it's becomes 'it'\''s'.
    EXPECT_EQ(command->text(), QStringLiteral("'/opt/it'\\''s/claude' auth login"));
    // The panel has taken the command over from the setup, so the same alert is not raised a
    // second time.
    EXPECT_FALSE(setup_.unopened()) << "offered once";
    for (Appearance a : {Appearance::light, Appearance::dark}) {
      setWindowAppearance(window_.get(), a);
      QApplication::processEvents();
      const QString suffix = QStringLiteral("-%1-%2.png").arg(QString::fromLatin1(language), a == Appearance::light ? "acik" : "koyu");
      EXPECT_TRUE(gfx::writeWidgetPng(window_.get(), QStringLiteral(PELLAVO_SNAPSHOT_DIR "/terminal-yok") + suffix));
      std::unique_ptr<QMenu> menu(p.makeConnectionMenu(window_.get()));
      // popup returns at once, where exec would wait for a choice and the picture could not be
      // taken.
      menu->popup(window_->mapToGlobal(QPoint(40, 40)));
      QApplication::processEvents();
      EXPECT_TRUE(gfx::writeWidgetPng(menu.get(), QStringLiteral(PELLAVO_SNAPSHOT_DIR "/baglanti-menusu") + suffix));
      menu->hide();
    }
    auto* copy = alert->findChild<QAbstractButton*>(QStringLiteral("copy"));
    ASSERT_TRUE(copy);
    copy->click();
    // What is copied must be the quoted command exactly as shown, or it would fail when pasted for
    // a path like this one.
    EXPECT_EQ(QApplication::clipboard()->text(), command->text());
    alert->findChild<QAbstractButton*>(QStringLiteral("alertOk"))->click();
    QApplication::processEvents();
  }
  // Language and motion are set for the whole process, so they are put back for the tests that
  // follow.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  StudioMotion::setInstant(false);
}

// The panel's screens as pictures, English, light and dark, for looking at.
TEST_F(PanelTest, Snapshots) {
  QDir().mkpath(QStringLiteral(PELLAVO_SNAPSHOT_DIR));
  // Pictures of the settled views, not of their entrances.
  StudioMotion::setInstant(true);
  // Saves the window as it stands in both schemes. The events have to run after the change, so
  // that the widgets have taken the new colours before they are drawn.
  const auto shoot = [this](const QString& name) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
      setWindowAppearance(window_.get(), a);
      QApplication::processEvents();
      const QString path = QStringLiteral(PELLAVO_SNAPSHOT_DIR "/") + name +
                           (a == Appearance::light ? QStringLiteral("-acik.png") : QStringLiteral("-koyu.png"));
      EXPECT_TRUE(gfx::writeWidgetPng(window_.get(), path)) << path.toStdString();
    }
  };
  panel({});
  shoot(QStringLiteral("eksik"));
  panel({install(AgentKind::claude, false), install(AgentKind::codex, true)});
  // Needed to reach the sign-in screen: without a choice the panel would go to codex, which is
  // signed in.
  panel_->setChosenRaw(QStringLiteral("claude"));
  shoot(QStringLiteral("oturum"));
  // The choice is emptied again so that it does not carry over into the next pictures.
  panel_->setChosenRaw(QString());
  panel({install(AgentKind::claude, true)});
  shoot(QStringLiteral("bos-sohbet"));
  auto step = entry(Kind::step, {}, AgentChat::StepState::done);
  auto step2 = entry(Kind::step, {}, AgentChat::StepState::running);
  step2.tool = QStringLiteral("check_kit");
  seed(AgentKind::claude,
       {entry(Kind::user, "Takipçi hedefi için konfetili bir an tasarla."), step, step2,
        entry(Kind::text, "Hazır! **Konfeti anı** taslaklara kaydedildi:\n\n- 3 saniye sürer\n- hedefe ulaşınca başlar"),
        entry(Kind::error, "Claude Code işi tamamlayamadı.")});
  // The chat is made again over the folder to start from the seeded conversation, which has a
  // message, two steps in different states, formatted text and an error in one view.
  chat_ = std::make_unique<AgentChat>(folder_, store_);
  panel({install(AgentKind::claude, true)});
  shoot(QStringLiteral("sohbet"));
  QList<QUrl> pictures;
  for (int i = 0; i < 2; ++i) {
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(i ? QColor(220, 120, 40) : QColor(40, 120, 220));
    const QString path = dir_.filePath(QStringLiteral("r%1.png").arg(i));
    ASSERT_TRUE(image.save(path));
    pictures << QUrl::fromLocalFile(path);
  }
  panel_->dropFiles(pictures);
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
  // A prepared attachment may still have its thumbnail to load, and a picture taken before that
  // would show an empty tile.
  for (auto* thumb : panel_->findChildren<AgentAttachmentThumb*>())
    ASSERT_TRUE(test::waitUntil([&] { return thumb->loaded(); }));
  panel_->composer()->field()->setPlainText(QStringLiteral("Bu renklerle bir geçiş"));
  shoot(QStringLiteral("ekler"));
  // Sets the drop state directly, since no real drag takes place here.
  panel_->setDropping(true);
  shoot(QStringLiteral("birak"));
  panel_->setDropping(false);
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
