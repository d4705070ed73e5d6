/*
 * Sets accounts, format, phase and stored settings on a LiveCenter, then reads back its
 * renditions, plans, notes, live values and saved record. What a test writes before the first
 * center() call is what the centre loads, and restart() lets it load again. No broadcast is
 * started: phase, statuses and publishers are set directly. The last three tests cover the free
 * formatting and ordering functions and need no centre.
 */
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "live/golive/LiveChatLinks.h"
#include "live/golive/LiveFormatting.h"
#include "live/golive/tests/GoLiveFixture.h"
#include "output/settings/OutputSettings.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "platforms/webapi/KeyGuide.h"

using namespace pellavo;
using namespace Qt::Literals::StringLiterals;

namespace {

class LiveCenterTest : public test::GoLiveFixture {};

TEST_F(LiveCenterTest, FirstStartWritesTheTenKeysOnce) {
  LiveCenter& c = center();
  EXPECT_EQ(c.privacy(), u"public"_s);
  EXPECT_TRUE(c.announceOnX());
  EXPECT_FALSE(c.record());
  EXPECT_EQ(c.xChat(), XChatAudience::standard);
  EXPECT_EQ(c.twitchChat(), TwitchChatAudience::unchanged);
  const QJsonObject r = details();
  // Compared as a whole object, so an extra key fails too. Values that may be absent, such as the
  // language and the Kick category ID, are not written at all.
  const QJsonObject expected{{u"title"_s, u""_s},         {u"details"_s, u""_s},       {u"privacy"_s, u"public"_s},
                             {u"kickCategory"_s, u""_s},  {u"twitchCategory"_s, u""_s}, {u"announceOnX"_s, true},
                             {u"record"_s, false},        {u"tags"_s, QJsonArray()},   {u"xChat"_s, 0},
                             {u"twitchChat"_s, u"unchanged"_s}};
  EXPECT_EQ(r, expected);
}

TEST_F(LiveCenterTest, StoredDetailsReadByTheirTypes) {
  struct Case {
    QJsonObject stored;
    XChatAudience xChat;
    TwitchChatAudience twitchChat;
    std::optional<int64_t> kickCategoryID;
  };
  // A value of the wrong type or outside the known set falls back to its default: xChat as 6 or as
  // the string "1" gives standard. Twitch names are case-sensitive, so "Followers" reads as
  // unchanged. The category ID must be a whole number that fits 64 bits, which rules out "15",
  // 15.5 and 1e300.
  const std::vector<Case> cases = {
      {{{u"xChat"_s, 1}}, XChatAudience::off, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"xChat"_s, 6}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"xChat"_s, u"1"_s}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"xChat"_s, 4}, {u"twitchChat"_s, u"followers"_s}}, XChatAudience::following, TwitchChatAudience::followers,
       std::nullopt},
      {{{u"twitchChat"_s, u"Followers"_s}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"kickCategoryID"_s, 15}}, XChatAudience::standard, TwitchChatAudience::unchanged, 15},
      {{{u"kickCategoryID"_s, u"15"_s}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"kickCategoryID"_s, 15.5}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
      {{{u"kickCategoryID"_s, 1e300}}, XChatAudience::standard, TwitchChatAudience::unchanged, std::nullopt},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(defaults->set(keys::liveCenter.key(), k.stored).ok());
    // The record is read when the centre is built, so the old one has to go before the new record
    // counts.
    restart();
    LiveCenter& c = center();
    EXPECT_EQ(c.xChat(), k.xChat) << QJsonDocument(k.stored).toJson().constData();
    EXPECT_EQ(c.twitchChat(), k.twitchChat) << QJsonDocument(k.stored).toJson().constData();
    EXPECT_EQ(c.kickCategoryID(), k.kickCategoryID) << QJsonDocument(k.stored).toJson().constData();
    // Loading writes the record back in its normal form: a value that did not read is gone.
    EXPECT_EQ(details().contains(u"kickCategoryID"_s), k.kickCategoryID.has_value());
    // Holds for cases that stored no xChat as well: loading fills in the default's number.
    EXPECT_EQ(details().value(u"xChat"_s).toInteger(), storedNumber(k.xChat));
  }
}

