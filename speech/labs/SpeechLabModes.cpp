// The speech labs' command-line entries and their small modes.

#include "audio/events/AudioEvents.h"
#include "platform/MainThread.h"
#include "speech/labs/SilenceLab.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperWords.h"
#include "support/Defaults.h"
#include "support/InputFile.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

// An empty result stands for a file that cannot be opened. A file with nothing in it comes back as
// an empty array, so the two cases stay apart for the callers.
std::optional<QByteArray> readWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// QSaveFile writes beside the target and moves the new file into place on commit, so a run that
// breaks off leaves an earlier result whole. A failure to open or commit is not reported to the
// caller.
void writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(bytes);
  (void)f.commit();
}

// Keeps the order of the spans. An empty list gives an empty array, so the key it is stored under
// is still present in the output.
QJsonArray spansJson(const std::vector<Span>& spans) {
  QJsonArray out;
  for (const Span& s : spans) out.append(silencecutjson::toJson(s));
  return out;
}

// Without a buffer each line reaches a pipe or a log file as it is printed, not in a block at the
// end. setvbuf must come before other output on the stream, so the entries call this before they
// print.
void unbufferedOutput() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

// ---- --analyzefile

void analyzeFile(const QString& audio, const QString& output) {
  auto analysis = SilenceCut::analyze(audio, QStringLiteral("tr-TR"));
  // On failure nothing is written, so an output file of an earlier run stays as it was.
  if (!analysis) {
    labPrint(QStringLiteral("çözümlenemedi"));
    return;
  }
  // Pretty-printed; the object's keys come out sorted.
  writeWhole(output, QJsonDocument(silencecutjson::toJson(*analysis)).toJson(QJsonDocument::Indented));
  labPrint(QStringLiteral("%1 kelime").arg(analysis->words.size()));
}

// ---- --whispertest

// "-transcribe.whisper.prepare 1": the mode first gets the model ready itself.
bool prepareAsked(const Defaults& defaults) {
  const QJsonValue v = readSetting(defaults, keys::transcribeWhisperPrepare);
  return v.toBool() || v.toDouble() != 0;
}

// prepareModel prints this text whenever it differs from the one before, so whatever varies in it
// decides how many lines appear. A counter that moves with each block received would flood the
// output.
QString phaseLine(const WhisperModel& m) {
  using Phase = WhisperModel::Phase;
  const WhisperModel::State s = m.state();
  switch (s.phase) {
    // A fraction of 0.37 becomes int(3.7) = 3 and is shown as 30. The arg calls bind to the last
    // literal alone, so the percent sign and its number, as in %30, are never taken for a place
    // marker.
    case Phase::downloading:
      // A tenth at a time, so that a line stands for real progress.
      return QStringLiteral("indiriliyor: %") + QString::number(int(s.fraction * 10) * 10) +
             QStringLiteral(" · %1 MB · indirme denemesi %2/3").arg(m.detail().totalMB, 0, 'f', 0).arg(m.detail().attempt);
    case Phase::failed: return QStringLiteral("olmadı: ") + s.text;
    case Phase::missing: return QStringLiteral("indirilmedi");
    case Phase::preparing: return QStringLiteral("hazırlanıyor");
    case Phase::verifying: return QStringLiteral("deneniyor");
    case Phase::ready: return QStringLiteral("hazır");
  }
  // A phase without a case gives an empty text. That equals the empty start value in prepareModel,
  // so at the start of a run it prints no line.
  return {};
}

