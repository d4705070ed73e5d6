// The sheet driven as the user drives it: keys sent to what has the focus,
// and a Twitch device-code sign-in started from the panel against a local
// stand-in of Twitch.

#include "platforms/account/BrowserOpener.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "live/sheet/DeviceCodeCard.h"
#include "live/sheet/WaitingButton.h"
#include "live/sheet/tests/SheetFixture.h"
#include "live/window/DestinationCard.h"
#include "live/window/SmallButton.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellavo;
using test::SheetFixture;

namespace {

// Finds the first descendant with this object name and type that is not hidden below root.
// isVisibleTo leaves aside whether root itself is on screen, so hidden widgets of the same name
// are passed over. Null means that nothing matches, which the tests use to check that a part is
// gone.
template <class T = QWidget>
T* shown(QWidget* root, const char* name) {
  for (T* w : root->findChildren<T*>(QString::fromLatin1(name)))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

// Sends real key events after taking the focus, so the field's own editing signals fire for each
// letter. All letters go to this one field even if the focus moves on the way; a test that cares
// about that has to look up the focus for each key.
void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  QTest::keyClicks(field, text);
}

// Where the key goes in: the focused field when there is one, else the sheet.
QWidget* focusIn(DestinationSheet& sheet) {
  // isAncestorOf is false for the sheet itself, so a focused sheet takes the second branch and
  // gives the same result. Focus in some other window falls back to the sheet as well.
  QWidget* focus = QApplication::focusWidget();
  return focus && sheet.isAncestorOf(focus) ? focus : &sheet;
}

// Gives the sheet an active window and the focus, because QApplication::focusWidget() reports only
// a widget of the active window. The sheet's callbacks point into the fixture, so the fixture has
// to be declared first and outlive it.
std::unique_ptr<DestinationSheet> shownSheet(SheetFixture& f, std::optional<Platform> start) {
  auto sheet = f.sheet(start);
  sheet->show();
  QApplication::setActiveWindow(sheet.get());
  sheet->setFocus();
  return sheet;
}

// Each block builds its own fixture, so its counters start at zero and a key pressed in one step
// cannot count in another.
TEST(SheetKeys, ReturnPressesTheDefaultButtonAndEscapeCancels) {
  {
    SCOPED_TRACE("choice step: Return continues with the highlighted platform");
    SheetFixture f;
    auto sheet = shownSheet(f, std::nullopt);
    sheet->choose(Platform::kick);
    QTest::keyClick(focusIn(*sheet), Qt::Key_Return);
    EXPECT_EQ(sheet->platform(), Platform::kick);
    EXPECT_EQ(f.dones, 0);
  }
  {
    SCOPED_TRACE("choice step: Escape closes");
    SheetFixture f;
    auto sheet = shownSheet(f, std::nullopt);
    QTest::keyClick(focusIn(*sheet), Qt::Key_Escape);
    EXPECT_EQ(f.dones, 1);
    EXPECT_FALSE(sheet->platform());
  }
  {
    SCOPED_TRACE("sign-in: Return signs in, and does nothing while the sign-in waits");
    SheetFixture f;
    // Puts the panel into its sign-in form. The connect hook only counts, so no sign-in really
    // starts and the waiting state has to be set by hand with setBusy below.
    f.a(Platform::youtube).setUseAccount(true);
    auto sheet = shownSheet(f, Platform::youtube);
    QTest::keyClick(focusIn(*sheet), Qt::Key_Return);
    EXPECT_EQ(f.connects, 1);
    f.a(Platform::youtube).setBusy(true);
    QTest::keyClick(focusIn(*sheet), Qt::Key_Return);
    QTest::keyClick(focusIn(*sheet), Qt::Key_Enter);
    // Still one after both Return and keypad Enter, and dones at zero shows that the unused keys
    // do not fall through to closing the sheet.
    EXPECT_EQ(f.connects, 1);
    EXPECT_EQ(f.dones, 0);
  }
  {
    SCOPED_TRACE("key set-up: Return in the key field finishes with \"Bitti\"");
    SheetFixture f;
    auto sheet = shownSheet(f, std::nullopt);
    sheet->choose(Platform::tiktok);
    // This first Return only leaves the choice step; the server and key fields looked up next
    // belong to the set-up that it opens.
    QTest::keyClick(focusIn(*sheet), Qt::Key_Return);
    typeInto(shown<QLineEdit>(sheet.get(), "server"), QStringLiteral("rtmp://ingest.example/app"));
    typeInto(shown<QLineEdit>(sheet.get(), "key"), QStringLiteral("gizli"));
    // Filling in both fields makes the destination ready. If that moved the focus, the Return
    // below would go elsewhere and no longer test the key field.
    ASSERT_EQ(QApplication::focusWidget(), shown<QLineEdit>(sheet.get(), "key"));
    QTest::keyClick(focusIn(*sheet), Qt::Key_Return);
    EXPECT_EQ(f.dones, 1);
    EXPECT_TRUE(f.a(Platform::tiktok).enabled());
    EXPECT_EQ(f.chatConnects, 1);
  }
  {
    SCOPED_TRACE("key set-up: Escape in a field closes and switches nothing on");
    SheetFixture f;
    auto sheet = shownSheet(f, Platform::tiktok);
    // Fills in the same two values as the block before, so the destination is just as ready and
    // the key pressed at the end is the only thing that decides whether it is switched on.
    typeInto(shown<QLineEdit>(sheet.get(), "server"), QStringLiteral("rtmp://ingest.example/app"));
    typeInto(shown<QLineEdit>(sheet.get(), "key"), QStringLiteral("gizli"));
    QTest::keyClick(focusIn(*sheet), Qt::Key_Escape);
    EXPECT_EQ(f.dones, 1);
    EXPECT_FALSE(f.a(Platform::tiktok).enabled());
  }
}

// A keychain that prompts asks once per typed secret, when the field is left
// or Return pressed, never per keystroke; a refused write is said on the card
// and the key still counts for this run.
TEST(SheetKeys, ATypedStreamKeyIsWrittenOnceAndARefusalIsShown) {
  const QString item = QStringLiteral("custom.streamKey");
  struct Case {
    const char* name;
    bool refuse;
    bool byReturn;  // else by leaving the field for the server field
  };
  // Every case has its own fixture and keychain, so the count of writes starts at zero each time.
  for (const Case& c : {Case{"accepted, left", false, false}, Case{"accepted, Return", false, true},
                        Case{"refused, left", true, false}}) {
    SCOPED_TRACE(c.name);
    SheetFixture f;
    (void)keychainRead(item);  // the fixture's own clearing writes land before the stand-in
    // Made after the fixture has cleared its accounts and before the sheet exists, so the count
    // holds just what comes from this panel.
    pellavo::testing::KeychainStandIn keychain;
    keychain.setRefusing(c.refuse);
    auto sheet = shownSheet(f, Platform::custom);
    typeInto(shown<QLineEdit>(sheet.get(), "server"), QStringLiteral("rtmp://127.0.0.1/live"));
    const QString key = QStringLiteral("benim-gizli-anahtarim");
    // Key by key into whatever has the focus, as a person types: the panel
    // rebuilds itself when the destination becomes ready and moves the focus.
    shown<QLineEdit>(sheet.get(), "key")->setFocus();
    // Looks up the focus for every letter: after a rebuild the next one must land in the new
    // field, not in a pointer to the old one. The key has 21 letters, so a write per keystroke
    // would show as 21 instead of 0.
    for (QChar ch : key) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    ASSERT_EQ(QApplication::focusWidget(), shown<QLineEdit>(sheet.get(), "key"));
    EXPECT_EQ(f.a(Platform::custom).key(), key) << "the key counts while it is typed";
    EXPECT_EQ(keychain.writes(item), 0) << "nothing written while typing";
    // Both ways end the editing, which is what triggers the write. The field is looked up again
    // since a rebuild may have replaced it during the typing.
    if (c.byReturn) QTest::keyClick(shown<QLineEdit>(sheet.get(), "key"), Qt::Key_Return);
    else shown<QLineEdit>(sheet.get(), "server")->setFocus();
    // The write lands some time after the field is committed, so the count is polled instead of
    // read at once.
    ASSERT_TRUE(test::waitUntil([&] { return keychain.writes(item) == 1; }));
    if (c.refuse) {
      // Filled in by the polling condition, so after the wait it points at the very widget that
      // ended it.
      QWidget* problem = nullptr;
      ASSERT_TRUE(test::waitUntil([&] { return (problem = shown<QWidget>(sheet.get(), "secretProblem")) != nullptr; }));
      QStringList texts;
      // Joins the texts of all labels on the card, so the check does not depend on which label
      // carries the sentence.
      for (QLabel* label : problem->findChildren<QLabel*>()) texts << label->text();
      EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("Yayın anahtarı anahtarlığa kaydedilemedi")))
          << texts.join(QLatin1Char(' ')).toStdString();
      EXPECT_EQ(f.a(Platform::custom).key(), key);
      EXPECT_TRUE(f.a(Platform::custom).isReady()) << "usable for this run";
      EXPECT_EQ(keychainRead(item), key) << "kept in memory for this run";
    } else {
      EXPECT_EQ(keychain.stored(item), key);
      EXPECT_FALSE(f.a(Platform::custom).secretProblem());
    }
    // Closing the sheet writes nothing more: the key was already committed.
    sheet.reset();
    // Gives anything queued by the closing a turn before the count is read for the last time.
    QCoreApplication::processEvents();
    EXPECT_EQ(keychain.writes(item), 1);
  }
}

