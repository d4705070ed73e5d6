// The moderation menu, the notice row, the ban confirmation and the composer
// over the real models and the platforms' stand-ins: which entries exist and
// are enabled, what the controls call, and pictures of each state in both
// appearances for checking by eye.

#include "chat/moderation/tests/ModerationFixture.h"
#include "chat/moderation/views/ChatBanConfirmation.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModMenu.h"
#include "chat/moderation/views/ChatModNotice.h"
#include "chat/moderation/views/ModerationControls.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "test/support/PictureDistance.h"
#include "test/support/SettleMotions.h"
#include "test/support/SnapshotChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Adds still motion, the studio style and picture keeping to the moderation fixture. The motion,
// clock, style, font and appearance settings belong to the process and are set once for the suite,
// while models, accounts and pictures are new for each test.
class ModerationViews : public ModerationFixture {
 protected:
  static void SetUpTestSuite() {
    // Instant motion puts widgets straight into their end state, and the frozen clock gives
    // anything drawn from the time the same phase in each run.
    StudioMotion::setInstant(true);
    StudioMotion::setFrozenClock(1000.25);
    QApplication::setStyle(new StudioStyle);
    QApplication::setFont(gfx::uiFont(13));
  }
  static void TearDownTestSuite() {
    StudioMotion::setFrozenClock(std::nullopt);
    StudioMotion::setInstant(false);
    // Snapshots ends its loop in the light appearance, so dark is put back for whatever suite runs
    // next in this process.
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }
  QString dir() const {
    const QString d = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath() + QStringLiteral("/snapshots");
    QDir().mkpath(d);
    return d;
  }
  // Writes the picture, keeps it under its name and checks that its texts fit.
  void write(QWidget* w, const QString& name) {
    // A failed assertion here leaves only this helper; the calling test goes on without the
    // picture, which a later lookup in pictures then shows.
    const auto written = gfx::writeWindowPng(w, dir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
    pictures.insert(name, QImage(written.value()));
    EXPECT_EQ(clippedTexts(w), QStringList{}) << name.toStdString();
  }
  // Keyed by the file name without ".png". It is filled by write and starts empty in each test, so
  // pictures can only be compared within one test.
  QMap<QString, QImage> pictures;
  // "text" for an enabled entry, "(text)" for a disabled one, "-" for a divider, ">" before a submenu.
  static QStringList entries(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        out.append(QStringLiteral("-"));
        continue;
      }
      // The submenu mark goes on before the parentheses, so a disabled submenu reads "(>text)", as
      // the expectation for the streamer's own line spells it.
      QString t = (a->menu() ? QStringLiteral(">") : QString()) + a->text();
      out.append(a->isEnabled() ? t : QLatin1Char('(') + t + QLatin1Char(')'));
    }
    return out;
  }
};

}  // namespace

