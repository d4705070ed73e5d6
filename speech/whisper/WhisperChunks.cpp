#include "speech/whisper/WhisperChunks.h"

#include "platform/HeapPolicy.h"
#include "platform/StudioTasks.h"
#include "support/Localized.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace pellavo {

namespace {

constexpr double kVoiceRate = 16000;

size_t lengthOf(const std::pair<size_t, size_t>& s) { return s.second - s.first; }

}  // namespace

std::vector<size_t> whisperChunkStarts(const std::vector<std::pair<size_t, size_t>>& stretches, double seconds) {
  if (stretches.empty()) return {};
  const size_t target = size_t(std::max(1.0, seconds) * kVoiceRate);
  size_t voice = 0;
  for (const auto& s : stretches) voice += lengthOf(s);
  if (voice < 2 * target) return {0};
  std::vector<size_t> starts{0};
  size_t rest = voice;  // the voice from the current chunk's first stretch on
  while (rest >= target + target / 2) {
    const size_t from = starts.back();
    // Candidates: the pauses before stretch k, k > from, with the chunk's
    // voice between three quarters and five quarters of the target.
    size_t best = 0, bestPause = 0, bestDistance = 0, held = 0, firstPast = 0;
    for (size_t k = from; k < stretches.size(); ++k) {
      if (k > from && held >= target * 3 / 4) {
        if (!firstPast) firstPast = k;
        if (held > target * 5 / 4) break;
        const size_t pause = stretches[k].first - stretches[k - 1].second;
        const size_t distance = held > target ? held - target : target - held;
        if (!best || pause > bestPause || (pause == bestPause && distance < bestDistance))
          best = k, bestPause = pause, bestDistance = distance;
      }
      held += lengthOf(stretches[k]);
    }
    // A stretch longer than the range: the first pause after three quarters.
    const size_t cut = best ? best : firstPast;
    if (!cut) break;
    size_t chunk = 0;
    for (size_t k = from; k < cut; ++k) chunk += lengthOf(stretches[k]);
    if (rest - chunk < target / 2) break;  // a short tail stays with this chunk
    rest -= chunk;
    starts.push_back(cut);
  }
  return starts;
}

std::vector<std::pair<size_t, size_t>> whisperSplitLongStretches(const std::vector<std::pair<size_t, size_t>>& stretches,
                                                                 const std::vector<float>& levels, double seconds) {
  constexpr size_t kFrame = 320;        // 20 ms
  constexpr size_t kQuietFrames = 15;   // 0.3 s
  const size_t target = size_t(std::max(1.0, seconds) * kVoiceRate);
  std::vector<std::pair<size_t, size_t>> out;
  for (const auto& [a, b] : stretches) {
    size_t from = a;
    while (b - from > target * 5 / 4) {
      const size_t low = (from + target * 3 / 4) / kFrame, high = std::min((from + target * 5 / 4) / kFrame, levels.size());
      size_t cut = from + target;
      double quietest = std::numeric_limits<double>::infinity();
      for (size_t f = low; f + kQuietFrames <= high; ++f) {
        double sum = 0;
        for (size_t i = f; i < f + kQuietFrames; ++i) sum += double(levels[i]);
        if (sum < quietest) quietest = sum, cut = (f + kQuietFrames / 2) * kFrame;
      }
      if (cut <= from || cut >= b) break;
      out.emplace_back(from, cut);
      from = cut;
    }
    out.emplace_back(from, b);
  }
  return out;
}

size_t whisperStateBytes(const WhisperDims& d, bool eightBit) {
  const size_t layers = size_t(d.textLayers), state = size_t(d.textState), audio = size_t(d.audioCtx);
  // The self caches in floats, the cross ones in halves.
  const size_t caches = 4 * layers * 2 * size_t(d.textCtx) * state + 2 * layers * 2 * audio * state;
  // An encoding's planes: the window's residual rows, keys and values (the
  // first convolution's rows, twice the window's, before them), a block of
  // 256 rows of four more (512 a thread for a net of more threads), a
  // stretch of 128 rows' scores, and the feed-forward rows of a block in 8
  // bits (of a stretch in floats).
  constexpr size_t block = 256, stretch = 128;
  const size_t window = 4 * (audio * size_t(d.audioState) * 3 + block * 4 * size_t(d.audioState) + stretch * audio +
                             (eightBit ? block : stretch) * size_t(d.ffn));
  return caches + window;
}