TEST_F(LiveCenterTest, SettersSaveEveryTimeAndSignalOnlyChanges) {
  LiveCenter& c = center();
  QSignalSpy spy(&c, &LiveCenter::detailsChanged);
  c.setTitle(u"Akşam yayını"_s);
  EXPECT_EQ(spy.count(), 1);
  // Empties the record behind the centre's back. The title can only reappear in it if the next
  // setter call writes, even though the value is unchanged and no signal is sent.
  ASSERT_TRUE(defaults->set(keys::liveCenter.key(), QJsonObject()).ok());
  c.setTitle(u"Akşam yayını"_s);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(details().value(u"title"_s).toString(), u"Akşam yayını"_s) << "an unchanged value is saved again";
  c.setLanguage(u"tr"_s);
  // Clearing an optional value removes its key instead of storing null.
  c.setLanguage(std::nullopt);
  EXPECT_FALSE(details().contains(u"language"_s));
  c.setXChat(XChatAudience::off);
  EXPECT_EQ(details().value(u"xChat"_s).toInt(), 1);
}

TEST_F(LiveCenterTest, PhaseDrivesTheStageAndTheStageFormatDrivesTheCentre) {
  // Set before center() is called, so the centre has to pick up the format the stage already has,
  // not only later changes.
  stage.setFormat(OutputFormat::tall);  // a launch option's choice before the engine exists
  LiveCenter& c = center();
  EXPECT_EQ(c.format(), OutputFormat::tall);
  stage.setFormat(OutputFormat::wide);
  // Created after the centre, so it counts just the two phase changes that follow.
  QSignalSpy phase(&stage, &LiveLink::phaseChanged);
  c.broadcast().setPhase(LivePhase::starting(u"Platformlar hazırlanıyor…"_s));
  EXPECT_EQ(stage.phase(), LiveLink::Phase::starting);
  c.broadcast().setPhase(LivePhase::live());
  EXPECT_EQ(stage.phase(), LiveLink::Phase::live);
  EXPECT_EQ(phase.count(), 2);
  // The format travels both ways: here from the stage to the centre, and with the next setter from
  // the centre to the stage, the vertical output and the saved setting.
  stage.setFormat(OutputFormat::tall);
  EXPECT_EQ(c.format(), OutputFormat::tall);
  c.setFormat(OutputFormat::both);
  EXPECT_EQ(stage.format(), OutputFormat::both);
  EXPECT_EQ(vertical.chosenFormat(), OutputFormat::both);  // the tall picture is rendered for it
  // Read from the shared settings, because the fixture's stage and vertical output are built on
  // those and not on the test's own file.
  EXPECT_EQ(currentOutputFormat(Defaults::shared()), OutputFormat::both);
}

// The chat's moderation is made after the centre, over its accounts; the run's
// notices, hooked up with the centre, reach it from then on.
TEST_F(LiveCenterTest, TheRunsNoticesReachTheModerationMadeAfterTheCentre) {
  const std::unique_ptr<LiveCenter> c = makeStudioLiveCenter(environment(), services());
  // Held by reference, so the call near the end goes through the very callback the run uses. It
  // was hooked up before any moderation existed and must still find the one installed later.
  const auto& notice = c->broadcast().runServices.notice;
  ASSERT_TRUE(notice);
  // With no moderation to show it, a notice is dropped; it must neither crash nor create one.
  notice(u"erken"_s, false, 4);  // nothing shows it yet
  EXPECT_FALSE(c->services().moderation);

  installChatModeration(*c, chat);
  ChatModeration* moderation = c->services().moderation;
  ASSERT_TRUE(moderation);
  ASSERT_TRUE(c->services().sender);
  // The sender has to use the same moderation object, or its notices would show up somewhere else.
  EXPECT_EQ(&c->services().sender->moderation(), moderation);
  installChatModeration(*c, chat);
  EXPECT_EQ(c->services().moderation, moderation) << "made once";

  // The second argument comes back as the notice's failed flag.
  notice(u"Twitch sohbeti bağlanamadı"_s, true, 4);
  ASSERT_TRUE(moderation->notice());
  EXPECT_EQ(moderation->notice()->text, u"Twitch sohbeti bağlanamadı"_s);
  EXPECT_TRUE(moderation->notice()->failed);
}

