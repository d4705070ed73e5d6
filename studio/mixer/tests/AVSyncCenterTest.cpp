/*
 * Checks the clap measurement, the lip suggestions and the two views that show them, without a
 * real camera or microphone. A fake media clock sets the time; synthetic sound goes in through an
 * AudioInput and pictures through a FrameStore. The view tests set phases and suggestions by hand
 * and step the animations to a halfway point or to rest. Settings go to the shared Defaults, which
 * outlive a test, so a test that switches the lip check off has to switch it on again.
 */
#include "audio/avsync/lab/AVSyncLab.h"
#include "audio/engine/AudioCenter.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/ClapSyncPanel.h"
#include "studio/mixer/SyncSuggestionBanner.h"
#include "engine/model/StudioScene.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsEffect>
#include <QSignalSpy>
#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace pellavo {
namespace {

// The pixels do not matter to the test below, which asks only whether a source has a picture and
// how old it is.
PixelBufferRef flatPicture(int w = 64, int h = 36) { return PixelBuffer::make(w, h, PixelFormat::bgra); }

TEST(AVSyncCamera, TheLargestFreshVisibleCameraIsWatched) {
  FakeMediaClock clock(500);
  FrameStore store;
  for (const char* id : {"av:a", "av:b", "av:c", "screen:1", "guest:1"}) store.put(flatPicture(), QString::fromLatin1(id));
  store.put(flatPicture(), QStringLiteral("av:old"));
  clock.advance(1.5);  // "av:old" is now 1.5 s old
  // Putting all but "av:old" again renews their time: they are 0 s old at the check and it alone
  // is 1.5 s old.
  for (const char* id : {"av:a", "av:b", "av:c", "screen:1", "guest:1"}) store.put(flatPicture(), QString::fromLatin1(id));

  const auto cam = [](const char* id, double w, double h) {
    return Layer::make(QString::fromLatin1(id), LayerKind::Source{QString::fromLatin1(id)}, NRect{0, 0, w, h});
  };
  LayerGroup hidden{QUuid::createUuid(), QStringLiteral("g"), false, false};
  // Both hidden layers have an area of 1 against 0.01 for "av:a", so they would win if being
  // hidden were not looked at.
  Layer inHidden = cam("av:c", 1, 1);
  inHidden.group = hidden.id;
  Layer invisible = cam("av:c", 1, 1);
  invisible.visible = false;
  // 0.5 x 0.5 and 0.25 x 1 are both exactly 0.25, with no rounding to upset the tie, and the first
  // layer has to win. The screen and guest layers have an area of 1 and still expect no camera.
  const struct {
    const char* name;
    std::vector<Layer> layers;
    std::optional<QString> watched;
  } cases[] = {
      {"larger area wins", {cam("av:a", 0.3, 0.3), cam("av:b", 0.5, 0.5)}, QStringLiteral("av:b")},
      {"equal areas: the first", {cam("av:a", 0.5, 0.5), cam("av:b", 0.25, 1)}, QStringLiteral("av:a")},
      {"hidden group", {cam("av:a", 0.1, 0.1), inHidden}, QStringLiteral("av:a")},
      {"hidden layer", {cam("av:a", 0.1, 0.1), invisible}, QStringLiteral("av:a")},
      {"screen and guest", {cam("screen:1", 1, 1), cam("guest:1", 1, 1)}, std::nullopt},
      {"stale picture", {cam("av:old", 1, 1), cam("av:a", 0.1, 0.1)}, QStringLiteral("av:a")},
      {"no picture", {cam("av:none", 1, 1)}, std::nullopt},
  };
  for (const auto& c : cases) {
    StudioScene scene;
    scene.layers = c.layers;
    scene.groups = {hidden};
    EXPECT_EQ(AVSyncCenter::watchedCamera(scene, clock.now(), store), c.watched) << c.name;
  }
}

// A clap channel on the test's own audio engine and a camera the test feeds.
class AVSyncClap : public ::testing::Test {
 protected:
  // The test keeps its own share of `input`, so it can feed sound to the same object the channel
  // was made with.
  void SetUp() override {
    input = std::make_shared<AudioInput>();
    audio.addSourceAudio(QStringLiteral("av:mic"), QStringLiteral("Mikrofon"), input);
    ch = audio.channel(QStringLiteral("av:mic"));
    center.cameraSource = [] { return std::optional<QString>(QStringLiteral("av:clapcam")); };
  }
  void TearDown() override {
    // Before the source is removed: a run still open works on that channel.
    center.cancel();
    audio.removeSourceAudio(QStringLiteral("av:mic"));
  }
  // A synthetic take with the picture `delayMs` late, through the input's
  // capture step and the frame store, as a camera and a microphone would.
  void play(double delayMs, double t0) {
    // A fixed seed, so a failure comes back with the same noise.
    std::mt19937_64 engine(3);
    const AVSyncLab::Random random = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    // 336000 frames are 7 s at 48 kHz; the samples lie left, right, left, right.
    std::vector<float> stereo(size_t(336000) * 2);
    const std::vector<double> claps{2.1, 3.5, 4.9};
    // Noise of ±0.002 throughout, with a burst of 0.15 s at each clap that decays with a time
    // constant of 20 ms. By its end the factor is e^-7.5, about 0.0006, so cutting it there makes
    // no second click.
    for (int i = 0; i < 336000; ++i) {
      const double t = i / 48000.0;
      double s = random(-0.002, 0.002);
      for (double T : claps)
        if (t >= T && t < T + 0.15) s += std::exp(-(t - T) / 0.02) * random(-0.6, 0.6);
      stereo[size_t(2 * i)] = stereo[size_t(2 * i + 1)] = float(s);
    }
    // Whole blocks only: 656 of them, which leaves out the last 128 frames. Each carries its own
    // time, so the second starts at t0 + 0.0107 s.
    for (int start = 0; start + 512 <= 336000; start += 512)
      input->deliverCapture(stereo.data() + 2 * start, 2, 512, t0 + start / 48000.0);
    for (int k = 0; k / 60.0 < 7; ++k) {
      const double t = k / 60.0;
      // The hands are drawn for the true time t; the lateness comes in only through the clock
      // below.
      const std::vector<float> grid = AVSyncLab::handPicture(AVSyncLab::handGap(t, claps), random);
      PixelBufferRef picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
          const auto v = uint8_t(std::clamp(grid[size_t(y * 64 + x)], 0.0f, 1.0f) * 255);
          uint8_t* px = picture->row(y) + 4 * x;
          px[0] = px[1] = px[2] = v;
          px[3] = 255;
        }
      // Set before the put, because the picture gets its time from this clock. With 37 ms the clap
      // at 2.1 s is heard at t0 + 2.1 and seen at t0 + 2.137. All the sound goes in before the
      // first picture, so the match rests on these times and not on the order of arrival.
      clock.set(t0 + t + delayMs / 1000);
      store.put(picture, QStringLiteral("av:clapcam"));
    }
  }
  FakeMediaClock clock{100};
  FrameStore store;
  AudioCenter audio{Defaults::shared()};
  // Declared after `audio` and `store`, which it is given, so it is built after them and destroyed
  // before them.
  AVSyncCenter center{audio, Defaults::shared(), store};
  std::shared_ptr<AudioInput> input;
  AudioChannel* ch = nullptr;
};

