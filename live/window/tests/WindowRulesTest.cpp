// The window's decisions over a real engine: card status lines, borders and
// switch locks; the bar, header and end texts; the stage and desk sizes; the
// details pane's hints, languages and categories; health, quality and
// free-space texts.

#include "live/window/DestinationRules.h"
#include "live/window/PaneRules.h"
#include "live/window/StageGeometry.h"
#include "live/window/WindowTexts.h"
#include "live/window/tests/EngineFixture.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace pellavo;
using test::EngineFixture;

namespace {
// Gives UTF-8, so a text compares with a plain literal by content and a failure prints readable
// Turkish.
std::string s(const QString& text) { return text.toStdString(); }
}  // namespace

// A case arranges one destination and returns its platform; the number in its name is the rule's
// place in the order. Several rules may fit one arrangement, and the earlier one must win, so
// moving a rule changes which text is expected here.
TEST(DestinationRules, StatusLinesFollowTheFirstMatchingRule) {
  struct Case {
    const char* name;
    std::function<Platform(EngineFixture&)> arrange;
    const char* text;
    CardTint tint;
  };
  const std::vector<Case> cases = {
      {"1 failed with a status", [](EngineFixture& f) {
         f.ready(Platform::kick);
         // Two errors are set without going live, one for the whole broadcast and one for Kick.
         // The card must quote Kick's own reason, not this general one.
         f.lc->broadcast().setLastError(QStringLiteral("olmadı"));
         f.status(Platform::kick, EngineFixture::failed(QStringLiteral("Kick reddetti")));
         return Platform::kick; }, "Kick reddetti", CardTint::live},
      {"2 live, streaming, failed", [](EngineFixture& f) {
         // The destination is on air, yet its failure text takes the place of the live lines in
         // rules 4 to 6.
         f.ready(Platform::twitch);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::twitch);
         f.status(Platform::twitch, EngineFixture::failed(QStringLiteral("koptu")));
         return Platform::twitch; }, "koptu", CardTint::live},
      {"3 live, not ok yet", [](EngineFixture& f) {
         f.ready(Platform::twitch);
         f.lc->broadcast().setPhase(LivePhase::live());
         // Twitch is changing but not on air, and its status is not ok. The card quotes the status
         // text as it stands, with the warning tint.
         f.lc->broadcast().setChanging({Platform::twitch});
         LiveStatus st;
         st.text = QStringLiteral("Bağlanıyor…");
         f.status(Platform::twitch, st);
         return Platform::twitch; }, "Bağlanıyor…", CardTint::warning},
      {"4 live with viewers", [](EngineFixture& f) {
         f.ready(Platform::youtube);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::youtube);
         LiveStatus st = EngineFixture::ok();
         // 1200 is expected as 1.200, grouped with a dot in the Turkish way.
         st.viewers = 1200;
         f.status(Platform::youtube, st);
         return Platform::youtube; }, "Canlı · 1.200 izliyor", CardTint::live},
      {"5 key-only note", [](EngineFixture& f) {
         f.ready(Platform::tiktok, false);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::tiktok);
         LiveStatus st = EngineFixture::ok();
         // The status is ok, but a note still replaces the plain live line of rule 6 and turns the
         // tint to warning.
         st.note = QStringLiteral("TikTok 4 saatte keser");
         f.status(Platform::tiktok, st);
         return Platform::tiktok; }, "TikTok 4 saatte keser", CardTint::warning},
      {"6 plain live", [](EngineFixture& f) {
         f.ready(Platform::youtube);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::youtube);
         f.status(Platform::youtube, EngineFixture::ok());
         return Platform::youtube; }, "Canlı", CardTint::live},
      {"8 session expired", [](EngineFixture& f) {
         // The account was made ready first, so the expiry by itself moves the card off the plain
         // name of rule 12.
         f.ready(Platform::twitch).setExpired(true);
         return Platform::twitch; }, "Oturum doldu · yeniden bağla", CardTint::warning},
      {"9 key platform on", [](EngineFixture& f) { f.ready(Platform::instagram, false); return Platform::instagram; },
       "Yayın anahtarıyla", CardTint::none},
      {"9 key platform off", [](EngineFixture& f) { f.ready(Platform::rumble, false, false); return Platform::rumble; },
       "Kapalı", CardTint::none},
      {"10 ready and off", [](EngineFixture& f) { f.ready(Platform::x, true, false); return Platform::x; },
       "X (Twitter) · Kapalı", CardTint::none},
      {"11 YouTube by key", [](EngineFixture& f) { f.ready(Platform::youtube, false); return Platform::youtube; },
       "YouTube · Anahtarla", CardTint::none},
      {"11 YouTube unlisted", [](EngineFixture& f) {
         // Privacy is worded for a YouTube used through its account; by key, in the case above,
         // the line names the key instead.
         f.ready(Platform::youtube);
         f.lc->setPrivacy(QStringLiteral("unlisted"));
         return Platform::youtube; }, "YouTube · Liste dışı", CardTint::none},
      {"11 YouTube private", [](EngineFixture& f) {
         f.ready(Platform::youtube);
         f.lc->setPrivacy(QStringLiteral("private"));
         return Platform::youtube; }, "YouTube · Özel", CardTint::none},
      {"11 YouTube public", [](EngineFixture& f) { f.ready(Platform::youtube); return Platform::youtube; },
       "YouTube · Herkese açık", CardTint::none},
      {"12 Twitch category", [](EngineFixture& f) {
         f.ready(Platform::twitch);
         f.lc->setTwitchCategory(QStringLiteral("Just Chatting"));
         return Platform::twitch; }, "Twitch · Just Chatting", CardTint::none},
      {"12 Twitch alone", [](EngineFixture& f) { f.ready(Platform::twitch); return Platform::twitch; }, "Twitch",
       CardTint::none},
      {"13 Kick by key keeps its category", [](EngineFixture& f) {
         f.ready(Platform::kick, false);
         f.lc->setKickCategory(QStringLiteral("Sohbet"));
         return Platform::kick; }, "Kick · Sohbet", CardTint::none},
      {"14 X announcement", [](EngineFixture& f) {
         f.ready(Platform::x);
         f.lc->setAnnounceOnX(true);
         return Platform::x; }, "X (Twitter) · Duyuru açık", CardTint::none},
      {"14 X without it", [](EngineFixture& f) {
         f.ready(Platform::x);
         f.lc->setAnnounceOnX(false);
         return Platform::x; }, "X (Twitter)", CardTint::none},
      {"15 custom host", [](EngineFixture& f) {
         // Scheme, port and path are dropped from the server address and the bare host is left.
         f.ready(Platform::custom, false).setServer(QStringLiteral("rtmp://live.example.org:1935/app"));
         return Platform::custom; }, "live.example.org", CardTint::none},
      {"15 custom without a host", [](EngineFixture& f) {
         // A single word parses as an address with no host, so the card falls back to a general
         // name.
         f.ready(Platform::custom, false).setServer(QStringLiteral("sunucu"));
         return Platform::custom; }, "Özel sunucu", CardTint::none},
      {"16 account incomplete", [](EngineFixture& f) {
         // The account way is chosen and switched on with nothing signed in. ready() is left out
         // on purpose, since it would complete the connection.
         f.a(Platform::twitch).setUseAccount(true);
         f.a(Platform::twitch).setEnabled(true);
         return Platform::twitch; }, "Bağlantıyı tamamla", CardTint::warning},
      {"16 key missing", [](EngineFixture& f) {
         f.a(Platform::facebook).setServer(QStringLiteral("rtmps://x"));
         // Three spaces count as no key at all: the server is filled in, and the card still asks
         // for a key.
         f.a(Platform::facebook).setKey(QStringLiteral("   "));
         f.a(Platform::facebook).setEnabled(true);
         return Platform::facebook; }, "Yayın anahtarı gerekli", CardTint::warning},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, so a phase, an error or a category from one cannot decide the
    // text of the next.
    EngineFixture f;
    const Platform p = c.arrange(f);
    const CardStatus status = cardStatus(*f.lc, f.a(p));
    EXPECT_EQ(s(status.text), c.text) << c.name;
    EXPECT_EQ(status.tint, c.tint) << c.name;
  }
  // The English word for a private stream is chosen directly, not looked up.
  forTesting::setRunningLanguage(QStringLiteral("en"));
  EngineFixture f;
  f.ready(Platform::youtube);
  f.lc->setPrivacy(QStringLiteral("private"));
  EXPECT_TRUE(cardStatus(*f.lc, f.a(Platform::youtube)).text.endsWith(QStringLiteral(" · Private")));
  EXPECT_EQ(s(newFollowersLabel()), "New followers");
  // Turkish has to be back before the test ends, because the setting outlives it and the tests
  // below compare Turkish texts.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  EXPECT_EQ(s(newFollowersLabel()), "Yeni takipçi");
}