// Runs the manager's preparation on the main thread and prints its steps:
// each phase, each tenth of the download and each note.
void prepareModel(WhisperModel& m) {
  // The calling thread waits on this promise while the main thread does the work, so this must not
  // be called from the main thread. A promise cannot be copied; the shared pointer lets the
  // closures that fulfil it be copied.
  auto finished = std::make_shared<std::promise<void>>();
  onMain([finished, &m] {
    using Phase = WhisperModel::Phase;
    // With the model already there, no run is started and the waiting thread is released at once.
    if (m.state().phase == Phase::ready) return finished->set_value();
    labPrint(QStringLiteral("hazırlık: %1 → %2")
                 .arg(WhisperModel::variant(m.defaults()), WhisperModel::downloadFolder(m.defaults(), m.supportFolder())));
    // The context object of both connections: deleting it ends them together, without touching
    // other listeners of the model. As a child of the model it cannot outlive it.
    auto* watch = new QObject(&m);
    // The report closure is copied into two connections and also called directly. Its memory of
    // what was printed lies behind shared pointers so that all copies see the same values; plain
    // captures would print lines twice.
    auto shown = std::make_shared<QString>();
    auto notes = std::make_shared<qsizetype>(0);
    auto ended = std::make_shared<bool>(false);
    auto report = [&m, watch, shown, notes, ended, finished] {
      // deleteLater takes effect when control is back in the event loop, so another signal may
      // still arrive after the end. Without this check it would fulfil the promise a second time,
      // which throws.
      if (*ended) return;
      // Prints the notes added since the last report. The index only moves forward, so several
      // notes that arrive under one signal all come out, in order and once each.
      for (; *notes < m.detail().notes.size(); ++*notes) labPrint(QStringLiteral("not: ") + m.detail().notes.at(*notes));
      const QString line = phaseLine(m);
      if (line != *shown) labPrint(*shown = line);
      const Phase p = m.state().phase;
      // A run that stopped without reaching ready or failed ends the wait too; otherwise the
      // calling thread would block for good.
      if (p == Phase::ready || p == Phase::failed || !m.running()) {
        *ended = true;
        watch->deleteLater();
        finished->set_value();
      }
    };
    // Watched once the run holds its handle: the fresh detail it starts with comes before.
    m.prepare();
    QObject::connect(&m, &WhisperModel::stateChanged, watch, report);
    QObject::connect(&m, &WhisperModel::detailChanged, watch, report);
    // The state may have changed inside prepare, before the connections existed. This direct call
    // prints that first step, and releases the waiting thread if the run is already over.
    report();
  });
  finished->get_future().wait();
}

// "tr", "en_US", "tr-TR": the language's own code; anything else goes to the
// engine as it is and is refused there when the model does not know it.
QString languageCode(const QString& given) {
  // "en_US" and "tr-TR" give "en" and "tr". "zh-Hans" does not fit the form, since its second part
  // has more than two letters, and passes unchanged. Blank input gives an empty text, which
  // whisperTest takes as a request to detect the language.
  static const QRegularExpression form(QStringLiteral("^([a-z]{2,3})(?:[_-][A-Za-z]{2})?$"));
  const QRegularExpressionMatch m = form.match(given.trimmed());
  return m.hasMatch() ? m.captured(1) : given.trimmed();
}

// The language of the recording's voice as the studio tells it for a file.
Result<QString> detectedLanguage(const QString& audio, const Defaults& defaults) {
  const std::shared_ptr<WhisperEngine> engine = OnnxWhisperEngine::studio();
  return WhisperModel::fileLanguage(*engine, defaults, WhisperModel::defaultSupportFolder(), audio);
}

