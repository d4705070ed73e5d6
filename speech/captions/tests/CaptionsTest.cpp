/*
 * These tests run Captions against a fake recogniser, scheduler and clock, with made-up channels
 * in place of microphones, so they can check its rules without decoding any speech. Each fixture
 * test builds a Captions through make(), changes the settings or the fixture's fields, and reads
 * the result back from the object, the feed or the stored defaults. Timed work moves only when a
 * test settles or advances the scheduler. The settings live in the shared Defaults, so the fixture
 * clears them before each test. The ring and the demo captions are checked here too.
 */
#include "audio/mix/MixState.h"
#include "platform/MediaClock.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/captions/testing/CaptionFakes.h"
#include "support/Defaults.h"

#include <QJsonObject>

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using test::FakeScheduler;
using test::hooked;

// The services handed to Captions capture this fixture and read its fields when they are called,
// so a test may change guests, names or slot after make(). Captions also gets raw pointers to the
// recogniser and the mixer, so these must outlive it.
class CaptionsTest : public ::testing::Test {
 protected:
  WhisperModel speechModel{WhisperModel::studioOptions(Defaults::shared())};  // the test's own, as the studio makes its one
  // Defaults::shared() is common to the tests of a process; without the removal, one test's
  // settings would be the next one's starting point.
  CaptionsTest() { Defaults::shared().remove(u"captions"_s); }
  // Captions goes first and the scheduler is settled after it, while the fields that queued work
  // may still refer to are alive; members are destroyed only after this body has run.
  ~CaptionsTest() override {
    captions.reset();
    FakeScheduler::settle();
  }
  // Replaces the Captions of an earlier call, so a reference returned before is dead afterwards.
  // The new object is built before the old one is destroyed, and for that moment both exist on the
  // same feed.
  Captions& make(bool withChannels = true) {
    Captions::Services links;
    if (withChannels) links.channels = [this] { return channelList(); };
    links.mix = [this] { return &mix; };
    links.liveGuests = [this] { return guests; };
    links.captionNames = [this] { return names; };
    links.speakerSlot = [this] { return slot; };
    // Slot 0 is the host, 1 and 2 give numbered guests, and from 3 on there is no name.
    links.speakerName = [](int s) -> std::optional<QString> {
      if (s == 0) return u"Ev sahibi"_s;
      if (s <= 2) return u"Konuk %1"_s.arg(s);
      return std::nullopt;
    };
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
    return *captions;
  }
  // The pointers are borrowed: the fixture's channels own the objects, and clearing that vector
  // ends them.
  QList<AudioChannel*> channelList() {
    QList<AudioChannel*> out;
    for (auto& ch : channels) out << ch.get();
    return out;
  }

  FakeMediaClock clock{500};
  FakeScheduler scheduler;
  test::FakeRecognizer recognizer;
  CaptionFeed feed;
  MixState mix;
  std::vector<std::unique_ptr<AudioChannel>> channels;
  int guests = 0;
  bool names = false;
  int slot = 0;
  std::unique_ptr<Captions> captions;
};

TEST_F(CaptionsTest, SettingsDefaultsAndStore) {
  Captions& c = make();
  EXPECT_TRUE(c.enabled());
  EXPECT_EQ(c.language(), Captions::defaultLanguage(appLanguage())) << "the interface's language";
  EXPECT_FALSE(c.languageChosen());
  EXPECT_TRUE(c.translateTo().isEmpty());
  EXPECT_FALSE(c.sourceID());
  EXPECT_FALSE(c.listeningTaskExists());
  c.setSourceID(u"mic"_s);
  c.setTranslateTo(u"en"_s);
  // The language nobody chose is not stored as if it had been.
  EXPECT_EQ(Defaults::shared().value(u"captions"_s).toObject(),
            (QJsonObject{{u"enabled"_s, true}, {u"translateTo"_s, u"en"_s}, {u"source"_s, u"mic"_s}}));
  c.setLanguage(u"en_US"_s);
  EXPECT_TRUE(c.languageChosen());
  EXPECT_EQ(Defaults::shared().value(u"captions"_s).toObject(),
            (QJsonObject{{u"enabled"_s, true}, {u"language"_s, u"en_US"_s}, {u"translateTo"_s, u"en"_s},
                         {u"source"_s, u"mic"_s}}));
  // An unknown code is refused in one sentence, and nothing is stored.
  c.setLanguage(u"xx_XX"_s);
  EXPECT_EQ(c.language(), u"en_US"_s);
  EXPECT_EQ(c.state(), Captions::State{Captions::State::Failed{localized("Bu konuşma dili bilinmiyor: %@", "xx_XX")}});
  EXPECT_EQ(Defaults::shared().value(u"captions"_s).toObject().value(u"language"_s), u"en_US"_s);
  // No source removes the key from the stored dictionary instead of leaving an empty value behind.
  c.setSourceID(std::nullopt);
  EXPECT_FALSE(Defaults::shared().value(u"captions"_s).toObject().contains(u"source"_s));
  // A lab run never writes the settings.
  Defaults::shared().remove(u"captions"_s);
  c.labInput = true;
  c.setEnabled(false);
  EXPECT_FALSE(Defaults::shared().contains(u"captions"_s));
  c.labInput = false;
  // A stored dictionary with a wrong type falls back field by field.
  (void)Defaults::shared().set(u"captions"_s, QJsonObject{{u"enabled"_s, u"yes"_s}, {u"language"_s, u"en_US"_s}});
  // Built on the same feed without services, this one takes its settings from the dictionary just
  // stored: the string "yes" is no boolean, so enabled is the default true, while the language
  // beside it is still taken.
  Captions again(feed, speechModel);
  EXPECT_TRUE(again.enabled());
  EXPECT_EQ(again.language(), u"en_US"_s);
}

