#pragma once
// The hub's whisper-tiny in the test cache, fetched once per test process by
// scripts/fetch-test-model.sh; tests skip outside CI when the hub is out of
// reach, and fail in CI.

#include <QIODevice>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace pellavo::hubtest {

// The model's folder; empty when it could not be fetched (`why` says why).
QString tinyModel(QString* why);
// The same for another of the hub's models ("openai/whisper-base").
QString testModel(const QString& repo, QString* why);
// The folder of the speech tests' human recordings (turkish.wav, english.wav
// and their transcripts), fetched once by scripts/fetch-speech-samples.sh;
// empty when the script or the recordings cannot be had (`why` says why).
// Synthetic voices are no fixture for telling a language: the model takes
// espeak-ng's Turkish for Thai.
QString speechSamples(QString* why);

// The folder of real recorded music without speech (NAME.wav, 16 kHz mono,
// several minutes each), fetched once by bench/whisper/fetch-music.sh into
// the test cache; empty when it cannot be had (`why` says why).
QString musicRecordings(QString* why);

// A 440 Hz tone switched on and off every tenth of a second, at 16 kHz: told
// the sound is Turkish, whisper-tiny writes one word for it over and over.
std::vector<float> beepingTone(double seconds);

// Writes the 44-byte header of a 16 kHz mono 16-bit WAV file of `samples`
// samples into `out`, for tests that write a long recording in pieces.
void writeWaveHeader(QIODevice& out, uint32_t samples);

// Runs this test program again as a child with only the test `filter`, its
// environment without the variables starting with `prefix` and with `vars`
// ("NAME=value") added, and gives the child's peak resident memory in MiB
// from the kernel's own accounting: a child's peak is its own, whatever the
// parent held. None when it could not run or did not end well.
std::optional<double> childPeakMiB(const std::string& filter, const std::string& prefix,
                                   const std::vector<std::string>& vars);

// Whether a caption or transcript text holds a loop: a word or a phrase of
// up to three words four times in a row, or a piece of two to four letters
// four times in a row inside a word ("kikikiki"). Case and marks aside.
bool holdsLoop(const QString& text);

// Makes `path` a folder holding the named model files, tiny ones, and returns it.
QString modelFolderWith(const QString& path, const std::vector<QString>& files);

// The cached model's files linked into a "model" folder below `parent`, so that
// its pack is written there and not in the shared cache; returns that folder.
QString linkedModel(const QString& cache, const QString& parent);

}  // namespace pellavo::hubtest

#define NEED_TINY_MODEL(folder)                                                                \
  QString why;                                                                                 \
  const QString folder = ::pellavo::hubtest::tinyModel(&why);                                  \
  if (folder.isEmpty()) {                                                                      \
    if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << why.toStdString();      \
    GTEST_SKIP() << "whisper-tiny could not be fetched: " << why.toStdString();                \
  }

// The human recordings' folder into `folder` (and the reason into `why`, which
// NEED_TINY_MODEL declares); skips outside CI, and in CI fails unless this tree
// has no fetch script.
#define NEED_SPEECH_SAMPLES(folder)                                                            \
  const QString folder = ::pellavo::hubtest::speechSamples(&why);                              \
  if (folder.isEmpty()) {                                                                      \
    if (qEnvironmentVariable("CI") == QLatin1String("true") &&                                 \
        !why.endsWith(QLatin1String("not in this tree")))                                      \
      FAIL() << why.toStdString();                                                             \
    GTEST_SKIP() << "no human recordings: " << why.toStdString();                              \
  }

// The music's folder into `folder` (and the reason into `why`, which
// NEED_TINY_MODEL declares); skips outside CI, fails in CI.
#define NEED_MUSIC(folder)                                                                     \
  const QString folder = ::pellavo::hubtest::musicRecordings(&why);                            \
  if (folder.isEmpty()) {                                                                      \
    if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << why.toStdString();      \
    GTEST_SKIP() << "no music: " << why.toStdString();                                         \
  }
