// File transcription: one recogniser session over the whole file.

#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"

#include <QStringList>

#include <algorithm>

namespace pellavo {

namespace {

bool onlyMarks(const QString& token) {
  static const QString marks = QStringLiteral(".,!?\u2026:;");
  return std::all_of(token.begin(), token.end(), [](QChar c) { return marks.contains(c); });
}

}  // namespace

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress) {
  return transcribe(path, locale, progress, SpeechRecognizer::system());
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress,
                                                             const SpeechRecognizer& recognizer) {
  if (!recognizer.hasModel(locale)) {
    // The model comes with the system's package; there is nothing to install.
    if (progress) progress(Progress{Progress::Stage::model, {}, {}, {}, {}});
    return std::vector<Span>{};
  }
  auto samples = readMono16k(path);
  if (!samples) return samples.failure();
  const double duration = static_cast<double>(samples->size()) / 16000.0;
  if (progress) progress(Progress{Progress::Stage::transcribe, 0.0, 0.0, duration, {}});
  auto session = recognizer.open(locale);
  if (!session) return session.failure();

  std::vector<Span> words;
  std::vector<RecognitionResult> results;
  auto collect = [&] {
    for (const RecognitionResult& result : results) {
      if (!result.final) continue;  // only what the recogniser settled on
      for (const RecognizedWord& run : result.words) {
        const QString token = run.text.trimmed();
        if (token.isEmpty()) continue;
        if (!words.empty() && onlyMarks(token)) words.back().text = words.back().text.value_or(QString()) + token;
        else words.push_back(Span{run.start, run.end, token, {}, {}});
      }
      if (progress && !words.empty() && duration > 0) {
        const double last = words.back().end;
        QStringList heard;
        for (size_t i = words.size() > 12 ? words.size() - 12 : 0; i < words.size(); ++i)
          if (words[i].text) heard << *words[i].text;
        progress(Progress{Progress::Stage::transcribe, std::min(last / duration, 1.0), last, duration,
                          heard.join(QLatin1Char(' '))});
      }
    }
    results.clear();
  };
  constexpr size_t kBlock = 1600;  // 0.1 s
  for (size_t at = 0; at < samples->size(); at += kBlock) {
    auto fed = (*session)->feed(samples->data() + at, std::min(kBlock, samples->size() - at), results);
    if (!fed) return fed.failure();
    collect();
  }
  auto finished = (*session)->finish(results);
  if (!finished) return finished.failure();
  collect();
  return words;
}

}  // namespace pellavo
