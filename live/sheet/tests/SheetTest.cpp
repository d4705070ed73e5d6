// The destination sheet and the set-up panel as the user meets them, over a
// real engine: steps, finishing rules, the close after a sign-in, and what
// the panel's sections show and store.

#include "live/sheet/DeviceCodeCard.h"
#include "live/sheet/tests/SheetFixture.h"
#include "platforms/webapi/KeyGuide.h"
#include "live/window/SmallButton.h"
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace pellavo;
using test::SheetFixture;

namespace {

// Looks a part up by object name among the widgets not hidden below root; root itself need not be
// shown, so most tests never open a window. Null stands for a section that is absent. Fetch a part
// again after a change to the account, since the panel may have rebuilt it.
template <class T = QWidget>
T* part(QWidget* root, const char* name) {
  for (T* w : root->findChildren<T*>(QString::fromLatin1(name)))
    if (w->isVisibleTo(root)) return w;
  return nullptr;
}

// Like part(), but keeps every match in the order findChildren gives, which lets the tests pick
// the picture segments by index.
template <class T = QWidget>
QList<T*> parts(QWidget* root, const char* name) {
  QList<T*> shown;
  for (T* w : root->findChildren<T*>(QString::fromLatin1(name)))
    if (w->isVisibleTo(root)) shown << w;
  return shown;
}

// Typed and committed (Return or leaving the field).
void type(QLineEdit* field, const QString& text) {
  // setText() alone does not emit textEdited, which Qt keeps for changes by the user, so both
  // signals are sent by hand. This works without focus or a shown window, but skips the key
  // handling that the driven tests cover.
  field->setText(text);
  emit field->textEdited(text);
  emit field->editingFinished();
}

// Walks one sheet through choosing, proceeding and going back, then opens a second one directly on
// a platform to compare the two ways in.
TEST(DestinationSheet, ChoiceStepTitlesAndBackButton) {
  SheetFixture f;
  auto sheet = f.sheet(std::nullopt);
  EXPECT_FALSE(sheet->platform());
  // With nothing chosen yet, YouTube is preselected while platform() stays empty until proceed().
  EXPECT_EQ(sheet->choice(), Platform::youtube);
  EXPECT_EQ(sheet->continueButton()->text(), QStringLiteral("YouTube ile Devam Et"));
  sheet->choose(Platform::x);
  EXPECT_EQ(sheet->continueButton()->text(), QStringLiteral("X (Twitter) ile Devam Et"));
  sheet->choose(Platform::custom);
  // The custom destination has no brand to name, so the button carries the bare text.
  EXPECT_EQ(sheet->continueButton()->text(), QStringLiteral("Devam Et"));
  sheet->proceed();
  EXPECT_EQ(sheet->platform(), Platform::custom);
  EXPECT_TRUE(sheet->showsBack());
  sheet->back();
  EXPECT_FALSE(sheet->platform());
  EXPECT_EQ(sheet->choice(), Platform::custom) << "going back keeps the choice";

  // Opened on a platform there is no choice step behind it, so there is no way back and no back
  // button either.
  auto editing = f.sheet(Platform::twitch);
  EXPECT_EQ(editing->platform(), Platform::twitch);
  EXPECT_FALSE(editing->showsBack());
  EXPECT_EQ(part(editing.get(), "back"), nullptr);
}

// Opened on one platform at its least height: no empty bar above the set-up,
// the studio's bar to scroll the rest, and the set-up drawn on the sheet's
// own card (the sheet paints nothing of its own under it).
TEST(DestinationSheet, ASetUpTallerThanTheSheetScrollsOnTheSheetsCard) {
  SheetFixture f;
  auto sheet = f.sheet(Platform::tiktok);
  // Lays out the sheet and makes it count as visible without putting a window on the desktop.
  sheet->setAttribute(Qt::WA_DontShowOnScreen);
  // Lower than the set-up needs, which forces the scroll bar tested below.
  sheet->resize(560, 470);
  sheet->show();
  QApplication::processEvents();
  auto* scroll = sheet->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->mapTo(sheet.get(), QPoint(0, 0)).y(), 0);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  QImage picture(sheet->size(), QImage::Format_ARGB32_Premultiplied);
  // Starts fully transparent, so a pixel that nobody paints keeps an alpha of 0.
  picture.fill(Qt::transparent);
  // DrawChildren alone leaves out the sheet's window background. What ends up in the picture comes
  // from painted widgets, so an opaque scroll area or viewport would show at the margin.
  sheet->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(qAlpha(picture.pixel(8, 60)), 0);  // the set-up's left margin
}