// Exit status 1, with the reason, when no words come: a file that cannot be
// read, a model that is missing, a language it does not know, or no speech.
int whisperTest(const QString& audio, const QString& given, bool all, WhisperModel& model) {
  const Defaults& defaults = model.defaults();
  const QString support = WhisperModel::defaultSupportFolder();
  // The model is prepared when the setting asks for it and the marker file is absent, so a
  // repeated test run does not prepare it again. The result is kept because the phase is looked at
  // below only after a preparation.
  const bool prepared = prepareAsked(defaults) && !QFileInfo::exists(WhisperModel::markerURL(defaults, support));
  if (prepared) prepareModel(model);
  // The model the words come from: the recordings' choice, its 8-bit form too
  // ("-transcribe.whisper.fileModel openai/whisper-small+8bit").
  labPrint(QStringLiteral("hazır: %1 · seçili: %2 · klasör: %3 · model: %4")
               .arg(QFileInfo::exists(WhisperModel::markerURL(defaults, support)) ? QStringLiteral("true")
                                                                                  : QStringLiteral("false"),
                    WhisperModel::usable(defaults, support) ? QStringLiteral("true") : QStringLiteral("false"),
                    WhisperModel::modelFolder(defaults, support),
                    WhisperModel::shortName(WhisperModel::variantFor(defaults, support, WhisperUse::file))));
  // The common way out for the failures below: one line with the reason, then the exit status for
  // the caller to return.
  auto fail = [](const QString& why) {
    labPrint(QStringLiteral("hata: ") + why);
    return 1;
  };
  // A preparation that failed ends the run with its own cause, not with what is missing after it.
  if (prepared && model.state().phase == WhisperModel::Phase::failed) return fail(model.state().text);
  // Read in blocks: a long recording is never held whole.
  const auto samples = WhisperModel::voiceSample(audio);
  // This read tells an unreadable file from a silent one before the model is used. The samples are
  // not passed on; language detection and transcription take the file's path. A failure without a
  // message gets a general text with the file name.
  if (!samples)
    return fail(samples.failure().message.isEmpty() ? localized("Ses dosyası okunamadı: %@", QFileInfo(audio).fileName())
                                                    : samples.failure().userText());
  // Started after the preparation and the first read, so the printed seconds cover language
  // detection, where it runs, and transcription, but no download.
  QElapsedTimer timer;
  timer.start();
  QString language = languageCode(given);
  // Without a given language it has to be heard from the recording, so an empty sample ends the
  // run here. With a given language the transcription itself decides whether there are words.
  if (language.isEmpty()) {
    if (samples->empty()) return fail(localized("Kayıtta konuşma duyulmadı"));
    const auto found = detectedLanguage(audio, defaults);
    if (!found) return fail(found.failure().userText());
    // Detection can succeed and still name no language; that is reported as no speech, apart from
    // the failure above.
    if (found->isEmpty()) return fail(localized("Kayıtta konuşma duyulmadı"));
    language = *found;
    labPrint(QStringLiteral("dil: %1 (duyulan)").arg(language));
  } else {
    labPrint(QStringLiteral("dil: %1").arg(language));
  }
  auto words = studioTranscription(defaults)(audio, language, {});
  if (!words) return fail(words.failure().userText());
  if (words->empty()) return fail(localized("Kayıtta konuşma duyulmadı"));
  QStringList first, every;
  // The limit counts entries as the engine gave them, before pieces are joined. An entry without
  // text uses up one of the twelve places but adds nothing to the preview.
  for (size_t i = 0; i < words->size() && i < 12; ++i)
    if (const std::optional<QString>& text = (*words)[i].text) first << *text;
  // Every word whole, its marks and apostrophe pieces joined to it.
  for (const Span& w : joinPieces(*words))
    if (w.text) every << *w.text;
  // The count is that of the unjoined entries, so it can be higher than the number of words in the
  // full line below.
  labPrint(QStringLiteral("%1 kelime, %2 sn · %3")
               .arg(words->size())
               .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1)
               .arg(first.join(QLatin1Char(' '))));
  if (all) labPrint(every.join(QLatin1Char(' ')));
  return 0;
}

// ---- --audioevents

int audioEvents(const QString& audio) {
  QElapsedTimer timer;
  timer.start();
  // The studio ships no sound classifier: the lab shows what the analysis finds without one.
  const auto events = AudioEvents::classify(nullptr, audio, {}, AudioEvents::labels(), 0.5);
  labPrint(QStringLiteral("%1 sn · %2 olay").arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1).arg(events.size()));
  // The list stops at forty events; the count printed above it covers them all.
  for (size_t i = 0; i < events.size() && i < 40; ++i)
    labPrint(QStringLiteral("  %1–%2 %3")
                 .arg(events[i].start, 7, 'f', 1)
                 .arg(events[i].end, 7, 'f', 1)
                 .arg(events[i].text));
  return 0;
}

// ---- --whisperalign and --whispermerge

