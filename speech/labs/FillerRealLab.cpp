// The filler lab on a real recording: the vowel layer and the filler
// classifier on one file, with everything left in a work folder for study.

#include "speech/labs/SilenceLab.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "support/InputFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

QJsonArray realSpans(const std::vector<Span>& spans) {
  QJsonArray out;
  for (const Span& s : spans) out.append(silencecutjson::toJson(s));
  return out;
}

// QSaveFile puts the new content in place only at commit, so a write that fails leaves an earlier
// file as it was. Failures aren't reported: the run goes on without the file.
void saveQuietly(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(bytes);
  (void)f.commit();
}

// Writes the lowest byte first whatever the machine's own order, so 1.0 becomes 00 00 80 3f.
void appendFloat(QByteArray& out, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) out.append(char((bits >> (8 * i)) & 0xff));
}

}  // namespace

// The layout is a 32-bit frame count, lowest byte first, then all levels, all regularities, all
// pitches and all changes as 32-bit floats. A reader finds the lists by the count alone, so the
// four must be equally long: 100 frames make 4 + 4 * 400 = 1604 bytes. A change of order here
// breaks such readers.
QByteArray FillerRealLab::featureFile(const SilenceCut::Features& f) {
  QByteArray out;
  const int32_t n = int32_t(f.level.size());
  for (int i = 0; i < 4; ++i) out.append(char((uint32_t(n) >> (8 * i)) & 0xff));
  for (double v : f.level) appendFloat(out, float(v));
  for (float v : f.regularity) appendFloat(out, v);
  for (double v : f.pitch) appendFloat(out, float(v));
  for (float v : f.change) appendFloat(out, v);
  return out;
}