// readyAtOpen() is the state that finish() later compares with. It is true while no platform is
// chosen, and proceed() works it out anew: true for the prepared Kick, false for the untouched
// TikTok in the same sheet.
TEST(DestinationSheet, ReadyAtOpenIsWorkedOutForEachPlatform) {
  SheetFixture f;
  f.ready(Platform::kick, false, false);
  auto sheet = f.sheet(std::nullopt);
  EXPECT_TRUE(sheet->readyAtOpen());
  sheet->choose(Platform::kick);
  sheet->proceed();
  EXPECT_TRUE(sheet->readyAtOpen());
  sheet->back();
  sheet->choose(Platform::tiktok);
  sheet->proceed();
  EXPECT_FALSE(sheet->readyAtOpen());
}

// One way of finishing a visit. enabledAfter also fixes the chat connects expected: one when the
// destination is switched on, otherwise none.
struct FinishCase {
  const char* name;
  bool readyBefore;
  bool live;
  bool enabledAfter;
};

// A destination is switched on by finish() only if it was not ready when its set-up opened and no
// broadcast is running. The first case meets both conditions; each of the others breaks one of
// them.
TEST(DestinationSheet, DoneSwitchesOnOnlyWhatBecameReadyDuringTheVisitWhenNotLive) {
  const FinishCase cases[] = {
      {"became ready, idle", false, false, true},
      {"became ready, live", false, true, false},
      {"was ready already", true, false, false},
  };
  for (const FinishCase& c : cases) {
    SheetFixture f;
    if (c.readyBefore) f.ready(Platform::tiktok, false, false);
    // Set before the sheet opens, so the whole visit takes place during a broadcast.
    if (c.live) f.lc->broadcast().setPhase(LivePhase::live());
    auto sheet = f.sheet(std::nullopt);
    sheet->choose(Platform::tiktok);
    sheet->proceed();
    // Fails only if Done is offered before the platform is ready; the case that was ready
    // beforehand is let through.
    EXPECT_FALSE(sheet->showsDone() && !c.readyBefore) << c.name;
    type(part<QLineEdit>(sheet.get(), "server"), QStringLiteral("rtmp://ingest.example/app"));
    type(part<QLineEdit>(sheet.get(), "key"), QStringLiteral("gizli"));
    ASSERT_TRUE(sheet->showsDone()) << c.name;
    sheet->finish();
    EXPECT_EQ(f.a(Platform::tiktok).enabled(), c.enabledAfter) << c.name;
    EXPECT_EQ(f.chatConnects, c.enabledAfter ? 1 : 0) << c.name;
    // Done closes the sheet in all three cases, whether or not it switched anything on.
    EXPECT_EQ(f.dones, 1) << c.name;
  }
}

// The key field has the focus while the server and then the key arrive and the account becomes
// ready. The typed key has to survive that, both in the field and in the account.
TEST(DestinationSheet, KeyFieldsKeepFocusWhileTheAccountBecomesReady) {
  SheetFixture f;
  auto sheet = f.sheet(Platform::tiktok);
  sheet->show();
  QLineEdit* key = part<QLineEdit>(sheet.get(), "key");
  key->setFocus();
  type(part<QLineEdit>(sheet.get(), "server"), QStringLiteral("rtmp://a"));
  type(key, QStringLiteral("k"));
  QApplication::processEvents();
  // Looked up again because the panel may have been recomposed while the events ran; the old
  // pointer is not relied on.
  QLineEdit* now = part<QLineEdit>(sheet.get(), "key");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->text(), QStringLiteral("k"));
  EXPECT_EQ(f.a(Platform::tiktok).key(), QStringLiteral("k"));
}

