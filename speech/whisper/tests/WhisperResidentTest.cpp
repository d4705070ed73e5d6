// What a decoding keeps resident: the pack's pages it maps, and the memory a
// long voiced recording costs against a short one.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace pellavo {
namespace {

// What the kernel maps in around a page read from a file, at most.
constexpr size_t kAround = 64 * 1024;

// The pages [from, from + bytes) lies on.
std::pair<uintptr_t, uintptr_t> pagesOf(const void* from, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return {reinterpret_cast<uintptr_t>(from) / page, (reinterpret_cast<uintptr_t>(from) + bytes - 1) / page};
}

// How many of the pages of [from, from + bytes) this process has mapped in,
// by the present bit of its page map.
size_t mappedPages(const void* from, size_t bytes) {
  const auto [first, last] = pagesOf(from, bytes);
  QFile map(QStringLiteral("/proc/self/pagemap"));
  if (!map.open(QIODevice::ReadOnly) || !map.seek(qint64(first * 8))) return size_t(-1);
  std::vector<uint64_t> entries(last - first + 1);
  const qint64 want = qint64(entries.size() * 8);
  if (map.read(reinterpret_cast<char*>(entries.data()), want) != want) return size_t(-1);
  size_t present = 0;
  for (uint64_t e : entries) present += (e >> 63) & 1;
  return present;
}

// A talk of a few sentences by espeak-ng, at 16 kHz; empty without it.
std::vector<float> sentences(const QTemporaryDir& dir) {
  const QString wav = dir.filePath(QStringLiteral("say.wav"));
  QProcess say;
  say.start(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-w"), wav,
             QStringLiteral("The weather was cold this morning. We walked to the station and waited for the train. "
                            "It came late, and everyone was tired when we finally reached the city.")});
  if (!say.waitForFinished(60000) || say.exitCode() != 0) return {};
  auto samples = SilenceCut::readMono16k(wav);
  return samples ? *samples : std::vector<float>{};
}

// A mono 16 kHz wave of `minutes`: eight seconds of a warbling tone, which
// the voice finder takes for speech, then three of quiet, over and over.
bool writeVoicedWave(const QString& path, int minutes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const uint32_t samples = uint32_t(minutes) * 60 * 16000;
  hubtest::writeWaveHeader(f, samples);
  std::vector<int16_t> second(16000);
  for (uint32_t s = 0; s < samples / 16000; ++s) {
    const bool voiced = s % 11 < 8;
    for (size_t i = 0; i < second.size(); ++i) {
      const double t = double(s) + double(i) / 16000;
      const double pitch = 180 + 40 * std::sin(2 * M_PI * 3 * t);
      second[i] = voiced ? int16_t(6000 * std::sin(2 * M_PI * pitch * t)) : 0;
    }
    if (f.write(reinterpret_cast<const char*>(second.data()), qint64(second.size() * 2)) != qint64(second.size() * 2))
      return false;
  }
  return true;
}

// The child half of the test below: decodes the named file's voice as the
// studio's file work does, in chunks side by side, and exits.
TEST(WhisperResident, ChildDecoding) {
  const QString file = qEnvironmentVariable("PELLAVO_RESIDENT_FILE");
  if (file.isEmpty()) GTEST_SKIP() << "started by ALongVoicedRecordingCostsNoMoreThanAShorterOne only";
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
  auto model = engine.load(qEnvironmentVariable("PELLAVO_RESIDENT_MODEL"), {});
  ASSERT_TRUE(model);
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;  // two chunks side by side, whatever the machine
  ASSERT_TRUE(engine.transcribeSound(**model, WhisperSound::ofFile(file), options, {}));
}

}  // namespace