// Fills a menu for each case and compares the whole list of entries, so a missing, extra or moved
// entry fails as well as a wrong state.
TEST_F(ModerationViews, MenuOffersWhatTheLineAndPlatformAllow) {
  allReady();
  ChatMessage own = line(Platform::twitch, QStringLiteral("tw-own"));
  own.owner = true;
  ChatMessage moderator = line(Platform::twitch, QStringLiteral("tw-mod"));
  moderator.mod = true;
  // The setUp function runs just before the case's menu is filled and nothing undoes it, so its
  // effect lasts into later cases.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    ChatMessage m;
    QStringList expected;
  };
  const QString sil = QStringLiteral("Mesajı Sil"), uzak = QStringLiteral(">Ayşe Adlı Kişiyi Uzaklaştır"),
                yasak = QStringLiteral("Kalıcı Olarak Yasakla…"), kopya = QStringLiteral("Mesajı Kopyala");
  // The order is part of the test. The second case pins tw-1 and the third relies on that pin to
  // show that another line still offers pinning. The cases that take away Kick's token and the X
  // broadcast stand last, because a Kick line placed after them would no longer be manageable.
  const QList<Case> cases = {
      {"twitch plain line", nullptr, line(Platform::twitch, QStringLiteral("tw-1")),
       {sil, uzak, yasak, "-", "Moderatör Yap", "Mesajı Sabitle", "-", kopya}},
      {"the pinned twitch line", [&] { mod.pin(line(Platform::twitch, QStringLiteral("tw-1")), true); settle(); },
       line(Platform::twitch, QStringLiteral("tw-1")), {sil, uzak, yasak, "-", "Moderatör Yap", "Sabitlemeyi Kaldır", "-", kopya}},
      {"another twitch line while one is pinned", nullptr, line(Platform::twitch, QStringLiteral("tw-2")),
       {sil, uzak, yasak, "-", "Moderatör Yap", "Mesajı Sabitle", "-", kopya}},
      {"a moderator's line", nullptr, moderator, {sil, uzak, yasak, "-", "Moderatörlükten Çıkar", "Mesajı Sabitle", "-", kopya}},
      {"twitch follow event", nullptr, line(Platform::twitch, QStringLiteral("tw-f"), QStringLiteral("u"), ChatMessage::Follow{}),
       {"(" + sil + ")", uzak, yasak, "-", "Moderatör Yap", "-", kopya}},
      {"the streamer's own line", nullptr, own, {sil, "(" + uzak + ")", "(" + yasak + ")", "Mesajı Sabitle", "-", kopya}},
      {"kick line", nullptr, line(Platform::kick, QStringLiteral("kick-1")), {sil, uzak, yasak, "-", kopya}},
      {"youtube super chat without a sender", nullptr,
       line(Platform::youtube, QStringLiteral("yt-1"), {}, ChatMessage::SuperChat{QStringLiteral("$5")}),
       {"(" + sil + ")", "(" + uzak + ")", "(" + yasak + ")", "-", kopya}},
      {"kick not connected", [&] { accounts.accounts[Platform::kick].hasToken = false; },
       line(Platform::kick, QStringLiteral("kick-1")), {"(Sohbeti yönetmek için Kick hesabını bağla)", "-", kopya}},
      {"x without a broadcast keeps its moderator entry out", [&] { accounts.broadcast.reset(); },
       line(Platform::x, QStringLiteral("x-1")), {"(Yönetilecek açık bir sohbet yok)", "-", kopya}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases without a setUp hold a null function, and calling an empty std::function throws.
    if (c.setUp) c.setUp();
    QMenu menu;
    ChatModMenu::fill(&menu, c.m, mod);
    EXPECT_EQ(entries(&menu), c.expected);
  }
  // The timeout submenu's lengths.
  QMenu menu;
  // Twitch is still connected here, as the cases above took access only from Kick and X. Entry 1
  // is the timeout submenu, right after the delete entry.
  ChatModMenu::fill(&menu, line(Platform::twitch, QStringLiteral("tw-1")), mod);
  EXPECT_EQ(entries(menu.actions()[1]->menu()),
            (QStringList{QStringLiteral("1 dakika"), QStringLiteral("10 dakika"), QStringLiteral("1 saat"), QStringLiteral("1 gün")}));

  // Copy: the author alone when the line has no text.
  ChatMessage empty = line(Platform::kick, QStringLiteral("kick-2"));
  empty.text.clear();
  EXPECT_EQ(ChatModMenu::copiedText(empty), QStringLiteral("Ayşe"));
  EXPECT_EQ(ChatModMenu::copiedText(line(Platform::kick, QStringLiteral("kick-2"))), QStringLiteral("Ayşe: merhaba"));
}