// The transcript's words with an apostrophe piece joined to the word before it.
std::vector<Span> transcriptWordsForAlign(const QJsonObject& document) {
  // The words of all segments go into one list, so a piece at the start of a segment can join the
  // last word of the one before. Missing keys read as empty arrays, and a document without
  // segments gives an empty list.
  std::vector<Span> out;
  for (const QJsonValue& segment : document.value(QStringLiteral("segments")).toArray()) {
    for (const QJsonValue& entry : segment.toObject().value(QStringLiteral("words")).toArray()) {
      const QJsonObject w = entry.toObject();
      const QJsonValue word = w.value(QStringLiteral("word"));
      const QJsonValue start = w.value(QStringLiteral("start"));
      const QJsonValue end = w.value(QStringLiteral("end"));
      // Incomplete entries are dropped here because the conversions below would not fail: a
      // missing time would read as 0 and put the word at the start of the recording.
      if (!word.isString() || !start.isDouble() || !end.isDouble()) continue;
      QString text = word.toString();
      // Blanks and tabs only: a line break stays part of the word.
      while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('\t'))) text.remove(0, 1);
      while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t'))) text.chop(1);
      if (text.isEmpty()) continue;
      // "Ankara" at 0.0–0.5 followed by "'da" at 0.5–0.7 becomes "Ankara'da" at 0.0–0.7: the start
      // stays and the end moves. Both the straight and the curly apostrophe count. With no word
      // before it, the piece stands as a word of its own.
      if ((text.front() == QLatin1Char('\'') || text.front() == QChar(0x2019)) && !out.empty()) {
        out.back().text = out.back().text.value_or(QString()) + text;
        out.back().end = end.toDouble();
        continue;
      }
      out.push_back({start.toDouble(), end.toDouble(), text, {}, {}});
    }
  }
  return out;
}

int whisperAlign(const QString& transcript, const QString& analysisFile, const QString& output) {
  const auto bytes = readWhole(transcript);
  // An unreadable file and text that is not JSON both end as a null document, so the single
  // isObject test below covers the two.
  const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
  const auto analysisBytes = readWhole(analysisFile);
  auto analysis = analysisBytes ? silencecutjson::decodeAnalysis(*analysisBytes) : Result<SilenceCut::Analysis>(Failure{});
  if (!doc.isObject() || !analysis) {
    labPrint(QStringLiteral("okunamadı"));
    return 1;
  }
  const std::vector<Span> whisper = transcriptWordsForAlign(doc.object());
  // The quiet and vowel spans are optional in an analysis. When absent they become empty lists,
  // and the alignment runs without them.
  const std::vector<Span> quiet = analysis->quiet.value_or(std::vector<Span>{});
  const std::vector<Span> vowels = analysis->vowels.value_or(std::vector<Span>{});
  // Each source is stored before and after alignment with the same quiet and vowel spans, so the
  // effect on the two can be compared in one file.
  const QJsonObject out{{QStringLiteral("whisper"), spansJson(whisper)},
                        {QStringLiteral("whisperAligned"), spansJson(SilenceCut::alignWords(whisper, quiet, vowels))},
                        {QStringLiteral("apple"), spansJson(analysis->words)},
                        {QStringLiteral("appleAligned"), spansJson(SilenceCut::alignWords(analysis->words, quiet, vowels))}};
  writeWhole(output, QJsonDocument(out).toJson(QJsonDocument::Compact));
  labPrint(QStringLiteral("whisper %1 kelime, apple %2 kelime").arg(whisper.size()).arg(analysis->words.size()));
  return 0;
}

int whisperMerge(const QString& transcript, const QString& analysisFile, const QString& audio, const QString& output) {
  const auto bytes = readWhole(transcript);
  const auto analysisBytes = readWhole(analysisFile);
  auto analysis = analysisBytes ? silencecutjson::decodeAnalysis(*analysisBytes) : Result<SilenceCut::Analysis>(Failure{});
  // Unlike whisperAlign, this mode checks just that the transcript could be read. Its bytes go to
  // wordsFromJSON unparsed, so broken JSON is not caught here.
  if (!bytes || !analysis) {
    labPrint(QStringLiteral("okunamadı"));
    return 1;
  }
  QElapsedTimer timer;
  timer.start();
  // Three classifier labels share one text, so the spans of all of them read as the same kind of
  // speech.
  const std::map<QString, QString> speechLabels{{QStringLiteral("speech"), QStringLiteral("konuşma")},
                                                {QStringLiteral("conversation"), QStringLiteral("konuşma")},
                                                {QStringLiteral("narration_monologue"), QStringLiteral("konuşma")}};
  std::vector<Span> speech;
  for (const AudioEvents::Span& e : AudioEvents::classify(nullptr, audio, {}, speechLabels, 0.5))
    speech.push_back({e.start, e.end, e.text, {}, {}});
  const double classified = double(timer.nsecsElapsed()) / 1e9;
  // Restarted so that the second time printed is that of the merge alone.
  timer.restart();
  const std::vector<Span> merged = whisperAlignWords(analysis->words, wordsFromJSON(*bytes), speech);
  labPrint(QStringLiteral("konuşma sınıflandırma %1 sn, birleştirme %2 sn · %3 kelime (konuşma aralığı %4)")
               .arg(classified, 0, 'f', 1)
               .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 2)
               .arg(merged.size())
               .arg(speech.size()));
  const std::vector<Span> quiet = analysis->quiet.value_or(std::vector<Span>{});
  const std::vector<Span> vowels = analysis->vowels.value_or(std::vector<Span>{});
  const QJsonObject out{{QStringLiteral("merged"), spansJson(merged)},
                        {QStringLiteral("mergedAligned"), spansJson(SilenceCut::alignWords(merged, quiet, vowels))},
                        {QStringLiteral("speech"), spansJson(speech)}};
  writeWhole(output, QJsonDocument(out).toJson(QJsonDocument::Compact));
  return 0;
}

}  // namespace

