// The stage's chat section moderated through the side panel's hooks, over a
// real hub, the real models and the platforms' stand-ins: the line menu acts
// on the hub's message, the notice row and the composer sit in the section,
// and the panel asks before a permanent ban. Pictures of the section in both
// appearances for checking by eye.

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/hub/StageChatBridge.h"
#include "chat/moderation/tests/ModerationFixture.h"
#include "chat/moderation/views/ChatBanConfirmation.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModNotice.h"
#include "chat/moderation/views/StageChatModeration.h"

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/sidepanel/ChatColumn.h"
#include "studio/sidepanel/ChatSection.h"
#include "studio/sidepanel/SectionLink.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// The switcher fixture as a member: the panel needs a switcher, nothing of its workings.
class StudioSwitcher : public SwitcherTest {
 public:
  using SwitcherTest::start;
  void TestBody() override {}
};

class StageChatModeration : public ModerationFixture {
 protected:
  static void SetUpTestSuite() {
    StudioMotion::setInstant(true);
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
  }
  static void TearDownTestSuite() {
    StudioMotion::setInstant(false);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }

  StageChatModeration() {
    connectStageChat(*hub, stage);
    installStageChatModeration(*hub, mod, *sender, hooks);
  }

  // A Twitch line from viewer "u-<id>".
  ChatMessage twitchLine(const QString& id, const QString& text = QStringLiteral("merhaba")) {
    ChatMessage m = line(Platform::twitch, id, QStringLiteral("u-") + id);
    m.text = text;
    m.author = QStringLiteral("izleyici_") + id;
    m.time = QDateTime::currentDateTimeUtc();
    return m;
  }
  StageSidePanel& panel() {
    if (!panel_) {
      panel_ = std::make_unique<StageSidePanel>(studio.start(), audio, stage, hooks);
      panel_->resize(300, 640);
      panel_->show();
    }
    return *panel_;
  }
  ChatSection& section() { return *panel().chat(); }
  // The stage's line of the hub's message `id`.
  StageChatLine stageLine(const QString& id) const {
    for (const StageChatLine& l : stage.messages())
      if (l.id == id) return l;
    ADD_FAILURE() << "no stage line " << id.toStdString();
    return {};
  }
  static QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
      if (a->menu())
        if (QAction* inner = entry(a->menu(), text)) return inner;
    }
    return nullptr;
  }
  QString dir() const {
    const QString d = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath() + QStringLiteral("/snapshots");
    QDir().mkpath(d);
    return d;
  }
  void write(QWidget* w, const QString& name) {
    const auto written = gfx::writeWindowPng(w, dir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  }

  QTemporaryDir folder;
  Defaults settings{folder.filePath(QStringLiteral("defaults.json")), {}};
  ChatFeed chatFeed;
  std::unique_ptr<ChatHub> hub = std::make_unique<ChatHub>(settings, chatFeed);
  StageChat stage;
  SidePanelServices hooks;
  StudioSwitcher studio;
  AudioCenter audio{Defaults::shared()};
  std::unique_ptr<StageSidePanel> panel_;
};

}  // namespace

TEST_F(StageChatModeration, SectionCarriesTheNoticeAndTheComposer) {
  allReady();
  ChatSection& s = section();
  ASSERT_TRUE(qobject_cast<ChatModNotice*>(s.notice()));
  ASSERT_TRUE(qobject_cast<ChatComposer*>(s.composer()));
  EXPECT_TRUE(s.notice()->isHidden());  // no notice: no room
  EXPECT_FALSE(s.composer()->isHidden());  // also over the empty state

  // The narrow composer: no platform switches; typed text goes to every platform.
  auto* composer = static_cast<ChatComposer*>(s.composer());
  EXPECT_TRUE(composer->switches().isEmpty());
  composer->field()->setText(QStringLiteral("selam sahne"));
  composer->sendTyped();
  settle();
  EXPECT_EQ(twitch.requestsTo("POST", "/helix/chat/messages").size(), 1);
  EXPECT_FALSE(s.notice()->isHidden());
  EXPECT_EQ(static_cast<ChatModNotice*>(s.notice())->text(), noticeText());
}

TEST_F(StageChatModeration, LineMenuModeratesTheHubsMessage) {
  allReady();
  hub->post(twitchLine(QStringLiteral("tw-1")), true);
  hub->post(twitchLine(QStringLiteral("tw-2"), QStringLiteral("ikinci")), true);
  ChatSection& s = section();

  // A secondary click on a line opens its menu.
  ChatColumn* column = s.column();
  ASSERT_EQ(column->lineCount(), 2);
  const QPoint at = column->lineRect(1).center().toPoint();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, column->mapToGlobal(at));
  QApplication::sendEvent(column, &click);
  QMenu* opened = nullptr;
  for (QMenu* m : s.findChildren<QMenu*>())
    if (m->isVisible()) opened = m;
  ASSERT_TRUE(opened);
  ASSERT_TRUE(entry(opened, QStringLiteral("Mesajı Sil")));
  entry(opened, QStringLiteral("Mesajı Sil"))->trigger();
  opened->close();
  settle();
  const auto deletes = twitch.requestsTo("DELETE", "/helix/moderation/chat");
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(TwitchStandIn::query(deletes[0]).queryItemValue(QStringLiteral("message_id")), QStringLiteral("2"));
  EXPECT_EQ(feed.removed, QStringList{QStringLiteral("tw-2")});

  // A timeout from the submenu; the section's notice offers undo.
  {
    std::unique_ptr<QMenu> menu(s.lineMenu(stageLine(QStringLiteral("tw-1"))));
    ASSERT_TRUE(menu);
    QAction* tenMinutes = entry(menu.get(), QStringLiteral("10 dakika"));
    ASSERT_TRUE(tenMinutes);
    tenMinutes->trigger();
  }
  settle();
  const auto bans = twitch.requestsTo("POST", "/helix/moderation/bans");
  ASSERT_EQ(bans.size(), 1);
  const QJsonObject data = TwitchStandIn::json(bans[0]).value(QLatin1String("data")).toObject();
  EXPECT_EQ(data.value(QLatin1String("user_id")).toString(), QStringLiteral("u-tw-1"));
  EXPECT_EQ(data.value(QLatin1String("duration")).toInt(), 600);
  auto* notice = static_cast<ChatModNotice*>(s.notice());
  EXPECT_FALSE(notice->isHidden());
  ASSERT_TRUE(notice->offersUndo());
  notice->undoButton()->click();
  settle();
  EXPECT_EQ(twitch.requestsTo("DELETE", "/helix/moderation/bans").size(), 1);

  // A line the hub has dropped meanwhile opens no menu.
  const StageChatLine gone = stageLine(QStringLiteral("tw-1"));
  hub->remove(QStringLiteral("tw-1"));
  EXPECT_EQ(s.lineMenu(gone), nullptr);
}