TEST(DestinationRules, AKeyTheKeyringRefusedIsSaidOnTheCard) {
  // Declared before the engine, so it is in place while the engine is built and goes away after
  // the engine is gone.
  pellavo::testing::KeychainStandIn keychain;
  EngineFixture f;
  // The refusal must be on before ready() fills in the account, or the key would be stored and no
  // problem would arise.
  keychain.setRefusing(true);
  PlatformAccount& custom = f.ready(Platform::custom, false);
  // The keyring's answer arrives later, not within the call, so the test waits for it. It stops
  // here on a timeout, as the card's text would mean nothing without the problem.
  ASSERT_TRUE(test::waitUntil([&] { return custom.secretProblem().has_value(); }));
  EXPECT_EQ(cardStatus(*f.lc, custom), (CardStatus{QStringLiteral("Anahtar saklanamadı · yeniden sorulacak"), CardTint::warning}));
  keychain.setRefusing(false);
  // A new key causes another attempt to store it. Once that succeeds the problem clears and the
  // card goes back to the host line of rule 15.
  custom.setKey(QStringLiteral("yeni"));
  ASSERT_TRUE(test::waitUntil([&] { return !custom.secretProblem().has_value(); }));
  EXPECT_EQ(s(cardStatus(*f.lc, custom).text), "ingest.example");
}