// Extracts the sound, loads or makes the analysis, renews the vowel layer, classifies and stores
// the results. The sound and the analysis are taken from the folder when usable there, without a
// look at media, so each recording needs a folder of its own.
void FillerRealLab::run(const QString& media, const QString& folder, bool trace, bool align) {
  const QDir dir(folder);
  const QString wave = dir.filePath(QStringLiteral("ses.wav"));
  if (!reusableLabFile(wave)) {
    auto extracted = SilenceCut::extractAudio(media, wave);
    if (!extracted) {
      const Failure& f = extracted.failure();
      labPrint(QStringLiteral("ses çıkarılamadı: ") + (f.detail.isEmpty() ? f.userText() : f.detail));
      return;
    }
  }
  const QString stored = dir.filePath(QStringLiteral("cozumleme.json"));
  // Stays empty when the stored file is missing or doesn't decode; the analysis is then made and
  // stored anew.
  std::optional<SilenceCut::Analysis> analysis;
  {
    QFile f(stored);
    if (f.open(QIODevice::ReadOnly))
      if (auto decoded = silencecutjson::decodeAnalysis(f.readAll())) analysis = std::move(*decoded);
  }
  if (!analysis) {
    QElapsedTimer timer;
    timer.start();
    auto analysed = SilenceCut::analyze(wave, QStringLiteral("tr-TR"));
    if (!analysed) {
      labPrint(QStringLiteral("çözümlenemedi"));
      return;
    }
    analysis = std::move(*analysed);
    saveQuietly(stored, silencecutjson::encode(*analysis));
    labPrint(QStringLiteral("çözümleme %1 sn").arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1));
  }
  SilenceCut::Analysis& a = *analysis;
  QElapsedTimer timer;
  timer.start();
  std::vector<Span> vowels, quiet;
  // Measured in each run, even with a stored analysis, so a change in the vowel layer or the
  // classifier shows without repeating the slow part. Only the threshold comes from the analysis.
  // On failure both layers are empty, and they replace those in the analysis too.
  if (auto layer = SilenceCut::vowelsAndQuiet(wave, a.threshold)) {
    vowels = layer->vowels;
    quiet = layer->quiet;
  }
  a.vowels = vowels;
  a.quiet = quiet;
  // The hook is shared by all callers, hence cleared right after the call.
  if (trace) SilenceCut::fillerTrace = [](const QString& l) { labPrint(QStringLiteral("  · ") + l); };
  const std::vector<Span> fillers = SilenceCut::fillers(a.words, vowels, quiet, a.duration);
  SilenceCut::fillerTrace = nullptr;
  double fillerLength = 0;
  for (const Span& f : fillers) fillerLength += f.end - f.start;
  labPrint(QStringLiteral("dolgu katmanı %1 sn · %2 kelime · %3 ünlü · %4 dolgu (%5 sn)")
               .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 2)
               .arg(a.words.size())
               .arg(vowels.size())
               .arg(fillers.size())
               .arg(fillerLength, 0, 'f', 1));
  if (align) {
    const std::vector<Span> aligned = SilenceCut::alignWords(a.words, quiet, vowels);
    // The aligned words are compared with the old ones by position, so the old ones are first put
    // in order of start.
    std::vector<Span> sorted = a.words;
    SilenceCut::sortByStart(sorted);
    int changed = 0, starts = 0, ends = 0, far = 0;
    for (size_t i = 0; i < std::min(aligned.size(), sorted.size()); ++i) {
      const double ds = std::fabs(aligned[i].start - sorted[i].start), de = std::fabs(aligned[i].end - sorted[i].end);
      // Moves of up to 1 ms count as none. A word whose end alone moves by 0.4 s counts as
      // changed, as an end and as far.
      if (std::max(ds, de) > 0.001) ++changed;
      if (ds > 0.001) ++starts;
      if (de > 0.001) ++ends;
      if (std::max(ds, de) > 0.3) ++far;
    }
    labPrint(QStringLiteral("hizalama: %1 kelime · değişen %2 (başı %3, sonu %4) · 0,3 sn'den çok kayan %5")
                 .arg(aligned.size())
                 .arg(changed)
                 .arg(starts)
                 .arg(ends)
                 .arg(far));
    // Comes after the classifier has run: the fillers in the result belong to the words before
    // alignment, while the words stored and the cuts below use the aligned ones.
    a.words = aligned;
  }
  const std::vector<Span> cutsFill = SilenceCut::cuts(a, SilenceCut::Preset::balanced, {}, true);
  const std::vector<Span> cutsPlain = SilenceCut::pauseCuts(a, SilenceCut::Preset::balanced, {});
  const QJsonObject result{{QStringLiteral("duration"), a.duration},
                           {QStringLiteral("threshold"), a.threshold},
                           {QStringLiteral("words"), realSpans(a.words)},
                           {QStringLiteral("vowels"), realSpans(vowels)},
                           {QStringLiteral("quiet"), realSpans(quiet)},
                           {QStringLiteral("fillers"), realSpans(fillers)},
                           {QStringLiteral("cutsFill"), realSpans(cutsFill)},
                           {QStringLiteral("cutsPlain"), realSpans(cutsPlain)}};
  saveQuietly(dir.filePath(QStringLiteral("sonuc.json")), QJsonDocument(result).toJson(QJsonDocument::Indented));
  // Without features the file is simply not written; the summary below is still printed.
  if (auto features = SilenceCut::frameFeatures(wave, a.threshold))
    saveQuietly(dir.filePath(QStringLiteral("ozellik.bin")), featureFile(*features));
  const auto total = [](const std::vector<Span>& spans) {
    double sum = 0;
    for (const Span& s : spans) sum += s.end - s.start;
    return sum;
  };
  labPrint(QStringLiteral("Dengeli: %1 kesim %2 sn · dolgularla %3 kesim %4 sn")
               .arg(cutsPlain.size())
               .arg(total(cutsPlain), 0, 'f', 1)
               .arg(cutsFill.size())
               .arg(total(cutsFill), 0, 'f', 1));
}

}  // namespace pellavo
