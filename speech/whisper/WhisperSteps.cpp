// The model manager's blocking steps: loading, the self-test, a file's
// transcription and the process sample. None touches the manager's state.

#include "speech/whisper/FloatWave.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperWords.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo {

Result<void> WhisperModel::loadModel(WhisperEngine& engine, const QString& folder, bool gpu) {
  auto loaded = engine.load(folder, {gpu, true, true});
  if (!loaded) return loaded.failure();
  return {};  // dropping the model unloads it
}

Result<void> WhisperModel::selfTest(WhisperEngine& engine, bool gpu, const QString& folder) {
  const std::vector<float> silence(16000, 0.0f);
  const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("whisper-deneme.wav"));
  if (!writeFloatWave(path, silence)) {
    Failure f;
    f.message = QStringLiteral("whisper-deneme.wav");
    f.code = QStringLiteral("audio");
    return f;
  }
  auto removeFile = [&] { QFile::remove(path); };
  auto loaded = engine.load(folder, {gpu, false, false});
  if (!loaded) {
    removeFile();
    return loaded.failure();
  }
  auto samples = SilenceCut::readMono16k(path);
  if (!samples) {
    removeFile();
    return samples.failure();
  }
  auto words = engine.transcribe(**loaded, *samples, WhisperOptions::forSelfTest(), {});
  removeFile();
  if (!words) return words.failure();
  return {};
}

Result<std::vector<float>> WhisperModel::voiceSample(const QString& path) {
  // The voiced tenths of a second from the start, up to a window's worth:
  // quiet and noise tell the model nothing. The levels are the whole file's,
  // so the file is read twice.
  constexpr size_t kBlock = 1600, kMost = 30 * 16000;
  // Under this a tenth of a second is quiet whatever the file around it.
  constexpr double kSilent = 0.002;
  std::vector<double> levels;
  double energy = 0;
  size_t inBlock = 0;
  auto read = SilenceCut::readMono16k(path, [&](const float* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      energy += double(s[i]) * s[i];
      if (++inBlock == kBlock) {
        levels.push_back(std::sqrt(energy / kBlock));
        energy = 0;
        inBlock = 0;
      }
    }
  });
  if (!read) return read.failure();
  if (inBlock > 0) levels.push_back(std::sqrt(energy / double(inBlock)));
  std::vector<float> voice;
  if (levels.empty()) return voice;
  std::vector<double> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const double floor = std::max(sorted[sorted.size() / 10], 1e-4);
  const double loud = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
  if (loud < kSilent) return voice;
  // Three times the quietest tenth marks voice over a pause's room noise;
  // in continuous speech the quietest tenths are voice too, and 20 dB under
  // the loud end is the bound instead.
  const double bound = std::max(kSilent, std::min(3 * floor, loud * 0.1));
  std::vector<float> block, whole;
  size_t index = 0;
  read = SilenceCut::readMono16k(path, [&](const float* s, size_t n) {
    for (size_t i = 0; i < n && voice.size() < kMost; ++i) {
      if (whole.size() < kMost) whole.push_back(s[i]);
      block.push_back(s[i]);
      if (block.size() < kBlock) continue;
      if (index < levels.size() && levels[index] > bound) voice.insert(voice.end(), block.begin(), block.end());
      block.clear();
      ++index;
    }
  });
  if (!read) return read.failure();
  if (!block.empty() && index < levels.size() && levels[index] > bound) voice.insert(voice.end(), block.begin(), block.end());
  // A short clip of sound is heard whole rather than taken for silence.
  if (voice.size() < 16000) return whole;
  return voice;
}

Result<QString> WhisperModel::fileLanguage(WhisperEngine& engine, const Defaults& defaults, const QString& supportFolder,
                                          const QString& path) {
  const QString name = detectionVariant(defaults, supportFolder);
  const auto marker = readMarker(supportFolder, name);
  QString folder;
  if (name == variantFor(defaults, supportFolder, WhisperUse::file))
    folder = modelFolder(defaults, supportFolder, WhisperUse::file).value_or(modelFolder(defaults, supportFolder));
  else if (marker && !marker->folder.isEmpty() && QFileInfo::exists(marker->folder))
    folder = marker->folder;
  else
    folder = QDir(supportFolder).filePath(QStringLiteral("models/") + repositoryOf(name).replace(QLatin1Char('/'), QLatin1Char('_')));
  auto loaded = engine.load(folder, {marker && marker->gpu, false, false});
  if (!loaded) return loaded.failure();
  auto voice = voiceSample(path);
  if (!voice) return voice.failure();
  if (voice->empty()) return QString();  // no sound at all: nothing to tell from
  WhisperOptions options = WhisperOptions::forCutting(QString());
  options.eightBit = isEightBit(name);
  return engine.detectLanguage(**loaded, *voice, options);
}