TEST(DestinationRules, BordersAndSwitchLocks) {
  EngineFixture f;
  f.ready(Platform::youtube);
  f.ready(Platform::twitch);
  f.a(Platform::kick).setEnabled(true);  // on but not ready
  f.ready(Platform::x, true, false);       // ready but off
  EXPECT_EQ(cardBorder(*f.lc, f.a(Platform::youtube)), CardBorder::enabled);
  EXPECT_EQ(cardBorder(*f.lc, f.a(Platform::kick)), CardBorder::warning);
  EXPECT_EQ(cardBorder(*f.lc, f.a(Platform::x)), CardBorder::disabled);
  EXPECT_TRUE(switchLocked(*f.lc, f.a(Platform::kick)));
  EXPECT_EQ(s(switchHelp(f.a(Platform::kick))), "Önce bağlantıyı tamamla");
  EXPECT_FALSE(switchLocked(*f.lc, f.a(Platform::youtube)));
  // YouTube, Twitch and Kick are on and X is ready but off, which makes 3 of 4. Kick counts
  // although its connection is incomplete, while platforms nobody touched are left out of the
  // total.
  EXPECT_EQ(s(stripCountText(*f.lc)), "3/4 açık");

  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::youtube);
  EXPECT_EQ(cardBorder(*f.lc, f.a(Platform::youtube)), CardBorder::live);
  EXPECT_TRUE(switchLocked(*f.lc, f.a(Platform::youtube)));  // the only one on air
  EXPECT_FALSE(switchLocked(*f.lc, f.a(Platform::twitch)));  // not streaming: free
  // One change has two effects: Twitch's own switch locks while it is in transition, and Twitch
  // now counts as a second destination, which frees YouTube's switch, locked until here as the
  // last one on air.
  f.lc->broadcast().setChanging({Platform::twitch});
  EXPECT_TRUE(switchLocked(*f.lc, f.a(Platform::twitch)));
  EXPECT_FALSE(switchLocked(*f.lc, f.a(Platform::youtube)));  // two on air now
  // With two on air the strip drops the count and says that switching one off ends the stream
  // there alone.
  EXPECT_EQ(s(stripCountText(*f.lc)), "Kapatırsan yayın yalnız orada biter");

  // A destination that failed while live: red border, not streaming.
  f.lc->broadcast().setChanging({});
  // Twitch is neither on air nor changing at this point, so the failure during a live phase is
  // what gives it the live border.
  f.status(Platform::twitch, EngineFixture::failed(QStringLiteral("koptu")));
  EXPECT_TRUE(cardFailed(*f.lc, f.a(Platform::twitch)));
  EXPECT_EQ(cardBorder(*f.lc, f.a(Platform::twitch)), CardBorder::live);
}