// A stored token switches the destination on at once and closes the sheet after a short delay.
// During a broadcast the sheet still closes, but nothing is switched on and no chat connects.
TEST(DestinationSheet, ATokenEnablesAndClosesLaterButNotWhileLive) {
  for (bool live : {false, true}) {
    SheetFixture f;
    f.ready(Platform::youtube, true, false);
    // Takes away the token that ready() gave, so the one stored below arrives while the sheet is
    // open.
    f.a(Platform::youtube).setToken(std::nullopt);
    if (live) f.lc->broadcast().setPhase(LivePhase::live());
    auto sheet = f.sheet(Platform::youtube);
    f.a(Platform::youtube).storeToken(SheetFixture::token());
    EXPECT_EQ(f.a(Platform::youtube).enabled(), !live);
    EXPECT_EQ(f.chatConnects, live ? 0 : 1);
    // The delay is 0.9 seconds: after 0.8 the sheet is still open, and 0.2 more make 1.0, which is
    // past it.
    f.pass(0.8);
    EXPECT_EQ(f.dones, 0);
    f.pass(0.2);
    EXPECT_EQ(f.dones, 1);
  }
}

TEST(DestinationSheet, ACloseAfterSignInLeavesAReplacingSheetOpen) {
  SheetFixture f;
  f.a(Platform::youtube).setUseAccount(true);
  auto first = f.sheet(Platform::youtube);
  f.a(Platform::youtube).storeToken(SheetFixture::token());
  // Destroyed with its close still pending. When the timers run, the callback must reach neither
  // the dead sheet nor the new one.
  first.reset();  // the window shows another sheet within the 0.9 seconds
  int laterDones = 0;
  // Shares the fixture's timers with the first sheet, so pass() runs whatever that one left
  // behind. Its own counter shows which sheet would have been closed.
  DestinationSheet second(*f.lc, Platform::kick, [&] { ++laterDones; }, f.services());
  f.pass(1);
  EXPECT_EQ(laterDones, 0);
  EXPECT_EQ(f.dones, 0);
}

// While the platform is on air its account section is disabled, but finish() still closes the
// sheet, so the user is not held in it.
TEST(DestinationSheet, TheSetUpIsLockedWhileThePlatformIsOnAir) {
  SheetFixture f;
  f.ready(Platform::twitch, true, true);
  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::twitch);
  auto sheet = f.sheet(Platform::twitch);
  ASSERT_NE(sheet->setup(), nullptr);
  EXPECT_FALSE(part(sheet->setup(), "account")->isEnabled());
  sheet->finish();
  EXPECT_EQ(f.dones, 1);
}

TEST(PlatformSetup, ProfileIsAskedOncePerAppearanceAndNotWithAPicture) {
  SheetFixture f;
  PlatformAccount& yt = f.ready(Platform::youtube, true, true);
  {
    auto setup = f.setup(Platform::youtube);
    // Each setBusy composes the section again. One load after both changes shows that the request
    // belongs to the panel's appearance and not to each rebuild.
    yt.setBusy(true);  // recomposes the section
    yt.setBusy(false);
    EXPECT_EQ(f.profileLoads, 1);
  }
  // A known picture makes the request unnecessary, so the count stays at 1 although a new panel is
  // built.
  yt.setAvatar(QStringLiteral("https://127.0.0.1/p.png"));
  auto again = f.setup(Platform::youtube);
  EXPECT_EQ(f.profileLoads, 1);
}