Result<std::vector<SilenceCut::Span>> WhisperModel::transcribe(WhisperEngine& engine, const Defaults& defaults,
                                                               const QString& supportFolder, const QString& path,
                                                               const QString& locale,
                                                               const SilenceCut::ProgressFn& progress) {
  using Stage = SilenceCut::Progress::Stage;
  if (progress) progress({Stage::whisperLoad, {}, {}, {}, {}});
  // The file model in the form it hears the language in: the words are
  // stored under its key (textKey).
  const QString name = fileVariantFor(defaults, supportFolder, locale);
  const QString folder = modelFolder(defaults, supportFolder, WhisperUse::file).value_or(modelFolder(defaults, supportFolder));
  const auto marker = readMarker(supportFolder, name);
  const bool gpu = marker && !marker->folder.isEmpty() && marker->gpu;
  auto loaded = engine.load(folder, {gpu, false, false});
  if (!loaded) return loaded.failure();
  // The container's length for the progress's seconds until the sound's
  // first reading tells it exactly.
  double duration = SilenceCut::soundSeconds(path).value_or(0);
  const WhisperSound file = WhisperSound::ofFile(path);
  const WhisperSound sound{[&](const WhisperSound::Block& block) {
    size_t count = 0;
    auto read = file.read([&](const float* s, size_t n) {
      count += n;
      block(s, n);
    });
    duration = double(count) / 16000.0;
    return read;
  }};
  if (progress) {
    SilenceCut::Progress start{Stage::whisper, 0.0, 0.0, {}, {}};
    if (duration > 0) start.total = duration;
    progress(start);
  }
  auto onProgress = [&](double fraction, const QString& partial) {
    if (!progress) return;
    SilenceCut::Progress p{Stage::whisper, {}, {}, {}, {}};
    if (duration > 0) p.total = duration;
    if (fraction >= 0) {
      p.fraction = fraction;
      if (duration > 0) p.at = fraction * duration;
    }
    QStringList words = partial.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.size() > 12) words = words.mid(words.size() - 12);
    p.heard = words.join(QLatin1Char(' '));
    progress(p);
  };
  WhisperOptions options = WhisperOptions::forCutting(locale);
  options.eightBit = isEightBit(name);
  options.eightBitDecoder = options.eightBit && eightBitDecoderByDefault(name, locale.left(2).toLower());
  auto words = engine.transcribeSound(**loaded, sound, options, onProgress);
  if (!words) {
    // A file that cannot be read has no words to give; an empty list would pass for silence.
    Failure f = words.failure();
    if (f.message.isEmpty()) f.message = localized("Ses dosyası okunamadı: %@", QFileInfo(path).fileName());
    return f;
  }
  std::vector<SilenceCut::Span> out;
  out.reserve(words->size());
  for (const WhisperWord& w : *words) out.push_back({double(w.start), double(w.end), w.text, {}, {}});
  // Every user of a file's words (the cutter, the shorts, the editor's
  // transcript, the test mode) gets them without what the model invents over
  // music and pauses, here once, so that no path can forget it.
  return withoutInventedPieces(out);
}

std::vector<WhisperModel::Row> WhisperModel::sampleProcesses(int32_t ownPid) {
  // The share of one core used since the previous sample, from the process's
  // own tick counts; the first sample has nothing to compare with.
  static std::mutex lock;
  static double lastTicks = -1, lastTime = 0;
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile statm(QStringLiteral("/proc/self/statm"));
  QFile comm(QStringLiteral("/proc/self/comm"));
  if (!stat.open(QIODevice::ReadOnly) || !statm.open(QIODevice::ReadOnly)) return {};
  const QByteArray statText = stat.readAll();
  // The command sits in parentheses and may hold blanks; the fields follow the last ")".
  const qsizetype close = statText.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = statText.mid(close + 2).split(' ');
  if (fields.size() < 13) return {};
  const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();  // utime, stime
  const double hz = double(sysconf(_SC_CLK_TCK));
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const double now = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  double cpu = 0;
  {
    std::lock_guard guard(lock);
    if (lastTicks >= 0 && now > lastTime) cpu = (ticks - lastTicks) / hz / (now - lastTime) * 100.0;
    lastTicks = ticks;
    lastTime = now;
  }
  const QList<QByteArray> pages = statm.readAll().split(' ');
  const double kb = pages.size() > 1 ? pages.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0.0;
  QString name;
  if (comm.open(QIODevice::ReadOnly)) name = QString::fromUtf8(comm.readAll()).trimmed();
  return {Row{ownPid, cpu, kb, name}};
}

}  // namespace pellavo
