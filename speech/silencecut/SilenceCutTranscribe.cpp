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
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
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
// `samples` holds the chunk with what comes before it; `base`: the time of
// its first sample in the file.
Result<std::vector<SilenceCut::Span>> recognise(
    SpeechRecognizer::Session& session, const float* samples, size_t from, size_t to, size_t leadIn, double base,
    const std::function<void(size_t)>& fed, const std::function<void(const std::vector<SilenceCut::Span>&)>& heard,
    const TaskToken* task) {
  const size_t first = from - std::min(from, leadIn);
  const double offset = base + static_cast<double>(first) / kChunkRate;
  const double keepFrom = base + static_cast<double>(from) / kChunkRate;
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
    auto done = session.feed(samples + at, count, results);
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

namespace {

// The mean energy of each whole 10 ms frame, gathered as the sound is read.
struct FrameEnergy {
  std::vector<double> energy;
  size_t count = 0;  // samples seen
  double sum = 0;
  size_t inFrame = 0;
  void push(const float* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      sum += double(samples[i]) * samples[i];
      if (++inFrame == kChunkFrame) {
        energy.push_back(sum / kChunkFrame);
        sum = 0;
        inFrame = 0;
      }
    }
    count += n;
  }
};

std::vector<size_t> chunkStarts(const std::vector<double>& energy, size_t sampleCount, double seconds);

// Whether no 10 ms frame of samples [from, to) rises above 16-bit rounding
// noise (some -90 dBFS).
bool nothingToHear(const std::vector<double>& energy, size_t from, size_t to) {
  constexpr double kHearable = 1e-9;  // mean square
  const size_t last = std::min(energy.size(), (to + kChunkFrame - 1) / kChunkFrame);
  for (size_t f = from / kChunkFrame; f < last; ++f)
    if (energy[f] >= kHearable) return false;
  return true;
}

}  // namespace

std::vector<size_t> SilenceCut::speechChunks(const std::vector<float>& samples, double seconds) {
  FrameEnergy e;
  e.push(samples.data(), samples.size());
  return chunkStarts(e.energy, e.count, seconds);
}

namespace {

std::vector<size_t> chunkStarts(const std::vector<double>& energy, size_t sampleCount, double seconds) {
  const size_t length = static_cast<size_t>(std::max(0.0, seconds) * kChunkRate);
  if (length < kChunkRate || sampleCount < 2 * length) return {0};
  // A recogniser decides a whole utterance at its end, so a cut inside one
  // changes words well before it. Cuts go into the longest pause within a
  // quarter chunk of each even cut (quiet: under four times the level of the
  // quietest tenth of the sound and 20 dB under its median), or, without any,
  // its quietest 0.3 s.
  const size_t frames = energy.size();
  std::vector<double> sorted = energy;
  std::sort(sorted.begin(), sorted.end());
  const double quietBelow = std::max(std::min(4 * sorted[frames / 10], sorted[frames / 2] / 100), 1e-9);
  std::vector<double> sums(frames + 1, 0);
  for (size_t f = 0; f < frames; ++f) sums[f + 1] = sums[f] + energy[f];

  constexpr size_t kQuietFrames = 30;
  const size_t reach = length / 4 / kChunkFrame;
  std::vector<size_t> starts{0};
  for (size_t target = length; target + length / 2 <= sampleCount; target = starts.back() + length) {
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
    if (cut <= starts.back() || cut + length / 2 > sampleCount) break;
    starts.push_back(cut);
  }
  return starts;
}

}  // namespace

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress) {
  return transcribe(path, locale, progress, SpeechRecognizer::system());
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress,
                                                             const SpeechRecognizer& recognizer) {
  // Chunks of a minute, several per core on a long file so that none waits
  // long for the slowest; a file under two minutes stays in one session.
  const int cores = std::max(1, QThread::idealThreadCount());
  return transcribe(path, locale, progress, recognizer, cores, 60);
}