TEST(WindowTexts, ReadinessRenditionAndRecordTexts) {
  EXPECT_EQ(s(summaryText({}, false, true)), "Hedef seçilmedi");
  // The second argument says whether the open destinations are ready, the third whether there is
  // room for their names: true lists them, false gives the number. When they are not ready, the
  // call to finish the connection replaces both forms.
  EXPECT_EQ(s(summaryText({QStringLiteral("YouTube"), QStringLiteral("Twitch")}, true, true)), "YouTube, Twitch hazır");
  EXPECT_EQ(s(summaryText({QStringLiteral("YouTube"), QStringLiteral("Twitch")}, true, false)), "2 hedef hazır");
  EXPECT_EQ(s(summaryText({QStringLiteral("YouTube")}, false, true)), "Bağlantıyı tamamla");
  // A tall rendition is announced as vertical and shows no rate. A wide one goes by its height,
  // with the rate in megabits: 12000 becomes 12.
  EXPECT_EQ(s(renditionText({1080, 1920, 30, 6000, 160})), "Dikey 1080 × 1920");
  EXPECT_EQ(s(renditionText({2560, 1440, 60, 12000, 160})), "1440p · 12 Mbit/sn");
  EXPECT_EQ(s(recordText(true, std::nullopt)), "Kayıt: Videolar");
  // Just the last folder of the path is shown. Without a path the general videos folder stands in,
  // and with recording off the path is ignored.
  EXPECT_EQ(s(recordText(true, QStringLiteral("/media/disk/Yayınlar"))), "Kayıt: Yayınlar");
  EXPECT_EQ(s(recordText(false, QStringLiteral("/x"))), "Kayıt kapalı");
  EXPECT_EQ(s(recordingBadgeFolder(std::nullopt)), "Videolar › Pellavo");
  // The two refusals differ: with nothing switched on the help asks for a destination, and with
  // some on but not ready it asks to finish their connection.
  EXPECT_EQ(s(goLiveHelp({}, false)), "Önce en az bir hedefi aç");
  EXPECT_EQ(s(goLiveHelp({QStringLiteral("YouTube")}, true)),
            "Açık bütün hedeflerde yayını başlat (Ctrl+Return)");
  EXPECT_EQ(s(goLiveHelp({QStringLiteral("YouTube")}, false)), "Açık hedeflerin bağlantısını tamamla");
  // The locale is handed in, so the grouping does not depend on the machine that runs the test.
  EXPECT_EQ(s(countText(12345, QLocale(QStringLiteral("tr_TR")))), "12.345");
  EXPECT_EQ(s(countText(12345, QLocale(QStringLiteral("en_US")))), "12,345");
}

TEST(WindowTexts, ReadinessNeedsEveryOpenDestinationConnected) {
  EngineFixture f;
  f.ready(Platform::youtube);
  // Switched on through an account that is not connected: open, but not ready.
  f.a(Platform::twitch).setUseAccount(true);
  f.a(Platform::twitch).setEnabled(true);
  // The names cover what is switched on, ready or not, so Twitch is listed before its connection
  // is complete. readyAccounts() is one answer for the whole set, and a single incomplete
  // destination makes it false.
  EXPECT_EQ(openDestinationNames(*f.lc), (QStringList{QStringLiteral("YouTube"), QStringLiteral("Twitch")}));
  EXPECT_FALSE(f.lc->destinations().readyAccounts());
  f.ready(Platform::twitch);
  EXPECT_TRUE(f.lc->destinations().readyAccounts());
  f.lc->broadcast().setPhase(LivePhase::starting(QStringLiteral("Hazırlanıyor")));
  EXPECT_FALSE(f.lc->destinations().readyAccounts());  // only in idle
}