size_t whisperStateBudget(uint64_t memory) {
  // No more than on a computer of 6 GB: a find runs beside the rest of the
  // studio and the user's other programs, and more states side by side only
  // share the same cores (a fourth of whisper-small's beside three, on four
  // cores, took as many processor seconds and some 70 MB more). Three of
  // whisper-small's fit.
  constexpr uint64_t kLeast = uint64_t(300) << 20, kMost = uint64_t(384) << 20;
  return size_t(std::clamp(memory / 16, kLeast, kMost));
}

uint64_t whisperUsableMemory() {
  uint64_t memory = 0;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) memory = uint64_t(pages) * uint64_t(page);
  // A container's limit ("max" when there is none).
  QFile limit(QStringLiteral("/sys/fs/cgroup/memory.max"));
  if (limit.open(QIODevice::ReadOnly)) {
    bool ok = false;
    const uint64_t bytes = limit.readAll().trimmed().toULongLong(&ok);
    if (ok && bytes > 0 && (memory == 0 || bytes < memory)) memory = bytes;
  }
  return memory;
}

WhisperWorkers whisperWorkers(int cores, size_t chunks, size_t stateBytes, size_t budget) {
  cores = std::max(cores, 1);
  const size_t byMemory = std::max<size_t>(1, stateBytes > 0 ? budget / stateBytes : size_t(cores));
  const int workers = int(std::max<size_t>(1, std::min({size_t(cores), std::max<size_t>(chunks, 1), byMemory})));
  WhisperWorkers out;
  out.workers = workers;
  for (int w = 0; w < workers; ++w) out.threads.push_back(cores / workers + (w < cores % workers ? 1 : 0));
  return out;
}