TEST_F(LiveCenterTest, Readiness) {
  LiveCenter& c = center();
  // The result is tested only for presence: it is empty as long as something stands in the way of
  // going live.
  EXPECT_FALSE(c.destinations().readyAccounts()) << "nothing enabled";
  PlatformAccount& custom = c.destinations().account(Platform::custom);
  custom.setEnabled(true);
  custom.setServer(u"   "_s);
  custom.setKey(u"anahtar"_s);
  EXPECT_FALSE(c.destinations().readyAccounts()) << "a server of blanks";
  custom.setServer(u"rtmp://127.0.0.1/live"_s);
  EXPECT_TRUE(c.destinations().readyAccounts());
  // While a run is starting nothing counts as ready, even with every enabled account filled in.
  // Going back to idle lifts that.
  c.broadcast().setPhase(LivePhase::starting(u"…"_s));
  EXPECT_FALSE(c.destinations().readyAccounts());
  c.broadcast().setPhase(LivePhase::idle());
  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  twitch.setEnabled(true);
  // One enabled account that isn't ready blocks them all, although the custom server alone was
  // ready a moment ago.
  EXPECT_FALSE(c.destinations().readyAccounts()) << "account mode without a token";
  // Expired ten seconds ago. Readiness asks only whether a token is stored, not whether it is
  // still valid.
  twitch.storeToken(OAuthToken{u"a"_s, u"r"_s, QDateTime::currentDateTimeUtc().addSecs(-10)});
  EXPECT_TRUE(c.destinations().readyAccounts()) << "an expired token still counts";
}

TEST_F(LiveCenterTest, ViewersAndProblemMarkers) {
  LiveCenter& c = center();
  // No count at all differs from a count of zero: without a status that has viewers the total is
  // empty, and with one reporting 0 it is 0.
  EXPECT_EQ(c.broadcast().totalViewers(), std::nullopt);
  LiveStatus zero;
  zero.viewers = 0;
  c.broadcast().setStatusEntry(Platform::kick, zero);
  EXPECT_EQ(c.broadcast().totalViewers(), 0);

  c.destinations().account(Platform::kick).setEnabled(true);
  LiveStatus failed;
  failed.failed = true;
  c.broadcast().setStatusEntry(Platform::kick, failed);
  // While idle, a failed status is shown only together with a last error, and not while the
  // platform is in the changing set. The steps below switch each condition on and off in turn.
  EXPECT_FALSE(c.destinations().destinationStatus(Platform::kick)) << "idle without an error";
  c.broadcast().setLastError(u"olmadı"_s);
  EXPECT_TRUE(c.destinations().destinationStatus(Platform::kick));
  c.broadcast().setChanging({Platform::kick});
  EXPECT_FALSE(c.destinations().destinationStatus(Platform::kick)) << "still being added";
  c.broadcast().setChanging({});
  c.broadcast().setLastError(std::nullopt);
  EXPECT_FALSE(c.destinations().destinationStatus(Platform::kick));
}

TEST_F(LiveCenterTest, TitleChecks) {
  LiveCenter& c = center();
  PlatformAccount& youtube = c.destinations().account(Platform::youtube);
  const QString hundred(100, u'a');
  // One letter over YouTube's limit of 100 passes here, because only enabled accounts are checked.
  // The same text fails once the account is enabled.
  EXPECT_TRUE(c.checkTitle(hundred + u'a', true).isEmpty()) << "YouTube disabled";
  youtube.setEnabled(true);
  EXPECT_TRUE(c.checkTitle(hundred, true).isEmpty());
  EXPECT_EQ(c.checkTitle(hundred + u'a', true).size(), 1);
  EXPECT_EQ(c.checkTitle(u"seni <3"_s, true).size(), 1);
  // 2501 two-byte letters: 5002 bytes, fewer than 5001 characters.
  EXPECT_EQ(c.checkTitle(QString(2501, u'ş'), false).size(), 1);
  youtube.setUseAccount(false);
  // With a manual key YouTube's title rules no longer apply, so the Twitch checks below see only
  // Twitch's own result.
  EXPECT_TRUE(c.checkTitle(hundred + u'a', true).isEmpty()) << "manual mode";
  c.destinations().account(Platform::twitch).setEnabled(true);
  // 141 letters are one too many for a Twitch title, while the same text as details raises
  // nothing.
  EXPECT_EQ(c.checkTitle(QString(141, u'a'), true).size(), 1);
  EXPECT_TRUE(c.checkTitle(QString(141, u'a'), false).isEmpty());
}

