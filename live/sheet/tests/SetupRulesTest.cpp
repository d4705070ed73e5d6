// The set-up's decisions over a real engine: the connection method, which
// sections show, the picture a destination receives and the texts that
// depend on the platform.

#include "live/sheet/SetupRules.h"
#include "live/golive/LiveFormatting.h"
#include "live/sheet/tests/SheetFixture.h"
#include "platforms/webapi/KeyGuide.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;
using Method = SetupComposition::Method;
using Header = SetupComposition::Header;

namespace {

// One row of the connectionMethod table: the two stored flags and the method they must give for
// the platform.
struct MethodCase {
  Platform platform;
  bool useAccount, ownApp;
  ConnectionMethod expected;
};

// The first row has ownApp set in key mode and still expects streamKey, which pins the order of
// the checks. The first TikTok row has ownApp off and expects developerApp, because the lack of a
// built-in app decides there.
TEST(SetupRules, MethodFollowsAccountModeOwnAppAndBuiltInApp) {
  const MethodCase cases[] = {
      {Platform::youtube, false, true, ConnectionMethod::streamKey},
      {Platform::youtube, true, false, ConnectionMethod::builtInApp},
      {Platform::twitch, true, true, ConnectionMethod::developerApp},
      {Platform::tiktok, true, false, ConnectionMethod::developerApp},  // no built-in app
      {Platform::tiktok, false, false, ConnectionMethod::streamKey},
  };
  for (const MethodCase& c : cases) {
    // A fresh fixture for each row keeps flags written for one case out of the next, since YouTube
    // and TikTok both appear twice.
    test::SheetFixture f;
    f.a(c.platform).setUseAccount(c.useAccount);
    f.a(c.platform).setOwnApp(c.ownApp);
    EXPECT_EQ(connectionMethod(f.a(c.platform)), c.expected) << toString(c.platform).toStdString();
  }
}

// Starts from the own app with an error set, so each later expectation shows a real change and not
// a default value.
TEST(SetupRules, ChoosingAMethodClearsTheErrorAndSavesEvenUnchanged) {
  test::SheetFixture f;
  PlatformAccount& yt = f.a(Platform::youtube);
  yt.setUseAccount(true);
  yt.setOwnApp(true);
  yt.setError(QStringLiteral("eski hata"));
  setConnectionMethod(yt, ConnectionMethod::streamKey);
  EXPECT_FALSE(yt.error());
  EXPECT_FALSE(yt.useAccount());
  EXPECT_TRUE(yt.ownApp()) << "the key method leaves the own app as it was";
  setConnectionMethod(yt, ConnectionMethod::builtInApp);
  EXPECT_TRUE(yt.useAccount());
  EXPECT_FALSE(yt.ownApp());
  // An unchanged choice still writes the record.
  f.defaults.remove(PlatformAccount::recordKey(Platform::youtube).key());
  // The account is already on the built-in app here. With the record removed first, its presence
  // afterwards can only come from this call's write.
  setConnectionMethod(yt, ConnectionMethod::builtInApp);
  EXPECT_TRUE(f.defaults.contains(PlatformAccount::recordKey(Platform::youtube).key()));
}

// Walks one account through three states: the default method, the stream key, and connected. In
// the first state only the `others` flag opens the chooser; in the second the method does so by
// itself.
TEST(SetupRules, ChooserStaysWhileANonDefaultMethodIsCurrent) {
  test::SheetFixture f;
  PlatformAccount& yt = f.a(Platform::youtube);
  yt.setUseAccount(true);
  EXPECT_FALSE(chooserShown(yt, false));
  EXPECT_FALSE(chevronTurned(yt, false));
  EXPECT_TRUE(chooserShown(yt, true));
  EXPECT_TRUE(chevronTurned(yt, true));
  setConnectionMethod(yt, ConnectionMethod::streamKey);
  EXPECT_TRUE(chooserShown(yt, false));
  EXPECT_TRUE(chevronTurned(yt, false));
  EXPECT_TRUE(showsMethodBlock(yt));
  // The stream key turned useAccount off, and a token without it does not count as connected, so
  // both are set before the method block is expected to go.
  yt.setUseAccount(true);
  yt.setToken(test::SheetFixture::token());
  EXPECT_FALSE(showsMethodBlock(yt)) << "a connected account shows neither disclosure nor chooser";
}

// One account state and the three slots of the composition it must lead to. `token` tells whether
// the fixture's token is stored; `name` labels a failing row.
struct CompositionCase {
  const char* name;
  Platform platform;
  bool useAccount, ownApp, token;
  Header header;
  Method method;
  bool methodBlock;
};

// Two rows hold a token that must not count: custom, which is never connected, and YouTube in key
// mode. The TikTok row shows the guide winning over account mode, and only the Twitch row reaches
// the account header, where no method is left to show.
TEST(SetupRules, CompositionByPlatformFamilyAndAccountState) {
  const CompositionCase cases[] = {
      {"custom with a token", Platform::custom, true, false, true, Header::summary, Method::keyFields, false},
      {"key platform in account mode", Platform::tiktok, true, false, false, Header::summary, Method::keyGuide, false},
      {"youtube by key", Platform::youtube, false, false, true, Header::summary, Method::keyFields, true},
      {"youtube sign-in", Platform::youtube, true, false, false, Header::summary, Method::signIn, true},
      {"youtube own app", Platform::youtube, true, true, false, Header::summary, Method::ownApp, true},
      {"twitch connected", Platform::twitch, true, false, true, Header::account, Method::none, false},
  };
  for (const CompositionCase& c : cases) {
    test::SheetFixture f;
    PlatformAccount& a = f.a(c.platform);
    a.setUseAccount(c.useAccount);
    a.setOwnApp(c.ownApp);
    if (c.token) a.setToken(test::SheetFixture::token());
    const SetupComposition s = composeSetup(*f.lc, a);
    EXPECT_EQ(s.header, c.header) << c.name;
    EXPECT_EQ(s.method, c.method) << c.name;
    EXPECT_EQ(s.methodBlock, c.methodBlock) << c.name;
  }
}

// YouTube is checked in both formats, so the change from false to true comes from the format
// alone. LinkedIn and custom are then checked with both pictures going out, where only the
// platform can be the reason for a missing card.
TEST(SetupRules, OrientationCardOnlyWhileBothGoOutAndThePlatformTakesTall) {
  test::SheetFixture f;
  f.lc->setFormat(OutputFormat::wide);
  EXPECT_FALSE(composeSetup(*f.lc, f.a(Platform::youtube)).orientation);
  f.lc->setFormat(OutputFormat::both);
  EXPECT_TRUE(composeSetup(*f.lc, f.a(Platform::youtube)).orientation);
  EXPECT_TRUE(composeSetup(*f.lc, f.a(Platform::tiktok)).orientation);
  for (Platform p : {Platform::linkedin, Platform::custom})
    EXPECT_FALSE(composeSetup(*f.lc, f.a(p)).orientation) << toString(p).toStdString();
}

// Keeps the same failed status stored throughout and changes one condition at a time, so each
// missing failure line has a single cause: no broadcast, streaming, or switched off.
TEST(SetupRules, FailureLineBeforeErrorOnlyForAnEnabledDestinationOffAir) {
  test::SheetFixture f;
  PlatformAccount& kick = f.ready(Platform::kick, false, true);
  kick.setError(QStringLiteral("hesap hatası"));
  f.status(Platform::kick, test::EngineFixture::failed(QStringLiteral("anahtar geçersiz")));
  EXPECT_FALSE(composeSetup(*f.lc, kick).failure) << "idle without a last error";
  // The broadcast is live but Kick is not streaming, which is when the stored text has to appear.
  // The account's error is expected beside it, not in its place.
  f.lc->broadcast().setPhase(LivePhase::live());
  SetupComposition s = composeSetup(*f.lc, kick);
  EXPECT_EQ(s.failure, QStringLiteral("anahtar geçersiz"));
  EXPECT_EQ(s.error, QStringLiteral("hesap hatası"));
  f.onAir(Platform::kick);
  EXPECT_FALSE(composeSetup(*f.lc, kick).failure) << "streaming";
  // Takes Kick off the air again. Otherwise the streaming state would already hide the text and
  // the check below would prove nothing about the enabled switch.
  f.lc->broadcast().publishers.clear();
  kick.setEnabled(false);
  EXPECT_FALSE(composeSetup(*f.lc, kick).failure) << "switched off";
}

TEST(SetupRules, PictureChoiceAndItsNotes) {
  test::SheetFixture f;
  PlatformAccount& yt = f.a(Platform::youtube);
  // Dual and vertical are set directly because setDestinationPicture never stores both as true. In
  // key mode dual is not permitted, so the tall flag decides.
  yt.setUseAccount(false);
  yt.setDual(true);
  yt.setVertical(true);
  EXPECT_FALSE(dualAllowed(yt));
  EXPECT_EQ(destinationPicture(yt, dualAllowed(yt)), OutputFormat::tall) << "a stored dual is ignored by key";
  yt.setUseAccount(true);
  setDestinationPicture(yt, true, OutputFormat::both);
  EXPECT_TRUE(yt.dual());
  EXPECT_FALSE(yt.vertical());
  // The note is for two pictures although vertical is false at this point, which holds only while
  // pictureNote tests dual first.
  EXPECT_TRUE(pictureNote(yt, true)->startsWith(QStringLiteral("Yatay yayın kanalında")));
  setDestinationPicture(yt, true, OutputFormat::wide);
  EXPECT_FALSE(yt.dual());
  EXPECT_FALSE(pictureNote(yt, true));

  // The expected note is a plain string compared with an optional. For Twitch this asks for a
  // present but empty note; nullopt would not equal it.
  struct NoteCase {
    Platform platform;
    QString note;
  };
  const NoteCase notes[] = {
      {Platform::instagram, QStringLiteral("Telefonda tam ekran, 720 × 1280 (Instagram'ın istediği ölçü).")},
      {Platform::tiktok, QStringLiteral("Telefonda tam ekran, 1080 × 1920.")},
      {Platform::twitch, QString()},
      {Platform::kick, QStringLiteral("Telefonda tam ekran, 1080 × 1920. Bilgisayarda izleyenler görüntüyü yanları boş görür.")},
  };
  for (const NoteCase& c : notes) {
    // Passing false for `dual` leaves the tall choice as the only reason for a note.
    setDestinationPicture(f.a(c.platform), false, OutputFormat::tall);
    EXPECT_EQ(pictureNote(f.a(c.platform), false), c.note) << toString(c.platform).toStdString();
  }
}

// The expected strings are the Turkish source texts, and the privacy path is the Turkish one, so
// this test needs a running language other than English.
TEST(SetupRules, PlatformTexts) {
  EXPECT_EQ(continueTitle(Platform::youtube), QStringLiteral("YouTube ile Devam Et"));
  EXPECT_EQ(continueTitle(Platform::x), QStringLiteral("X (Twitter) ile Devam Et"));
  EXPECT_EQ(continueTitle(Platform::custom), QStringLiteral("Devam Et"));
  EXPECT_EQ(connectTitle(Platform::x), QStringLiteral("X (Twitter) ile Bağlan"));
  EXPECT_EQ(connectTitle(Platform::kick), QStringLiteral("Kick ile Bağlan"));
  EXPECT_EQ(serverPlaceholder(Platform::custom), QStringLiteral("rtmp://sunucu/uygulama"));
  // Checks that the domain filled in for %@ really opens the sentence, without repeating the whole
  // text.
  EXPECT_TRUE(keyHint(Platform::kick).startsWith(SetupAddresses::standard().kickDomain));
  EXPECT_FALSE(keyHint(Platform::tiktok).isEmpty()) << "a key platform's hint is its guide's note";
  // These two hints end with the redirect address, so the check fails if the arguments are swapped
  // or the address in OAuth changes.
  for (Platform p : {Platform::kick, Platform::x})
    EXPECT_TRUE(ownAppHint(p).endsWith(QStringLiteral("http://127.0.0.1:47210/callback"))) << toString(p).toStdString();
  EXPECT_TRUE(secretLabel(Platform::twitch).isEmpty());
  EXPECT_FALSE(secretLabel(Platform::kick).isEmpty());
  EXPECT_TRUE(consentLine(Platform::youtube).contains(QStringLiteral("/tr/gizlilik")));
  EXPECT_TRUE(consentLine(Platform::tiktok).isEmpty());
}

// Which texts and addresses each platform gets, as a kind: its own, its key
// guide's, or none. A stream-key platform reads everything from its guide and
// offers no sign-in; a platform with a web API has its own texts and builds
// a sign-in from the user's own app.
TEST(SetupRules, EachPlatformTakesItsTextsFromItsOwnKind) {
  // Where a text must come from. The separate server, hint and ingest columns allow mixed rows:
  // Kick and X have their own placeholder and hint but no default ingest server, because their
  // address differs by user.
  enum class From { own, guide, none };
  struct Case {
    Platform platform;
    From server, hint, ingest;
    bool sharedSummary, consent, ownApp, secret;
  };
  using F = From;
  const Case cases[] = {
      {Platform::youtube, F::own, F::own, F::own, false, true, true, true},
      {Platform::twitch, F::own, F::own, F::own, false, true, true, false},
      {Platform::kick, F::own, F::own, F::none, false, true, true, true},
      {Platform::x, F::own, F::own, F::none, false, true, true, true},
      {Platform::tiktok, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::instagram, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::facebook, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::linkedin, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::telegram, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::rumble, F::guide, F::guide, F::guide, true, false, false, false},
      {Platform::custom, F::own, F::own, F::none, false, false, false, false},
  };
  // A platform added to kAllPlatforms without a row stops the test here instead of going
  // unchecked. Only the number is compared, so a duplicate row could still hide a missing
  // platform.
  ASSERT_EQ(std::size(cases), kAllPlatforms.size());
  test::SheetFixture f;
  // TikTok's summary stands for the text shared by the key platforms; its own row therefore
  // matches by definition, and the other rows carry the check.
  const QString keySummary = platformSummary(Platform::tiktok);
  // `own` asks for a text that is present and differs from the guide's. Without a guide, `guided`
  // is empty and only the first half matters. `guide` accepts two empty strings as equal, so a
  // guide without a server expects an empty default ingest.
  const auto check = [](From from, const QString& text, const QString& guided) {
    switch (from) {
      case From::own: return !text.isEmpty() && text != guided;
      case From::guide: return text == guided;
      case From::none: return text.isEmpty();
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.platform).toStdString());
    const std::optional<KeyGuide> guide = keyGuide(c.platform);
    // Ties the table to the data: exactly the rows that expect a guide's server hint may have a
    // guide.
    EXPECT_EQ(guide.has_value(), c.server == From::guide);
    EXPECT_TRUE(check(c.server, serverPlaceholder(c.platform), guide ? guide->serverHint : QString()));
    EXPECT_TRUE(check(c.hint, keyHint(c.platform), guide ? guide->keyNote : QString()));
    EXPECT_TRUE(check(c.ingest, defaultIngestServer(c.platform, Defaults::shared()), guide ? guide->server.value_or(QString()) : QString()));
    // Being non-empty is not enough for YouTube and Twitch; the default has to be the built-in
    // address itself.
    if (c.ingest == From::own) EXPECT_EQ(defaultIngestServer(c.platform, Defaults::shared()), builtInIngest(c.platform));
    EXPECT_EQ(platformSummary(c.platform) == keySummary, c.sharedSummary);
    EXPECT_EQ(!consentLine(c.platform).isEmpty(), c.consent);
    EXPECT_EQ(!ownAppHint(c.platform).isEmpty(), c.ownApp);
    EXPECT_EQ(!secretLabel(c.platform).isEmpty(), c.secret);
    PlatformAccount& a = f.a(c.platform);
    // Every platform gets an own app and a client ID, so a missing configuration cannot be blamed
    // on missing input.
    a.setOwnApp(true);
    a.setClientID(QStringLiteral("kendi-istemci"));
    EXPECT_EQ(a.oauthConfig().has_value(), c.ownApp) << "an own app signs in only where there is an API";
  }
}

// Moves one account through the conditions in turn: built-in app, own app with a blank ID, own app
// with an ID, and finally a running sign-in.
TEST(SetupRules, ConnectNeedsAClientIdInOwnAppModeAndNoRunningSignIn) {
  test::SheetFixture f;
  PlatformAccount& kick = f.a(Platform::kick);
  kick.setUseAccount(true);
  // No client ID has been set yet; the built-in app does not ask for one.
  EXPECT_TRUE(connectEnabled(kick));
  kick.setOwnApp(true);
  // Three spaces are trimmed to nothing, so a field that merely looks filled keeps the button
  // disabled.
  kick.setClientID(QStringLiteral("   "));
  EXPECT_FALSE(connectEnabled(kick));
  kick.setClientID(QStringLiteral("id"));
  EXPECT_TRUE(connectEnabled(kick));
  // The ID is still valid here, so busy alone must disable the button.
  kick.setBusy(true);
  EXPECT_FALSE(connectEnabled(kick));
}

}  // namespace