// ---- --hallutest

namespace {

// What the reference recogniser heard of a case.
enum class Heard { allButCredits, firstWord, nothing };

// One row of the check. The label is for the printed line; a row that names no Heard value gets
// allButCredits. The texts are UTF-8 and are decoded when the check runs.
struct HalluCase {
  const char* label;
  const char* whisper;
  const char* expected;
  Heard heard = Heard::allButCredits;
};

// What Whisper is made to have written, and what must be left of it.
constexpr HalluCase kHalluCases[] = {
    {"ortada imza", "senden daha iyi yapıyorum ama Altyazı B .N. dedi ben sen", "senden daha iyi yapıyorum ama dedi ben sen"},
    {"tek parça imza", "evet Altyazı B.N. tamam", "evet tamam"},
    {"iki noktalı", "Altyazı: B. N. sonra", "sonra"},
    {"gerçek altyazı sözü", "altyazı stilini değiştirdim", "altyazı stilini değiştirdim"},
    {"altyazı Bu", "altyazı Bu çok iyi", "altyazı Bu çok iyi"},
    {"iç içe", "Bu Altyazı bir B .N. sıkıntı olmaz yani", "Bu bir sıkıntı olmaz yani"},
    {"altyazı AI", "altyazı AI ile yazılıyor", "altyazı AI ile yazılıyor"},
    {"kapanış, Apple duydu", "evet İzlediğiniz için teşekkürler", "evet İzlediğiniz için teşekkürler"},
    {"kapanış, Apple duymadı", "görüşürüz İzlediğiniz için teşekkürler", "görüşürüz", Heard::firstWord},
    // Written over music on real broadcasts, where nothing was said.
    {"müzikte veda", "Bir sonraki videoda görüşmek üzere. Görüşürüz. Altyazı M.K.", "", Heard::nothing},
    {"müzikte abonelik", "Abone olmayı unutmayın. Zil simgesine basın.", "", Heard::nothing},
    {"müzikte betimleme künyesi", "Bu dizinin betimlemesi ES YAPIYOR. www.seslibetimleme.com", "", Heard::nothing},
    {"müzikte teşekkür", "İzlediğiniz için teşekkürler", "", Heard::nothing},
    {"müzikte İngilizce", "Thank you. Thanks for watching!", "", Heard::nothing},
    {"cümle içinde görüşürüz", "tamam yarın görüşürüz", "tamam yarın görüşürüz", Heard::nothing},
};

// Word texts the platform recogniser never hears: they stand for credits
// Whisper writes over silence.
bool isCreditToken(const QString& text) {
  // The match is exact and case-sensitive. In "ama Altyazı B .N. dedi" three words are credits and
  // "ama" and "dedi" stay, while the lower-case "altyazı" of "altyazı stilini" is an ordinary word
  // that the reference keeps.
  static const QStringList tokens{QStringLiteral("Altyazı"), QStringLiteral("B"),  QStringLiteral(".N."),
                                  QStringLiteral("B.N."),    QStringLiteral("Altyazı:"), QStringLiteral("B."),
                                  QStringLiteral("N.")};
  return tokens.contains(text, Qt::CaseSensitive);
}

}  // namespace

