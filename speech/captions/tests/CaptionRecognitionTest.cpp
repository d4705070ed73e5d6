#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/CaptionFeeder.h"
#include "speech/captions/Captions.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/captions/testing/CaptionFakes.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

using test::FakeScheduler;
using test::hooked;

class CaptionRecognitionTest : public ::testing::Test {
 protected:
  WhisperModel speechModel{WhisperModel::studioOptions(Defaults::shared())};  // the test's own, as the studio makes its one
  CaptionRecognitionTest() { Defaults::shared().remove(u"captions"_s); }
  ~CaptionRecognitionTest() override {
    captions.reset();
    FakeScheduler::settle();
  }
  Captions& make() {
    Captions::Services links;
    links.channels = [this] {
      QList<AudioChannel*> out;
      for (auto& ch : channels) out << ch.get();
      return out;
    };
    links.recognizer = &recognizer;
    links.after = scheduler.get();
    captions = std::make_unique<Captions>(feed, speechModel, std::move(links));
    return *captions;
  }

  FakeScheduler scheduler;
  test::FakeRecognizer recognizer;
  CaptionFeed feed;
  std::vector<std::unique_ptr<AudioChannel>> channels;
  std::unique_ptr<Captions> captions;
};

TEST_F(CaptionRecognitionTest, FailuresWaitLongerAndOwnRetriesLeaveTheWaitAlone) {
  test::LogCapture log;
  Captions& c = make();
  c.setLanguage(u"en_US"_s);
  recognizer.model = false;
  c.setHasLayers(true);
  const QString noModel = localized("Bu dil için konuşma modeli yok");
  EXPECT_EQ(c.state(), Captions::State{Captions::State::Failed{noModel}});
  scheduler.advance(2);
  scheduler.advance(4);
  // The model appears but nothing can be listened to: its own 3 s.
  recognizer.model = true;
  scheduler.advance(8);
  EXPECT_EQ(c.state(), Captions::State{Captions::State::Failed{localized("Dinlenecek mikrofon yok")}});
  recognizer.model = false;
  scheduler.advance(3);
  EXPECT_EQ(scheduler.requested, (std::vector<double>{2, 4, 8, 3, 16}));
  EXPECT_EQ(log.count(u"[altyazı] "_s + noModel), 2);
  EXPECT_EQ(log.count(u"[altyazı] "_s + localized("Dinlenecek mikrofon yok")), 1);
  // The spoken default has no model at all.
  c.setLanguage(u"tr_TR"_s);
  EXPECT_EQ(c.state(), Captions::State{Captions::State::Failed{noModel}});
}

TEST_F(CaptionRecognitionTest, ALatePassLeavesTheNewerPassHooked) {
  channels.push_back(test::fakeChannel(u"mic"_s, u"Mikrofon"_s, true, true));
  Captions& c = make();
  c.setLanguage(u"en_US"_s);
  c.setHasLayers(true);
  ASSERT_TRUE(c.state().is<Captions::State::Listening>());
  const int64_t first = c.sessionToken();
  c.stopListening();
  c.startListening();
  EXPECT_EQ(c.sessionToken(), first + 1);
  // The old pass wakes only now and detaches with its old token.
  FakeScheduler::settle();
  EXPECT_TRUE(c.state().is<Captions::State::Listening>());
  EXPECT_TRUE(hooked(*channels[0]->input, c));
  c.detach(first);
  EXPECT_TRUE(hooked(*channels[0]->input, c));
  c.detach(c.sessionToken());
  EXPECT_FALSE(hooked(*channels[0]->input, c));
}

TEST_F(CaptionRecognitionTest, NoFeederOutlivesItsPassOrItsController) {
  // A feeder left running reads the controller's ring after it is gone.
  channels.push_back(test::fakeChannel(u"mic"_s, u"Mikrofon"_s, true, true));
  Captions& c = make();
  c.setLanguage(u"en_US"_s);
  c.setHasLayers(true);
  ASSERT_TRUE(c.state().is<Captions::State::Listening>());
  EXPECT_EQ(*recognizer.live, 1);
  c.stopListening();
  EXPECT_EQ(*recognizer.live, 0);
  c.startListening();
  ASSERT_EQ(*recognizer.live, 1);
  captions.reset();
  EXPECT_EQ(*recognizer.live, 0);
}

// A recogniser that hears a word in each 100 ms of sound, twelve in all, and
// closes the utterance after three seconds: its results follow the sound
// alone, whatever the time of day.
class WordPerTenthRecognizer final : public SpeechRecognizer {
 public:
  static constexpr int kWords = 12;
  bool hasModel(const QString&) const override { return true; }
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    struct Words final : Session {
      size_t fed = 0;
      Result<void> feed(const float*, size_t count, std::vector<RecognitionResult>& out) override {
        const size_t before = fed / 1600;
        fed += count;
        for (size_t k = before + 1; k <= fed / 1600; ++k) {
          if (k > size_t(kWords) && k != 30) continue;
          RecognitionResult r;
          r.final = k == 30;
          QStringList words;
          for (size_t i = 1; i <= std::min(k, size_t(kWords)); ++i) {
            words << u"söz%1"_s.arg(i);
            r.words.push_back({words.last(), 0.1 * double(i - 1), 0.1 * double(i)});
          }
          r.text = words.join(u' ');
          out.push_back(std::move(r));
        }
        return {};
      }
      Result<void> finish(std::vector<RecognitionResult>&) override { return {}; }
    };
    return std::unique_ptr<Session>(std::make_unique<Words>());
  }
};