// Calls clapHeard and finish by hand, so the time limits are read from the timer and never waited
// for.
TEST_F(AVSyncClap, StartsAndEndsOnTime) {
  // No camera: the sentence that says so.
  center.cameraSource = [] { return std::optional<QString>(); };
  center.start(*ch);
  ASSERT_TRUE(std::holds_alternative<AVSyncCenter::Failed>(center.phase()));
  EXPECT_EQ(std::get<AVSyncCenter::Failed>(center.phase()).text,
            localized("Yayındaki sahnede görüntüsü gelen bir kamera yok. Kameranı sahneye getirip yeniden dene."));

  center.cameraSource = [] { return std::optional<QString>(QStringLiteral("av:clapcam")); };
  center.start(*ch);
  EXPECT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Listening{0}));
  EXPECT_TRUE(center.finishTimer().isActive());
  // 12 s to clap; two claps leave that limit alone, the third cuts the wait to 0.9 s.
  EXPECT_EQ(center.finishTimer().interval(), 12000);
  center.clapHeard(1);
  center.clapHeard(2);
  EXPECT_EQ(center.finishTimer().interval(), 12000);
  center.clapHeard(3);
  EXPECT_EQ(center.finishTimer().interval(), 900);
  EXPECT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Listening{3}));
  // Cancelled: a late count changes nothing and the timer is gone.
  center.cancel();
  center.clapHeard(4);
  EXPECT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Idle{}));
  EXPECT_FALSE(center.finishTimer().isActive());

  // One clap: the limit ends it with the sentence for no claps.
  center.start(*ch);
  center.clapHeard(1);
  center.finish();
  EXPECT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Failed{localized("Alkış duyulmadı. Mikrofona yakın, sesli el çırp.")}));
  EXPECT_FALSE(input->isRunning());
}