// Closing the panel while the key field still has the focus commits it once.
TEST(SheetKeys, ClosingWithTheKeyFieldFocusedWritesTheKeyOnce) {
  // Neither Return nor a change of focus comes before the sheet is destroyed, so its destruction
  // is the only thing left that can commit the key.
  SheetFixture f;
  (void)keychainRead(QStringLiteral("custom.streamKey"));  // the fixture's own clearing writes land first
  pellavo::testing::KeychainStandIn keychain;
  auto sheet = shownSheet(f, Platform::custom);
  typeInto(shown<QLineEdit>(sheet.get(), "key"), QStringLiteral("anahtar"));
  sheet.reset();
  ASSERT_TRUE(test::waitUntil([&] { return keychain.writes(QStringLiteral("custom.streamKey")) == 1; }));
  EXPECT_EQ(keychainRead(QStringLiteral("custom.streamKey")), QStringLiteral("anahtar"));
  // Counted again after the read: the wait above ends at the first write, and a second one that
  // landed later would show here.
  EXPECT_EQ(keychain.writes(QStringLiteral("custom.streamKey")), 1);
}

// The engine once more, its Twitch sign-in pointed at the stand-in and its
// waits on a clock the test moves.
struct DeviceSignInFixture : SheetFixture {
  // Answers the sign-in's requests locally and counts them by method and path.
  pellavo::testing::FeedStandIn twitch;
  // Separate from the clock that pass() moves: this one drives the account's waits, the other the
  // sheet's timers. A test that needs both to go by has to advance both.
  FakeAccountClock accountClock;
  // Pages opened by the sign-in itself; links opened from the sheet are kept in `opened`, so a
  // test can tell the two apart.
  QList<QUrl> browser;