// The decoder reads its weights and the window's cross-attention planes in
// half precision for every step, a prompt's few tokens and the alignment's
// pass over a window's tokens too: the pack's float copies of the decoder's
// layers are never mapped in, so they cost a decoding no resident memory.
TEST(WhisperResident, DecodingMapsNoFloatCopyOfTheDecodersLayers) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  QTemporaryDir dir;
  const QString folder = hubtest::linkedModel(cache, dir.path());
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
  ASSERT_TRUE(engine.load(folder, {}));  // makes the pack
  const std::vector<float> talk = sentences(dir);
  ASSERT_GT(talk.size(), size_t(16000 * 5));
  auto pack = WhisperPack::open(folder);  // a mapping of its own: nothing of it mapped in yet
  ASSERT_TRUE(pack);
  const WhisperPack& p = **pack;
  auto words = whisperTranscribe(p, talk, WhisperOptions::forCutting(QStringLiteral("en")), {});
  ASSERT_TRUE(words);
  ASSERT_GE(words->size(), size_t(10));  // the prompt, the tokens and the word times were all decoded

  const WhisperDims& d = p.dims();
  const size_t square = size_t(d.textState) * size_t(d.textState) * 4, wide = size_t(d.textState) * size_t(d.textFfn) * 4;
  size_t pages = 0, mapped = 0;
  for (int l = 0; l < d.textLayers; ++l) {
    const std::string at = "model.decoder.layers." + std::to_string(l);
    const std::pair<std::string, size_t> weights[] = {
        {".self_attn.q_proj.weight", square},    {".self_attn.k_proj.weight", square},
        {".self_attn.v_proj.weight", square},    {".self_attn.out_proj.weight", square},
        {".encoder_attn.q_proj.weight", square}, {".encoder_attn.out_proj.weight", square},
        {".fc1.weight", wide},                   {".fc2.weight", wide},
    };
    for (const auto& [name, bytes] : weights) {
      const float* w = p.tensor(at + name);
      ASSERT_NE(w, nullptr) << at << name;
      // A read of a neighbour (a bias, a norm) maps the pages of its 64 kB
      // around it in too: only the inside of each tensor counts.
      const auto* inside = reinterpret_cast<const char*>(w) + kAround;
      ASSERT_GT(bytes, 2 * kAround);
      const size_t in = mappedPages(inside, bytes - 2 * kAround);
      ASSERT_NE(in, size_t(-1)) << "the page map cannot be read";
      const auto [first, last] = pagesOf(inside, bytes - 2 * kAround);
      pages += last - first + 1;
      mapped += in;
    }
  }
  EXPECT_EQ(mapped, size_t(0)) << mapped << " of " << pages << " pages mapped in";
}

// A long recording's voice is decoded in chunks, each read as its worker
// needs it: half an hour of voice costs hardly more memory than ten minutes
// (read whole as floats, the half hour alone would be 115 MB). Each decoding
// is a child process of its own, so that its peak is its own.
TEST(WhisperResident, ALongVoicedRecordingCostsNoMoreThanAShorterOne) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
  ASSERT_TRUE(engine.load(model, {}));  // the pack is made here, not in the children
  // Both long enough for chunks side by side.
  const QString shortFile = dir.filePath(QStringLiteral("ten-minutes.wav"));
  const QString longFile = dir.filePath(QStringLiteral("half-an-hour.wav"));
  ASSERT_TRUE(writeVoicedWave(shortFile, 10));
  ASSERT_TRUE(writeVoicedWave(longFile, 30));
  auto peakOf = [&](const QString& file) -> double {
    const auto peak = hubtest::childPeakMiB("WhisperResident.ChildDecoding", "PELLAVO_RESIDENT_",
                                            {"PELLAVO_RESIDENT_FILE=" + file.toStdString(),
                                             "PELLAVO_RESIDENT_MODEL=" + model.toStdString()});
    EXPECT_TRUE(peak) << file.toStdString();
    return peak.value_or(-1);
  };
  const double ten = peakOf(shortFile);
  const double thirty = peakOf(longFile);
  std::cout << ten << " MiB for ten minutes, " << thirty << " MiB for thirty\n";
  ASSERT_GT(ten, 0);
  EXPECT_LT(thirty - ten, 40.0);
}

}  // namespace pellavo