TEST_F(LiveCenterTest, RenditionTable) {
  struct Case {
    OutputResolution resolution;
    int fps;
    OutputFormat format;
    Platform platform;
    LiveEncoderSettings expected;
  };
  // Going from 30 to 60 fps raises the video rate by half: 6000 to 9000, 12000 to 18000, 20000 to
  // 30000. Twitch is the exception, at 1080 lines and 6000 whatever is chosen. YouTube and the
  // custom server follow the larger sizes, while Facebook stays at 1080. Instagram's tall picture
  // is fixed at 720×1280, 30 fps and 4000. With both formats on, Instagram and TikTok get the tall
  // picture, YouTube and LinkedIn the wide one.
  const std::vector<Case> cases = {
      {OutputResolution::hd, 30, OutputFormat::wide, Platform::youtube, {1920, 1080, 30, 6000, 160}},
      {OutputResolution::hd, 60, OutputFormat::wide, Platform::kick, {1920, 1080, 60, 9000, 160}},
      {OutputResolution::qhd, 30, OutputFormat::wide, Platform::youtube, {2560, 1440, 30, 12000, 160}},
      {OutputResolution::qhd, 60, OutputFormat::wide, Platform::custom, {2560, 1440, 60, 18000, 160}},
      {OutputResolution::qhd, 30, OutputFormat::wide, Platform::twitch, {1920, 1080, 30, 6000, 160}},
      {OutputResolution::uhd, 30, OutputFormat::wide, Platform::youtube, {3840, 2160, 30, 20000, 160}},
      {OutputResolution::uhd, 60, OutputFormat::wide, Platform::youtube, {3840, 2160, 60, 30000, 160}},
      {OutputResolution::uhd, 60, OutputFormat::wide, Platform::twitch, {1920, 1080, 60, 6000, 160}},
      {OutputResolution::uhd, 60, OutputFormat::wide, Platform::facebook, {1920, 1080, 60, 9000, 160}},
      {OutputResolution::hd, 30, OutputFormat::wide, Platform::instagram, {1920, 1080, 30, 6000, 160}},
      {OutputResolution::hd, 60, OutputFormat::tall, Platform::tiktok, {1080, 1920, 60, 9000, 160}},
      {OutputResolution::hd, 30, OutputFormat::tall, Platform::twitch, {1080, 1920, 30, 6000, 160}},
      {OutputResolution::hd, 60, OutputFormat::tall, Platform::instagram, {720, 1280, 30, 4000, 128}},
      {OutputResolution::hd, 30, OutputFormat::both, Platform::instagram, {720, 1280, 30, 4000, 128}},
      {OutputResolution::hd, 30, OutputFormat::both, Platform::tiktok, {1080, 1920, 30, 6000, 160}},
      {OutputResolution::hd, 30, OutputFormat::both, Platform::linkedin, {1920, 1080, 30, 6000, 160}},
      {OutputResolution::hd, 30, OutputFormat::both, Platform::youtube, {1920, 1080, 30, 6000, 160}},
  };
  LiveCenter& c = center();
  // One centre serves every case, so a rendition has to follow the current settings and not those
  // from when the centre was built.
  for (const Case& k : cases) {
    saveOutputResolution(*defaults, k.resolution);
    // The frame rate belongs to the process, not to the centre, so the previous case's rate is
    // cleared before the next is set.
    resetOutputRateForTesting();
    OutputRate::set(k.fps);
    c.setFormat(k.format);
    EXPECT_EQ(c.rendition(k.platform), k.expected)
        << toString(k.platform).toStdString() << " " << toString(k.resolution).toStdString() << " " << k.fps << " "
        << toString(k.format).toStdString();
  }
}

TEST_F(LiveCenterTest, YouTubeDualKeepsItsMainRenditionWide) {
  LiveCenter& c = center();
  resetOutputRateForTesting();
  OutputRate::set(30);
  saveOutputResolution(*defaults, OutputResolution::hd);
  c.setFormat(OutputFormat::both);
  PlatformAccount& youtube = c.destinations().account(Platform::youtube);
  // Vertical alone makes YouTube tall. Dual then wins over it without vertical being switched off:
  // the main rendition is wide again, 1080 lines high and not 1920.
  youtube.setVertical(true);
  EXPECT_TRUE(c.isTall(Platform::youtube));
  youtube.setDual(true);
  EXPECT_TRUE(c.youtubeDual(Platform::youtube));
  EXPECT_FALSE(c.isTall(Platform::youtube));
  EXPECT_EQ(c.rendition(Platform::youtube).height, 1080);
}