std::vector<Span> SilenceLab::wordsFromText(const QString& text, double start) {
  std::vector<Span> out;
  // Skipping empty parts keeps a double blank from making an empty word or shifting the times of
  // the words after it.
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (qsizetype k = 0; k < parts.size(); ++k) {
    Span s;
    // With a start of 0 the third word, k = 2, runs from 0.6 to 0.85 and the fourth begins at 0.9,
    // so neighbours never overlap and 0.05 s stays between them.
    s.start = start + 0.3 * double(k);
    s.end = s.start + 0.25;
    s.text = parts[k];
    out.push_back(s);
  }
  return out;
}

// Each case derives the reference from the same timed words it tests, so a word heard by both has
// identical times in both lists. What the filter keeps is then compared as text, joined by single
// blanks, which is how the expected texts must be written.
QStringList SilenceLab::hallucinationCheck() {
  QStringList lines;
  for (const HalluCase& c : kHalluCases) {
    const QString label = QString::fromUtf8(c.label), expected = QString::fromUtf8(c.expected);
    const std::vector<Span> words = wordsFromText(QString::fromUtf8(c.whisper), 0);
    std::vector<Span> reference;
    // Heard::nothing has no branch: the reference then stays empty. The minimum with 1 keeps the
    // range valid for a text without words.
    if (c.heard == Heard::firstWord) {
      reference.assign(words.begin(), words.begin() + std::min<ptrdiff_t>(1, ptrdiff_t(words.size())));
    } else if (c.heard == Heard::allButCredits) {
      for (const Span& w : words)
        if (!isCreditToken(w.text.value_or(QString()))) reference.push_back(w);
    }
    QStringList kept;
    // The tested words are joined from their pieces first, while the reference keeps them as they
    // were split.
    for (const Span& w : dropHallucinations(joinPieces(words), reference, false))
      if (w.text) kept << *w.text;
    const QString actual = kept.join(QLatin1Char(' '));
    QString line = (actual == expected ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + label + QStringLiteral(": '") +
                   actual + QStringLiteral("'");
    if (actual != expected) line += QStringLiteral(" (beklenen '") + expected + QStringLiteral("')");
    lines << line;
  }
  return lines;
}

// The returned function holds the engine itself but refers to the settings, so `defaults` must
// outlive it. The engine is obtained once here and serves every call of that function.
WhisperTranscribeFn studioTranscription(const Defaults& defaults) {
  // An engine of its own: the manager lives on the main thread and the labs' bodies do not.
  return [engine = OnnxWhisperEngine::studio(), &defaults](const QString& wav, const QString& locale,
                                                           const SilenceCut::ProgressFn& progress) {
    return WhisperModel::transcribe(*engine, defaults, WhisperModel::defaultSupportFolder(), wav, locale, progress);
  };
}

// The text and its line end go out in one write, so a line from another thread does not land
// between them. The bytes are UTF-8 whatever the locale.
void labPrint(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Call it from the main thread: work the body hands over, as prepareModel does, runs while events
// are served here. The worker is joined before the return, so the body may refer to the caller's
// locals. The result is always 0; a mode with a status of its own must carry it out through a
// captured variable. An exception leaving the body ends the process.
int runHeadless(std::function<void()> body) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    body();
    done = true;
  });
  while (!done.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // processEvents returns at once when nothing is pending; the 50 ms are an upper limit, not a
    // wait. This short sleep keeps the loop from using a whole core.
    if (!done.load()) QThread::msleep(1);
  }
  worker.join();
  // One more pass for events the body posted just before it finished.
  QCoreApplication::processEvents();
  std::fflush(stdout);
  return 0;
}

std::optional<QStringList> SilenceLab::flagArguments(const CommandLine& line, const QString& flag, int count) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(flag);
  // For "--whisperalign a b c" after the program name, the flag is at 1 of 5 words, which leaves 5
  // - 1 - 1 = 3. Any word counts, options included, so a caller that cares must check for a
  // leading dash itself.
  if (at < 0 || args.size() - at - 1 < count) return std::nullopt;
  return args.mid(at + 1, count);
}

std::optional<int> SilenceLab::dispatchFiller(const CommandLine& line) {
  const auto args = flagArguments(line, QStringLiteral("--fillerlab"), 1);
  // An empty result means that the mode was not asked for, and the caller goes on to the next
  // entry; a number is the exit status of a mode that ran.
  if (!args) return std::nullopt;
  unbufferedOutput();
  const QString folder = args->at(0);
  QDir().mkpath(folder);
  const bool trace = line.has(QStringLiteral("--trace"));
  return runHeadless([folder, trace] { FillerLab::run(folder, trace); });
}