TEST_F(ModerationViews, BanAsksFirstAndUndoComesFromTheNotice) {
  allReady();
  QWidget host;
  host.resize(420, 300);
  ChatBanConfirmation confirmation(mod, &host);
  ChatModNotice notice(mod, false, &host);
  const ChatMessage m = line(Platform::kick, QStringLiteral("kick-9"), QStringLiteral("99"));

  // A host with its own confirmation gets the line and the model is left alone.
  std::optional<ChatMessage> asked;
  {
    QMenu menu;
    ChatModMenu::fill(&menu, m, mod, [&](const ChatMessage& a) { asked = a; });
    // Entry 2 is the permanent ban, after delete and timeout. Triggering the action runs its
    // handler without opening the menu on screen.
    menu.actions()[2]->trigger();
  }
  EXPECT_EQ(asked, m);
  EXPECT_FALSE(mod.asking());

  // Cancelling bans nobody and clears the question.
  {
    QMenu menu;
    ChatModMenu::fill(&menu, m, mod);
    // With no callback passed, the same entry puts the question to the model, and the confirmation
    // opens its dialog in answer.
    menu.actions()[2]->trigger();
  }
  ASSERT_TRUE(confirmation.dialog());
  EXPECT_EQ(confirmation.dialog()->title(), QStringLiteral("Ayşe kalıcı olarak yasaklansın mı?"));
  EXPECT_EQ(confirmation.dialog()->message(),
            QStringLiteral("Kick sohbetine bir daha yazamaz ve mesajları kalkar. Yasağı hemen ardından geri alabilirsin."));
  confirmation.dialog()->cancelButton()->click();
  // Lets a wrongly started request finish first; without the wait, the check for no requests could
  // pass merely because it looked too early.
  settle();
  EXPECT_FALSE(mod.asking());
  EXPECT_TRUE(kick.requestsTo("POST", "/public/v1/moderation/bans").isEmpty());
  // The host is not shown in this test, so isVisible would be false in any case; isHidden tells
  // whether the notice itself has been hidden.
  EXPECT_TRUE(notice.isHidden());

  // Another line asked while the question is open replaces it.
  ChatMessage other = m;
  other.id = QStringLiteral("kick-10");
  other.author = QStringLiteral("Bora");
  mod.setAsking(m);
  // Asks again without cancelling. The title and the model must both follow the second line, or
  // the user would confirm a ban on someone other than the person named.
  mod.setAsking(other);
  ASSERT_TRUE(confirmation.dialog());
  EXPECT_EQ(confirmation.dialog()->title(), QStringLiteral("Bora kalıcı olarak yasaklansın mı?"));
  EXPECT_EQ(mod.asking(), other);
  confirmation.dialog()->cancelButton()->click();
  EXPECT_FALSE(mod.asking());
  EXPECT_TRUE(kick.requestsTo("POST", "/public/v1/moderation/bans").isEmpty());

  // Confirming bans; the notice offers undo, which lifts the ban.
  mod.setAsking(m);
  ASSERT_TRUE(confirmation.dialog());
  confirmation.dialog()->banButton()->click();
  settle();
  EXPECT_FALSE(mod.asking());
  EXPECT_EQ(kick.requestsTo("POST", "/public/v1/moderation/bans").size(), 1);
  EXPECT_FALSE(notice.isHidden());
  EXPECT_EQ(notice.text(), QStringLiteral("Ayşe yasaklandı"));
  // An assertion that stops the test, since the next line clicks the undo button.
  ASSERT_TRUE(notice.offersUndo());
  notice.undoButton()->click();
  settle();
  EXPECT_EQ(kick.requestsTo("DELETE", "/public/v1/moderation/bans").size(), 1);
  EXPECT_EQ(notice.text(), QStringLiteral("Ayşe yeniden yazabilir"));
  // The notice about the lifted ban has no undo of its own, so the chain ends here.
  EXPECT_FALSE(notice.offersUndo());
  notice.closeButton()->click();
  EXPECT_FALSE(mod.notice());
  EXPECT_TRUE(notice.isHidden());
}