// In stream-key mode each platform gets its own set of fields: Kick shows a channel field and the
// path note, YouTube just the note, custom and TikTok neither. All of them hide the key as it is
// typed.
TEST(PlatformSetup, KeyFieldsByPlatform) {
  struct Case {
    Platform platform;
    bool channel, pathNote;
  };
  const Case cases[] = {{Platform::kick, true, true},
                        {Platform::youtube, false, true},
                        {Platform::custom, false, false},
                        {Platform::tiktok, false, false}};
  for (const Case& c : cases) {
    SheetFixture f;
    f.a(c.platform).setUseAccount(false);
    auto setup = f.setup(c.platform);
    const std::string name = toString(c.platform).toStdString();
    EXPECT_EQ(part(setup.get(), "channel") != nullptr, c.channel) << name;
    EXPECT_EQ(part(setup.get(), "keyPathNote") != nullptr, c.pathNote) << name;
    EXPECT_EQ(part<QLineEdit>(setup.get(), "key")->echoMode(), QLineEdit::Password) << name;
    EXPECT_EQ(part<QLineEdit>(setup.get(), "server")->placeholderText(), serverPlaceholder(c.platform)) << name;
  }
  SheetFixture f;
  f.a(Platform::twitch).setUseAccount(false);
  auto twitch = f.setup(Platform::twitch);
  EXPECT_EQ(part(twitch.get(), "tallNote"), nullptr);
  // Changes the format under an open panel, which has to bring up the note by itself.
  f.lc->setFormat(OutputFormat::tall);
  EXPECT_NE(part(twitch.get(), "tallNote"), nullptr);
}