// A fresh studio listens in the interface language, heard yet or not (its
// model is offered then); a choice once made stays, heard or not; a stored
// code the studio does not know is not taken.
TEST_F(CaptionsTest, TheSpokenLanguageDefaultsToTheInterfaceLanguage) {
  struct Case {
    const char* name;
    QString app;
    QStringList heard;
    std::optional<QString> stored;
    QString language;
  };
  const Case cases[] = {
      {"Turkish interface, Turkish heard", u"tr"_s, {u"tr_TR"_s, u"en_US"_s}, std::nullopt, u"tr_TR"_s},
      {"Turkish interface, only English heard", u"tr"_s, {u"en_US"_s}, std::nullopt, u"tr_TR"_s},
      {"Turkish interface, nothing heard", u"tr"_s, {}, std::nullopt, u"tr_TR"_s},
      {"English interface, Turkish heard too", u"en"_s, {u"tr_TR"_s, u"en_US"_s}, std::nullopt, u"en_US"_s},
      {"Turkish chosen, not heard", u"en"_s, {u"en_US"_s}, u"tr_TR"_s, u"tr_TR"_s},
      {"English chosen, Turkish interface heard", u"tr"_s, {u"tr_TR"_s}, u"en_US"_s, u"en_US"_s},
      {"Detect chosen", u"tr"_s, {u"tr_TR"_s}, u"auto"_s, u"auto"_s},
      {"an unknown code stored", u"tr"_s, {u"tr_TR"_s}, u"zz_ZZ"_s, u"tr_TR"_s},
  };
  // The interface language is global to the process, so it is kept here and put back after the
  // loop. The checks in between are EXPECTs, which carry on after a failure, so the last line is
  // still reached.
  const QString app = appLanguage();
  for (const Case& k : cases) {
    // The stored choice, the recogniser's locales and the interface language must all be in place
    // before make(), because the checks read what a new Captions settles on by itself.
    Defaults::shared().remove(u"captions"_s);
    if (k.stored) (void)Defaults::shared().set(u"captions"_s, QJsonObject{{u"language"_s, *k.stored}});
    recognizer.locales = k.heard;
    setAppLanguage(k.app);
    Captions& c = make();
    EXPECT_EQ(c.language(), k.language) << k.name;
    // An empty optional equals no string, so a case with nothing stored expects false. The unknown
    // code expects false too: "zz_ZZ" is not the "tr_TR" that was settled on.
    EXPECT_EQ(c.languageChosen(), k.stored == k.language) << k.name;
    // Another setting written keeps the language as it was stored, or absent.
    c.setEnabled(true);
    // For the unknown code the expected value is empty: writing another setting drops "zz_ZZ" from
    // the dictionary.
    EXPECT_EQ(Defaults::shared().value(u"captions"_s).toObject().value(u"language"_s).toString(),
              k.stored == k.language ? k.language : QString()) << k.name;
    QStringList heard;
    for (const CaptionLanguage& l : c.heardLanguages()) heard << l.id;
    // The expected list follows the order of spokenLanguages(), not the order in which the
    // recogniser names its locales.
    QStringList expected;
    for (const CaptionLanguage& l : Captions::spokenLanguages())
      if (k.heard.contains(l.id)) expected << l.id;
    EXPECT_EQ(heard, expected) << k.name;
  }
  setAppLanguage(app);
}