TEST(WindowTexts, HealthSummaryWeighsFailuresThenPendingThenRates) {
  EngineFixture f;
  f.ready(Platform::youtube);
  f.ready(Platform::twitch);
  f.lc->broadcast().setPhase(LivePhase::live());
  f.onAir(Platform::youtube);
  f.onAir(Platform::twitch);
  // On air but nothing measured yet: no quality is claimed.
  EXPECT_EQ(healthSummary(*f.lc), (HealthSummary{QStringLiteral("Bağlanıyor"), HealthTone::warning}));
  // An ok status with a rate of 0 still counts as unmeasured, and Twitch has no status yet, so the
  // summary keeps saying it is connecting.
  f.status(Platform::youtube, EngineFixture::ok(0));
  EXPECT_EQ(healthSummary(*f.lc), (HealthSummary{QStringLiteral("Bağlanıyor"), HealthTone::warning}));
  f.status(Platform::youtube, EngineFixture::ok(4500));
  f.status(Platform::twitch, EngineFixture::ok(6000));
  // The highest rate is shown: of 4500 and 6000 that is 6.0, not the sum of 10.5 or the mean of
  // 5.25.
  EXPECT_EQ(healthSummary(*f.lc), (HealthSummary{QStringLiteral("Mükemmel · 6.0 Mbit/sn"), HealthTone::good}));
  // Three skipped frames at one destination lower the tone from good to warning and are added to
  // the text, while the rate stays the same.
  f.status(Platform::twitch, EngineFixture::ok(6000, 3));
  EXPECT_EQ(healthSummary(*f.lc),
            (HealthSummary{QStringLiteral("İyi · 6.0 Mbit/sn · 3 kare atlandı"), HealthTone::warning}));
  // A destination being added counts from the moment it is changing.
  f.ready(Platform::kick);
  f.lc->broadcast().setChanging({Platform::kick});
  LiveStatus pending;
  pending.text = QStringLiteral("Bağlanıyor…");
  f.status(Platform::kick, pending);
  // Kick is not on air, just changing, yet its pending status hides the rates already measured for
  // the other two.
  EXPECT_EQ(healthSummary(*f.lc).text, QStringLiteral("Bağlanıyor"));
  f.status(Platform::kick, EngineFixture::failed(QStringLiteral("x")));
  // A failure outranks both the pending state and the good rates. The text says that one platform
  // has trouble without naming it.
  EXPECT_EQ(healthSummary(*f.lc), (HealthSummary{QStringLiteral("Bir platformda sorun var"), HealthTone::bad}));
}

TEST(WindowTexts, EndMessageNamesTheDestinationsOnAirInAccountOrder) {
  EngineFixture f;
  f.ready(Platform::twitch);
  f.ready(Platform::youtube);
  f.lc->broadcast().setPhase(LivePhase::live());
  // Twitch is set up and put on air before YouTube, so an order taken from these calls would name
  // Twitch first and fail below.
  f.onAir(Platform::twitch);
  f.onAir(Platform::youtube);
  EXPECT_TRUE(endMessage(*f.lc).startsWith(QStringLiteral("YouTube, Twitch yayını kapanır.")));
}

TEST(StageGeometry, StageAndDeskSizes) {
  // A 16:9 picture 1000 wide would be 562.5 high, more than fits, so the height decides: 476 is
  // 124 less than 600. At a height of 300 the same subtraction would leave 176, and the floor of
  // 220 takes over. At 400 wide the picture's own height, 400 × 9 / 16 = 225, is the limit.
  EXPECT_DOUBLE_EQ(idleStageHeight(1000, 600), 476);
  EXPECT_DOUBLE_EQ(idleStageHeight(1000, 300), 220);
  EXPECT_DOUBLE_EQ(idleStageHeight(400, 900), 225);
  // A desk of 191 would leave 109 of the 300, so the live stage is held at its floor of 200.
  EXPECT_DOUBLE_EQ(liveStageHeight(1000, 300, 191), 200);
  // 176 × 9 / 16 = 99 for the card's picture, plus 92.
  EXPECT_DOUBLE_EQ(deskHeight(176, 1000, {}), 191);
  // Guests: one row of guest cards, its width capped by the card width plus 24.
  EXPECT_DOUBLE_EQ(deskHeight(176, 1000, {3, 0, false}), 191 + std::round(200 * 9 / 16.0) + 74);
  // Three cards of 200 do not fit into 300, so the expected width drops to 112: 63 high, and 191 +
  // 63 + 74 = 328. In the roomy case above, 200 wide gives 112.5, rounded up to 113, and 378 in
  // all.
  EXPECT_DOUBLE_EQ(deskHeight(176, 300, {3, 0, false}), 191 + std::round(112 * 9 / 16.0) + 74);
  // The 2 and the flag together make three rows of 58: 81 + 92 + 174 = 347.
  EXPECT_DOUBLE_EQ(deskHeight(144, 1000, {0, 2, true}), std::round(144 * 9 / 16.0) + 92 + 3 * 58);
  // With 1000 of height there is 437.5 left under a full 562.5 stage, plenty for the widest card.
  EXPECT_DOUBLE_EQ(deskCardWidth(1000, 1000, {}), 176);
  // The 175 left under a full stage is too little for the 176 card, whose desk needs 191, but
  // enough for the 144 card, which needs 81 + 92 = 173.
  EXPECT_DOUBLE_EQ(deskCardWidth(1000, 562.5 + 175, {}), 144);
  // Only 37.5 is left under a full stage, so the narrowest of the three widths is taken.
  EXPECT_DOUBLE_EQ(deskCardWidth(1000, 600, {}), 104);
}