  // The base constructor has already built an engine with the ordinary endpoints. This one
  // prepares the replies first and then replaces that engine.
  DeviceSignInFixture() {
    // The code mixes upper and lower case so that any change of its spelling on the way to the
    // label would be noticed. The interval of 5 seconds is the step by which the test later moves
    // the account clock.
    twitch.reply("POST /oauth2/device", 200,
                 R"({"device_code":"dev","user_code":"abCD-12xy","verification_uri":"https://www.twitch.tv/activate",)"
                 R"("interval":5,"expires_in":600})");
    // Ready from the start, so a single request for a token would succeed. That gives weight to a
    // test that finds no token and no request.
    twitch.reply("POST /oauth2/token", 200,
                 R"({"access_token":"erisim","refresh_token":"yenileme","expires_in":3600,"token_type":"bearer"})");
    twitch.reply("GET /helix/users", 200, R"({"data":[{"id":"42","login":"kanal","display_name":"Kanal"}]})");
    installBrowserOpener([this](const QUrl& url) {
      browser << url;
      return true;
    });
    // Starts from the base's environment to keep its settings and platform endpoints, and replaces
    // just the clock and the feed endpoints.
    LiveEnvironment environment = SheetFixture::environment();
    environment.clock = &accountClock;
    const QUrl base = twitch.base();
    environment.feedEndpoints = [this, base] {
      FeedEndpoints e = FeedEndpoints::fromSettings(defaults);
      e.twitchOAuth = base;
      e.twitchHelix = FeedEndpoints::join(base, QStringLiteral("/helix"));
      e.twitchClientID = QStringLiteral("eigen");
      return e;
    };
    restartEngine(std::move(environment));
  }
  // The opener holds a pointer to this fixture, so it is taken out before `browser` and the rest
  // are destroyed.
  ~DeviceSignInFixture() { installBrowserOpener(nullptr); }