TEST_F(LiveCenterTest, PlansGroupEqualRenditionsWideFirstTallestFirst) {
  LiveCenter& c = center();
  saveOutputResolution(*defaults, OutputResolution::uhd);
  resetOutputRateForTesting();
  OutputRate::set(60);
  c.setFormat(OutputFormat::wide);
  // At 2160 lines and 60 fps YouTube gets 30000 kbps, Twitch 1080 lines at 6000, Kick and X 1080
  // lines at 9000. Only the last two are equal in all settings, so four platforms make three
  // encodes.
  const RenditionPlan plan = c.planRenditions({Platform::twitch, Platform::youtube, Platform::kick, Platform::x});
  ASSERT_EQ(plan.size(), 3);
  EXPECT_EQ(plan[0].platforms, QList<Platform>{Platform::youtube});
  // Twitch and Kick both have 1080 lines; Twitch comes first because it was asked for first, not
  // because of its rate.
  EXPECT_EQ(plan[1].platforms, QList<Platform>{Platform::twitch}) << "equal heights keep their order";
  EXPECT_EQ(plan[2].platforms, (QList<Platform>{Platform::kick, Platform::x}));
  EXPECT_TRUE(c.planRenditions({}).isEmpty());

  saveOutputResolution(*defaults, OutputResolution::hd);
  c.setFormat(OutputFormat::both);
  const RenditionPlan mixed =
      c.planRenditions({Platform::instagram, Platform::tiktok, Platform::youtube, Platform::facebook});
  ASSERT_EQ(mixed.size(), 3);
  // Wide goes before tall even where the tall picture has more lines, 1080 before 1920. Height
  // decides only within one shape, so TikTok's 1920 precedes Instagram's 1280. The frame rate is
  // still the 60 set above.
  EXPECT_EQ(mixed[0].platforms, (QList<Platform>{Platform::youtube, Platform::facebook}));
  EXPECT_EQ(mixed[1].settings.height, 1920);
  EXPECT_EQ(mixed[2].platforms, QList<Platform>{Platform::instagram});
  EXPECT_EQ(renditionSummary(mixed[0]), u"YouTube+Facebook 1920×1080 9000 kbps"_s);
}

TEST_F(LiveCenterTest, DestinationNotesAndEndReminders) {
  LiveCenter& c = center();
  EXPECT_TRUE(c.destinations().destinationNote().isEmpty());
  PlatformAccount& tiktok = c.destinations().account(Platform::tiktok);
  tiktok.setEnabled(true);
  tiktok.setServer(u"rtmp://127.0.0.1/live"_s);
  tiktok.setKey(u"k"_s);
  tiktok.setKeySpent(true);
  c.setFormat(OutputFormat::tall);
  // In the tall format only the spent key is noted. The wide format adds a second note, after the
  // one about the key.
  EXPECT_EQ(c.destinations().destinationNote().size(), 1);
  c.setFormat(OutputFormat::wide);
  ASSERT_EQ(c.destinations().destinationNote().size(), 2);
  EXPECT_EQ(c.destinations().destinationNote()[0], localized("%@ her yayında yeni anahtar verir. Hedef kartından anahtarı yenile.", u"TikTok"_s));
  tiktok.setKey(u"yeni"_s);
  // Storing a key clears the spent mark, so the note about the wide format is the one left.
  EXPECT_EQ(c.destinations().destinationNote().size(), 1) << "a new key is no longer spent";
  tiktok.setEnabled(false);
  PlatformAccount& linkedin = c.destinations().account(Platform::linkedin);
  linkedin.setEnabled(true);
  c.setFormat(OutputFormat::tall);
  EXPECT_EQ(c.destinations().destinationNote().size(), 1);
  c.setFormat(OutputFormat::both);
  EXPECT_TRUE(c.destinations().destinationNote().isEmpty());

  EXPECT_TRUE(c.broadcast().endReminders().isEmpty());
  // Reminders depend only on which platforms have a publisher, so null pointers are enough here.
  // YouTube has nothing to remind of.
  c.broadcast().publishers[Platform::youtube] = nullptr;
  EXPECT_TRUE(c.broadcast().endReminders().isEmpty());
  c.broadcast().publishers[Platform::linkedin] = nullptr;
  c.broadcast().publishers[Platform::instagram] = nullptr;
  const QStringList reminders = c.broadcast().endReminders();
  ASSERT_EQ(reminders.size(), 2);
  // Instagram comes first although LinkedIn was inserted first: the order doesn't follow
  // insertion.
  EXPECT_EQ(reminders[0], *keyGuide(Platform::instagram)->beforeEnd);
  EXPECT_EQ(reminders[1], *keyGuide(Platform::linkedin)->beforeEnd);
}