TEST_F(AVSyncClap, MeasuresWritesAndUndoes) {
  ChannelSettings s = ch->settings();
  // A delay is already set, to show that the measured value replaces it and is not added to it.
  s.delayMs = 250;
  ch->setSettings(s);
  center.start(*ch);
  play(37, 100);
  QCoreApplication::processEvents();  // the counts come through the event loop
  ASSERT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Listening{3}));
  center.finish();
  // Points into the center's phase, so it is not to be read after undo() below replaces that.
  const auto* done = std::get_if<AVSyncCenter::Done>(&center.phase());
  ASSERT_TRUE(done);
  // The measurement may be 8 ms off, but the delay must come out at 40, the 10 ms step nearest to
  // 37.
  EXPECT_NEAR(done->result.ms, 37, 8);
  EXPECT_EQ(done->result.before, 250);
  EXPECT_EQ(done->result.after, 40);
  EXPECT_EQ(ch->settings().delayMs, 40);
  // The channel's delay in the mix, in frames; -1 when its input is missing, which no expected
  // value equals.
  const auto mixDelay = [this]() -> int64_t {
    for (const auto& e : audio.mixState().entries())
      if (e.input == input) return e.delay;
    return -1;
  };
  // 48 frames make a millisecond at 48 kHz: 40 ms gives 1920 + 960 = 2880, and 250 ms gives 12960
  // after the undo.
  EXPECT_EQ(mixDelay(), 40 * 48 + 960);  // the mix delays the channel from its next block
  center.undo();
  EXPECT_EQ(center.phase(), AVSyncCenter::Phase(AVSyncCenter::Idle{}));
  EXPECT_EQ(ch->settings().delayMs, 250);
  EXPECT_EQ(mixDelay(), 250 * 48 + 960);
  center.undo();  // only after a result
  EXPECT_EQ(ch->settings().delayMs, 250);
}

// The same fixture under another name, for runs handed in by acceptLipRun; play is not used.
class AVSyncSuggest : public AVSyncClap {};

TEST_F(AVSyncSuggest, TwoAgreeingRunsDecide) {
  // A suggestion is the mean of the last two runs if they lie close enough: 200 and 230 give 215,
  // while 200 and 270 give none until 300 follows and makes 285 with the 270. It must also stand
  // at least 80 over the delay in use: at 100, 180 passes and 179 does not. Two runs of -200 are
  // suggested too, as late sound.
  const struct {
    const char* name;
    double current;
    std::vector<double> runs;
    std::optional<double> measured;  // the suggestion after the runs
  } cases[] = {
      {"one run never suggests", 0, {200}, std::nullopt},
      {"two within 60 ms", 0, {200, 230}, 215},
      {"70 ms apart: no decision", 0, {200, 270}, std::nullopt},
      {"then compared with the last", 0, {200, 270, 300}, 285},
      {"exactly 80 over the delay", 100, {180, 180}, 180},
      {"79 over: none", 100, {179, 179}, std::nullopt},
      {"a larger delay never suggests", 200, {50, 50}, std::nullopt},
      {"late voice", 0, {-200, -200}, -200},
  };
  for (const auto& c : cases) {
    // A new center for each case, so no earlier run counts; the channel is shared and gets its
    // delay set each time.
    AVSyncCenter fresh(audio, Defaults::shared(), store);
    ChannelSettings s = ch->settings();
    s.delayMs = c.current;
    ch->setSettings(s);
    for (double ms : c.runs) fresh.acceptLipRun(ms, ch->id);
    EXPECT_EQ(fresh.suggestion() ? std::optional(fresh.suggestion()->measured) : std::nullopt, c.measured) << c.name;
  }
}

