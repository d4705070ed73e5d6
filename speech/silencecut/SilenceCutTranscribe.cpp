// File transcription. A long file is cut at quiet moments into chunks that
// recogniser sessions take in parallel, each session one chunk after another
// and started afresh for each; the words come back in time order, timed from
// the start of the file.

#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"
#include "platform/StudioTasks.h"
#include "support/Localized.h"

#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace pellavo {

namespace {

constexpr int kChunkRate = 16000;
constexpr size_t kChunkFrame = 160;    // 10 ms
constexpr size_t kChunkBlock = 1600;   // 0.1 s fed at a time
constexpr size_t kLeadIn = 5 * 16000;  // sound heard before a chunk, whose words belong to the chunk before

bool onlyMarks(const QString& token) {
  static const QString marks = QStringLiteral(".,!?\u2026:;");
  return std::all_of(token.begin(), token.end(), [](QChar c) { return marks.contains(c); });
}

// Appends the final results' words, marks joined to the word before, times
// moved by `offset` seconds; `settled` is called after every final result.
void collect(std::vector<RecognitionResult>& results, double offset, std::vector<SilenceCut::Span>& words,
             const std::function<void(const std::vector<SilenceCut::Span>&)>& settled) {
  for (const RecognitionResult& result : results) {
    if (!result.final) continue;  // only what the recogniser settled on
    for (const RecognizedWord& run : result.words) {
      const QString token = run.text.trimmed();
      if (token.isEmpty()) continue;
      if (!words.empty() && onlyMarks(token))
        words.back().text = words.back().text.value_or(QString()) + token;
      else
        words.push_back(SilenceCut::Span{run.start + offset, run.end + offset, token, {}, {}});
    }
    if (settled && !words.empty()) settled(words);
  }
  results.clear();
}

QString lastHeard(const std::vector<SilenceCut::Span>& words) {
  QStringList heard;
  for (size_t i = words.size() > 12 ? words.size() - 12 : 0; i < words.size(); ++i)
    if (words[i].text) heard << *words[i].text;
  return heard.join(QLatin1Char(' '));
}

// One session over samples [from, to), started `leadIn` samples earlier so
// that the recogniser has settled on the sound's level by `from`; only words
// from `from` on are kept. `fed` is called after every block with the samples
// of [from, to) fed so far, `heard` after every final result once there are
// words. A cancelled `task` ends it between blocks: a long take's speech must
// not hold the studio's quit.
Result<std::vector<SilenceCut::Span>> recognise(
    SpeechRecognizer::Session& session, const std::vector<float>& samples, size_t from, size_t to, size_t leadIn,
    const std::function<void(size_t)>& fed, const std::function<void(const std::vector<SilenceCut::Span>&)>& heard,
    const TaskToken* task) {
  const size_t first = from - std::min(from, leadIn);
  const double offset = static_cast<double>(first) / kChunkRate;
  const double keepFrom = static_cast<double>(from) / kChunkRate;
  std::vector<SilenceCut::Span> words;
  std::vector<RecognitionResult> results;
  const auto settle = [&] {
    collect(results, offset, words, {});
    if (first < from)
      words.erase(
          std::remove_if(words.begin(), words.end(), [&](const SilenceCut::Span& w) { return w.start < keepFrom; }),
          words.end());
    if (heard && !words.empty()) heard(words);
  };
  for (size_t at = first; at < to; at += kChunkBlock) {
    if (task && task->cancelled()) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
    const size_t count = std::min(kChunkBlock, to - at);
    auto done = session.feed(samples.data() + at, count, results);
    if (!done) return done.failure();
    if (first < from) {
      settle();
    } else {
      collect(results, offset, words, heard);
    }
    if (fed && at + count > from) fed(at + count - from);
  }
  auto finished = session.finish(results);
  if (!finished) return finished.failure();
  if (first < from)
    settle();
  else
    collect(results, offset, words, heard);
  return words;
}

// The session for the next sound: `session` started again when it can be,
// else a newly opened one, since opening loads the whole model.
Result<void> readySession(const SpeechRecognizer& recognizer, const QString& locale,
                          std::unique_ptr<SpeechRecognizer::Session>& session) {
  if (session && session->restart()) return {};
  session.reset();
  auto opened = recognizer.open(locale);
  if (!opened) return opened.failure();
  session = std::move(*opened);
  return {};
}

}  // namespace