// The rows spell out two rules: captions are visible when enabled and a layer shows them, and
// listening runs when they are visible or a trigger wants it. With enabled off, layers on and a
// trigger, it listens but shows nothing. No channel exists here, so the task is checked, not that
// it reaches Listening.
TEST_F(CaptionsTest, ReconcileTable) {
  struct Row {
    bool enabled, layers, trigger;
    bool listening, visible;
  };
  const std::vector<Row> rows = {
      {true, false, false, false, false}, {true, true, false, true, true},   {false, true, false, false, false},
      {false, false, true, true, false},  {true, false, true, true, false},  {false, true, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.enabled << r.layers << r.trigger);
    Captions& c = make();
    c.setEnabled(r.enabled);
    c.setHasLayers(r.layers);
    c.setTriggerListening(r.trigger);
    EXPECT_EQ(c.listeningTaskExists(), r.listening);
    EXPECT_EQ(feed.snapshot().visible, r.visible);
    c.setHasLayers(false);
    c.setTriggerListening(false);
    EXPECT_FALSE(c.listeningTaskExists());
    EXPECT_TRUE(c.state().is<Captions::State::Off>());
  }
}

// The chosen channel wins if it is still there, then the first one switched on, then the first
// available. A pick can still fail to attach: with A unavailable and B available but off, B is
// picked and the failure asks for it to be opened.
TEST_F(CaptionsTest, SourceChoiceTable) {
  struct Row {
    const char* name;
    std::vector<std::tuple<QString, bool, bool, bool>> chans;  // name, on, running, available
    std::optional<QString> chosen;
    std::optional<QString> picked;     // channel name
    std::optional<QString> failure;
  };
  auto closed = [](const QString& name) { return localized("%@ kanalı kapalı; Ses panelinden aç", name); };
  const std::vector<Row> rows = {
      {"nothing", {}, {}, {}, localized("Dinlenecek mikrofon yok")},
      {"first switched on", {{u"A"_s, false, false, true}, {u"B"_s, true, true, true}}, {}, u"B"_s, {}},
      {"first available", {{u"A"_s, false, false, false}, {u"B"_s, false, false, true}}, {}, u"B"_s, closed(u"B"_s)},
      {"chosen one", {{u"A"_s, true, true, true}, {u"B"_s, true, true, true}}, u"B"_s, u"B"_s, {}},
      {"chosen one is gone", {{u"A"_s, true, true, true}}, u"Z"_s, u"A"_s, {}},
      {"switched on, not running", {{u"A"_s, true, false, true}}, {}, u"A"_s, closed(u"A"_s)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    channels.clear();
    for (const auto& [n, on, running, available] : r.chans) channels.push_back(test::fakeChannel(n, n, on, running, available));
    // System sound is on and running in every row, yet the row "nothing" expects no pick: it must
    // never stand in for a microphone.
    auto system = test::fakeChannel(u"sys"_s, u"Sistem"_s, true, true);
    system->isSystem = true;
    channels.push_back(std::move(system));
    Captions& c = make();
    c.setSourceID(r.chosen);
    AudioChannel* ch = c.pickChannel();
    EXPECT_EQ(ch ? std::optional(ch->name()) : std::nullopt, r.picked);
    const auto failure = c.attachSource();
    EXPECT_EQ(failure ? std::optional(failure->text) : std::nullopt, r.failure);
    if (failure) {
      EXPECT_EQ(failure->retry, 3.0);
    } else {
      EXPECT_TRUE(hooked(*ch->input, c));
    }
    // The name is expected even where attaching failed, so the source can be named while it is
    // closed.
    EXPECT_EQ(c.sourceName(), r.picked);
  }
}

// The recogniser's count of openings must stay at 1 through both switches: only the source feeding
// the ring changes, and the running pass goes on.
TEST_F(CaptionsTest, GuestsSwitchToTheVoiceTapWithoutANewPass) {
  channels.push_back(test::fakeChannel(u"mic"_s, u"Mikrofon"_s, true, true));
  Captions& c = make();
  c.setLanguage(u"en_US"_s);
  c.setHasLayers(true);
  FakeScheduler::settle();
  ASSERT_TRUE(c.state().is<Captions::State::Listening>());
  ASSERT_EQ(recognizer.opened, 1);
  AudioInput& input = *channels[0]->input;
  EXPECT_TRUE(hooked(input, c));

  guests = 1;
  c.guestsChanged();
  EXPECT_EQ(c.sourceName(), localized("Konuşanlar"));
  EXPECT_FALSE(hooked(input, c));
  c.ring().empty();
  // Left and right of a single frame. The tap and the ring count frames, so these two floats add
  // one sample, not two.
  const float frames[2] = {0.2f, 0.4f};
  (*mix.voiceTap())(frames, 1);
  EXPECT_EQ(c.ring().count(), 1);
  EXPECT_EQ(recognizer.opened, 1);

  guests = 0;
  c.guestsChanged();
  EXPECT_EQ(c.sourceName(), u"Mikrofon"_s);
  EXPECT_TRUE(hooked(input, c));
  EXPECT_FALSE(static_cast<bool>(mix.voiceTap()));
  EXPECT_EQ(recognizer.opened, 1);
}

// A speaker's name is put before the first final line only. The passing text "selam" carries it
// without using it up, so the final line after it is labelled again; the next line from the same
// slot is bare, and a change of slot brings a name back.
TEST_F(CaptionsTest, SpeakerLabels) {
  Captions& c = make();
  names = true;
  guests = 1;
  ASSERT_FALSE(c.attachSource());  // the voice tap
  slot = 1;
  EXPECT_EQ(c.speakerLabel(u"selam"_s, false), u"Konuk 1: selam"_s);
  EXPECT_EQ(c.speakerLabel(u"selam millet"_s, true), u"Konuk 1: selam millet"_s);
  EXPECT_EQ(c.speakerLabel(u"ikinci satır"_s, true), u"ikinci satır"_s);
  slot = 2;
  EXPECT_EQ(c.speakerLabel(u"ben de"_s, true), u"Konuk 2: ben de"_s);
  slot = 0;
  EXPECT_EQ(c.speakerLabel(u"ev sahibi"_s, true), u"Ev sahibi: ev sahibi"_s);
  names = false;
  EXPECT_EQ(c.speakerLabel(u"adsız"_s, true), u"adsız"_s);
}

TEST(CaptionRingTest, OverwritesTheOldestAndReadsWhatItHas) {
  CaptionRing ring;
  std::vector<float> frames(2 * 200000);
  // Both sides of a frame hold its index, so the mono sample equals the index too, and the values
  // read back tell which frames survived.
  for (int i = 0; i < 200000; ++i) frames[2 * i] = frames[2 * i + 1] = static_cast<float>(i);
  ring.write(frames.data(), 200000);
  EXPECT_EQ(ring.count(), CaptionRing::kCapacity);
  std::vector<float> out(CaptionRing::kCapacity);
  EXPECT_EQ(ring.read(out.data(), CaptionRing::kCapacity), CaptionRing::kCapacity);
  EXPECT_EQ(out.front(), 200000 - CaptionRing::kCapacity);
  EXPECT_EQ(out.back(), 199999);
  ring.write(frames.data(), 1000);
  EXPECT_EQ(ring.read(out.data(), 4800), 1000);
  EXPECT_EQ(ring.count(), 0);
}

TEST_F(CaptionsTest, DemoCountsViewersAndYieldsToRealCaptions) {
  CaptionDemo demo(feed);
  demo.after = scheduler.get();
  // Without jitter the words come at fixed times, so the 0.23 s step below brings exactly the
  // second one.
  demo.jitterMs = [] { return 0; };
  demo.start();
  // Two starts stand for two viewers: the first stop leaves the demo running, and only the second
  // ends it.
  demo.start();
  FakeScheduler::settle();
  EXPECT_TRUE(demo.running());
  EXPECT_TRUE(feed.snapshot().demo);
  EXPECT_EQ(feed.snapshot().live, CaptionDemo::sentences()[0].split(u' ')[0]);
  demo.stop();
  EXPECT_TRUE(demo.running());
  scheduler.advance(0.23);
  EXPECT_EQ(captionWords(feed.snapshot().live).size(), 2);

  // Real words take the screen; the demo waits 2 s and writes nothing for 8 s.
  feed.update(u"gerçek"_s, true, false);
  const int64_t realBlock = feed.snapshot().block;
  // 30 steps of 0.25 s make 7.5 s, just short of the 8 s of silence. The 40 steps further down
  // bring the total to 17.5 s, when the demo is back in a newer block. Clock and scheduler are
  // separate fakes and must move together.
  for (int i = 0; i < 30; ++i) {
    clock.advance(0.25);
    scheduler.advance(0.25);
  }
  EXPECT_EQ(feed.snapshot().block, realBlock);
  EXPECT_FALSE(feed.snapshot().demo);
  for (int i = 0; i < 40; ++i) {
    clock.advance(0.25);
    scheduler.advance(0.25);
  }
  EXPECT_TRUE(feed.snapshot().demo);
  EXPECT_GT(feed.snapshot().block, realBlock);

  demo.stop();
  EXPECT_FALSE(demo.running());
  EXPECT_TRUE(feed.snapshot().segments.isEmpty());
  EXPECT_TRUE(feed.snapshot().live.isEmpty());
  // Stopping leaves a block of real captions alone.
  feed.update(u"gerçek"_s, true, false);
  demo.start();
  demo.stop();
  EXPECT_EQ(feed.snapshot().segments, QStringList{u"gerçek"_s});
}

}  // namespace
}  // namespace pellavo