TEST_F(AVSyncSuggest, ApplyDismissAndSwitch) {
  ChannelSettings s = ch->settings();
  s.delayMs = 0;
  ch->setSettings(s);
  center.acceptLipRun(200, ch->id);
  center.acceptLipRun(230, ch->id);
  ASSERT_TRUE(center.suggestion());
  EXPECT_EQ(center.suggestion()->current, 0);
  center.applySuggestion();
  // The mean is 215; the delay written is on the 10 ms step, 220.
  EXPECT_EQ(ch->settings().delayMs, 220);
  EXPECT_FALSE(center.suggestion());
  // With the history empty, the next suggestion needs two new runs.
  EXPECT_TRUE(center.lipHistory().empty());

  // Late voice: applying only clears it.
  center.acceptLipRun(-200, ch->id);
  center.acceptLipRun(-200, ch->id);
  ASSERT_TRUE(center.suggestion());
  center.applySuggestion();
  EXPECT_EQ(ch->settings().delayMs, 220);
  EXPECT_FALSE(center.suggestion());

  // Closed at 215: similar averages stay quiet for 30 minutes, a different one comes at once.
  s.delayMs = 0;
  // Back to 0, as 215 would not stand 80 over a delay of 220.
  ch->setSettings(s);
  AVSyncCenter other(audio, Defaults::shared(), store);
  other.acceptLipRun(200, ch->id);
  other.acceptLipRun(230, ch->id);
  other.dismissSuggestion();
  EXPECT_EQ(other.dismissed()->ms, 215);
  other.acceptLipRun(240, ch->id);
  EXPECT_FALSE(other.suggestion());  // (230 + 240) / 2 = 235, within 60 of 215
  clock.advance(1801);
  other.acceptLipRun(240, ch->id);
  EXPECT_TRUE(other.suggestion());
  other.setSuggestion(std::nullopt);
  // Back inside the quiet time, so that the last check below rests on the distance alone.
  clock.set(clock.now() - 1801);
  other.dismissSuggestion();  // nothing shown: the last closed one stays
  EXPECT_EQ(other.dismissed()->ms, 215);
  other.acceptLipRun(280, ch->id);
  // Two runs of 280 give 280, which is 65 from the closed 215 and so counts as different.
  other.acceptLipRun(280, ch->id);
  EXPECT_TRUE(other.suggestion());

  // Off: the suggestion goes and the setting is stored.
  other.setWatch(false);
  EXPECT_FALSE(other.suggestion());
  EXPECT_EQ(Defaults::shared().boolean(QStringLiteral("avsync.lips")), false);
  // The setting is in the shared Defaults and would reach later tests.
  other.setWatch(true);
}

TEST_F(AVSyncSuggest, TheCheckStartsRunsOnlyWhenItMay) {
  center.startSuggestionTimer();
  ASSERT_TRUE(center.suggestionTimer());
  EXPECT_EQ(center.suggestionTimer()->interval(), 30000);
  center.isActive = [] { return false; };
  center.isLive = [] { return false; };
  center.microphone = [this] { return ch; };
  clock.advance(61);
  center.checkSuggestion();
  EXPECT_FALSE(center.lipSession());  // in the background and not live
  // Live alone is enough: isActive still says no.
  center.isLive = [] { return true; };
  center.checkSuggestion();
  ASSERT_TRUE(center.lipSession());
  // Off during the run: ended without a result.
  center.setWatch(false);
  EXPECT_FALSE(center.lipSession());
  center.setWatch(true);
  // Asked again with the clock unmoved, so the wait since the last run is what holds it back.
  center.checkSuggestion();
  EXPECT_FALSE(center.lipSession());  // the next run waits 300 s from the last
}