std::optional<int> SilenceLab::dispatchChecks(const CommandLine& line, Defaults& defaults) {
  // The tests run from top to bottom and the first one that fits wins. A flag with too few words
  // after it does not fit, so the search goes on and may end with no mode at all.
  if (auto a = flagArguments(line, QStringLiteral("--analyzefile"), 2)) {
    unbufferedOutput();
    return runHeadless([a] { analyzeFile(a->at(0), a->at(1)); });
  }
  // This mode and the merge run directly on the calling thread, without the event loop of
  // runHeadless.
  if (auto a = flagArguments(line, QStringLiteral("--whisperalign"), 3)) return whisperAlign(a->at(0), a->at(1), a->at(2));
  if (auto a = flagArguments(line, QStringLiteral("--whispermerge"), 4))
    return whisperMerge(a->at(0), a->at(1), a->at(2), a->at(3));
  // The framing check sits between these two, in the studio's own entry: it needs the editor's model.
  if (line.has(QStringLiteral("--hallutest"))) {
    unbufferedOutput();
    for (const QString& l : hallucinationCheck()) labPrint(l);
    return 0;
  }
  if (auto a = flagArguments(line, QStringLiteral("--whispertest"), 1)) {
    unbufferedOutput();
    // The language is the word after the file, unless that is the next option.
    const auto next = flagArguments(line, QStringLiteral("--whispertest"), 2);
    // In "--whispertest a.wav --all" the next word is an option, and in "--whispertest a.wav"
    // there is none. Both leave the language empty, so it is detected from the recording.
    const QString language = next && !next->at(1).startsWith(QLatin1Char('-')) ? next->at(1) : QString();
    const bool all = line.has(QStringLiteral("--all"));
    int status = 0;
    // The mode's own speech model, on the main thread, which its preparation runs on.
    WhisperModel model(WhisperModel::studioOptions(defaults));
    // The status comes back through the reference, since runHeadless returns 0 whatever the body
    // did. Its join makes the value complete before it is read, and keeps the model alive for as
    // long as the worker uses it.
    runHeadless([a, language, all, &status, &model] { status = whisperTest(a->at(0), language, all, model); });
    return status;
  }
  if (auto a = flagArguments(line, QStringLiteral("--audioevents"), 1)) return audioEvents(a->at(0));
  // Bad input is refused before the worker starts, so the lab's body runs either with readable
  // media or with the sound already in the work folder.
  if (auto a = flagArguments(line, QStringLiteral("--fillerreal"), 2)) {
    unbufferedOutput();
    QDir().mkpath(a->at(1));
    // The sound an earlier run stored stands in for the media; without it the media must read.
    if (!reusableLabFile(QDir(a->at(1)).filePath(QStringLiteral("ses.wav"))))
      if (const auto checked = checkInputFile(a->at(0)); !checked.ok())
        return refuseModeInput(QStringLiteral("--fillerreal"), a->at(0), checked.failure().message);
    const bool trace = line.has(QStringLiteral("--trace")), align = line.has(QStringLiteral("--align"));
    return runHeadless([a, trace, align] { FillerRealLab::run(a->at(0), a->at(1), trace, align); });
  }
  return std::nullopt;
}

std::optional<int> SilenceLab::dispatchSilence(const CommandLine& line, const Defaults& defaults) {
  const auto args = flagArguments(line, QStringLiteral("--silencelab"), 1);
  if (!args) return std::nullopt;
  unbufferedOutput();
  const QString folder = args->at(0);
  QDir().mkpath(folder);
  // Stays 0 when the word after the folder is absent or not a finite number: "--silencelab out 3"
  // gives 3, "--silencelab out --trace" gives 0.
  double minutes = 0;
  const QStringList& all = line.arguments();
  const qsizetype at = all.indexOf(QStringLiteral("--silencelab"));
  if (at + 2 < all.size()) {
    bool ok = false;
    const QString text = all.at(at + 2);
    // Leading blanks make it no number.
    const double value = text.isEmpty() || text.front().isSpace() ? 0 : text.toDouble(&ok);
    if (ok && std::isfinite(value)) minutes = value;
  }
  return runHeadless([folder, minutes, &defaults] { SilenceLab::run(folder, minutes, defaults); });
}

}  // namespace pellavo