TEST_F(LiveCenterTest, SetupSnapshotAndApply) {
  LiveCenter& c = center();
  c.setTitle(u"Plan"_s);
  c.setTags({u"a"_s, u"b"_s});
  c.setKickCategoryID(7);
  c.destinations().account(Platform::kick).setEnabled(true);
  const StreamSetup before = c.plans().currentSetup();
  EXPECT_EQ(before.platforms, QStringList{u"kick"_s});
  // Applying a snapshot that was just taken must change nothing, or each round of saving and
  // loading a plan would drift.
  c.plans().applySetup(before);
  EXPECT_EQ(c.plans().currentSetup(), before);

  StreamSetup next = before;
  next.platforms = {};
  next.format = u"tall"_s;
  // No such file was ever made in the test's directory. Applying the plan also has to clear the
  // older path set below, or the run would carry a picture that doesn't belong to the plan.
  next.thumbnail = dir.filePath(u"silindi.jpg"_s);
  c.setThumbnailPath(u"/eski.jpg"_s);
  c.plans().applySetup(next);
  EXPECT_FALSE(c.destinations().account(Platform::kick).enabled());
  EXPECT_EQ(c.format(), OutputFormat::tall);
  EXPECT_EQ(c.thumbnailPath(), std::nullopt) << "a missing file is dropped, not kept";
  // An unknown format name leaves the format as it was, here tall, instead of falling back to a
  // default.
  next.format = u"yan"_s;
  c.plans().applySetup(next);
  EXPECT_EQ(c.format(), OutputFormat::tall);

  // During a run a plan is ignored, so the changed title must not arrive.
  c.broadcast().setPhase(LivePhase::live());
  next.title = u"değişmez"_s;
  c.plans().applySetup(next);
  EXPECT_EQ(c.title(), u"Plan"_s);
}

TEST_F(LiveCenterTest, DemonstrationStates) {
  LiveCenter& c = center();
  // Left over on purpose: setting the demonstration replaces the whole status map, so this entry
  // must be gone when two are counted.
  c.broadcast().setStatusEntry(Platform::rumble, LiveStatus::preparing());
  const QDateTime before = QDateTime::currentDateTimeUtc();
  c.broadcast().setLiveStatus({{Platform::youtube, 1200}, {Platform::kick, 40}});
  EXPECT_TRUE(c.broadcast().phase().isLive());
  ASSERT_TRUE(c.broadcast().startedAt());
  // The start lies 5047 seconds back, which a clock shows as 1:24:07. The reference time was taken
  // just before the call, so the difference may come out slightly smaller, hence the tolerance.
  EXPECT_NEAR(c.broadcast().startedAt()->secsTo(before), 5047, 2);
  ASSERT_EQ(c.broadcast().status().size(), 2u);
  EXPECT_EQ(c.broadcast().status().at(Platform::kick).viewers, 40);
  EXPECT_EQ(c.broadcast().status().at(Platform::kick).kbps, 6200);
  EXPECT_FALSE(c.destinations().readyAccounts());

  // Enables the account, saves that to its record and adds a failed status beside the two already
  // there.
  c.destinations().enableDestination(Platform::facebook, u"Sunucu bağlantıyı kapattı"_s);
  EXPECT_TRUE(c.destinations().account(Platform::facebook).enabled());
  EXPECT_TRUE(record(Platform::facebook).value(u"enabled"_s).toBool());
  EXPECT_TRUE(c.broadcast().status().at(Platform::facebook).failed);
  EXPECT_EQ(c.broadcast().status().size(), 3u);
}