TEST(AVSyncViews, PanelTextsAndButtons) {
  using R = AVSyncCenter::Result;
  // Result holds the measured offset, the delay before and the delay after. 126 is told as 130,
  // the step the delay uses; 9.5 is cut to 9; -25 is told as 30 and -70.5 as 71, both without a
  // sign. Undo is expected where the delay was changed, so not for the 8, which counts as equal.
  const struct {
    AVSyncCenter::Phase phase;
    QString text;
    QString detail;
    bool undo;
  } cases[] = {
      {AVSyncCenter::Listening{0}, localized("Dinliyorum… şimdi el çırp."), {}, false},
      {AVSyncCenter::Listening{2}, localized("%lld / 3 alkış duyuldu", 2LL), {}, false},
      // The measurement is said to the delay's 10 ms step, so both figures agree.
      {AVSyncCenter::Done{R{126, 0, 130}}, localized("Ses %lld ms geciktirildi", 130LL),
       localized("Görüntü sesten ~%lld ms geç geliyordu. Önceki ayar: %lld ms.", 130LL, 0LL), true},
      {AVSyncCenter::Done{R{45, 40, 50}}, localized("Ses %lld ms geciktirildi", 50LL),
       localized("Görüntü sesten ~%lld ms geç geliyordu. Önceki ayar: %lld ms.", 50LL, 40LL), true},
      {AVSyncCenter::Done{R{8, 0, 9.5}}, localized("Ses ile görüntü eşit"),
       localized("Ölçülen fark %lld ms; ayar değişmedi (%lld ms).", 8LL, 9LL), false},
      // Sound a little late: no delay can help, the old one goes, and no figure is negative.
      {AVSyncCenter::Done{R{-25, 30, 0}}, localized("Ses gecikmesi kaldırıldı"),
       localized("Ses görüntüden ~%lld ms geç geliyordu. Önceki ayar: %lld ms.", 30LL, 30LL), true},
      {AVSyncCenter::Done{R{-70.5, 0, 0}}, localized("Ses görüntüden %lld ms geç geliyor", 71LL),
       localized("Sesi geciktirmek bunu düzeltmez. Mikrofonun kablosuzsa (Bluetooth) kabloyla bağlamayı dene."), false},
  };
  for (const auto& c : cases) {
    const auto m = ClapSyncPanel::messageFor(c.phase);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.detail, c.detail) << c.text.toStdString();
    if (const auto* d = std::get_if<AVSyncCenter::Done>(&c.phase)) {
      EXPECT_EQ(ClapSyncPanel::offersUndo(d->result), c.undo);
    }
  }
}