TEST_F(StageChatModeration, PanelAsksBeforeAPermanentBan) {
  allReady();
  hub->post(twitchLine(QStringLiteral("tw-7")), true);
  ChatSection& s = section();
  auto ban = [&] {
    std::unique_ptr<QMenu> menu(s.lineMenu(stageLine(QStringLiteral("tw-7"))));
    ASSERT_TRUE(menu);
    entry(menu.get(), QStringLiteral("Kalıcı Olarak Yasakla…"))->trigger();
  };
  auto confirmation = [&] { return s.findChild<ChatBanConfirmation*>(); };
  ASSERT_TRUE(confirmation());

  // Cancelled: nobody is banned and nothing waits.
  ban();
  ASSERT_TRUE(mod.asking());
  ASSERT_TRUE(confirmation()->dialog());
  EXPECT_EQ(confirmation()->dialog()->title(), QStringLiteral("izleyici_tw-7 kalıcı olarak yasaklansın mı?"));
  confirmation()->dialog()->cancelButton()->click();
  settle();
  EXPECT_FALSE(mod.asking());
  EXPECT_TRUE(twitch.requestsTo("POST", "/helix/moderation/bans").isEmpty());

  // Confirmed: banned without a duration.
  ban();
  ASSERT_TRUE(confirmation()->dialog());
  confirmation()->dialog()->banButton()->click();
  settle();
  EXPECT_FALSE(mod.asking());
  const auto bans = twitch.requestsTo("POST", "/helix/moderation/bans");
  ASSERT_EQ(bans.size(), 1);
  const QJsonObject data = TwitchStandIn::json(bans[0]).value(QLatin1String("data")).toObject();
  EXPECT_EQ(data.value(QLatin1String("user_id")).toString(), QStringLiteral("u-tw-7"));
  EXPECT_FALSE(data.contains(QLatin1String("duration")));
}

TEST_F(StageChatModeration, Snapshots) {
  allReady();
  const char* texts[] = {"merhaba herkese", "ses biraz düşük mü?", "bugün hangi oyun var", "harika yayın 👏",
                         "selamlar Ankara'dan"};
  int n = 0;
  for (const char* t : texts) hub->post(twitchLine(QStringLiteral("tw-%1").arg(++n), QString::fromUtf8(t)), true);
  ChatMessage kick = line(Platform::kick, QStringLiteral("kick-1"), QStringLiteral("k1"));
  kick.author = QStringLiteral("kickci");
  kick.text = QStringLiteral("Kick'ten selam");
  hub->post(kick, true);
  ChatSection& s = section();
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const QString tag = QString::fromLatin1(suffix);
    mod.notify(QStringLiteral("izleyici_tw-2 10 dakika uzaklaştırıldı"), QUuid::createUuid());
    static_cast<ChatComposer*>(s.composer())->field()->setText(QStringLiteral("Birazdan başlıyoruz"));
    // The row sits under the header, above the list.
    QApplication::processEvents();
    EXPECT_LT(s.notice()->geometry().bottom(), s.list()->geometry().top());
    EXPECT_GT(s.notice()->geometry().top(), s.liveLink()->mapTo(&s, QPoint(0, 0)).y());
    // Rendered into a 2× picture, a child's opacity effect is drawn at twice
    // its offset; at full opacity it changes nothing, so it is left out here.
    QGraphicsEffect* fade = s.notice()->graphicsEffect();
    if (fade) fade->setEnabled(false);
    write(&panel(), QStringLiteral("sahne-sohbet-yonetim-") + tag);
    if (fade) fade->setEnabled(true);
    mod.closeNotice();
    static_cast<ChatComposer*>(s.composer())->field()->clear();

    // Shown for the picture, the menu deletes itself once hidden.
    QPointer<QMenu> menu = s.lineMenu(stageLine(QStringLiteral("tw-3")));
    ASSERT_TRUE(menu);
    write(menu, QStringLiteral("sahne-sohbet-menu-") + tag);
    if (menu) menu->close();
    delete menu.data();

    mod.setAsking(hub->message(QStringLiteral("kick-1")));
    ChatBanConfirmation* confirmation = s.findChild<ChatBanConfirmation*>();
    ASSERT_TRUE(confirmation && confirmation->dialog());
    write(confirmation->dialog(), QStringLiteral("sahne-sohbet-yasak-onayi-") + tag);
    confirmation->dialog()->cancelButton()->click();
  }
}