TEST_F(LiveCenterTest, LiveValues) {
  LiveCenter& c = center();
  c.setTitle(u"Başlık"_s);
  LiveValues v = c.buildLiveValues();
  EXPECT_EQ(v.value(u"canli"_s), LiveValue(false));
  EXPECT_EQ(v.value(u"sure"_s), LiveValue(u"00:00"_s));
  // The totals are there from the start as 0, even though totalViewers() is empty without a count.
  // Keys for a single platform appear only once there is something to show.
  EXPECT_EQ(v.value(u"izleyici.toplam"_s), LiveValue(0.0));
  EXPECT_EQ(v.value(u"izlenme.toplam"_s), LiveValue(0.0));
  EXPECT_EQ(v.value(u"abone.toplam"_s), LiveValue(0.0));
  EXPECT_EQ(v.value(u"baslik"_s), LiveValue(u"Başlık"_s));
  EXPECT_EQ(v.value(u"altyazi"_s), LiveValue(QString()));
  EXPECT_FALSE(v.contains(u"izleyici.youtube"_s));

  LiveStatus kick;
  kick.viewers = 12;
  LiveStatus facebook;
  facebook.views = 30;
  LiveStatus youtube;
  youtube.views = 5;
  c.broadcast().setStatus({{Platform::kick, kick}, {Platform::facebook, facebook}, {Platform::youtube, youtube}});
  c.broadcast().setYoutubeSubscribers(100);
  c.broadcast().setTwitchSubscribers(5);
  c.broadcast().setPhase(LivePhase::live());
  // 3725 seconds are 1:02:05. Only the first four characters are compared below, since the seconds
  // may move on while the test runs.
  c.broadcast().setStartedAt(QDateTime::currentDateTimeUtc().addSecs(-3725));
  v = c.buildLiveValues();
  EXPECT_EQ(v.value(u"canli"_s), LiveValue(true));
  EXPECT_EQ(std::get<QString>(v.value(u"sure"_s)).left(4), u"1:02"_s);
  EXPECT_EQ(v.value(u"izleyici.kick"_s), LiveValue(12.0));
  EXPECT_FALSE(v.contains(u"izlenme.kick"_s));
  // Views are published as a sum only, 30 + 5 = 35, with no key for Facebook although it has a
  // count. Subscribers add up across platforms too, 100 + 5 = 105.
  EXPECT_FALSE(v.contains(u"izlenme.facebook"_s));
  EXPECT_EQ(v.value(u"izlenme.toplam"_s), LiveValue(35.0));
  EXPECT_EQ(v.value(u"abone.toplam"_s), LiveValue(105.0));
  EXPECT_FALSE(v.contains(u"abone.kick"_s));

  auto message = [](QString id, ChatMessage::Kind kind, QString author) {
    ChatMessage m;
    m.id = std::move(id);
    m.kind = std::move(kind);
    m.author = std::move(author);
    m.platform = Platform::twitch;
    return m;
  };
  chat.post(message(u"1"_s, ChatMessage::Follow{}, u"A"_s), true);
  chat.post(message(u"2"_s, ChatMessage::Subscription{}, u"B"_s), true);
  chat.post(message(u"3"_s, ChatMessage::Message{}, u"C"_s), true);
  // A follow and a subscription each fill their own key; the plain message posted after them
  // replaces neither.
  v = c.buildLiveValues();
  EXPECT_EQ(v.value(u"son.takipci"_s), LiveValue(u"A"_s));
  EXPECT_EQ(v.value(u"son.abone"_s), LiveValue(u"B"_s));
  chat.post(message(u"4"_s, ChatMessage::Follow{}, u"D"_s), true);
  chat.post(message(u"5"_s, ChatMessage::Gift{}, u"E"_s), true);
  v = c.buildLiveValues();
  EXPECT_EQ(v.value(u"son.takipci"_s), LiveValue(u"D"_s));
  // The gift came later than the subscription but doesn't count as one, so B stays the last
  // subscriber.
  EXPECT_EQ(v.value(u"son.abone"_s), LiveValue(u"B"_s));
  chat.setHighlighted(message(u"6"_s, ChatMessage::Message{}, u"F"_s));
  // The key exists only while a message is highlighted; afterwards it is gone and not left empty.
  EXPECT_TRUE(c.buildLiveValues().contains(u"sohbet.yazar"_s));
  chat.setHighlighted(std::nullopt);
  EXPECT_FALSE(c.buildLiveValues().contains(u"sohbet.yazar"_s));

  LiveValues published;
  c.services().setStreamValues = [&](const LiveValues& values) { published = values; };
  c.services().guestValues = [] { return LiveValues{{u"konuk.sayi"_s, 2.0}}; };
  // Unlike buildLiveValues(), this also hands the values to setStreamValues, with the guests'
  // values merged in.
  c.liveValues();
  EXPECT_EQ(published.value(u"konuk.sayi"_s), LiveValue(2.0));
}

TEST_F(LiveCenterTest, CaptionLines) {
  LiveCenter& c = center();
  double now = 100;
  CaptionSnapshot snapshot;
  QStringList forty;
  for (int i = 1; i <= 40; ++i) forty << u"w%1"_s.arg(i);
  snapshot.segments = {forty.mid(0, 20).join(u' ')};
  snapshot.live = forty.mid(20).join(u' ');
  snapshot.trChunks = {u"two  words"_s};
  // Both callbacks read the test's own variables, so each change to the snapshot below is seen at
  // the next build.
  c.services().mediaNow = [&] { return now; };
  c.services().captions = [&] { return snapshot; };
  snapshot.updated = 94.1;
  LiveValues v = c.buildLiveValues();
  // The finished segment and the live text are joined and cut to the last 28 words, w13 to w40,
  // and the first letter is made a capital. The translated line also loses its doubled space.
  EXPECT_EQ(v.value(u"altyazi"_s), LiveValue(u"W13 "_s + forty.mid(13).join(u' ')));
  EXPECT_EQ(v.value(u"altyazi.ceviri"_s), LiveValue(u"Two words"_s));
  // With the clock at 100, a caption from 94.1 is 5.9 seconds old and still shown, while one from
  // 94.0 is exactly 6 seconds old and gone.
  snapshot.updated = 94.0;
  EXPECT_EQ(c.buildLiveValues().value(u"altyazi"_s), LiveValue(QString()));
  snapshot.updated = 99;
  // Only a second old, so nothing but the demo flag can have emptied the line.
  snapshot.demo = true;
  EXPECT_EQ(c.buildLiveValues().value(u"altyazi"_s), LiveValue(QString()));
}