// The expected counts come from the same keyGuide() that the panel reads, so a change to the
// guide's optional facts needs no change here. The three step numbers are written out and would
// need one.
TEST(PlatformSetup, KeyGuideStepsFactsAndSpentKeyWarning) {
  SheetFixture f;
  PlatformAccount& tiktok = f.ready(Platform::tiktok, false, true);
  auto setup = f.setup(Platform::tiktok);
  const auto guide = keyGuide(Platform::tiktok);
  QStringList numbers;
  for (QWidget* n : parts(setup.get(), "stepNumber")) numbers << n->accessibleName();
  EXPECT_EQ(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  // Two rows are fixed and each optional fact adds one, so there are between 2 and 4.
  const int rows = 2 + (guide->afterStart ? 1 : 0) + (guide->beforeEnd ? 1 : 0);
  EXPECT_EQ(parts(setup.get(), "fact").size(), rows);
  EXPECT_EQ(part(setup.get(), "guidePage") != nullptr, guide->page.has_value());
  EXPECT_EQ(part(setup.get(), "spentKey"), nullptr);
  tiktok.setKeySpent(true);
  // The warning depends on the guide as well as on the mark: it appears only on a platform whose
  // key is meant for a single stream.
  EXPECT_EQ(part(setup.get(), "spentKey") != nullptr, guide->perStream);
  type(part<QLineEdit>(setup.get(), "key"), QStringLiteral("key"));
  EXPECT_TRUE(tiktok.keySpent()) << "the same key again leaves the mark";
  // A key that differs from the stored one clears the mark, and the warning goes with it.
  type(part<QLineEdit>(setup.get(), "key"), QStringLiteral("yeni"));
  EXPECT_FALSE(tiktok.keySpent());
  EXPECT_EQ(part(setup.get(), "spentKey"), nullptr);
}

// Three engines stand for three situations: YouTube with the built-in app and then the user's own,
// Twitch with the user's own, and a build that has no client ids.
TEST(PlatformSetup, SignInSectionAndOwnAppFields) {
  SheetFixture f;
  PlatformAccount& yt = f.a(Platform::youtube);
  yt.setUseAccount(true);
  auto setup = f.setup(Platform::youtube);
  EXPECT_NE(part(setup.get(), "googleNote"), nullptr);
  auto* connect = part<QAbstractButton>(setup.get(), "connect");
  EXPECT_EQ(connect->text(), QStringLiteral("YouTube ile Bağlan"));
  connect->click();
  EXPECT_EQ(f.connects, 1);
  yt.setBusy(true);
  // Fetched again, since the waiting button is another widget than the one clicked above.
  EXPECT_FALSE(part<QAbstractButton>(setup.get(), "connect")->isEnabled());
  EXPECT_EQ(part<QAbstractButton>(setup.get(), "connect")->text(), QStringLiteral("Tarayıcıda onay bekleniyor…"));
  yt.setBusy(false);

  setup->chooseMethod(ConnectionMethod::developerApp);
  EXPECT_NE(part(setup.get(), "ownApp"), nullptr);
  // Chosen over the build's own app: no reason is owed.
  ASSERT_TRUE(hasBuiltInApp(yt));
  EXPECT_EQ(part(setup.get(), "ownAppWhy"), nullptr);
  EXPECT_NE(part(setup.get(), "clientSecret"), nullptr);
  // The user's own app cannot sign in without a client id; typing one in enables the button
  // without reopening the panel.
  EXPECT_FALSE(part<QAbstractButton>(setup.get(), "connect")->isEnabled()) << "no client id yet";
  type(part<QLineEdit>(setup.get(), "clientID"), QStringLiteral("kimlik"));
  EXPECT_EQ(yt.clientID(), QStringLiteral("kimlik"));
  EXPECT_TRUE(part<QAbstractButton>(setup.get(), "connect")->isEnabled());

  SheetFixture g;
  g.a(Platform::twitch).setUseAccount(true);
  g.a(Platform::twitch).setOwnApp(true);
  auto twitch = g.setup(Platform::twitch);
  // Twitch gets no secret field even with the user's own app, whereas YouTube has one above.
  EXPECT_EQ(part(twitch.get(), "clientSecret"), nullptr);
  EXPECT_EQ(part(twitch.get(), "googleNote"), nullptr);
  EXPECT_EQ(part(twitch.get(), "ownAppWhy"), nullptr);

  // A build without apps of its own says why it asks for the user's.
  SheetFixture bare;
  // Keeps the fixture's settings but takes the endpoints without the ids that environment() fills
  // in. The lambdas refer to `bare`, which also owns the engine using them.
  LiveEnvironment none = bare.environment();
  none.platformEndpoints = [&bare] { return PlatformEndpoints::fromDefaults(bare.defaults); };
  none.feedEndpoints = [&bare] {
    FeedEndpoints e = FeedEndpoints::fromSettings(bare.defaults);
    e.twitchClientID.clear();
    return e;
  };
  bare.restartEngine(none);
  // Makes sure the ids are really gone; otherwise a missing reason would say nothing about the
  // panel.
  ASSERT_FALSE(hasBuiltInApp(bare.a(Platform::twitch)));
  bare.a(Platform::twitch).setUseAccount(true);
  auto own = bare.setup(Platform::twitch);
  EXPECT_NE(part(own.get(), "ownAppWhy"), nullptr);
}

TEST(PlatformSetup, ConnectedAccountSection) {
  SheetFixture f;
  PlatformAccount& x = f.ready(Platform::x, true, true);
  x.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
  auto setup = f.setup(Platform::x);
  // Without a display name the platform's own name stands in.
  EXPECT_EQ(part<QLabel>(setup.get(), "accountName")->text(), QStringLiteral("X (Twitter)"));
  EXPECT_EQ(part<QLabel>(setup.get(), "connectionLine")->text(), QStringLiteral("Pellavo ile bağlı"));
  EXPECT_EQ(part(setup.get(), "bearer"), nullptr);
  x.setHandle(QStringLiteral("@kanal"));
  EXPECT_TRUE(part<QLabel>(setup.get(), "connectionLine")->text().startsWith(QStringLiteral("@kanal")));

  // The bearer field belongs to the user's own app, so it appears only now, in a panel that is
  // already open.
  x.setOwnApp(true);
  QLineEdit* bearer = part<QLineEdit>(setup.get(), "bearer");
  ASSERT_NE(bearer, nullptr);
  type(bearer, QStringLiteral("taşıyıcı"));
  EXPECT_EQ(keychainRead(PlatformAccount::itemKey(Platform::x, QStringLiteral(".appBearer"))),
            QStringLiteral("taşıyıcı"));
  // Clearing the field removes the keychain item instead of storing an empty text, so the read
  // below finds no value.
  type(part<QLineEdit>(setup.get(), "bearer"), QString());
  EXPECT_FALSE(keychainRead(PlatformAccount::itemKey(Platform::x, QStringLiteral(".appBearer"))));

  // Both states are set together to see which card wins: the expired one is shown first, and the
  // moderation card returns once the expiry is lifted.
  f.reconnectNeeded = true;
  x.setExpired(true);
  EXPECT_NE(part(setup.get(), "expired"), nullptr);
  EXPECT_EQ(part(setup.get(), "moderation"), nullptr) << "the expired card hides the moderation card";
  x.setExpired(false);
  EXPECT_NE(part(setup.get(), "moderation"), nullptr);

  part<QAbstractButton>(setup.get(), "disconnect")->click();
  // The click only asks; the token is dropped when the stored answer is called.
  ASSERT_TRUE(f.confirmed);
  f.confirmed();
  EXPECT_FALSE(x.token());
  EXPECT_NE(part(setup.get(), "summary"), nullptr);
}

// The chooser is folded while the default method is in use and opens on request. After the stream
// key is chosen, a further toggle does not hide it, so the way back to the other methods stays in
// view.
TEST(PlatformSetup, MethodChooserRowsFollowTheAccount) {
  SheetFixture f;
  PlatformAccount& kick = f.a(Platform::kick);
  kick.setUseAccount(true);
  auto setup = f.setup(Platform::kick);
  EXPECT_EQ(part(setup.get(), "chooser"), nullptr);
  setup->toggleOthers();
  ASSERT_NE(part(setup.get(), "chooser"), nullptr);
  setup->chooseMethod(ConnectionMethod::streamKey);
  setup->toggleOthers();
  EXPECT_NE(part(setup.get(), "chooser"), nullptr) << "a non-default method keeps the chooser";
  EXPECT_NE(part(setup.get(), "keyFields"), nullptr);
}

// The card gets its code as an argument while the account has no device code of its own. reopen()
// therefore has no page to go to and must not call the link callback.
TEST(DeviceCodeCard, ShowsTheCodeAsStoredAndReopensOnlyAPage) {
  SheetFixture f;
  PlatformAccount& twitch = f.a(Platform::twitch);
  DeviceCodeCard card(twitch, QStringLiteral("abCD-12"), [&](const QUrl& url) { f.opened << url; });
  EXPECT_EQ(card.codeLabel()->text(), QStringLiteral("abCD-12"));
  card.reopen();
  EXPECT_TRUE(f.opened.isEmpty());
  twitch.setBusy(true);
  // Cancelling has to move this number on as well as clear the busy state, so the attempt that was
  // given up differs from the current one.
  const auto before = twitch.attempt();
  card.cancel();
  EXPECT_FALSE(twitch.busy());
  EXPECT_GT(twitch.attempt(), before);
}

}  // namespace

