#include "editor/silence/SilenceCutter.h"

#include "speech/engine/SpeechRecognizer.h"
#include "speech/whisper/WhisperModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <limits>
#include <unistd.h>

namespace pellavo {

using Analysis = SilenceCut::Analysis;

SilenceCutter::Tools SilenceCutter::Tools::standard(WhisperModel& model) {
  WhisperEngine* engine = &model.engine();
  const Defaults* defaults = &model.defaults();
  const QString support = model.supportFolder();
  Tools tools;
  tools.whisperKey = [defaults, support](const QString& locale) { return WhisperModel::textKey(*defaults, support, locale); };
  tools.whisperTranscribe = [engine, defaults, support](const QString& wav, const QString& locale,
                                                        const SilenceCut::ProgressFn& progress) {
    return WhisperModel::transcribe(*engine, *defaults, support, wav, locale, progress);
  };
  tools.whisperLanguage = [engine, defaults, support](const QString& wav) -> std::optional<QString> {
    auto told = WhisperModel::fileLanguage(*engine, *defaults, support, wav);
    if (!told || told->isEmpty()) return std::nullopt;
    return *told;
  };
  return tools;
}

SilenceCutter::Tools SilenceCutter::Tools::offline() {
  Tools tools;
  tools.whisperKey = [](const QString&) { return std::optional<QString>(); };
  tools.whisperTranscribe = [](const QString&, const QString&, const SilenceCut::ProgressFn&)
      -> Result<std::vector<SilenceCut::Span>> { return std::vector<SilenceCut::Span>{}; };
  return tools;
}

namespace {

std::optional<QString> whisperKeyOf(const SilenceCutter::Tools& tools, const QString& locale) {
  return tools.whisperKey ? tools.whisperKey(locale) : std::nullopt;
}

// Whisper's words of `wav` under `key`; a language not known is told first
// and kept with the words, and the file is transcribed in it.
void addWords(Analysis& a, const QString& wav, const QString& locale, const QString& key,
              const SilenceCut::ProgressFn& progress, const SilenceCutter::Tools& tools) {
  std::optional<QString> told;
  if ((locale.isEmpty() || locale == QLatin1String("auto")) && tools.whisperLanguage) told = tools.whisperLanguage(wav);
  addWhisperWords(a, wav, told.value_or(locale), key, progress, tools.whisperTranscribe);
  if (a.textBy == key) a.textLanguage = told;
}

// The language the stand-in recogniser is asked to hear in: none when a
// Whisper model will give the words, so that one recogniser, not two, runs
// over the recording.
std::optional<QString> standInLocale(const std::optional<QString>& locale, const std::optional<QString>& key) {
  return key ? std::nullopt : locale;
}

// An analysis whose only words came from a Whisper model that is no longer
// there has no words of its own to fall back on: made again where the
// stand-in can hear the language (elsewhere it would hear nothing either).
bool lostItsWords(const Analysis& a, const std::optional<QString>& key, const QString& locale) {
  return !key && a.words.empty() && a.textBy && a.textWords && !a.textWords->empty() &&
         SpeechRecognizer::system().hasModel(locale);
}

}  // namespace

std::optional<Analysis> SilenceCutter::analyzeLane(const QString& folder, const EditorAudioLane& lane,
                                                   const std::optional<QString>& locale,
                                                   const SilenceCut::ProgressFn& progress, const Tools& tools) {
  const QString audio = QDir(folder).filePath(lane.file);
  const QString cache = laneCacheURL(folder, lane);
  const std::optional<QString> key = locale ? whisperKeyOf(tools, *locale) : std::nullopt;
  std::optional<Analysis> a, lost;
  bool cached = false;
  if (auto read = readAnalysis(cache); read && locale && lostItsWords(*read, key, *locale)) {
    lost = std::move(read);
  } else if (read) {
    if (read->version && *read->version >= SilenceCut::analysisVersion) {
      a = std::move(read);
      cached = true;
    } else {
      a = SilenceCut::upgrade(*read, audio, progress);
    }
  }
  if (tools.stopped()) return std::nullopt;
  if (!a) {
    auto fresh = SilenceCut::analyze(audio, standInLocale(locale, key), progress);
    // The stored analysis stays the answer when the sound cannot be analysed again.
    if (!fresh && lost) return lost;
    if (!fresh) return std::nullopt;
    a = std::move(*fresh);
  }
  if (tools.stopped()) return std::nullopt;
  if (key && a->textBy != *key) {
    addWords(*a, audio, *locale, *key, progress, tools);
  } else if (cached) {
    return a;
  }
  saveAnalysis(*a, cache);
  return a;
}

QString SilenceCutter::temporaryWave(const EditorEdit::MediaItem& item, const QString& folder) {
  // Named for the video as the cache is, with a suffix of its own so that two
  // runs on one video (the editor's and the shorts panel's) never share it, and
  // the process's id, by which a later run knows the wave of one that was killed.
  const QString base = QFileInfo(videoCacheURL(item, folder)).completeBaseName();
  const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
  return QDir(QDir::tempPath()).filePath(QStringLiteral("sessizlik-") + base + QLatin1Char('-') +
                                         QString::number(::getpid()) + QLatin1Char('-') + suffix +
                                         QStringLiteral(".wav"));
}

int SilenceCutter::removeOrphanWaves(const QString& folder) {
  // A run ended by a signal never reaches its removeFile, and ten hours of
  // sound leave a gigabyte behind: the waves whose process is gone go now.
  int removed = 0;
  const QFileInfoList waves =
      QDir(folder).entryInfoList({QStringLiteral("sessizlik-*.wav")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& wave : waves) {
    // Only this user's own files, never through a link.
    if (wave.isSymLink() || wave.ownerId() != ::geteuid()) continue;
    const QStringList parts = wave.completeBaseName().split(QLatin1Char('-'));
    // The run's own suffix ends every name this cutter gives; a user's file does not.
    static const QRegularExpression suffix(QStringLiteral("^[0-9a-f]{8}$"));
    if (parts.size() < 3 || !suffix.match(parts.last()).hasMatch()) continue;
    bool number = false;
    const qint64 pid = parts[parts.size() - 2].toLongLong(&number);
    // Not a process id: a wave named before they carried one, whose run is long over.
    const bool gone = !number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
                      (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    if (gone && QFile::remove(wave.absoluteFilePath())) ++removed;
  }
  return removed;
}

std::optional<Analysis> SilenceCutter::analyzeMedia(const EditorEdit::MediaItem& item, const QString& folder,
                                                    const QString& locale, const SilenceCut::ProgressFn& progress,
                                                    const Tools& tools) {
  const QString own = videoCacheURL(item, folder);
  const QStringList candidates{videoCacheURL(item, QDir::cleanPath(folder + QStringLiteral("/../.."))), own};
  const std::optional<QString> key = whisperKeyOf(tools, locale);
  std::optional<std::pair<Analysis, QString>> old, current;
  for (const QString& file : candidates) {
    auto read = readAnalysis(file);
    if (!read) continue;
    if (!read->version || *read->version < SilenceCut::analysisVersion) {
      if (!old) old.emplace(std::move(*read), file);
      continue;
    }
    if (lostItsWords(*read, key, locale)) continue;
    if (!key || read->textBy == *key) return read;
    if (!current) current.emplace(std::move(*read), file);
  }

  if (tools.stopped()) return std::nullopt;
  removeOrphanWaves(QDir::tempPath());
  const QString wav = temporaryWave(item, folder);
  if (progress) progress({SilenceCut::Progress::Stage::extract, 0.0, {}, {}, {}});
  if (!SilenceCut::extractAudio(item.path, wav, progress)) {
    removeFile(wav);
    if (current) return current->first;
    return std::nullopt;
  }
  if (tools.stopped()) {
    removeFile(wav);
    return std::nullopt;
  }
  std::optional<Analysis> base;
  QString target;
  if (current) {
    base = current->first;
    target = current->second;
  } else if (old) {
    if (auto upgraded = SilenceCut::upgrade(old->first, wav, progress)) {
      base = std::move(upgraded);
      target = old->second;
    }
  }
  if (!base) {
    auto fresh = SilenceCut::analyze(wav, standInLocale(locale, key), progress);
    if (!fresh) {
      removeFile(wav);
      return std::nullopt;
    }
    base = std::move(*fresh);
    target = own;
  }
  if (tools.stopped()) {
    removeFile(wav);
    return std::nullopt;
  }
  if (key && base->textBy != *key) addWords(*base, wav, locale, *key, progress, tools);
  saveAnalysis(*base, target);
  removeFile(wav);
  return base;
}

}  // namespace pellavo