TEST(LiveFormatting, Clock) {
  // Fractions are cut off, not rounded: 59.9 is still 00:59. Hours appear from 3600 seconds on,
  // without a leading zero and without wrapping at a day. A negative time reads as zero.
  const std::vector<std::pair<double, QString>> cases = {
      {0, u"00:00"_s},     {59.9, u"00:59"_s},      {725, u"12:05"_s},           {3599, u"59:59"_s},
      {3600, u"1:00:00"_s}, {3725, u"1:02:05"_s},   {360000, u"100:00:00"_s},   {-5, u"00:00"_s}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatClock(seconds), text) << seconds;
}

TEST(LiveFormatting, ClocksTurnWhenTheStreamSecondDoes) {
  // Starts a quarter second past a whole one, so a wait computed from wall-clock seconds would
  // give wrong results.
  const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);
  // The wait is the rest of the stream's second plus one millisecond: at 5300 ms, 700 + 1. The
  // extra millisecond lands the tick just past the turn. Before the start it works the same way:
  // at -400 the next turn is the start itself, so 401.
  const std::pair<int64_t, int> cases[] = {{0, 1001}, {5300, 701}, {5999, 2}, {6000, 1001}, {-400, 401}, {-9000, 1001}};
  for (const auto& [elapsed, wait] : cases) {
    EXPECT_EQ(msToNextClockSecond(start, start.addMSecs(elapsed)), wait) << elapsed;
    // Whoever ticks then reads the next second, whenever it looked before.
    if (elapsed >= 0) {
      // After 5300 + 701 = 6001 ms the clock reads 00:06, which is 5 + 1. Times before the start
      // are left out, since there the clock stays at 00:00.
      EXPECT_EQ(formatClock(start.msecsTo(start.addMSecs(elapsed + wait)) / 1000.0), formatClock(elapsed / 1000 + 1))
          << elapsed;
    }
  }
}

TEST(LiveFormatting, TailAndOrders) {
  EXPECT_EQ(tailCharacters(10, u"kısa"_s), u"kısa"_s);
  EXPECT_EQ(tailCharacters(0, u"kısa"_s), QString());
  // The family emoji is several code points joined together but counts as one character, so it
  // must not be cut in the middle.
  EXPECT_EQ(tailCharacters(2, u"ab👨‍👩‍👧"_s), u"b👨‍👩‍👧"_s);
  // Both tall sizes come after both wide ones, although 1080×1920 has more lines than either;
  // within each shape the taller goes first.
  std::vector<LiveEncoderSettings> r = {{720, 1280}, {1920, 1080}, {1080, 1920}, {2560, 1440}};
  std::stable_sort(r.begin(), r.end(),
                   [](const auto& a, const auto& b) { return renditionComesBefore(a, b); });
  EXPECT_EQ(r[0].width, 2560);
  EXPECT_EQ(r[1].width, 1920);
  EXPECT_EQ(r[2].width, 1080);
  EXPECT_EQ(r[3].width, 720);
  std::vector<Platform> p(kAllPlatforms.begin(), kAllPlatforms.end());
  std::sort(p.begin(), p.end(), platformComesBefore);
  EXPECT_EQ(p.front(), Platform::custom);
  EXPECT_EQ(p.back(), Platform::youtube);
  // 9000 is the standard rate at 60 fps only. At 59 it is 6000, as at lower rates, so 59 with 9000
  // is not standard. The wide picture fails by its size.
  EXPECT_TRUE(isStandardTallRendition({1080, 1920, 60, 9000, 160}, 60));
  EXPECT_FALSE(isStandardTallRendition({1080, 1920, 59, 9000, 160}, 59));
  EXPECT_TRUE(isStandardTallRendition({1080, 1920, 59, 6000, 160}, 59));
  EXPECT_FALSE(isStandardTallRendition({1920, 1080, 30, 6000, 160}, 30));
  QTemporaryDir settings;
  // Nothing was ever stored in this file, so the answers are the built-in ones: none for Kick and
  // the custom server, an rtmps address for YouTube.
  const Defaults none(settings.filePath(u"defaults.json"_s), {});
  EXPECT_TRUE(defaultIngestServer(Platform::kick, none).isEmpty());
  EXPECT_TRUE(defaultIngestServer(Platform::custom, none).isEmpty());
  EXPECT_TRUE(defaultIngestServer(Platform::youtube, none).startsWith(u"rtmps://"_s));
}

}  // namespace