// Drives the fade by hand instead of waiting for it, checking the start, a point early on and the
// end. The widget below the notice serves as the gauge: its top edge is the height the notice
// takes up.
TEST_F(ModerationViews, ASpringingNoticeOpensAndShutsItsRoomAsItFades) {
  QWidget host;
  host.resize(320, 200);
  auto* column = new QVBoxLayout(&host);
  // With no margins and no spacing, the lower widget's y equals the notice's height exactly, which
  // the later comparison needs.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* notice = new ChatModNotice(mod, true, &host);
  notice->setSpringing(true);
  auto* below = new QWidget(&host);
  column->addWidget(notice);
  column->addWidget(below, 1);
  host.show();
  StudioMotion::setInstant(false);
  // Puts instant motion back on every way out, including a failed ASSERT or the skip below, both
  // of which return early. Otherwise the tests after this one would run with real animations.
  struct Restore {
    ~Restore() { StudioMotion::setInstant(true); }
  } restore;
  // Motion still being instant after it was switched off means the desktop setting decides, and
  // there is then no animation to step through.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  const auto effect = [&] { return static_cast<QGraphicsOpacityEffect*>(notice->graphicsEffect())->opacity(); };
  const auto belowTop = [&] {
    // A layout normally applies changes on a later event; activating it now makes y() current
    // without running the event loop.
    column->activate();
    return below->y();
  };
  EXPECT_TRUE(notice->isHidden());
  EXPECT_EQ(belowTop(), 0);

  mod.showNotice({QStringLiteral("Ayşe yasaklandı"), false, std::nullopt}, 60);
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(notice->text(), QStringLiteral("Ayşe yasaklandı"));
  EXPECT_EQ(belowTop(), 0) << "the room opens from nothing";
  auto* spring = notice->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_fade"));
  ASSERT_TRUE(spring);
  // Jumps to a tenth of the duration, so the half-open state does not depend on how fast the
  // machine is.
  spring->setCurrentTime(spring->duration() / 10);
  const int opening = belowTop();
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    host.grab().save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/notice-opening.png"));
  EXPECT_GT(opening, 0);
  EXPECT_GT(effect(), 0);
  // The result must be at least 1, which shows that a motion was still running and that the notice
  // had not simply jumped open.
  EXPECT_GE(test::settleMotions(notice), 1);
  const int open = belowTop();
  EXPECT_GT(open, opening);
  EXPECT_EQ(open, notice->height());
  EXPECT_DOUBLE_EQ(effect(), 1);
  // QWIDGETSIZE_MAX is Qt's value for no maximum. A limit left over from the motion would cut off
  // text that wraps onto more lines once the notice gets narrower.
  EXPECT_EQ(notice->maximumHeight(), QWIDGETSIZE_MAX) << "at rest it follows its width again";

  mod.closeNotice();
  // Closing only starts the fade; the notice must stay unhidden until the motion has settled, or
  // it would vanish at once.
  EXPECT_FALSE(notice->isHidden()) << "it fades before it goes";
  ASSERT_GE(test::settleMotions(notice), 1);
  EXPECT_TRUE(notice->isHidden());
  EXPECT_EQ(belowTop(), 0);
}