#include "live/window/tests/WindowFixture.h"

namespace {

// The same closing rule, but with the window replacing its sheets: a close scheduled by one sheet
// must not shut the one opened after it.
TEST(DestinationSheetInWindow, OpensFromTheWindowAndASignInClosesOnlyItsOwnSheet) {
  test::WindowFixture f;
  f.lc->destinations().account(Platform::youtube).setUseAccount(true);
  LiveCenterView::Parts parts = f.parts();
  // Fills in the part that builds destination sheets, so it has to run before the window is made
  // from `parts`.
  addDestinationSheet(parts, *f.lc, f.links);
  auto view = f.window({}, parts, false);
  view->show();
  view->openSheet(LiveSheet::destination(std::nullopt));
  ASSERT_TRUE(view->sheet());
  view->openSheet(LiveSheet::destination(Platform::youtube));
  f.lc->destinations().account(Platform::youtube).storeToken(SheetFixture::token());
  EXPECT_TRUE(f.lc->destinations().account(Platform::youtube).enabled());
  // Within the 0.9 seconds the user opens another destination.
  view->openSheet(LiveSheet::destination(Platform::kick));
  // One second is past the closing delay of the YouTube sheet, which the Kick sheet has replaced
  // by then.
  f.pass(1);
  QApplication::processEvents();
  ASSERT_TRUE(view->sheet());
  EXPECT_EQ(view->sheet()->platform, Platform::kick);

  // Left alone, the sheet that saw the sign-in closes itself.
  view->openSheet(LiveSheet::destination(Platform::twitch));
  f.lc->destinations().account(Platform::twitch).setUseAccount(true);
  f.lc->destinations().account(Platform::twitch).storeToken(SheetFixture::token());
  f.pass(1);
  QApplication::processEvents();
  // This time no other sheet came between, so the same second is enough to close it.
  EXPECT_FALSE(view->sheet());
}

}  // namespace