  // Swaps the counting connect hook for the account's own sign-in and keeps the other hooks, so
  // links and chat connects are still recorded while `connects` stays at zero.
  DestinationSheet::Services realSignIn() {
    DestinationSheet::Services l = services();
    l.setup.connect = [](PlatformAccount& a) { startTask(a.connect(), &a); };
    return l;
  }
};

TEST(SheetDeviceCode, ASignInShowsTheCodeReopensThePageAndCancelsForGood) {
  DeviceSignInFixture f;
  PlatformAccount& account = f.a(Platform::twitch);
  account.setUseAccount(true);
  DestinationSheet sheet(*f.lc, Platform::twitch, [&] { ++f.dones; }, f.realSignIn());
  sheet.show();
  QTest::keyClick(&sheet, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return shown<DeviceCodeCard>(&sheet, "deviceCode") != nullptr; }));

  auto* card = shown<DeviceCodeCard>(&sheet, "deviceCode");
  EXPECT_EQ(card->codeLabel()->text(), QStringLiteral("abCD-12xy")) << "shown as the platform sent it";
  EXPECT_EQ(f.browser, QList<QUrl>{QUrl(QStringLiteral("https://www.twitch.tv/activate"))});
  // Looked up by type as well as by name: the idle button has the same name but is no
  // WaitingButton.
  auto* waiting = shown<WaitingButton>(&sheet, "connect");
  ASSERT_NE(waiting, nullptr) << "the connect button waits with its spinner";
  EXPECT_FALSE(waiting->isEnabled());
  EXPECT_EQ(waiting->text(), QStringLiteral("Tarayıcıda onay bekleniyor…"));
  QTest::keyClick(&sheet, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.twitch.count("POST /oauth2/device"), 1) << "no second sign-in while one waits";

  card->reopenButton()->click();
  // Reopening goes through the sheet's link hook, so the page turns up here and not a second time
  // in `browser`.
  EXPECT_EQ(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.twitch.tv/activate"))});

  shown<DeviceCodeCard>(&sheet, "deviceCode")->cancelButton()->click();
  // No events are processed in between: the cancel has to take the card away and free the account
  // before click() returns.
  EXPECT_EQ(shown(&sheet, "deviceCode"), nullptr);
  EXPECT_FALSE(account.busy());
  EXPECT_FALSE(account.deviceCode());
  auto* connect = shown<QAbstractButton>(&sheet, "connect");
  ASSERT_NE(connect, nullptr);
  EXPECT_TRUE(connect->isEnabled());
  EXPECT_EQ(connect->text(), QStringLiteral("Twitch ile Bağlan"));

  // Twitch would now hand out a token: the abandoned sign-in must not take it.
  for (int i = 0; i < 3; ++i) {
    f.accountClock.advance(5);
    QCoreApplication::processEvents();
  }
  // Also lets the sheet's own timers run past its closing delay, so a close set off by the
  // abandoned sign-in would be counted in dones.
  f.pass(1);
  EXPECT_FALSE(account.token());
  EXPECT_FALSE(account.enabled());
  EXPECT_EQ(f.chatConnects, 0);
  EXPECT_EQ(f.dones, 0) << "the sheet stays open";
  EXPECT_EQ(f.twitch.count("POST /oauth2/token"), 0);
  EXPECT_EQ(shown(&sheet, "deviceCode"), nullptr);
}

}  // namespace