TEST(AVSyncViews, BannerTexts) {
  // 734 is told in full while the button offers 500. 0 still gets a button, for a delay of 0; -40
  // gets none.
  const struct {
    double measured;
    QString first;
    std::optional<long long> apply;
  } cases[] = {
      {125, localized("Görüntü sesten ~%lld ms geç görünüyor", 125LL), 130},
      {734, localized("Görüntü sesten ~%lld ms geç görünüyor", 734LL), 500},
      {0, localized("Görüntü sesten ~%lld ms geç görünüyor", 0LL), 0},
      {-40, localized("Ses görüntüden geç geliyor (~%lld ms)", 40LL), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto t = SyncSuggestionBanner::textsFor({QStringLiteral("mic"), QStringLiteral("Mikrofon"), c.measured, 20});
    EXPECT_EQ(t.first, c.first);
    EXPECT_EQ(t.applyMs, c.apply) << c.measured;
    EXPECT_EQ(t.second, c.measured < 0 ? localized("%@: sesi geciktirmek bunu düzeltmez; mikrofon kablosuzsa kabloyla bağla.", QStringLiteral("Mikrofon"))
                                       : localized("%@ · dudaklardan ölçüldü · şu anki ayar %lld ms", QStringLiteral("Mikrofon"), 20LL));
  }
}

// The banner slides in from above and must come to rest exactly in place; on
// leaving it keeps its row until it is gone, and a suggestion arriving while
// it leaves keeps it.
TEST(AVSyncViews, BannerSlidesInAndAway) {
  FrameStore store;
  // Real motions, so that the stages between can be looked at.
  StudioMotion::setInstant(false);
  AudioCenter audio{Defaults::shared()};
  AVSyncCenter center(audio, Defaults::shared(), store);
  SyncSuggestionBanner banner(center);
  banner.resize(600, banner.sizeHint().height());
  QSignalSpy presence(&banner, &SyncSuggestionBanner::presentChanged);
  EXPECT_FALSE(banner.present());
  const AVSyncCenter::Suggestion s{QStringLiteral("mic"), QStringLiteral("Mikrofon"), 120, 0};
  center.setSuggestion(s);
  ASSERT_TRUE(banner.present());
  EXPECT_LT(banner.shown(), 0.01);
  // 13 for a height of 46; before the slide the button stands above that, at about -33.
  const int restY = (banner.height() - 20) / 2;
  EXPECT_LT(banner.closeButton()->y(), restY);
  EXPECT_GT(test::settleMotions(&banner), 0);
  EXPECT_DOUBLE_EQ(banner.shown(), 1.0);
  EXPECT_EQ(banner.graphicsEffect(), nullptr) << "at rest the strip is fully opaque";
  EXPECT_EQ(banner.closeButton()->y(), restY);
  EXPECT_EQ(banner.applyButton()->y(), (banner.height() - 22) / 2);

  center.setSuggestion(std::nullopt);
  EXPECT_TRUE(banner.present()) << "the row stays while the strip slides away";
  // Part of the way out, so the new suggestion meets a strip that is still present and slides it
  // back from where it is.
  test::halfwayMotions(&banner, 0.2);
  EXPECT_TRUE(banner.present());
  center.setSuggestion(s);
  test::settleMotions(&banner);
  EXPECT_TRUE(banner.present()) << "a new suggestion while leaving keeps the banner";
  EXPECT_DOUBLE_EQ(banner.shown(), 1.0);

  center.setSuggestion(std::nullopt);
  test::settleMotions(&banner);
  EXPECT_FALSE(banner.present());
  EXPECT_TRUE(banner.isHidden());
  // One signal for the arrival and one for the final leave; the leave that was broken off sends
  // none.
  ASSERT_EQ(presence.count(), 2);
  EXPECT_FALSE(presence.at(1).at(0).toBool());
}

// The clap dots fade in with listening and light up one by one; the panel's
// height and content spring to each new phase and end fully shown.
TEST(AVSyncViews, PanelFollowsThePhaseInMotion) {
  FrameStore store;
  StudioMotion::setInstant(false);
  AudioCenter audio{Defaults::shared()};
  AVSyncCenter center(audio, Defaults::shared(), store);
  center.cameraSource = [] { return std::optional<QString>(); };
  AudioChannel ch(QStringLiteral("mic"), std::make_shared<AudioInput>());
  ClapSyncPanel panel(ch, center, {});
  EXPECT_EQ(panel.dotsOpacity(), 0);

  center.setPhase(AVSyncCenter::Listening{0});
  test::settleMotions(&panel);
  EXPECT_DOUBLE_EQ(panel.dotsOpacity(), 1.0);
  EXPECT_DOUBLE_EQ(panel.phaseShown(), 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.dotLight(i), 0) << i;
  const int listeningHeight = panel.height();

  center.setPhase(AVSyncCenter::Listening{1});
  test::halfwayMotions(&panel, 0.05);
  EXPECT_GT(panel.dotLight(0), 0);
  EXPECT_LT(panel.dotLight(0), 1);
  test::settleMotions(&panel);
  EXPECT_DOUBLE_EQ(panel.dotLight(0), 1.0);
  EXPECT_EQ(panel.dotLight(1), 0);
  EXPECT_EQ(panel.height(), listeningHeight) << "a clap count alone keeps the panel's height";

  // More claps than dots: the count must not reach past the third.
  center.setPhase(AVSyncCenter::Listening{4});
  test::settleMotions(&panel);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(panel.dotLight(i), 1.0) << i;

  center.setPhase(AVSyncCenter::Done{AVSyncCenter::Result{126, 0, 130}});
  EXPECT_LT(panel.phaseShown(), 0.01) << "the new phase's content fades in";
  test::halfwayMotions(&panel, 0.1);
  EXPECT_GT(panel.dotsOpacity(), 0) << "the dots fade out rather than vanish";
  EXPECT_DOUBLE_EQ(panel.dotLight(2), 1.0);
  test::settleMotions(&panel);
  EXPECT_EQ(panel.dotsOpacity(), 0);
  EXPECT_DOUBLE_EQ(panel.phaseShown(), 1.0);
  // Opened with the result already there, so its height has come about without a change of phase.
  ClapSyncPanel opened(ch, center, {});
  EXPECT_EQ(panel.height(), opened.height()) << "the spring ends at the height the result needs";

  // A new run starts with its dots unlit.
  center.setPhase(AVSyncCenter::Listening{0});
  test::settleMotions(&panel);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.dotLight(i), 0) << i;
}

