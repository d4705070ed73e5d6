// When a file's window is heard again from where its words ended: for speech
// the decoder left out, never for the music after a sentence. Real speakers'
// sentences and real recorded music through the real whisper-tiny.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/WhisperWords.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace pellavo {
namespace {

double rms(const std::vector<float>& x) {
  return x.empty() ? 0.0 : std::sqrt(std::inner_product(x.begin(), x.end(), x.begin(), 0.0) / double(x.size()));
}

// `seconds` of `score` from a minute in (past its opening's quiet), `db` under `speech`'s level.
std::vector<float> musicUnder(const std::vector<float>& score, const std::vector<float>& speech, double seconds, double db) {
  const auto from = score.begin() + 60 * 16000;
  std::vector<float> piece(from, from + ptrdiff_t(seconds * 16000));
  const double gain = rms(speech) * std::pow(10.0, db / 20) / std::max(rms(piece), 1e-9);
  for (float& v : piece) v = float(v * gain);
  return piece;
}

std::vector<float> then(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

QStringList normalized(const QString& text) {
  QStringList out;
  for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (QString w = normalizedWord(piece); !w.isEmpty()) out << w;
  return out;
}

struct Heard {
  QStringList words;
  double lastEnd = 0;
  int windows = 0;  // encodings: each window's first, coldest attempt
};

Heard transcribe(const WhisperPack& pack, const std::vector<float>& sound, const char* language) {
  Heard h;
  const WhisperOptions options = WhisperOptions::forCutting(QString::fromLatin1(language));
  auto words = whisperTranscribe(pack, sound, options, {}, [&](const WhisperAttempt& a) {
    if (a.temperature == options.temperature) ++h.windows;
  });
  EXPECT_TRUE(words);
  if (!words) return h;
  std::vector<SilenceCut::Span> spans;
  for (const WhisperWord& w : *words) spans.push_back({w.start, w.end, w.text, {}, {}});
  for (const SilenceCut::Span& s : withoutInventedPieces(joinPieces(spans))) {
    h.words << normalized(s.text.value_or(QString()));
    h.lastEnd = std::max(h.lastEnd, s.end);
  }
  return h;
}

class WhisperHearAgainTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(WhisperHearAgainTest, MusicAfterASentenceIsNotHeardAgainButASentenceAfterItIs) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  NEED_MUSIC(music);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
  ASSERT_TRUE(engine.load(folder, {}));
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack);
  auto score = SilenceCut::readMono16k(QDir(music).filePath(QStringLiteral("frontiers.wav")));
  ASSERT_TRUE(score);
  ASSERT_GT(score->size(), size_t(90 * 16000));
  struct Case {
    const char* what;
    const char* name;
    const char* language;
    double musicSeconds, musicDb;
    bool saidAgain;  // the sentence is said once more after the music
    int windows;
  };
  const Case cases[] = {
      // A sentence that ends into twenty seconds of music as loud as a
      // film's bed: the music counts as voice the decoder did not write,
      // yet it is no speech, and one window holds it all.
      {"english into music", "english", "en", 20, -12, false, 1},
      {"turkish into music", "turkish", "tr", 20, -12, false, 1},
      // The same music as loud as the speech, and the sentence said again
      // after it: whisper-tiny's first window writes the first sentence
      // alone, and the rest of it is heard again for the second.
      {"english said again after music", "english", "en", 20, -6, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto speech = SilenceCut::readMono16k(QDir(samples).filePath(QString::fromLatin1(c.name) + QStringLiteral(".wav")));
    ASSERT_TRUE(speech);
    const double said = double(speech->size()) / 16000;
    std::vector<float> sound = then(*speech, musicUnder(*score, *speech, c.musicSeconds, c.musicDb));
    if (c.saidAgain) sound = then(sound, *speech);
    const Heard h = transcribe(**pack, sound, c.language);
    EXPECT_EQ(h.windows, c.windows) << h.words.join(QLatin1Char(' ')).toStdString();
    if (c.saidAgain) EXPECT_GE(h.lastEnd, said + c.musicSeconds + said / 2) << h.words.join(QLatin1Char(' ')).toStdString();
    else EXPECT_LE(h.lastEnd, said + 1.0) << h.words.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(h.words.size(), c.saidAgain ? 8 : 4);
  }
}

}  // namespace
}  // namespace pellavo