TEST(StageGeometry, MonitorsAndResolutionLine) {
  // A wide and a tall monitor of equal height need 16/9 + 9/16 = 2.3403 times that height in
  // width. 326.46 × 2.3403 is 764, which is 36 less than the 800 available.
  EXPECT_NEAR(monitorHeight(OutputFormat::both, 800, 600), 326.46, 0.01);
  // The width would allow 450, so the available height of 300 is the limit.
  EXPECT_DOUBLE_EQ(monitorHeight(OutputFormat::wide, 800, 300), 300);
  // Here the height is not used up: 450 is 800 × 9 / 16, half of the 900 offered.
  EXPECT_DOUBLE_EQ(monitorHeight(OutputFormat::tall, 800, 900), 450);
  EXPECT_FALSE(resolutionLine(RenditionPlan{}));
  EXPECT_EQ(s(*resolutionLine(RenditionPlan{{{1920, 1080, 30, 6000, 160}, {Platform::youtube}}})), "1080p · 30 kare/sn");
  EXPECT_EQ(s(*resolutionLine(RenditionPlan{{{720, 1280, 30, 3000, 160}, {Platform::instagram}}})), "Dikey 1080 × 1920");
  EngineFixture f;
  EXPECT_FALSE(resolutionLine(*f.lc));  // nothing switched on
  f.a(Platform::instagram).setEnabled(true);
  EXPECT_TRUE(resolutionLine(*f.lc));   // switched on, ready or not
}

TEST(PaneRules, TagHints) {
  EngineFixture f;
  EXPECT_TRUE(tagHints(*f.lc).isEmpty());
  // The second tag contains a space, so Twitch could not take it as written; that is what brings
  // up the hint below.
  f.lc->setTags({QStringLiteral("oyun"), QStringLiteral("canlı yayın")});
  EXPECT_TRUE(tagHints(*f.lc).isEmpty());  // nothing switched on
  f.ready(Platform::twitch, false);
  EXPECT_TRUE(tagHints(*f.lc).isEmpty());  // Twitch by key: no hint
  f.ready(Platform::twitch);
  EXPECT_EQ(tagHints(*f.lc), QStringList{QStringLiteral("Twitch'e boşluksuz, en çok 25 karakterli ilk 10 etiket gider.")});
  // One short tag without a space reaches Twitch unchanged, so there is nothing to warn about.
  f.lc->setTags({QStringLiteral("oyun")});
  EXPECT_TRUE(tagHints(*f.lc).isEmpty());
  // Twitch goes off first, because the comparisons below expect the whole list and its hint would
  // get in.
  f.a(Platform::twitch).setEnabled(false);
  f.ready(Platform::kick);
  QStringList ten;
  // Ten tags are exactly the limit and give no hint; the eleventh brings it up.
  for (int i = 0; i < 10; ++i) ten.append(QStringLiteral("t%1").arg(i));
  f.lc->setTags(ten);
  EXPECT_TRUE(tagHints(*f.lc).isEmpty());
  f.lc->setTags(ten + QStringList{QStringLiteral("t10")});
  EXPECT_EQ(tagHints(*f.lc), QStringList{QStringLiteral("Kick'e ilk 10 etiket gider.")});
  f.a(Platform::kick).setEnabled(false);
  // X is the one destination switched on here, and it was not made ready: being on is enough for
  // its hint.
  f.a(Platform::x).setEnabled(true);
  EXPECT_EQ(tagHints(*f.lc), QStringList{QStringLiteral("X yayınlarında etiket yok.")});
  // With Kick on as well the tags have somewhere to go, so the remark about X disappears.
  f.a(Platform::kick).setEnabled(true);
  EXPECT_FALSE(tagHints(*f.lc).contains(QStringLiteral("X yayınlarında etiket yok.")));
}