namespace {

TEST(PlatformSetup, PictureChoiceWritesTheAccountAndShowsItsNote) {
  SheetFixture f;
  f.lc->setFormat(OutputFormat::both);
  PlatformAccount& yt = f.ready(Platform::youtube, true, true);
  yt.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
  auto setup = f.setup(Platform::youtube);
  QList<QAbstractButton*> segments = parts<QAbstractButton>(setup.get(), "picture");
  // Index 0 is the wide picture, 1 the tall one and 2 both at once; the tests click them by these
  // positions.
  ASSERT_EQ(segments.size(), 3) << "two broadcasts are offered in account mode";
  segments[2]->click();
  EXPECT_TRUE(yt.dual());
  EXPECT_FALSE(yt.vertical());
  ASSERT_NE(part<QLabel>(setup.get(), "pictureNote"), nullptr);
  EXPECT_TRUE(part<QLabel>(setup.get(), "pictureNote")->text().startsWith(QStringLiteral("Yatay yayın kanalında")));
  // With a stream key the choice of two broadcasts goes away, leaving 2 of the 3 segments in the
  // open panel.
  setConnectionMethod(yt, ConnectionMethod::streamKey);
  EXPECT_EQ(parts<QAbstractButton>(setup.get(), "picture").size(), 2);
}

}  // namespace

#include "studio/widgets/StudioMotion.h"

#include <QVariantAnimation>

namespace {

// Motion on for one test; its springs are driven to their ends by hand.
struct MotionOn {
  // The switch is shared by the whole process and the other tests expect it to be instant. The
  // destructor restores that even when an assertion ends the test early.
  MotionOn() { StudioMotion::setInstant(false); }
  ~MotionOn() { StudioMotion::setInstant(true); }
};

// Moves the running animations below root to their last frame, so tests do not wait for real time.
// A motion that starts later needs another call.
void settle(QObject* root) {
  for (auto* motion : root->findChildren<QVariantAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) motion->setCurrentTime(motion->duration());
}

TEST(PlatformSetupMotion, TheChooserAndChevronSpringFromWhereTheyStood) {
  MotionOn on;
  // Turning motion on does not override the desktop's setting, so the result is asked for and the
  // test skipped if there would be no movement to see.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  SheetFixture f;
  f.a(Platform::kick).setUseAccount(true);
  auto setup = f.setup(Platform::kick);
  setup->resize(500, 700);
  setup->show();
  EXPECT_EQ(setup->methodChooser()->pose(), (MethodChooser::Pose{0, 0})) << "a first showing does not move";

  setup->toggleOthers();
  // Read straight after the toggle: the spring must still be near its start, below 0.2 of 1 for
  // the room and below 30 of 180 degrees for the chevron. A jump to the end would fail here.
  const MethodChooser::Pose opening = setup->methodChooser()->pose();
  EXPECT_LT(opening.open, 0.2);
  EXPECT_LT(opening.chevron, 30);
  settle(setup.get());
  EXPECT_EQ(setup->methodChooser()->pose(), (MethodChooser::Pose{1, 180}));
  ASSERT_NE(part(setup.get(), "chooser"), nullptr);
  // The opened room measures 8 + 3 * 44 = 140 in height.
  EXPECT_EQ(part(setup.get(), "chooser")->parentWidget()->height(), 8 + 3 * 44);

  // Folding starts from the open chooser, also when a rebuild comes between.
  setup->toggleOthers();
  // Recomposes the panel in the middle of the fold. A pose still above 0.8 shows that the motion
  // went on and did not jump to its end.
  f.a(Platform::kick).setBusy(true);
  EXPECT_GT(setup->methodChooser()->pose().open, 0.8);
  settle(setup.get());
  EXPECT_EQ(setup->methodChooser()->pose(), (MethodChooser::Pose{0, 0}));
  EXPECT_EQ(part(setup.get(), "chooser"), nullptr);
}

TEST(PlatformSetupMotion, APictureNoteFadesInAndOutWhileItsRoomSprings) {
  MotionOn on;
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  SheetFixture f;
  f.lc->setFormat(OutputFormat::both);
  PlatformAccount& yt = f.ready(Platform::youtube, true, true);
  yt.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
  auto setup = f.setup(Platform::youtube);
  setup->resize(500, 900);
  setup->show();
  EXPECT_EQ(setup->pictureChoice()->note().height, 0) << "a wide picture has no note";

  parts<QAbstractButton>(setup.get(), "picture")[1]->click();
  QApplication::processEvents();
  // Just after the click the note's room has barely begun to grow, so its height is under 3 and it
  // is not settled.
  EXPECT_FALSE(setup->pictureChoice()->note().settled);
  EXPECT_LT(setup->pictureChoice()->note().height, 3);
  settle(setup.get());
  QApplication::processEvents();
  const PictureChoice::Note tall = setup->pictureChoice()->note();
  EXPECT_TRUE(tall.settled);
  EXPECT_TRUE(tall.text.startsWith(QStringLiteral("Telefonda tam ekran")));
  EXPECT_GT(tall.height, 12);

  parts<QAbstractButton>(setup.get(), "picture")[0]->click();
  QApplication::processEvents();
  ASSERT_NE(part(setup.get(), "pictureNoteLeaving"), nullptr) << "the old note fades out in place";
  // The room starts to shrink from the height it had, within 1 of it, so the content below does
  // not jump when the note begins to leave.
  EXPECT_NEAR(setup->pictureChoice()->note().height, tall.height, 1);
  settle(setup.get());
  QApplication::processEvents();
  EXPECT_EQ(part(setup.get(), "pictureNoteLeaving"), nullptr);
  EXPECT_EQ(part(setup.get(), "pictureNote"), nullptr);
  // Once the fade is over, both labels and the room they took have to be gone.
  EXPECT_EQ(setup->pictureChoice()->note().height, 0);
}

}  // namespace