Result<std::vector<WhisperWord>> whisperTranscribeChunks(const WhisperPack& pack, const WhisperSound& sound,
                                                         const WhisperOptions& options,
                                                         const std::function<void(double, const QString&)>& progress,
                                                         int workerCount, double chunkSeconds) {
  auto found = whisperFindVoice(pack, sound, options);
  if (!found) return found.failure();
  const WhisperVoice voice = std::move(*found);
  // The chunks' stretches: continuous speech cut where it is quietest.
  const std::vector<std::pair<size_t, size_t>> cutAt =
      whisperSplitLongStretches(voice.stretches, voice.levels, chunkSeconds);
  const std::vector<size_t> starts = whisperChunkStarts(cutAt, chunkSeconds);
  // A language to be told is told once, from the recording's first window.
  const WhisperTokens& tok = pack.tokens();
  const bool tellsLanguage =
      tok.multilingual && !tok.languages.empty() && (options.detectLanguage || !tok.languages.count(options.language));
  const int cores = whisperThreads(options);
  // Decoding states beside one another stay within a share of the
  // computer's memory, whatever the cores: a larger model's chunks are heard
  // side by side where there is room for them, one after another where not.
  const WhisperWorkers plan = whisperWorkers(workerCount > 0 ? std::min(workerCount, cores) : cores, starts.size(),
                                             whisperStateBytes(pack.dims(), options.eightBit),
                                             whisperStateBudget(whisperUsableMemory()));
  const WhisperPlacedSound whole = [&](const WhisperPlacedBlock& block) {
    size_t at = 0;
    return sound.read([&](const float* s, size_t n) {
      block(s, n, at);
      at += n;
    });
  };
  if (starts.size() <= 1 || tellsLanguage)
    return whisperTranscribeVoice(pack, whole, voice, options, progress);

  // The chunks, in order; the reader hands each to a worker once it reaches
  // its first stretch and then feeds it as it reads, a chunk read ahead at
  // most, so that what waits to be decoded is a few chunks' voice at most.
  // A chunk's windows start in its own stretches only, but its last ones see
  // the voice after them, as they would in the whole recording: a window
  // padded with quiet ends its text early and drops the sentences after the
  // first. Their words past the chunk's end are the next chunk's to give.
  const size_t chunks = starts.size();
  struct Piece {
    size_t at = 0;
    std::vector<float> samples;
  };
  struct Chunk {
    WhisperVoice voice;          // its stretches, then those its last windows reach into
    size_t next = 0;             // the first of them the reader has not finished
    std::deque<Piece> pieces;
    bool ended = false;          // every sample of it was read, or the reading stopped
    size_t decoded = 0;          // voice samples its windows got past, for the progress
    size_t end = 0;              // the recording sample its words end before
    std::optional<Result<std::vector<WhisperWord>>> words;
  };
  constexpr size_t kReach = 31 * size_t(kVoiceRate);  // a window's voice and its last frame's
  std::vector<Chunk> list(chunks);
  for (size_t c = 0; c < chunks; ++c) {
    Chunk& chunk = list[c];
    const size_t to = c + 1 < chunks ? starts[c + 1] : cutAt.size();
    chunk.voice.samples = voice.samples;
    chunk.voice.melPeak = voice.melPeak;
    // The recording's quiet level: a chunk holds no levels of its own, and
    // the default one would take a room's noise for voice.
    chunk.voice.quiet = voice.quiet;
    // Pieces of one stretch join again, so that a word on a seam keeps its times.
    const auto add = [&](size_t from, size_t until) {
      auto& list = chunk.voice.stretches;
      if (!list.empty() && list.back().second == from) list.back().second = until;
      else list.emplace_back(from, until);
    };
    chunk.voice.windowsBefore = 0;
    for (size_t k = starts[c]; k < to; ++k) {
      add(cutAt[k].first, cutAt[k].second);
      chunk.voice.windowsBefore += lengthOf(cutAt[k]);
    }
    chunk.end = to < cutAt.size() ? cutAt[to].first : voice.samples;
    size_t reach = 0;
    for (size_t k = to; k < cutAt.size() && reach < kReach; ++k) {
      const auto [from, until] = cutAt[k];
      const size_t take = std::min(until - from, kReach - reach);
      add(from, from + take);
      reach += take;
    }
  }
  size_t totalVoice = 0;
  for (const Chunk& c : list) totalVoice += c.voice.windowsBefore;

  const TaskToken* task = StudioTasks::currentTask();
  std::mutex lock;
  std::condition_variable changed;
  size_t opened = 0, taken = 0;  // chunks handed to the queue, and taken from it by a worker
  int running = plan.workers;
  bool readDone = false, dirty = false;
  std::optional<Failure> readFailure;
  QString heard;

  const auto work = [&](int threads) {
    WhisperOptions mine = options;
    mine.threads = threads;
    for (;;) {
      size_t c = 0;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return taken < opened || readDone; });
        if (taken == opened) break;
        c = taken++;
      }
      changed.notify_all();
      Chunk& chunk = list[c];
      const WhisperPlacedSound fed = [&](const WhisperPlacedBlock& block) -> Result<void> {
        for (;;) {
          Piece piece;
          {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return !chunk.pieces.empty() || chunk.ended; });
            if (chunk.pieces.empty()) break;
            piece = std::move(chunk.pieces.front());
            chunk.pieces.pop_front();
          }
          changed.notify_all();
          block(piece.samples.data(), piece.samples.size(), piece.at);
        }
        return {};
      };
      const auto onProgress = [&](double fraction, const QString& text) {
        // The recording's sample the windows got past, as voice of this chunk.
        const double at = fraction * double(voice.samples);
        size_t done = 0;
        for (const auto& [from, to] : chunk.voice.stretches)
          if (at > double(from)) done += std::min(to - from, size_t(at - double(from)));
        done = std::min(done, chunk.voice.windowsBefore);
        std::lock_guard<std::mutex> hold(lock);
        chunk.decoded = std::max(chunk.decoded, done);
        heard = text;
        dirty = true;
        changed.notify_all();
      };
      auto words = whisperTranscribeVoice(pack, fed, chunk.voice, mine, onProgress);
      {
        std::lock_guard<std::mutex> hold(lock);
        chunk.words = std::move(words);
        chunk.decoded = chunk.voice.windowsBefore;
        chunk.pieces.clear();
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
  std::vector<std::thread> threads;
  threads.reserve(size_t(plan.workers));
  for (int w = 0; w < plan.workers; ++w) threads.emplace_back(work, plan.threads[size_t(w)]);

  std::thread reader([&] {
    // A chunk a worker has taken holds its voice whole (a long one up to one
    // and a half chunks): the sound is read once, in order, so a later
    // chunk gets its voice only once every chunk before it has taken in its
    // own, and holding less would leave the later workers without sound. A
    // chunk no worker has taken yet holds two windows' voice at most, enough
    // for the reach of the chunk before it: the reader waits there for a
    // worker, so what is held follows the workers, not the recording.
    const size_t most = std::max(size_t(std::max(1.0, chunkSeconds) * kVoiceRate * 3 / 2), 2 * kReach);
    const size_t waiting = 2 * kReach;
    size_t lowest = 0, pos = 0;  // the first chunk not read to its end; the block's first sample
    bool stopped = false;
    auto read = sound.read([&](const float* s, size_t n) {
      if (stopped || (task && task->cancelled())) {
        stopped = true;  // the workers decode what they have, and the run fails as stopped
        return;
      }
      for (size_t c = lowest; c < chunks && list[c].voice.stretches.front().first < pos + n; ++c) {
        Chunk& chunk = list[c];
        for (; chunk.next < chunk.voice.stretches.size(); ++chunk.next) {
          const auto [from, to] = chunk.voice.stretches[chunk.next];
          const size_t a = std::max(from, pos), b = std::min(to, pos + n);
          if (a < b) {
            std::unique_lock<std::mutex> hold(lock);
            if (opened <= c) {
              // One chunk read ahead of the workers at most, unless a chunk
              // before still waits for the voice its last windows reach into.
              changed.wait(hold, [&] { return opened == taken || running == 0 || lowest < c; });
              opened = c + 1;
            }
            changed.wait(hold, [&] {
              size_t held = 0;
              for (const Piece& p : chunk.pieces) held += p.samples.size();
              return held < (c < taken ? most : waiting) || running == 0;
            });
            chunk.pieces.push_back({a, std::vector<float>(s + (a - pos), s + (b - pos))});
            hold.unlock();
            changed.notify_all();
          }
          if (to > pos + n) break;
        }
        if (chunk.next == chunk.voice.stretches.size()) {
          {
            std::lock_guard<std::mutex> hold(lock);
            chunk.ended = true;
          }
          changed.notify_all();
          if (c == lowest) ++lowest;
        }
      }
      pos += n;
    });
    std::lock_guard<std::mutex> hold(lock);
    for (Chunk& chunk : list) chunk.ended = true;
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
    size_t decoded = 0;
    for (const Chunk& chunk : list) decoded += chunk.decoded;
    const double fraction = double(decoded) / double(std::max<size_t>(totalVoice, 1));
    const QString text = heard;
    hold.unlock();
    if (over) break;
    if (progress && fraction > shown) {
      shown = fraction;
      progress(fraction, text);
    }
  }
  reader.join();
  for (std::thread& t : threads) t.join();
  // The workers' decoding states and windows are freed: their pages go back now.
  returnFreedMemory();
  if (readFailure) return *readFailure;
  if (task && task->cancelled()) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));

  std::vector<WhisperWord> words;
  QString all;
  for (Chunk& chunk : list) {
    if (!chunk.words) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
    if (!*chunk.words) return chunk.words->failure();
    for (WhisperWord& w : **chunk.words) {
      if (double(w.start) * kVoiceRate >= double(chunk.end)) break;  // heard again by the next chunk
      all += w.text;
      words.push_back(std::move(w));
    }
  }
  if (progress) progress(1.0, all);
  return words;
}

}  // namespace pellavo