// The chunks to translate are cut where the words settled in the sound: a
// main thread too busy to take the results as they come (a loaded machine)
// gets them late and all at once, and cuts the same chunks as one that kept up.
TEST(CaptionChunkTest, TheSameSoundCutsTheSameChunksHoweverLateItsResultsArrive) {
  WordPerTenthRecognizer recognizer;
  std::vector<QStringList> cut;
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "keeping up");
    CaptionFeed feed;
    Captions::Services links;
    links.recognizer = &recognizer;
    WhisperModel speechModel(WhisperModel::studioOptions(Defaults::shared()));
    Captions c(feed, speechModel, std::move(links));
    c.labInput = true;
    c.setLanguage(u"tr_TR"_s);
    feed.setTranslating(true, u"tr"_s);
    c.setHasLayers(true);
    ASSERT_TRUE(c.state().is<Captions::State::Listening>()) << c.state().describe().toStdString();
    if (busy) {
      ASSERT_TRUE(test::waitUntil([&] { return !feed.snapshot().live.isEmpty(); }));
      // Busy elsewhere while the words come and settle in the sound.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !feed.snapshot().segments.isEmpty(); }));
    c.setHasLayers(false);
    cut.push_back(feed.snapshot().chunks);
    // Words settled while more were said: cut before the utterance closed.
    EXPECT_GE(cut.back().size(), 2) << cut.back().join(u" | "_s).toStdString();
    EXPECT_EQ(cut.back().join(u' ').split(u' ').size(), WordPerTenthRecognizer::kWords);
  }
  EXPECT_EQ(cut[0], cut[1]);
}

TEST(CaptionFeederTest, ALateWakeRestartsTheSchedule) {
  struct Row {
    double previous, now, next;
  };
  for (const Row& r : {Row{10.0, 10.05, 10.0}, Row{10.0, 10.9, 10.0}, Row{10.0, 11.2, 11.2}, Row{10.0, 9.9, 10.0}})
    EXPECT_DOUBLE_EQ(CaptionFeeder::nextDeadline(r.previous, r.now), r.next) << r.now;
}

// Interleaved 48 kHz stereo floats of an English sentence spoken by espeak-ng.
std::vector<float> spokenEnglish(const QString& folder) {
  const QString wav = folder + u"/speech.wav"_s;
  const QString raw = folder + u"/speech.raw"_s;
  if (QProcess::execute(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, u"140"_s, u"-w"_s, wav,
                                         u"hello world this is a test of live captions"_s}) != 0)
    return {};
  if (QProcess::execute(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, wav, u"-f"_s, u"f32le"_s, u"-ac"_s, u"2"_s,
                                      u"-ar"_s, u"48000"_s, raw}) != 0)
    return {};
  QFile f(raw);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  std::vector<float> out(static_cast<size_t>(bytes.size()) / sizeof(float));
  std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
  return out;
}

TEST(CaptionPocketSphinxTest, SpokenEnglishThroughTheRingReachesTheFeed) {
  Defaults::shared().remove(u"captions"_s);
  QTemporaryDir dir;
  const std::vector<float> sound = spokenEnglish(dir.path());
  ASSERT_FALSE(sound.empty()) << "espeak-ng and ffmpeg make the fixture";
  CaptionFeed feed;
  // The stand-in hears where the user switched the speech model off.
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  WhisperModel::Options options = WhisperModel::studioOptions(Defaults::shared());
  options.defaults = &defaults;
  options.supportFolder = dir.filePath(u"Whisper"_s);
  WhisperModel speechModel(std::move(options));
  speechModel.setEnabled(false);
  Captions c(feed, speechModel);
  c.labInput = true;
  c.setLanguage(u"en_US"_s);
  EXPECT_TRUE(c.standIn(u"en_US"_s));
  c.setHasLayers(true);
  ASSERT_TRUE(test::waitUntil([&] { return c.state().is<Captions::State::Listening>(); }));
  EXPECT_EQ(c.sourceName(), u"deneme sesi"_s);
  // Fed at about real time, as a capture thread would.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int64_t frames = static_cast<int64_t>(sound.size() / 2);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t at = 0; at < frames && !stop; at += 2400) {
      c.ring().write(sound.data() + 2 * at, std::min<int64_t>(2400, frames - at));
      std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * (at / 2400 + 1)));
    }
  });
  const bool heard = test::waitUntil([&] { return !feed.snapshot().segments.isEmpty(); }, 60);
  stop = true;
  writer.join();
  ASSERT_TRUE(heard);
  // The words themselves depend on the small model; a final text of several words is what counts.
  EXPECT_GE(feed.snapshot().segWords, 3) << feed.snapshot().segments.join(u' ').toStdString();
  c.stopListening();
}

}  // namespace
}  // namespace pellavo