std::vector<size_t> SilenceCut::speechChunks(const std::vector<float>& samples, double seconds) {
  const size_t length = static_cast<size_t>(std::max(0.0, seconds) * kChunkRate);
  if (length < kChunkRate || samples.size() < 2 * length) return {0};
  // A recogniser decides a whole utterance at its end, so a cut inside one
  // changes words well before it. Cuts go into the longest pause within a
  // quarter chunk of each even cut (quiet: under four times the level of the
  // quietest tenth of the sound and 20 dB under its median), or, without any,
  // its quietest 0.3 s.
  const size_t frames = samples.size() / kChunkFrame;
  std::vector<double> energy(frames, 0);
  for (size_t f = 0; f < frames; ++f) {
    double e = 0;
    for (size_t k = f * kChunkFrame; k < (f + 1) * kChunkFrame; ++k) e += double(samples[k]) * samples[k];
    energy[f] = e / kChunkFrame;
  }
  std::vector<double> sorted = energy;
  std::sort(sorted.begin(), sorted.end());
  const double quietBelow = std::max(std::min(4 * sorted[frames / 10], sorted[frames / 2] / 100), 1e-9);
  std::vector<double> sums(frames + 1, 0);
  for (size_t f = 0; f < frames; ++f) sums[f + 1] = sums[f] + energy[f];

  constexpr size_t kQuietFrames = 30;
  const size_t reach = length / 4 / kChunkFrame;
  std::vector<size_t> starts{0};
  for (size_t target = length; target + length / 2 <= samples.size(); target = starts.back() + length) {
    const size_t centre = target / kChunkFrame;
    const size_t low = std::max(starts.back() / kChunkFrame + reach, centre > reach ? centre - reach : 0);
    const size_t high = std::min(centre + reach, frames > kQuietFrames ? frames - kQuietFrames : 0);
    if (low > high) break;
    size_t cutFrame = 0, longest = 0;
    const auto distance = [&](size_t m) { return m > centre ? m - centre : centre - m; };
    for (size_t f = low; f <= high;) {
      if (energy[f] >= quietBelow) {
        ++f;
        continue;
      }
      size_t end = f;
      while (end <= high && energy[end] < quietBelow) ++end;
      const size_t middle = (f + end) / 2;
      if (end - f > longest || (end - f == longest && distance(middle) < distance(cutFrame)))
        longest = end - f, cutFrame = middle;
      f = end;
    }
    if (longest < 10) {  // no pause of 0.1 s: the quietest stretch, the nearest of equals
      double quietest = std::numeric_limits<double>::infinity();
      for (size_t f = low; f <= high; ++f) {
        const double e = sums[f + kQuietFrames] - sums[f];
        const size_t middle = f + kQuietFrames / 2;
        if (e < quietest || (e == quietest && distance(middle) < distance(cutFrame))) quietest = e, cutFrame = middle;
      }
    }
    const size_t cut = cutFrame * kChunkFrame;
    if (cut <= starts.back() || cut + length / 2 > samples.size()) break;
    starts.push_back(cut);
  }
  return starts;
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress) {
  return transcribe(path, locale, progress, SpeechRecognizer::system());
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress,
                                                             const SpeechRecognizer& recognizer) {
  // Chunks of at least a minute, about two per core so that none waits long
  // for the slowest; a file under two minutes stays in one session.
  const int cores = std::max(1, QThread::idealThreadCount());
  return transcribe(path, locale, progress, recognizer, cores, 60);
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress,
                                                             const SpeechRecognizer& recognizer, int sessions,
                                                             double shortestChunk) {
  if (!recognizer.hasModel(locale)) {
    // The model comes with the system's package; there is nothing to install.
    if (progress) progress(Progress{Progress::Stage::model, {}, {}, {}, {}});
    return std::vector<Span>{};
  }
  // The workers below are threads of this call: they look at the caller's task.
  const TaskToken* task = StudioTasks::currentTask();
  auto read = readMono16k(path);
  if (!read) return read.failure();
  const std::vector<float>& samples = *read;
  const double duration = static_cast<double>(samples.size()) / kChunkRate;
  if (progress) progress(Progress{Progress::Stage::transcribe, 0.0, 0.0, duration, {}});

  sessions = std::max(1, sessions);
  const double chunkSeconds = std::max(shortestChunk, duration / (2.0 * sessions));
  const std::vector<size_t> starts = sessions > 1 ? speechChunks(samples, chunkSeconds) : std::vector<size_t>{0};
  if (starts.size() == 1) {
    // One session: progress follows the last word heard.
    auto session = recognizer.open(locale);
    if (!session) return session.failure();
    return recognise(
        **session, samples, 0, samples.size(), 0, {},
        [&](const std::vector<Span>& words) {
          if (!progress || duration <= 0) return;
          const double last = words.back().end;
          progress(Progress{Progress::Stage::transcribe, std::min(last / duration, 1.0), last, duration, lastHeard(words)});
        },
        task);
  }

  // Parallel sessions; this thread only reports, outside the lock, what the
  // workers fed so far, which only grows.
  const size_t chunks = starts.size();
  std::vector<Result<std::vector<Span>>> found(chunks, std::vector<Span>{});
  std::vector<size_t> fedOf(chunks, 0);
  std::mutex lock;
  std::condition_variable changed;
  size_t fedTotal = 0;
  bool dirty = false;
  int running = 0;
  QString heard;
  // The longest chunks first, so that the run does not end waiting for a long
  // one taken last.
  const auto endOf = [&](size_t i) { return i + 1 < chunks ? starts[i + 1] : samples.size(); };
  std::vector<size_t> order(chunks);
  for (size_t i = 0; i < chunks; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return endOf(a) - starts[a] > endOf(b) - starts[b]; });
  std::atomic<size_t> next{0};
  const auto work = [&] {
    std::unique_ptr<SpeechRecognizer::Session> session;  // one per worker, started again for each chunk
    for (size_t taken; (taken = next.fetch_add(1)) < chunks;) {
      const size_t i = order[taken];
      const size_t from = starts[i], to = endOf(i);
      size_t reported = 0;
      if (auto ready = readySession(recognizer, locale, session); !ready) {
        found[i] = ready.failure();
      } else {
        found[i] = recognise(
            *session, samples, from, to, kLeadIn,
            [&](size_t fed) {
              if (fed - reported < 10 * kChunkRate && from + fed < to) return;  // about every 10 s of sound
              {
                std::lock_guard<std::mutex> hold(lock);
                fedTotal += fed - reported;
                dirty = true;
              }
              reported = fed;
              changed.notify_one();
            },
            [&](const std::vector<Span>& words) {
              std::lock_guard<std::mutex> hold(lock);
              heard = lastHeard(words);
            },
            task);
      }
      {
        std::lock_guard<std::mutex> hold(lock);
        fedTotal += (to - from) - std::min(reported, to - from);
        dirty = true;
      }
      changed.notify_one();
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      --running;
      dirty = true;
    }
    changed.notify_one();
  };
  const int workers = static_cast<int>(std::min<size_t>(chunks, static_cast<size_t>(sessions)));
  running = workers;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back(work);
  double shown = 0;
  for (;;) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return dirty; });
    dirty = false;
    const bool over = running == 0;
    const double fraction = std::min(1.0, static_cast<double>(fedTotal) / static_cast<double>(samples.size()));
    const QString text = heard;
    hold.unlock();
    if (progress && fraction > shown && !over) {
      shown = fraction;
      progress(Progress{Progress::Stage::transcribe, fraction, fraction * duration, duration, text});
    }
    if (over) break;
  }
  for (std::thread& t : threads) t.join();

  std::vector<Span> words;
  for (Result<std::vector<Span>>& chunk : found) {
    if (!chunk) return chunk.failure();
    for (Span& w : *chunk) {
      // A mark the recogniser put first in a chunk belongs to the word before.
      if (!words.empty() && w.text && onlyMarks(*w.text))
        words.back().text = words.back().text.value_or(QString()) + *w.text;
      else
        words.push_back(std::move(w));
    }
  }
  if (progress && shown < 1) progress(Progress{Progress::Stage::transcribe, 1.0, duration, duration, lastHeard(words)});
  return words;
}

}  // namespace pellavo