// Takes one composer through limit, counter, sending, presets and the closed state. The steps
// build on each other: X stays muted from its switch on, and the text "bekle" typed during the
// send later becomes the first preset.
TEST_F(ModerationViews, ComposerKeepsTextWithinTheLimitAndSendsOnlyWhenItCan) {
  allReady();
  ChatComposer composer(*sender, false);
  composer.resize(560, 49);
  ASSERT_EQ(composer.switches().size(), 4);
  EXPECT_EQ(sender->limit(), 140);

  // Blank text: nothing to send.
  composer.field()->setText(QStringLiteral("   \n"));
  EXPECT_FALSE(composer.sendButton()->isEnabled());
  // Calls the send directly, past the disabled button, to show that the method refuses blank text
  // itself and leaves the field as it was.
  composer.sendTyped();
  EXPECT_EQ(composer.field()->text(), QStringLiteral("   \n"));

  // The counter shows from limit − 30 on, a paste is cut to the limit.
  composer.field()->setText(QString(110, QLatin1Char('a')));
  EXPECT_TRUE(composer.counter()->isHidden());
  composer.field()->setText(QString(111, QLatin1Char('a')));
  EXPECT_FALSE(composer.counter()->isHidden());
  EXPECT_EQ(composer.counter()->text(), QStringLiteral("29"));
  // The count's digits sit in equal cells: "11" takes the room of "88".
  composer.field()->setText(QString(129, QLatin1Char('a')));
  ASSERT_EQ(composer.counter()->text(), QStringLiteral("11"));
  const int narrowDigits = composer.counter()->sizeHint().width();
  composer.field()->setText(QString(112, QLatin1Char('a')));
  ASSERT_EQ(composer.counter()->text(), QStringLiteral("28"));
  EXPECT_EQ(composer.counter()->sizeHint().width(), narrowDigits);
  composer.field()->setText(QString(300, QLatin1Char('b')));
  EXPECT_EQ(composer.field()->text().size(), 140);

  // Muting X from its switch lifts the limit.
  composer.switches().last()->click();
  EXPECT_TRUE(sender->muted().contains(Platform::x));
  EXPECT_EQ(sender->limit(), 200);

  // A send empties the field at once; Return while it runs does nothing.
  composer.field()->setText(QStringLiteral("selam"));
  EXPECT_TRUE(composer.sendButton()->isEnabled());
  composer.sendTyped();
  // Checked before settle, while the send is still under way: the field must be free for the next
  // text without waiting for replies.
  EXPECT_TRUE(composer.field()->text().isEmpty());
  EXPECT_TRUE(sender->sending());
  composer.field()->setText(QStringLiteral("bekle"));
  EXPECT_FALSE(composer.sendButton()->isEnabled());
  composer.sendTyped();
  // The text must survive a refused send, so that nothing typed meanwhile is lost.
  EXPECT_EQ(composer.field()->text(), QStringLiteral("bekle"));
  settle();
  // X is missing from the list because it was muted above.
  EXPECT_EQ(noticeText(), QStringLiteral("Gönderildi: YouTube, Twitch, Kick"));

  // Presets: saving empties the field; a twelfth blocks further saves.
  QMenu* menu = composer.presetsMenu();
  EXPECT_EQ(entries(menu).first(), QStringLiteral("(Hazır mesaj yok: sık yazdığın bir mesajı yazıp buradan kaydet)"));
  // The save entry is last only while no preset exists; with presets stored, the delete submenu
  // takes the last place, as the check further down shows.
  menu->actions().last()->trigger();
  delete menu;
  EXPECT_EQ(sender->presets(), QStringList{QStringLiteral("bekle")});
  EXPECT_TRUE(composer.field()->text().isEmpty());
  // Eleven more on top of "bekle" make twelve, the count at which the save entry is disabled.
  for (int i = 0; i < 11; ++i) sender->addPreset(QStringLiteral("hazır %1").arg(i));
  composer.field()->setText(QStringLiteral("yeni"));
  menu = composer.presetsMenu();
  const QStringList withPresets = entries(menu);
  EXPECT_EQ(withPresets[0], QStringLiteral("bekle"));
  EXPECT_TRUE(withPresets.contains(QStringLiteral("(Yazdığımı Hazır Mesaj Olarak Kaydet)")));
  EXPECT_EQ(withPresets.last(), QStringLiteral(">Hazır Mesajı Sil"));
  delete menu;

  // While nothing can be sent the field is closed and says why.
  sender->setMuted({Platform::youtube, Platform::twitch, Platform::kick, Platform::x});
  EXPECT_FALSE(composer.field()->isEnabled());
  EXPECT_EQ(composer.field()->placeholderText(), QStringLiteral("Mesajın gideceği platformu seç"));
  EXPECT_EQ(composer.sendButton()->toolTip(), QStringLiteral("Mesajın gideceği platformu seç"));
  // The reason is a sentence longer than a narrow field: it wraps whole in the field's place, and the row grows to hold it.
  composer.resize(260, composer.height());
  composer.show();
  // Runs the pending layout work, so that the visibility and height checks see the wrapped text at
  // the new width.
  QCoreApplication::processEvents();
  ASSERT_TRUE(composer.notice()->isVisible());
  EXPECT_FALSE(composer.field()->isVisible());
  EXPECT_EQ(composer.notice()->text(), QStringLiteral("Mesajın gideceği platformu seç"));
  // Asks the label how much height its text needs at its actual width; anything less would cut off
  // a line.
  EXPECT_GE(composer.notice()->height(), composer.notice()->heightForWidth(composer.notice()->width()));
  EXPECT_GT(composer.height(), 49) << "two lines need more than the one-line row";
  sender->setMuted({});
  EXPECT_FALSE(composer.notice()->isVisible());
  EXPECT_TRUE(composer.field()->isVisible());
  // The row must also shrink back; 49 is its one-line height, as set at the top of the test.
  EXPECT_EQ(composer.height(), 49);
  composer.hide();

  // The compact form shows no switches.
  ChatComposer compact(*sender, true);
  EXPECT_TRUE(compact.switches().isEmpty());
}