// With PELLAVO_AVSYNC_PNG set to a folder: the panel and the banner in their
// states, dark and light, for a look.
TEST(AVSyncViews, Snapshots) {
  FrameStore store;
  const QString folder = qEnvironmentVariable("PELLAVO_AVSYNC_PNG");
  // Skipped in an ordinary run; the pictures are for the eye and nothing compares them.
  if (folder.isEmpty()) GTEST_SKIP() << "PELLAVO_AVSYNC_PNG not set";
  QDir().mkpath(folder);
  FakeMediaClock clock(50);
  PixelBufferRef picture = PixelBuffer::make(1280, 720, PixelFormat::bgra);
  // Wraps the picture's own memory without a copy, so what is drawn lands in the picture; the row
  // length must be passed, as rows may be padded.
  QImage drawn(picture->row(0), 1280, 720, picture->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(QColor(40, 60, 90));
  for (int y = 200; y < 520; ++y)
    for (int x = 520; x < 760; ++x) drawn.setPixelColor(x, y, QColor(210, 170, 140));
  store.put(picture, QStringLiteral("av:snapcam"));
  AudioChannel ch(QStringLiteral("mic"), std::make_shared<AudioInput>());
  ch.setName(QStringLiteral("Yaka Mikrofonu"));
  AudioCenter audio{Defaults::shared()};
  using R = AVSyncCenter::Result;
  const struct {
    const char* name;
    AVSyncCenter::Phase phase;
    bool camera;
  } states[] = {
      {"bos", AVSyncCenter::Idle{}, false},
      {"bekliyor", AVSyncCenter::Idle{}, true},
      {"dinliyor", AVSyncCenter::Listening{2}, true},
      {"degisti", AVSyncCenter::Done{R{126, 0, 130}}, true},
      {"ayni", AVSyncCenter::Done{R{8, 0, 0}}, true},
      {"gec", AVSyncCenter::Done{R{-70, 0, 0}}, true},
      {"hata", AVSyncCenter::Failed{QStringLiteral("Alkışlar görüntüde seçilemedi. Ellerin kamerada görünsün, yeniden dene.")}, true},
  };
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    const QString look = a == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    for (const auto& st : states) {
      // Declared before the window, so the window and the panel in it are destroyed while the
      // center still exists.
      AVSyncCenter center(audio, Defaults::shared(), store);
      const bool camera = st.camera;
      center.cameraSource = [camera] { return camera ? std::optional<QString>(QStringLiteral("av:snapcam")) : std::nullopt; };
      center.setPhase(st.phase);
      QWidget window;
      setWindowAppearance(&window, a);
      window.setAutoFillBackground(true);
      QPalette pal = window.palette();
      pal.setColor(QPalette::Window, Palette::raised.in(a));
      window.setPalette(pal);
      auto* panel = new ClapSyncPanel(ch, center, {}, &window);
      window.resize(panel->sizeHint().expandedTo(QSize(ClapSyncPanel::kWidth, 10)));
      window.show();
      QCoreApplication::processEvents();
      // A second sizing after the events have run, as the first went by the hint from before the
      // window was shown.
      panel->adjustSize();
      window.resize(panel->size());
      QCoreApplication::processEvents();
      EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/panel-%1-%2.png").arg(QString::fromLatin1(st.name), look)));
      if (st.camera && std::holds_alternative<AVSyncCenter::Listening>(st.phase)) {
        // Mid-way from the third clap to the result: the height growing, the result fading in, the dots fading out.
        center.setPhase(AVSyncCenter::Listening{3});
        // Settled first, so that the motion caught below is the change to the result and not the
        // third dot lighting up.
        test::settleMotions(panel);
        center.setPhase(AVSyncCenter::Done{R{126, 0, 130}});
        test::halfwayMotions(panel, 0.12);
        window.resize(ClapSyncPanel::kWidth, 370);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/panel-gecis-%1.png").arg(look)));
        test::settleMotions(panel);
      }
      center.setPhase(AVSyncCenter::Idle{});
    }
    for (double measured : {215.0, -40.0}) {
      AVSyncCenter center(audio, Defaults::shared(), store);
      // Set before the banner exists: its constructor finds the suggestion and starts the slide.
      center.setSuggestion(AVSyncCenter::Suggestion{QStringLiteral("mic"), QStringLiteral("Yaka Mikrofonu"), measured, 0});
      QWidget window;
      setWindowAppearance(&window, a);
      window.setAutoFillBackground(true);
      QPalette pal = window.palette();
      pal.setColor(QPalette::Window, Palette::stage.in(a));
      window.setPalette(pal);
      window.resize(640, 62);
      auto* banner = new SyncSuggestionBanner(center, &window);
      banner->setGeometry(8, 8, 624, banner->sizeHint().height());
      window.show();
      // Caught on the way in for the first picture, then at rest for the second.
      test::halfwayMotions(banner, 0.2);
      QCoreApplication::processEvents();
      EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/banner-%1-giris-%2.png").arg(qint64(measured)).arg(look)));
      test::settleMotions(banner);
      QCoreApplication::processEvents();
      EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/banner-%1-%2.png").arg(qint64(measured)).arg(look)));
    }
  }
}

}  // namespace
}  // namespace pellavo