TEST(PaneRules, LanguagesSortByNameInTheLocale) {
  EXPECT_EQ(streamLanguages().size(), 29);
  // Ç is a letter of its own after C in Turkish, a C with a mark in English.
  const QHash<QString, QString> names = {{QStringLiteral("tr"), QStringLiteral("Cb")},
                                         {QStringLiteral("en"), QStringLiteral("Ça")},
                                         {QStringLiteral("de"), QStringLiteral("Cc")}};
  // A code without a name here becomes Z plus the code, which sorts behind the three names
  // starting with C. The first three entries are therefore exactly the ones under test.
  const auto name = [&](const QString& code) { return names.value(code, QStringLiteral("Z") + code); };
  const QStringList turkish = languageOrder(QLocale(QStringLiteral("tr_TR")), name).mid(0, 3);
  const QStringList english = languageOrder(QLocale(QStringLiteral("en_US")), name).mid(0, 3);
  // Cb, Cc, Ça: the letter with the mark comes after everything that starts with a plain C.
  EXPECT_EQ(turkish, (QStringList{QStringLiteral("tr"), QStringLiteral("de"), QStringLiteral("en")}));
  // Ça, Cb, Cc: the mark is ignored at first, so the second letters a, b and c decide.
  EXPECT_EQ(english, (QStringList{QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("de")}));
  const QStringList all = languageOrder();
  EXPECT_EQ(all.size(), 29);
  // The set still holds 29 after duplicates fall together, so sorting neither lost nor repeated a
  // code.
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 29);
}

TEST(PaneRules, CategoryEntriesAndKickIds) {
  const QList<CategoryItem> catalog = {{QStringLiteral("20"), QStringLiteral("Oyun")},
                                       {QStringLiteral("28"), QStringLiteral("Bilim")}};
  // Four entries: the one for no choice, the two from the catalogue, and the stored 99. The
  // catalogue does not know 99, so it is added at the end with its id as its name and the stored
  // choice stays selectable.
  const auto entries = categoryEntries(catalog, QStringLiteral("99"));
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries.front(), (CategoryEntry{std::nullopt, QStringLiteral("Seçilmedi")}));
  EXPECT_EQ(entries.back(), (CategoryEntry{QStringLiteral("99"), QStringLiteral("99")}));
  // 28 is already in the catalogue and is not added a second time.
  EXPECT_EQ(categoryEntries(catalog, QStringLiteral("28")).size(), 3);
  EXPECT_EQ(categoryEntries({}, std::nullopt).size(), 1);
  struct Case { std::optional<QString> id; std::optional<int64_t> stored; };
  // An id has to be a plain positive number as a whole. Letters, a sign or a leading space reject
  // it, nothing is trimmed or read in part, and twenty digits exceed 64 bits and give no id rather
  // than a clamped one.
  for (const Case& c : {Case{QStringLiteral("15"), 15}, Case{std::nullopt, std::nullopt}, Case{QString(), std::nullopt},
                        Case{QStringLiteral("12a"), std::nullopt}, Case{QStringLiteral("-3"), std::nullopt},
                        Case{QStringLiteral(" 7"), std::nullopt}, Case{QStringLiteral("99999999999999999999"), std::nullopt}})
    EXPECT_EQ(kickCategoryID(c.id), c.stored) << (c.id ? s(*c.id) : "(none)");
}

