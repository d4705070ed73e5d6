// A long recording decoded as chunks side by side, on the real whisper-tiny
// and a recording of a real person.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperChunks.h"
#include "speech/whisper/WhisperNet.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/WhisperWords.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace pellavo {
namespace {

struct ChunkedRun {
  std::vector<WhisperWord> words;
  std::vector<double> progress;
  bool progressOnCaller = true;
};

// Sentences of real people, a few seconds of quiet between them, in chunks
// of a few sentences: one worker and several hear the same words, each at
// the place it was said, in order, none twice; the progress only grows and
// comes on the caller's thread.
TEST(WhisperChunksOnAModel, OneWorkerAndSeveralHearTheSameWordsInOrderAndInPlace) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  // Nine sentences of different people, twice over in another order.
  struct Clip {
    std::vector<float> sound;
    QStringList said;
  };
  std::vector<Clip> clips;
  const QDir folder(QDir(samples).filePath(QStringLiteral("clips/en")));
  for (const QString& name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
    auto sound = SilenceCut::readMono16k(folder.filePath(name));
    ASSERT_TRUE(sound) << name.toStdString();
    QFile text(folder.filePath(name.chopped(4) + QStringLiteral(".txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << name.toStdString();
    Clip clip{std::move(*sound), {}};
    for (const QString& w : QString::fromUtf8(text.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      clip.said << normalizedWord(w);
    clips.push_back(std::move(clip));
  }
  ASSERT_GE(clips.size(), size_t(9));

  // Pauses of 4.5 to 8 s, all long enough to be shortened in the windows.
  std::vector<float> audio;
  struct Placed {
    double from, to;
    const Clip* clip;
  };
  std::vector<Placed> placed;
  for (size_t i = 0; i < 2 * clips.size(); ++i) {
    audio.resize(audio.size() + size_t((4.5 + double(i * 7 % 8) * 0.5) * 16000), 0.0f);
    const Clip& clip = clips[i < clips.size() ? i : (i * 4) % clips.size()];
    placed.push_back({double(audio.size()) / 16000, double(audio.size() + clip.sound.size()) / 16000, &clip});
    audio.insert(audio.end(), clip.sound.begin(), clip.sound.end());
  }
  audio.resize(audio.size() + 3 * 16000, 0.0f);
  constexpr double kChunk = 12;  // seconds of voice: a few stretches a chunk
  const std::vector<size_t> starts = whisperChunkStarts(whisperVoiceChunks(audio), kChunk);
  ASSERT_GE(starts.size(), size_t(3));

  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(model, {}, {}));
  auto pack = WhisperPack::open(model);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 4;
  const auto caller = std::this_thread::get_id();
  const auto run = [&](int workers) {
    ChunkedRun r;
    auto words = whisperTranscribeChunks(
        **pack, WhisperSound::of(audio), options,
        [&](double fraction, const QString&) {
          r.progress.push_back(fraction);
          r.progressOnCaller = r.progressOnCaller && std::this_thread::get_id() == caller;
        },
        workers, kChunk);
    EXPECT_TRUE(words) << words.failure().detail.toStdString();
    if (words) r.words = std::move(*words);
    return r;
  };
  const ChunkedRun one = run(1), several = run(4);
  ASSERT_EQ(one.words.size(), several.words.size());
  for (size_t i = 0; i < one.words.size(); ++i) {
    EXPECT_EQ(one.words[i].text, several.words[i].text) << i;
    EXPECT_EQ(one.words[i].start, several.words[i].start) << i;
    EXPECT_EQ(one.words[i].end, several.words[i].end) << i;
  }
  for (const ChunkedRun* r : {&one, &several}) {
    EXPECT_TRUE(r->progressOnCaller);
    EXPECT_TRUE(std::is_sorted(r->progress.begin(), r->progress.end()));
    ASSERT_FALSE(r->progress.empty());
    EXPECT_DOUBLE_EQ(r->progress.back(), 1.0);
  }

  // Each word inside the clip it was said in (with the quiet the windows keep
  // around a stretch), and the words in time order.
  std::vector<SilenceCut::Span> spans;
  for (const WhisperWord& w : several.words) spans.push_back({w.start, w.end, w.text, {}, {}});
  spans = joinPieces(spans);
  std::vector<QStringList> heard(placed.size());
  double last = 0;
  for (const SilenceCut::Span& w : spans) {
    EXPECT_GE(w.start + 1e-3, last) << w.text->toStdString();
    last = w.start;
    const auto in = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) {
      return w.start >= p.from - 2.05 && w.end <= p.to + 2.05;
    });
    ASSERT_NE(in, placed.end()) << w.text->toStdString() << " at " << w.start << "–" << w.end;
    heard[size_t(in - placed.begin())] << normalizedWord(w.text.value_or(QString()));
  }
  // whisper-tiny loses a sentence now and then wherever its window starts,
  // in a decoding of the whole recording too; a chunk lost or heard twice at
  // a seam loses several, or gives one sentence's words twice.
  size_t lost = 0;
  for (size_t i = 0; i < placed.size(); ++i) {
    int known = 0;
    for (const QString& w : heard[i]) known += placed[i].clip->said.contains(w) ? 1 : 0;
    if (known < int(placed[i].clip->said.size()) / 2) ++lost;
    EXPECT_LE(heard[i].size(), placed[i].clip->said.size() + 2)
        << "the clip at " << placed[i].from << " s: " << heard[i].join(' ').toStdString();
  }
  EXPECT_LE(lost, size_t(2));
}

// Nets decoding side by side, each with its own thread count, float, 8-bit
// and 8-bit with the decoder's products in 8 bits too: each gives exactly what a one-thread net gives alone, through the
// encoder, a prompt of many rows and single tokens, and none hands its
// products to OpenBLAS's own helpers, which wait busily between products.
TEST(WhisperNetThreads, NetsSideBySideEachGiveWhatOneThreadGivesAlone) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(model, {}, {}));
  auto pack = WhisperPack::open(model);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
  // A rising tone with a beat, 20 s: any sound will do, it is the sums that count.
  std::vector<float> sound(20 * 16000);
  for (size_t i = 0; i < sound.size(); ++i) {
    const double t = double(i) / 16000;
    sound[i] = float(0.3 * std::sin(2 * M_PI * (200 + 40 * t) * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
  }
  const std::vector<float> mel = whisperLogMel(**pack, sound.data(), sound.size());
  std::vector<int> prompt;
  for (int i = 0; i < 20; ++i) prompt.push_back(100 + 37 * i);
  // The logits after the prompt, then after each of a few single tokens.
  struct Form {
    bool eightBit, decoder;
  };
  const auto decode = [&](int threads, Form form) {
    WhisperNet net(**pack, threads, form.eightBit, form.decoder);
    net.encode(mel.data(), 1000);
    std::vector<float> logits, all;
    net.step(prompt, &logits);
    all = logits;
    for (int token : {220, 1000, 5000}) {
      net.step(token, &logits);
      all.insert(all.end(), logits.begin(), logits.end());
    }
    return all;
  };
  for (const Form form : {Form{false, false}, Form{true, false}, Form{true, true}}) {
    SCOPED_TRACE(form.decoder ? "8-bit decoder" : form.eightBit ? "8-bit" : "float");
    const std::vector<float> alone = decode(1, form);
    const std::vector<int> counts = {1, 2, 3};
    std::vector<std::vector<float>> got(counts.size());
    {
      std::vector<std::jthread> side;
      for (size_t i = 0; i < counts.size(); ++i)
        side.emplace_back([&, i] { got[i] = decode(counts[i], form); });
    }
    for (size_t i = 0; i < counts.size(); ++i) {
      ASSERT_EQ(got[i].size(), alone.size()) << counts[i];
      size_t differing = 0;
      for (size_t j = 0; j < alone.size(); ++j) differing += got[i][j] != alone[j];
      EXPECT_EQ(differing, 0u) << counts[i] << " threads";
    }
    EXPECT_EQ(openblas_get_num_threads(), 1);
  }
}

}  // namespace
}  // namespace pellavo
