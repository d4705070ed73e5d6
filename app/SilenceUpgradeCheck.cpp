/*
 * Plants an old analysis in the editor's cache, runs the per-video analysis on the same media and
 * compares the results. The old file is decoded first, then stored under the cache path with its
 * version set to 4, and only then is SilenceCutter::analyzeMedia called and timed. The report sets
 * the words, version and filler count of the returned analysis beside what the cache holds
 * afterwards.
 */
#include "app/SilenceUpgradeCheck.h"

#include "editor/silence/SilenceCutter.h"
#include "speech/labs/SilenceLab.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "speech/whisper/WhisperModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cstdio>

namespace pellavo {

namespace {

void runUpgradeCheck(const QString& media, const QString& project, const QString& oldFile,
                     const SilenceCutter::Tools& tools) {
  QFile file(oldFile);
  std::optional<SilenceCut::Analysis> old;
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // The file's top level may be an array or an object. A file that can't be opened, parsed or
    // decoded leaves `old` empty and ends the check below.
    if (error.error == QJsonParseError::NoError)
      if (auto decoded = silencecutjson::analysisFromJson(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object())))
        old = std::move(decoded.value());
  }
  if (!old) {
    labPrint(QStringLiteral("eski çözümleme yok"));
    return;
  }
  EditorEdit::MediaItem item;
  item.id = QUuid::createUuid();
  item.path = media;
  item.name = QFileInfo(media).fileName();
  item.duration = old->duration;
  item.width = 0;
  item.height = 0;
  item.fps = 30;
  item.hasVideo = true;
  item.hasAudio = true;
  // The path comes from the same item and project that analyzeMedia gets, and the final read uses
  // it again. The run therefore writes into that project's cache.
  const QString cache = SilenceCutter::videoCacheURL(item, project);
  QDir().mkpath(QFileInfo(cache).absolutePath());
  SilenceCut::Analysis stale = *old;
  // The version is forced on a copy, so the report's "4" holds whatever version the file carried,
  // and `old` stays as read for the word comparison.
  stale.version = 4;
  SilenceCutter::saveAnalysis(stale, cache);

  QElapsedTimer timer;
  timer.start();
  const auto fresh = SilenceCutter::analyzeMedia(item, project, QStringLiteral("tr-TR"), {}, tools);
  if (!fresh) {
    labPrint(QStringLiteral("yükseltilemedi"));
    return;
  }
  const double seconds = double(timer.elapsed()) / 1000.0;
  // Read back from disk, because the returned analysis alone doesn't show what was stored. An
  // unreadable cache is reported as version 0.
  const auto stored = SilenceCutter::readAnalysis(cache);
  const bool sameWords = fresh->words == old->words;
  // Missing vowel or quiet spans count as empty lists here, so fillers are still computed from the
  // words and the duration.
  const size_t fillers =
      SilenceCut::fillers(fresh->words, fresh->vowels.value_or(std::vector<SilenceCut::Span>{}),
                          fresh->quiet.value_or(std::vector<SilenceCut::Span>{}), fresh->duration)
          .size();
  labPrint(QStringLiteral("%1 sn · sürüm %2 → %3 · kelimeler %4 → %5 (aynı: %6) · ünlü %7 · saklanan sürüm %8 · dolgu %9")
               .arg(seconds, 0, 'f', 1)
               .arg(4)
               .arg(fresh->version.value_or(0))
               .arg(old->words.size())
               .arg(fresh->words.size())
               .arg(sameWords ? QStringLiteral("evet") : QStringLiteral("hayır"))
               .arg(fresh->vowels ? fresh->vowels->size() : 0)
               .arg(stored ? stored->version.value_or(0) : 0)
               .arg(fillers));
}

}  // namespace

std::optional<int> silenceUpgradeCheck(const CommandLine& line, Defaults& defaults) {
  const auto args = SilenceLab::flagArguments(line, QStringLiteral("--upgradetest"), 3);
  if (!args) return std::nullopt;
  // Progress lines appear at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The speech model is asked on the main thread; the body runs on a worker.
  WhisperModel whisper(WhisperModel::studioOptions(defaults));
  const SilenceCutter::Tools tools = SilenceCutter::Tools::standard(whisper);
  // The arguments and tools are copied into the body, while the model stays in this frame until
  // runHeadless returns.
  return runHeadless([a = *args, tools] { runUpgradeCheck(a.at(0), a.at(1), a.at(2), tools); });
}

}  // namespace pellavo