Result<std::vector<SilenceCut::Span>> SilenceCut::transcribe(const QString& path, const QString& locale,
                                                             const ProgressFn& progress,
                                                             const SpeechRecognizer& recognizer, int sessions,
                                                             double chunkSeconds) {
  if (!recognizer.hasModel(locale)) {
    // The model comes with the system's package; there is nothing to install.
    if (progress) progress(Progress{Progress::Stage::model, {}, {}, {}, {}});
    return std::vector<Span>{};
  }
  // The workers below are threads of this call: they look at the caller's task.
  const TaskToken* task = StudioTasks::currentTask();
  // Read twice in blocks, never whole: once for where the pauses are, once
  // for the words, each chunk handed to a session as soon as it is read.
  FrameEnergy levels;
  if (auto read = readMono16k(path, [&](const float* s, size_t n) { levels.push(s, n); }); !read) return read.failure();
  const size_t total = levels.count;
  const double duration = static_cast<double>(total) / kChunkRate;
  if (progress) progress(Progress{Progress::Stage::transcribe, 0.0, 0.0, duration, {}});

  sessions = std::max(1, sessions);
  // Chunks as long as asked, whatever the file's length: speech that never
  // pauses long enough to end an utterance (a quick talker, a voice over
  // music) grows a session's search tables up to its chunk's end, and they
  // keep that size; on two-minute chunks four sessions held some 450 MB.
  const std::vector<size_t> starts =
      sessions > 1 ? chunkStarts(levels.energy, total, std::max(chunkSeconds, 1.0)) : std::vector<size_t>{0};
  const size_t chunks = starts.size();
  const auto endOf = [&](size_t i) { return i + 1 < chunks ? starts[i + 1] : total; };
  // A chunk of digital silence (a silent track, a muted stretch) opens no
  // session: there is nothing in it to hear, and a session loads its model.
  std::vector<bool> silent(chunks);
  for (size_t i = 0; i < chunks; ++i) silent[i] = nothingToHear(levels.energy, starts[i], endOf(i));
  levels = {};
  if (std::all_of(silent.begin(), silent.end(), [](bool s) { return s; })) {
    if (progress) progress(Progress{Progress::Stage::transcribe, 1.0, duration, duration, {}});
    return std::vector<Span>{};
  }
  if (chunks == 1) {
    // One session fed as the file is read: progress follows the last word heard.
    auto session = recognizer.open(locale);
    if (!session) return session.failure();
    std::vector<Span> words;
    std::vector<RecognitionResult> results;
    std::optional<Failure> failed;
    std::vector<float> pending;
    const auto heard = [&](const std::vector<Span>& w) {
      if (!progress || duration <= 0) return;
      const double last = w.back().end;
      progress(Progress{Progress::Stage::transcribe, std::min(last / duration, 1.0), last, duration, lastHeard(w)});
    };
    const auto feed = [&](const float* s, size_t n) {
      if (failed) return;
      if (task && task->cancelled()) {
        failed = makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
        return;
      }
      if (auto done = (*session)->feed(s, n, results); !done) failed = done.failure();
      collect(results, 0, words, heard);
    };
    auto read = readMono16k(path, [&](const float* s, size_t n) {
      pending.insert(pending.end(), s, s + n);
      size_t at = 0;
      for (; at + kChunkBlock <= pending.size(); at += kChunkBlock) feed(pending.data() + at, kChunkBlock);
      pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
    });
    if (!read) return read.failure();
    if (!pending.empty()) feed(pending.data(), pending.size());
    if (failed) return *failed;
    if (auto finished = (*session)->finish(results); !finished) return finished.failure();
    collect(results, 0, words, heard);
    return words;
  }

  // Parallel sessions on the chunks in their order, each given its lead-in
  // with it; the reader waits while a chunk read ahead waits for a session. This thread only reports, outside the lock, what the workers
  // fed so far, which only grows.
  struct Chunk {
    size_t index = 0;
    std::vector<float> samples;  // from `first` to the chunk's end
    size_t first = 0;
  };
  std::vector<Result<std::vector<Span>>> found(chunks, std::vector<Span>{});
  std::mutex lock;
  std::condition_variable changed, room;
  std::deque<Chunk> waiting;
  bool readDone = false;
  std::optional<Failure> readFailure;
  size_t fedTotal = 0;
  bool dirty = false;
  int running = 0;
  QString heard;
  const auto work = [&] {
    std::unique_ptr<SpeechRecognizer::Session> session;  // one per worker, started again for each chunk
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return !waiting.empty() || readDone; });
        if (waiting.empty()) break;
        chunk = std::move(waiting.front());
        waiting.pop_front();
      }
      room.notify_one();
      const size_t i = chunk.index;
      const size_t from = starts[i], to = endOf(i);
      size_t reported = 0;
      if (silent[i] && !(task && task->cancelled())) {
        found[i] = std::vector<Span>{};
      } else if (chunk.samples.size() < to - chunk.first) {
        // The reader stopped short: the run was cancelled or the file ended early.
        found[i] = makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
      } else if (auto ready = readySession(recognizer, locale, session); !ready) {
        found[i] = ready.failure();
      } else {
        found[i] = recognise(
            *session, chunk.samples.data(), from - chunk.first, to - chunk.first, kLeadIn,
            static_cast<double>(chunk.first) / kChunkRate,
            [&](size_t fed) {
              if (fed - reported < 10 * kChunkRate && from + fed < to) return;  // about every 10 s of sound
              {
                std::lock_guard<std::mutex> hold(lock);
                fedTotal += fed - reported;
                dirty = true;
              }
              reported = fed;
              changed.notify_all();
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
      changed.notify_all();
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      --running;
      dirty = true;
    }
    changed.notify_all();
  };
  // Every session maps the whole model anew (some 90 MB resident): at most
  // four run at once, whatever the cores. The chunks stay cut for `sessions`,
  // so the words heard do not depend on how many hear them.
  constexpr size_t kMostSessions = 4;
  const int workers = static_cast<int>(std::min({chunks, static_cast<size_t>(sessions), kMostSessions}));
  running = workers;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back(work);
  std::thread reader([&] {
    // The samples from the first one a chunk still to be handed over needs.
    std::vector<float> kept;
    size_t keptFrom = 0, next = 0;
    const auto firstOf = [&](size_t i) { return starts[i] - std::min(starts[i], kLeadIn); };
    const auto handOver = [&](bool ended) {
      while (next < chunks && (ended || keptFrom + kept.size() >= endOf(next))) {
        Chunk chunk{next, {}, firstOf(next)};
        const size_t a = std::min(chunk.first - keptFrom, kept.size()), b = std::min(endOf(next) - keptFrom, kept.size());
        if (!silent[next]) chunk.samples.assign(kept.begin() + std::ptrdiff_t(a), kept.begin() + std::ptrdiff_t(b));
        ++next;
        const size_t drop = next < chunks ? std::min(firstOf(next) - keptFrom, kept.size()) : kept.size();
        kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(drop));
        keptFrom += drop;
        std::unique_lock<std::mutex> hold(lock);
        // One chunk read ahead is enough: reading one takes a fraction of hearing it.
        room.wait(hold, [&] { return waiting.empty() || running == 0; });
        waiting.push_back(std::move(chunk));
        changed.notify_all();
      }
    };
    auto read = readMono16k(path, [&](const float* s, size_t n) {
      if (task && task->cancelled()) return;  // the sessions stop; nothing more to hand them
      kept.insert(kept.end(), s, s + n);
      handOver(false);
    });
    handOver(true);
    std::lock_guard<std::mutex> hold(lock);
    if (!read) readFailure = read.failure();
    readDone = true;
    dirty = true;
    changed.notify_all();
  });
  double shown = 0;
  for (;;) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return dirty; });
    dirty = false;
    const bool over = running == 0;
    const double fraction = std::min(1.0, static_cast<double>(fedTotal) / static_cast<double>(std::max<size_t>(total, 1)));
    const QString text = heard;
    hold.unlock();
    if (progress && fraction > shown && !over) {
      shown = fraction;
      progress(Progress{Progress::Stage::transcribe, fraction, fraction * duration, duration, text});
    }
    if (over) break;
  }
  reader.join();
  for (std::thread& t : threads) t.join();
  if (readFailure) return *readFailure;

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