TEST(PaneRules, HealthTexts) {
  LiveStatus st = EngineFixture::ok();
  EXPECT_EQ(s(healthStatusText(st)), "Canlı");
  // Once there is a separate text for the vertical stream, the main one is marked as horizontal to
  // tell the two apart.
  st.verticalText = QStringLiteral("Canlı");
  EXPECT_EQ(s(healthStatusText(st)), "Yatay · Canlı");
  EXPECT_EQ(s(healthTitle(Platform::x)), "X (Twitter)");
  // The chat gets a line when something is wrong: no status, connecting and connected all stay
  // silent, and other text is quoted after a prefix.
  EXPECT_FALSE(healthChatLine(std::nullopt));
  EXPECT_FALSE(healthChatLine(QStringLiteral("Bağlanıyor…")));
  EXPECT_FALSE(healthChatLine(QStringLiteral("Bağlı · 3 kanal")));
  EXPECT_EQ(s(*healthChatLine(QStringLiteral("bağlantı koptu"))), "Sohbet: bağlantı koptu");
  const QLocale en(QStringLiteral("en_US"));
  EXPECT_EQ(s(compactCount(999, en)), "999");
  // Below a thousand the number is written in full; from there it keeps one decimal, so 1234 gives
  // 1.2K.
  EXPECT_EQ(s(compactCount(1234, en)), "1.2K");
  EXPECT_EQ(s(compactCount(2'500'000, en)), "2.5M");
}

TEST(PaneRules, QualityRowsNamePlatformsOnlyWhenRenditionsDiffer) {
  EXPECT_TRUE(qualityRows({}).isEmpty());
  const RenditionPlan one{{{1920, 1080, 30, 6000, 160}, {Platform::youtube, Platform::kick}}};
  // A single rendition serves everyone, so the row has a general label and no platform names.
  EXPECT_EQ(qualityRows(one), (QList<QualityRow>{{QStringLiteral("Kalite"), QStringLiteral("1080p · 6 Mbit/sn · 30 kare/sn")}}));
  // 6500 is expected as 6 Mbit/sn: this row shows whole megabits, unlike the health summary with
  // its 6.0.
  const RenditionPlan two{{{1920, 1080, 30, 6500, 160}, {Platform::youtube, Platform::kick}},
                          {{1080, 1920, 30, 4000, 160}, {Platform::tiktok}}};
  EXPECT_EQ(qualityRows(two),
            (QList<QualityRow>{{QStringLiteral("YouTube, Kick"), QStringLiteral("1080p · 6 Mbit/sn · 30 kare/sn")},
                               {QStringLiteral("TikTok"), QStringLiteral("Dikey 1080 × 1920 · 4 Mbit/sn · 30 kare/sn")}}));
}

TEST(PaneRules, FreeSpaceTexts) {
  const QLocale tr(QStringLiteral("tr_TR"));
  struct Case { int64_t bytes; std::optional<double> hours; const char* text; bool shortTime; };
  // Sizes use decimal units, with one decimal for 45.27 GB and none for 512.4 GB. Hours are cut,
  // not rounded, so 183.9 reads 183. Under an hour the text turns to minutes: 0.03 hours is 1.8
  // minutes and reads 1, and 0.01 hours is 0.6 minutes and is raised to 1. Without an estimate the
  // time is left out.
  const Case cases[] = {
      {512'400'000'000, 183.9, "512 GB boş · yaklaşık 183 saat", false},
      {45'270'000'000, std::nullopt, "45,3 GB boş", false},
      {1'200'000'000'000, std::nullopt, "1,2 TB boş", false},
      {150'000'000'000, std::nullopt, "150 GB boş", false},
      {10'000'000'000, 0.03, "10 GB boş · yaklaşık 1 dakika", true},
      {10'000'000'000, 0.01, "10 GB boş · yaklaşık 1 dakika", true},
      {10'000'000'000, 1.5, "10 GB boş · yaklaşık 1,5 saat", true},
      {10'000'000'000, 2.0, "10 GB boş · yaklaşık 2 saat", false},
  };
  for (const Case& c : cases) {
    const RecordingSpace space{c.bytes, c.hours};
    EXPECT_EQ(s(freeSpaceText(space, tr)), c.text);
    // Time is short below two hours: 1.5 counts, exactly 2.0 does not, and a missing estimate is
    // not short either.
    EXPECT_EQ(freeSpaceIsShort(space), c.shortTime) << c.text;
  }
  // The locale handed in changes the decimal sign, while the words stay in the running language.
  EXPECT_EQ(s(freeSpaceText({45'270'000'000, std::nullopt}, QLocale(QStringLiteral("en_US")))), "45.3 GB boş");
}