#include "live/sheet/WaitingButton.h"

namespace {

// Searching by type tells the buttons apart: a spinner exists only where a WaitingButton is found,
// and the names stay the same whether the account waits or not.
TEST(PlatformSetup, AWaitingSignInSpinsInTheConnectAndSwitchButtonsOnly) {
  SheetFixture f;
  f.a(Platform::youtube).setUseAccount(true);
  auto signIn = f.setup(Platform::youtube);
  f.a(Platform::youtube).setBusy(true);
  auto* connect = part<WaitingButton>(signIn.get(), "connect");
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->look(), WaitingButton::Look::solid);
  EXPECT_FALSE(connect->isEnabled());
  f.a(Platform::youtube).setBusy(false);
  // Once the wait is over, an ordinary button takes its place under the same name.
  EXPECT_EQ(part<WaitingButton>(signIn.get(), "connect"), nullptr);

  PlatformAccount& kick = f.ready(Platform::kick, true, true);
  kick.setAvatar(QStringLiteral("https://127.0.0.1/a.png"));
  // Brings up the expired card, whose reconnect button is compared with the switch button during
  // the same wait.
  kick.setExpired(true);
  auto account = f.setup(Platform::kick);
  kick.setBusy(true);
  auto* change = part<WaitingButton>(account.get(), "switchAccount");
  ASSERT_NE(change, nullptr);
  // The look follows the button's place: solid for the main connect button, plain for the one that
  // switches accounts.
  EXPECT_EQ(change->look(), WaitingButton::Look::plain);
  EXPECT_EQ(change->text(), QStringLiteral("Onay bekleniyor…"));
  QList<QAbstractButton*> waiting;
  for (auto* b : part(account.get(), "expired")->findChildren<QAbstractButton*>()) waiting << b;
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(qobject_cast<WaitingButton*>(waiting[0]), nullptr) << "the reconnect buttons change their text only";
  EXPECT_EQ(waiting[0]->text(), QStringLiteral("Onay bekleniyor…"));
  EXPECT_FALSE(waiting[0]->isEnabled());
}

}  // namespace