// Draws each state in dark and then in light, and compares the pictures at the end. Both passes
// use the same models, so each pass has to clear or reset what the one before left behind.
TEST_F(ModerationViews, Snapshots) {
  allReady();
  feed.chats = {QStringLiteral("sohbet-ana")};
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const QString tag = QString::fromLatin1(suffix);
    accounts.accounts[Platform::kick].hasToken = true;

    // Menus: a ready Twitch line, a follow event, and a platform that cannot be moderated now.
    const auto menuPicture = [&](const ChatMessage& m, const QString& name) {
      QMenu* menu = ChatModMenu::make(m, mod, nullptr);
      // The menu is written before it is closed, and the caller deletes it, as make was given no
      // parent.
      write(menu, name);
      menu->close();
      delete menu;
    };
    menuPicture(line(Platform::twitch, QStringLiteral("tw-1")), QStringLiteral("sohbet-menu-hazir-") + tag);
    menuPicture(line(Platform::twitch, QStringLiteral("tw-f"), QStringLiteral("u"), ChatMessage::Follow{}),
                QStringLiteral("sohbet-menu-olay-") + tag);
    // Kick loses its token for this one picture and gets it back right after, since the composer
    // pictures below include Kick.
    accounts.accounts[Platform::kick].hasToken = false;
    menuPicture(line(Platform::kick, QStringLiteral("kick-1")), QStringLiteral("sohbet-menu-bagli-degil-") + tag);
    accounts.accounts[Platform::kick].hasToken = true;

    // The notice row: a success with undo, a failure, compact.
    QWidget column;
    column.resize(420, 150);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* wide = new ChatModNotice(mod, false, &column);
    layout->addWidget(wide);
    layout->addStretch(1);
    // The random id only has to be present for the notice to offer undo; no undo is carried out
    // here.
    mod.notify(QStringLiteral("Ayşe 10 dakika uzaklaştırıldı"), QUuid::createUuid());
    write(&column, QStringLiteral("sohbet-bildirim-geri-al-") + tag);
    // Replaces the notice above in the same row, so the two pictures differ only in what the
    // notice shows.
    mod.refuse(QStringLiteral("Yasaklanamadı: The user is already banned (400)"));
    write(&column, QStringLiteral("sohbet-bildirim-hata-") + tag);
    {
      QWidget narrow;
      narrow.resize(260, 90);
      auto* l = new QVBoxLayout(&narrow);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(new ChatModNotice(mod, true, &narrow));
      l->addStretch(1);
      mod.refuse(QStringLiteral("Gönderilemedi (Twitch: Your message was not sent because you are sending messages too quickly. (0))"));
      write(&narrow, QStringLiteral("sohbet-bildirim-dar-") + tag);
    }
    mod.closeNotice();

    // The ban confirmation.
    {
      ChatBanDialog dialog(line(Platform::kick, QStringLiteral("kick-1")), nullptr);
      write(&dialog, QStringLiteral("sohbet-yasak-onayi-") + tag);
    }

    // The composer in its states.
    sender->setMuted({});
    ChatComposer composer(*sender, false);
    composer.resize(520, 49);
    write(&composer, QStringLiteral("sohbet-yazi-bos-") + tag);
    composer.field()->setText(QStringLiteral("Herkese merhaba, birazdan başlıyoruz!"));
    write(&composer, QStringLiteral("sohbet-yazi-hazir-") + tag);
    // 125 of 140 characters leave 15, which is within the range where the counter is shown.
    composer.field()->setText(QString(125, QLatin1Char('a')));
    write(&composer, QStringLiteral("sohbet-yazi-sayac-") + tag);
    sender->setMuted({Platform::x, Platform::kick});
    composer.field()->setText(QStringLiteral("Herkese merhaba"));
    write(&composer, QStringLiteral("sohbet-yazi-kapali-platform-") + tag);
    // Starts a real send and takes the picture before settle, to catch the sending state. With X
    // and Kick muted, it goes to YouTube and Twitch.
    composer.sendTyped();
    composer.field()->setText(QStringLiteral("ikinci mesaj"));
    write(&composer, QStringLiteral("sohbet-yazi-gonderiliyor-") + tag);
    // The send must be over before the next state; otherwise the picture of the closed field could
    // still show the sending one.
    settle();
    sender->setMuted({Platform::youtube, Platform::twitch, Platform::kick, Platform::x});
    composer.field()->clear();
    write(&composer, QStringLiteral("sohbet-yazi-sorun-") + tag);
    {
      ChatComposer compact(*sender, true);
      compact.resize(300, 43);
      sender->setMuted({});
      compact.field()->setText(QStringLiteral("dar kutu"));
      write(&compact, QStringLiteral("sohbet-yazi-dar-") + tag);
    }
    // Loops over a copy, because removePreset changes the sender's list. The second pass finds the
    // two presets that the first one added.
    const QStringList stored = sender->presets();
    for (const QString& p : stored) sender->removePreset(p);
    sender->addPreset(QStringLiteral("Takip etmeyi unutmayın!"));
    sender->addPreset(QStringLiteral("Birazdan döneceğim"));
    composer.field()->setText(QStringLiteral("Bu da hazır olsun"));
    QMenu* presets = composer.presetsMenu();
    write(presets, QStringLiteral("sohbet-hazir-mesajlar-") + tag);
    presets->close();
    delete presets;
    composer.field()->clear();
  }
  // The light pictures are lighter, and each state draws its own picture.
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    if (!it.key().endsWith("-koyu")) continue;
    // Swaps the last four letters: "sohbet-yazi-bos-koyu" becomes "sohbet-yazi-bos-acik".
    const QString light = it.key().chopped(4) + "acik";
    ASSERT_TRUE(pictures.contains(light)) << light.toStdString();
    // The margin of 40 asks for a clear change of appearance, so a widget that kept its dark
    // background does not pass on small differences.
    EXPECT_GT(meanLightness(pictures.value(light)), meanLightness(*it) + 40) << it.key().toStdString();
  }
  // Pairs of states that would look alike if the state were not drawn. Comparing the dark ones is
  // enough to tell the states apart, as the loop above ties each to its light picture.
  const std::pair<const char*, const char*> apart[] = {
      {"sohbet-menu-hazir-koyu", "sohbet-menu-olay-koyu"},
      {"sohbet-bildirim-geri-al-koyu", "sohbet-bildirim-hata-koyu"},
      {"sohbet-yazi-bos-koyu", "sohbet-yazi-hazir-koyu"},
      {"sohbet-yazi-hazir-koyu", "sohbet-yazi-sayac-koyu"},
      {"sohbet-yazi-kapali-platform-koyu", "sohbet-yazi-sorun-koyu"},
  };
  for (const auto& [a, b] : apart) {
    const QImage x = pictures.value(a), y = pictures.value(b);
    // Differing sizes already count as different, and the colour distance is then not computed, so
    // it only gets pictures of equal size.
    EXPECT_TRUE(x.size() != y.size() || colourDistance(x, y) > 0.05) << a << " looks like " << b;
  }
}
namespace pellavo {
namespace {

// The notice is first laid out at the composer's unshown width; in the host's
// layout it must end inside the well at the width it is given.
TEST_F(ModerationViews, TheComposerNoticeSitsInsideItsWellInAHost) {
  // Muting all platforms is what makes the composer show its notice in place of the field.
  allReady();
  sender->setMuted({Platform::youtube, Platform::twitch, Platform::kick, Platform::x});
  for (const bool compact : {true, false}) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // The stretch takes up the spare height, so the composer keeps the height it asks for and the
    // exact check below is meaningful.
    column->addStretch(1);
    auto* composer = new ChatComposer(*sender, compact, &host);
    column->addWidget(composer);
    host.resize(compact ? 360 : 900, 560);
    host.show();
    QCoreApplication::processEvents();
    QLabel* notice = composer->notice();
    ASSERT_TRUE(notice->isVisible());
    // A child's geometry is given in its parent's coordinates, so it is compared with the parent's
    // own rect, which starts at 0,0.
    EXPECT_TRUE(notice->parentWidget()->rect().contains(notice->geometry())) << "compact " << compact;
    // Gives 43 for the compact form and 49 for the wide one, the same heights that the other tests
    // give their composers.
    EXPECT_EQ(composer->height(), (compact ? 42 : 48) + 1) << "one line needs no taller row";
  }
}

}  // namespace
}  // namespace pellavo
