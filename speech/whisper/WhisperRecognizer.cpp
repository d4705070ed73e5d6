#include "speech/whisper/WhisperRecognizer.h"

#include "platform/DrawingTicks.h"
#include "platform/StudioTasks.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperWords.h"
#include "support/EditDistance.h"
#include "support/LogLine.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <condition_variable>
#include <limits>
#include <optional>
#include <set>
#include <thread>

namespace pellavo {

namespace {

constexpr int kRate = 16000;
constexpr int kBlock = kRate / 10;        // the voice check's 100 ms
constexpr int kLeadIn = kRate * 3 / 10;   // sound kept before speech begins
// A new stretch of voice shorter than this many blocks and quieter than
// kNoiseShare of the speech settled before it is a click or a breath: on its
// own the model writes it up as "Thank you." or "abone ol".
constexpr int kLeastVoiced = 3;
constexpr double kNoiseShare = 0.1;
// Encoder positions: a window's own length and a little room.
constexpr int kContextStep = 64;
// The language is first told from this much voiced sound, and told again
// each time the voice heard has doubled, up to the model's whole window,
// as a recording's is told from its voice.
constexpr int kDetectFrom = 3 * kRate;
constexpr int kDetectUpTo = 30 * kRate;
// A window of this many seconds and more that gives fewer than a word for
// each kSecondsPerWord of it holds no speech.
constexpr double kSparseFrom = 2.5;
constexpr double kSecondsPerWord = 2.5;
// A pause inside a sentence ends its phrase, but the words after it are
// the same sentence's: the last seconds of the phrase stay in the window as
// what those words are heard after, for as long as the quiet is one a
// speaker makes within a sentence. Heard alone, the rest of a sentence
// loses words ("the boy sat down and waited" as "down the way").
constexpr double kHeldContext = 3.0;
constexpr double kHeldQuiet = 1.5;
// Seconds two words' times may overlap by and still be words of their own:
// a word time's step.
constexpr double kSameSound = 0.02;
// Decoding yields to the drawing and the sound: a niceness well below theirs.
constexpr int kNiceness = 10;

void lowerDecodingThread() {
  pthread_setname_np(pthread_self(), "whisper-live");
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNiceness);
}

// While the drawing misses frame slots, a decoding runs on a thread of the
// idle policy, which a thread of the drawing, the encoders or the sound
// that wakes takes the core from at once; a niced thread keeps it to the end
// of its slice, and on a machine short of cores the frame slot passes
// meanwhile. A thread of its own, since a thread cannot leave the idle
// policy again; where the policy is refused, it stays niced. On a machine
// whose cores are all taken it may not run for long, so the session waiting
// for it gives up when it is closed: the thread owns what it decodes, and
// the decoding given up is cancelled, so that it ends at its next encoder
// layer or decoder step, once it gets a core for that, and drops its result.
struct IdleDecoding {
  std::mutex lock;
  std::condition_variable done;
  std::optional<Result<std::vector<WhisperWord>>> words;
  bool abandoned = false;
  const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
  double cpu = 0;             // the decoding thread's CPU seconds
  WhisperEncodeTimes encode;  // of them and of its wall time, the encoder's
  int64_t steps = 0;          // the decoder's steps of one token each
};

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}


// Where one pass's time went, for the log of a result it gave.
struct PassTimes {
  double windowEnd = 0;    // seconds of the session's sound the pass heard up to
  double waited = 0;       // from the feed of the window's last sound to the pass's start
  double yielded = 0;      // of it, waiting for the drawing's tick
  double took = 0;         // the pass's wall time
  double cpu = 0;
  WhisperEncodeTimes encode;
  int context = 0;         // encoder positions
  int64_t steps = 0;       // the decoder's steps of one token each
  bool idle = false;       // decoded at the idle policy
  double endedAt = 0;      // monotonic
};

std::shared_ptr<IdleDecoding> decodeOnIdleThread(std::shared_ptr<WhisperEngine> engine,
                                                 std::shared_ptr<WhisperLoaded> model, std::vector<float> sound,
                                                 WhisperOptions options, StudioTasks& tasks) {
  auto decoding = std::make_shared<IdleDecoding>();
  // Holds the quit, bounded, like every detached engine step: the exit must not
  // destroy what a decoding still reads. The quit cancels it first, so that
  // it waits for one layer's or one step's work, not for the window's.
  TaskTokenPtr token = tasks.token();
  token->onCancel([cancel = decoding->cancel] { cancel->store(true); });
  std::thread([decoding, engine = std::move(engine), model = std::move(model), sound = std::move(sound),
               options = std::move(options), token = std::move(token), hold = tasks.hold()] {
    pthread_setname_np(pthread_self(), "whisper-idle");
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNiceness);
    sched_param none{};
    none.sched_priority = 0;
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    const double cpu = whisperThreadCpuSeconds();
    const WhisperEncodeTimes encode = whisperEncodeTimes();
    const int64_t steps = whisperTokenSteps();
    auto words = engine->transcribe(*model, sound, options, {}, decoding->cancel);
    std::lock_guard guard(decoding->lock);
    decoding->cpu = whisperThreadCpuSeconds() - cpu;
    decoding->steps = whisperTokenSteps() - steps;
    decoding->encode = {whisperEncodeTimes().wall - encode.wall, whisperEncodeTimes().cpu - encode.cpu};
    decoding->words.emplace(std::move(words));
    decoding->done.notify_all();
  }).detach();
  return decoding;
}

class WhisperSession final : public SpeechRecognizer::Session {
 public:
  WhisperSession(const WhisperRecognizer& recognizer, QString locale, QString folder, bool eightBit)
      : recognizer_(recognizer), locale_(std::move(locale)), folder_(std::move(folder)), eightBit_(eightBit) {
    if (!recognizer_.config().decodeOnFeed) worker_ = std::thread([this] { run(); });
  }

  ~WhisperSession() override {
    // A decoding under way on the worker ends at its next layer or step:
    // closing waits for that, not for the window's whole decoding.
    closing_->store(true);
    std::shared_ptr<IdleDecoding> idle;
    {
      std::lock_guard guard(lock_);
      stop_ = true;
      idle = idle_;
    }
    wake_.notify_all();
    if (idle) {
      std::lock_guard guard(idle->lock);
      idle->abandoned = true;
      idle->cancel->store(true);
      idle->done.notify_all();
    }
    if (worker_.joinable()) worker_.join();
  }

  Result<void> feed(const float* samples, size_t count, std::vector<RecognitionResult>& out) override {
    if (recognizer_.config().decodeOnFeed) return feedHere(std::vector<float>(samples, samples + count), false, out);
    std::lock_guard guard(lock_);
    caughtUp_ = heard_ == fed_;
    take(out);
    pending_.insert(pending_.end(), samples, samples + count);
    fed_ += count;
    lastFedAt_ = monotonicSeconds();
    wake_.notify_all();
    if (failed_) return recognizerFailure(*failed_);
    return {};
  }

  bool caughtUp() const override {
    std::lock_guard guard(lock_);
    return caughtUp_;
  }

  Result<void> finish(std::vector<RecognitionResult>& out) override {
    if (recognizer_.config().decodeOnFeed) return feedHere({}, true, out);
    std::unique_lock guard(lock_);
    finishing_ = true;
    wake_.notify_all();
    done_.wait(guard, [&] { return finished_ || failed_ || stop_; });
    take(out);
    if (failed_) return recognizerFailure(*failed_);
    return {};
  }

 private:
  void take(std::vector<RecognitionResult>& out) {
    if (recognizer_.config().logPasses)
      for (size_t i = 0; i < results_.size() && i < resultsAt_.size(); ++i)
        logLine(QStringLiteral("[ölçüm] canlı sonuç teslimi %1 sn sonra").arg(monotonicSeconds() - resultsAt_[i], 0, 'f', 3));
    for (RecognitionResult& r : results_) out.push_back(std::move(r));
    results_.clear();
    resultsAt_.clear();
  }

  // The worker's steps on the feeding thread.
  Result<void> feedHere(const std::vector<float>& fresh, bool finishing, std::vector<RecognitionResult>& out) {
    if (failed_) return recognizerFailure(*failed_);
    soundFedAt_ = monotonicSeconds();
    if (!model_) {
      auto model = recognizer_.loaded(folder_);
      if (!model) {
        failed_ = model.failure().detail.isEmpty() ? model.failure().message : model.failure().detail;
        return recognizerFailure(*failed_);
      }
      model_ = *model;
    }
    if (auto r = advance(fresh, finishing, out); !r) {
      failed_ = r.failure().detail.isEmpty() ? r.failure().message : r.failure().detail;
      return recognizerFailure(*failed_);
    }
    return {};
  }

  void run() {
    lowerDecodingThread();
    auto model = recognizer_.loaded(folder_);
    if (!model) {
      std::lock_guard guard(lock_);
      failed_ = model.failure().detail.isEmpty() ? model.failure().message : model.failure().detail;
      done_.notify_all();
      return;
    }
    model_ = *model;
    for (;;) {
      std::vector<float> fresh;
      bool finishing = false;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [&] { return stop_ || !pending_.empty() || (finishing_ && !finished_); });
        if (stop_) return;
        fresh.swap(pending_);
        finishing = finishing_;
        soundFedAt_ = lastFedAt_;
      }
      std::vector<RecognitionResult> results;
      if (auto r = advance(fresh, finishing, results); !r) {
        std::lock_guard guard(lock_);
        failed_ = r.failure().detail.isEmpty() ? r.failure().message : r.failure().detail;
        done_.notify_all();
        return;
      }
      std::lock_guard guard(lock_);
      for (RecognitionResult& r : results) {
        results_.push_back(std::move(r));
        resultsAt_.push_back(monotonicSeconds());
      }
      heard_ += fresh.size();
      if (finishing && pending_.empty()) {
        finished_ = true;
        done_.notify_all();
      }
    }
  }

  // Takes new sound into the window a block at a time, as it would have
  // come had the worker kept up, and decodes what is due. A worker that fell
  // behind the sound (its decodings slower than the sound for a while) hears
  // the backlog in the windows a machine keeping up cuts, each pause and
  // each window's length where it falls: taken as one window, a backlog of
  // many seconds with a few phrases in it was heard as no speech at all, at
  // a decoding's cost that put the worker further behind. Only the
  // decodings ahead of a window's end wait for the newest sound: one of
  // sound that more already followed would be out of date as it ended.
  Result<void> advance(const std::vector<float>& fresh, bool finishing, std::vector<RecognitionResult>& out) {
    size_t at = 0;
    do {
      const size_t take = std::min(fresh.size() - at, size_t(kBlock - blockFill_));
      const bool newest = at + take == fresh.size();
      if (auto r = advanceBlock(fresh.data() + at, take, finishing && newest, newest, out); !r) return r;
      at += take;
    } while (at < fresh.size());
    // Quiet came without a phrase's end to take the guess's place: the
    // guess goes, as a phrase's end with no words.
    if (!speech_ && !holding_ && !guess_.empty()) {
      guess_.clear();
      RecognitionResult none;
      none.final = true;
      out.push_back(std::move(none));
    }
    return {};
  }

  // The passing guess after a decoding: its words not settled that the
  // model heard some sound after, as long as they begin with the guess
  // shown; `replaced`: a final result just took the shown line's place.
  void showGuess(const RecognitionResult& unsettled, double windowEnd, bool replaced, std::vector<RecognitionResult>& out) {
    const WhisperRecognizer::Config& config = recognizer_.config();
    if (!config.guesses) return;
    RecognitionResult heard;
    for (const RecognizedWord& w : unsettled.words) {
      if (w.end > windowEnd - config.guessHeard) break;
      heard.words.push_back(w);
    }
    withoutRunsOfSettled(heard, false);
    std::vector<RecognizedWord> words = std::move(heard.words);
    bool grows = words.size() >= guess_.size();
    for (size_t i = 0; grows && i < guess_.size(); ++i) grows = plain(words[i].text) == plain(guess_[i].text);
    const bool changed = grows && words.size() > guess_.size();
    if (changed) guess_ = std::move(words);
    if (guess_.empty() || !(changed || replaced)) return;
    RecognitionResult guess;
    guess.language = unsettled.language;
    guess.words = guess_;
    QStringList texts;
    for (const RecognizedWord& w : guess_) texts << w.text;
    guess.text = texts.join(QLatin1Char(' '));
    out.push_back(std::move(guess));
  }

  // Takes up to the end of one block into the window and settles or decodes
  // what that makes due; `newest`: no sound has come after it yet.
  Result<void> advanceBlock(const float* samples, size_t count, bool finishing, bool newest,
                            std::vector<RecognitionResult>& out) {
    const WhisperRecognizer::Config& config = recognizer_.config();
    for (size_t k = 0; k < count; ++k) {
      window_.push_back(samples[k]);
      if (++blockFill_ < kBlock) continue;
      blockFill_ = 0;
      double energy = 0;
      const size_t from = window_.size() > size_t(kBlock) ? window_.size() - kBlock : 0;
      for (size_t i = from; i < window_.size(); ++i) energy += double(window_[i]) * window_[i];
      const double rms = std::sqrt(energy / double(std::max<size_t>(window_.size() - from, 1)));
      // The quiet level follows the quietest blocks down at once and up slowly.
      floor_ = rms < floor_ ? std::max(rms, 1e-4) : floor_ * 1.01;
      if (rms > std::max(0.004, 3 * floor_)) {
        // The sentence goes on after a pause: its first decoding waits for a step of it.
        if (holding_ && !speech_) decodedAt_ = window_.size() - std::min(window_.size(), size_t(kBlock));
        speech_ = true;
        speechEnd_ = window_.size();
        voicedBlocks_ += 1;
        loudest_ = std::max(loudest_, rms);
        // The voiced blocks alone tell the language: quiet tells the model nothing.
        if (locale_ == QLatin1String("auto") && detectAt_ <= size_t(kDetectUpTo) && voiced_.size() < size_t(kDetectUpTo))
          voiced_.insert(voiced_.end(), window_.begin() + std::ptrdiff_t(from), window_.end());
      }
    }
    const auto seconds = [](size_t n) { return double(n) / kRate; };
    if (speech_ && noiseOnly() && (finishing || seconds(window_.size() - speechEnd_) >= config.pause)) {
      // A click or a breath: the quiet goes on.
      speech_ = false;
      voicedBlocks_ = 0;
      loudest_ = 0;
    }
    if (!speech_) {
      if (holding_ && windowStart_ + window_.size() < heldEnd_ + size_t(kHeldQuiet * kRate)) return {};
      if (holding_) release();
      // Nothing said yet: only the lead-in before the first word is kept.
      if (window_.size() > size_t(kLeadIn) + kBlock) drop(window_.size() - kLeadIn - blockFill_);
      return {};
    }
    if (finishing || seconds(window_.size() - speechEnd_) >= config.pause) return settle(window_.size(), out);
    if (seconds(window_.size()) >= config.longest) return settleLong(out);
    const bool pausing = !heardAll() && seconds(window_.size() - speechEnd_) >= config.ahead;
    if (noiseOnly()) return {};
    // A window whose decodings give no words (music, a noise the voice check
    // takes for speech) is decoded again two steps apart: the decoding is
    // most of what the captions cost. No more: the first words after it wait
    // for the next decoding.
    const double due = config.step * (idleDecodings_ > 0 ? 2.0 : 1.0);
    if (newest && (pausing || seconds(window_.size() - decodedAt_) >= due)) {
      decodedAt_ = window_.size();
      auto r = decode(window_.size(), false);
      if (!r) return r.failure();
      idleDecodings_ = r->words.empty() && settled_.empty() ? idleDecodings_ + 1 : 0;
      const qsizetype from = afterSettled(r->words);
      const qsizetype count = qsizetype(r->words.size());
      // The first decoding after the pause tells whether the sentence went
      // on: a noise the voice check took for speech gives no words of its own.
      if (holding_) {
        if (count == from) {
          release();
          previous_.clear();
          unsettled_.reset();
          return {};
        }
        holding_ = false;
      }
      // A word settles before the pause when two decodings in a row agree on
      // it and it was followed by enough sound that the model heard it in
      // context; the last one only as below. The window keeps its sound up
      // to a sentence's end: the words after it are decoded with the rest of
      // their sentence before them.
      const double windowEnd = double(windowStart_ + window_.size()) / kRate;
      qsizetype agreed = 0;
      while (from + agreed < count && agreed < previous_.size() &&
             alike(plain(r->words[size_t(from + agreed)].text), previous_[agreed]))
        ++agreed;
      // The last word settles too once twice that much sound followed it
      // with no word after it: a sentence that ends into music, which the
      // voice check hears no pause in, would otherwise wait for the window's
      // end and lose its last word there.
      const bool lastHeard =
          count > from && !wroteAfterLast_ && r->words.back().end <= windowEnd - 2 * config.heard;
      qsizetype ripe = 0;
      for (qsizetype i = from; i + (lastHeard ? 0 : 1) < count; ++i)
        if (r->words[size_t(i)].end <= windowEnd - config.heard) ripe = i + 1 - from;
      const qsizetype settled = std::max<qsizetype>(0, std::min({agreed, ripe, count - from - (lastHeard ? 0 : 1)}));
      bool replaced = false;
      if (settled > 0) {
        RecognitionResult firm = part(*r, from, from + settled, true);
        for (const RecognizedWord& w : firm.words) settled_.push_back(w);
        withoutRunsOfSettled(firm, true);
        shown(firm);
        logResult(firm, "uzlaştı");
        // The settled words take the place of as many words of the guess.
        if (!firm.words.empty()) {
          out.push_back(std::move(firm));
          guess_.erase(guess_.begin(), guess_.begin() + std::ptrdiff_t(std::min(guess_.size(), size_t(settled))));
          replaced = true;
        }
      }
      previous_.clear();
      for (qsizetype i = from + settled; i < count; ++i) previous_ << plain(r->words[size_t(i)].text);
      // The words not settled are no final caption yet: they come as the
      // phrase's end, or once settled. Meanwhile those the model heard some
      // sound after are the passing guess, where they grow the one shown.
      unsettled_ = part(*r, from + settled, count, false);
      showGuess(*unsettled_, windowEnd, replaced, out);
      // Settled up to a sentence's end: its sound leaves the window, so that
      // the next decodings hear only what is still to settle.
      if (settled > 0 && endsSentence(settled_.back().text)) trimSettled();
    }
    return {};
  }

  // Where the words not settled yet begin among a decoding's words: past
  // the stretch that matches the window's settled words best, so that a
  // decoding that respells or splits a settled word does not say it again.
  qsizetype afterSettled(const std::vector<RecognizedWord>& words) const {
    const size_t s = settled_.size();
    if (s == 0) return 0;
    const size_t h = std::min(words.size(), s + 4);
    // cost[i][j]: the settled words [0, i) against the decoding's [0, j).
    std::vector<std::vector<int>> cost(s + 1, std::vector<int>(h + 1));
    for (size_t j = 0; j <= h; ++j) cost[0][j] = int(j);
    for (size_t i = 1; i <= s; ++i) {
      cost[i][0] = int(i);
      for (size_t j = 1; j <= h; ++j) {
        const bool same = alike(plain(settled_[i - 1].text), plain(words[j - 1].text));
        cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + (same ? 0 : 1)});
      }
    }
    // Of the ends that match as well, the one nearest in time to where the
    // last settled word ended.
    const double end = settled_.back().end;
    const auto away = [&](size_t j) { return std::abs((j ? words[j - 1].end : 0.0) - end); };
    size_t best = 0;
    for (size_t j = 1; j <= h; ++j)
      if (cost[s][j] < cost[s][best] || (cost[s][j] == cost[s][best] && away(j) < away(best))) best = j;
    // A decoding given the settled words may begin again over the last
    // one's sound and say it once more: "time" settled, then "This time,"
    // over the same tenth of a second, or "customers" and then "Mer's" for
    // the apostrophe it had not heard yet. What it says there is that word.
    const QString last = plain(settled_.back().text);
    for (int k = 0; k < 2 && best < words.size(); ++k) {
      const RecognizedWord& w = words[best];
      const QString again = plain(w.text);
      const bool over = w.start < end - kSameSound;
      if (!over || !(alike(again, last) || (again.size() >= 2 && last.endsWith(again)) || w.end - w.start < kSameSound))
        break;
      ++best;
    }
    return qsizetype(best);
  }

  // A window that grew too long: the words settled so far leave it with
  // their sound, cut in the quiet after the last of them, and the rest goes
  // on as the next window; with none settled, it becomes a final result up
  // to its quietest stretch.
  Result<void> settleLong(std::vector<RecognitionResult>& out) {
    if (settled_.empty()) return settle(quietCut(), out);
    // Within a sentence the last settled words stay, with their sound, as
    // what the next words are heard after: the end the model gave the last
    // one near the window's end is often early, and a cut there leaves the
    // rest of its sound to be heard as a word of its own ("time" and then
    // "This time,"). As long as that leaves the window short enough to go on.
    if (recognizer_.config().sentenceContext && !endsSentence(settled_.back().text))
      for (const size_t first : {contextFrom(settled_), settled_.size() - 1}) {
        const size_t cut = cutBefore(settled_, first);
        if (first > 0 && window_.size() - cut <= size_t(recognizer_.config().longest / 2 * kRate)) {
          keepSettled(first, cut);
          previous_.clear();
          unsettled_.reset();
          holding_ = false;
          decodedAt_ = 0;
          return {};
        }
      }
    trimSettled();
    decodedAt_ = 0;
    return {};
  }

  // The first of `words` (settled, in order) that began within the held
  // context's seconds of the last one's end.
  static size_t contextFrom(const std::vector<RecognizedWord>& words) {
    size_t first = 0;
    while (first < words.size() && words[first].start < words.back().end - kHeldContext) ++first;
    return first;
  }

  // Where the window is cut to keep `words` from `first` on: in the quiet after the one before it.
  size_t cutBefore(const std::vector<RecognizedWord>& words, size_t first) const {
    if (first == 0) return 0;
    const double offset = double(windowStart_) / kRate;
    return quietNear(size_t(std::max(0.0, words[first - 1].end - offset) * kRate));
  }

  // The settled words from `first` on stay in the window with their sound
  // from `cut` on; those before leave it.
  void keepSettled(size_t first, size_t cut) {
    // The words whose sound stays are the ones shown last in the window.
    const qsizetype kept = std::min<qsizetype>(qsizetype(settled_.size() - first), shownInWindow_.size());
    const QStringList stay = shownInWindow_.mid(shownInWindow_.size() - kept);
    shownInWindow_ = shownInWindow_.mid(0, shownInWindow_.size() - kept);
    drop(cut);
    committed();
    shownInWindow_ = stay;
    settled_.erase(settled_.begin(), settled_.begin() + std::ptrdiff_t(first));
  }

  // The settled words leave the window with their sound, cut in the quiet
  // after the last of them; the rest goes on as the window.
  void trimSettled() {
    const double offset = double(windowStart_) / kRate;
    const size_t cut = quietNear(size_t(std::max(0.0, settled_.back().end - offset) * kRate));
    drop(cut);
    committed();
    decodedAt_ = decodedAt_ > cut ? decodedAt_ - cut : 0;
    settled_.clear();
    previous_.clear();
    unsettled_.reset();
    holding_ = false;
  }

  static bool endsSentence(const QString& word) {
    const QString t = word.trimmed();
    return t.endsWith(u'.') || t.endsWith(u'?') || t.endsWith(u'!') || t.endsWith(u'…');
  }

  // Whether the last decoding heard all of the speech in the window and
  // the start of the quiet after it: what a later one would hear again.
  bool heardAll() const {
    return unsettled_ && decodedAt_ >= speechEnd_ + size_t(recognizer_.config().ahead * kRate);
  }

  // The window up to `cut` becomes a final result; the rest starts the next window.
  Result<void> settle(size_t cut, std::vector<RecognitionResult>& out) {
    RecognitionResult rest;
    if (cut == window_.size() && heardAll()) {
      rest = *unsettled_;
    } else {
      auto r = decode(cut, true);
      if (!r) return r.failure();
      rest = part(*r, afterSettled(r->words), qsizetype(r->words.size()), true);
    }
    rest.final = true;
    withoutRunsOfSettled(rest, true);
    if ((!settled_.empty() || !rest.words.empty()) && voicedBlocks_ >= kLeastVoiced) speechLevel_ = loudest_;
    shown(rest);
    logResult(rest, cut == window_.size() ? "duraklama" : "uzun");
    std::vector<RecognizedWord> phrase = settled_;
    phrase.insert(phrase.end(), rest.words.begin(), rest.words.end());
    // The phrase's end takes the guess's place, with no words if it has none.
    if (!rest.text.isEmpty() || !guess_.empty()) out.push_back(std::move(rest));
    guess_.clear();
    previous_.clear();
    unsettled_.reset();
    heardWords_ = false;
    if (recognizer_.config().sentenceContext && cut == window_.size() && !phrase.empty() &&
        !endsSentence(phrase.back().text)) {
      hold(std::move(phrase));
      return {};
    }
    drop(cut);
    committed();
    settled_.clear();
    holding_ = false;
    speech_ = speechEnd_ > 0;
    // Speech already under way past the cut is no click.
    voicedBlocks_ = speech_ ? kLeastVoiced : 0;
    loudest_ = 0;
    decodedAt_ = 0;
    idleDecodings_ = 0;
    return {};
  }

  // A phrase that ended in a pause within its sentence: its last seconds of
  // speech stay in the window, their words as the settled words the next
  // decodings write on from, while the quiet lasts no longer than a pause
  // within a sentence does.
  void hold(std::vector<RecognizedWord> phrase) {
    settled_ = std::move(phrase);
    const size_t first = contextFrom(settled_);
    keepSettled(first, cutBefore(settled_, first));
    holding_ = true;
    heldEnd_ = windowStart_ + speechEnd_;
    speech_ = false;
    voicedBlocks_ = 0;
    loudest_ = 0;
    decodedAt_ = window_.size();
    idleDecodings_ = 0;
  }

  // The quiet went on past a pause within a sentence: what was held is done
  // with, and its sound leaves the window.
  void release() {
    drop(heldEnd_ > windowStart_ ? heldEnd_ - windowStart_ : 0);
    committed();
    settled_.clear();
    holding_ = false;
    decodedAt_ = 0;
  }

  // The words of a result shown in the window.
  void shown(const RecognitionResult& r) {
    for (const RecognizedWord& w : r.words) shownInWindow_ << w.text;
  }

  // The window's shown words left it with their sound: the next decodings
  // go on from them, as the model goes on from a recording's text before a
  // window, and do not hear them again. The decoder takes the last 223
  // tokens; far fewer characters always hold them.
  void committed() {
    constexpr qsizetype kKept = 2000;
    if (shownInWindow_.isEmpty()) return;
    if (!committed_.isEmpty()) committed_ += u' ';
    committed_ += shownInWindow_.join(u' ');
    shownInWindow_.clear();
    if (committed_.size() > kKept) {
      const qsizetype blank = committed_.indexOf(u' ', committed_.size() - kKept);
      committed_ = blank < 0 ? QString() : committed_.mid(blank + 1);
    }
  }

  // Where the delay of a result the last pass gave went (see Config::logPasses).
  void logResult(const RecognitionResult& r, const char* how) const {
    if (!recognizer_.config().logPasses || r.words.empty() || !lastPass_) return;
    const PassTimes& p = *lastPass_;
    logLine(QStringLiteral("[ölçüm] canlı geçiş %1: son kelimeden sonra %2 sn ses, %3 sn bekledi (çizime %4), %5 sn sürdü "
                           "(işlemci %6, kodlayıcı %7 / işlemci %8), bağlam %9, %10, geçişten sonra %11 sn, %12 adım")
                .arg(QString::fromUtf8(how))
                .arg(p.windowEnd - r.words.back().end, 0, 'f', 3)
                .arg(p.waited, 0, 'f', 3)
                .arg(p.yielded, 0, 'f', 3)
                .arg(p.took, 0, 'f', 3)
                .arg(p.cpu, 0, 'f', 3)
                .arg(p.encode.wall, 0, 'f', 3)
                .arg(p.encode.cpu, 0, 'f', 3)
                .arg(p.context)
                .arg(p.idle ? QStringLiteral("boşta") : QStringLiteral("normal"))
                .arg(monotonicSeconds() - p.endedAt, 0, 'f', 3)
                .arg(p.steps));
    logLine(QStringLiteral("[ölçüm] canlı geçiş sözcükleri %1–%2 sn: %3")
                .arg(double(windowStart_) / kRate, 0, 'f', 2)
                .arg(p.windowEnd, 0, 'f', 2)
                .arg(r.text));
  }

  // Whether the voice of the stretch under way is a click or a breath so far.
  bool noiseOnly() const { return voicedBlocks_ < kLeastVoiced && loudest_ < speechLevel_ * kNoiseShare; }

  // The decoding on a thread of the idle policy, waited for until it ends,
  // the session is closed, or the drawing has kept its time long enough to
  // be no longer armed: then none (the caller decodes on its own thread).
  // On a machine whose cores are all taken by others, an idle thread may not
  // run for minutes, long after the drawing stopped missing slots (or
  // stopped drawing); waited for to its end, the captions would stop until
  // the machine was idle. The thread given up ends on its own and drops its
  // result.
  std::optional<Result<std::vector<WhisperWord>>> decodeIdle(const std::vector<float>& sound,
                                                             const WhisperOptions& options, PassTimes& pass,
                                                             const DrawingTicks& drawing) {
    StudioTasks& tasks = recognizer_.config().tasks ? *recognizer_.config().tasks : StudioTasks::shared();
    std::shared_ptr<IdleDecoding> decoding =
        decodeOnIdleThread(recognizer_.config().engine, model_, sound, options, tasks);
    bool stopping = false;
    {
      std::lock_guard guard(lock_);
      idle_ = decoding;
      stopping = stop_;
    }
    std::optional<Result<std::vector<WhisperWord>>> words;
    {
      // Registered so that a fake clock moving past the arming's end wakes the wait.
      const MediaClock::Waiter waiter(decoding->lock, decoding->done);
      std::unique_lock wait(decoding->lock);
      if (stopping) {
        decoding->abandoned = true;
        decoding->cancel->store(true);
      }
      while (!decoding->words && !decoding->abandoned) {
        const std::optional<double> until = drawing.armedUntil();
        if (!until) break;
        MediaClock::waitUntil(decoding->done, wait, MediaClock::timeline() + (*until - MediaClock::now()));
      }
      if (decoding->words || decoding->abandoned) {
        words = decoding->words ? std::move(*decoding->words)
                                : Result<std::vector<WhisperWord>>(std::vector<WhisperWord>{});
        pass.cpu = decoding->cpu;
        pass.encode = decoding->encode;
        pass.steps = decoding->steps;
      } else {
        decoding->abandoned = true;
        decoding->cancel->store(true);
        givenUp_ = decoding;
      }
    }
    std::lock_guard guard(lock_);
    idle_.reset();
    return words;
  }

  static bool stillRunning(const std::shared_ptr<IdleDecoding>& decoding) {
    if (!decoding) return false;
    std::lock_guard guard(decoding->lock);
    return !decoding->words.has_value();
  }

  Result<RecognitionResult> decode(size_t count, bool final) {
    RecognitionResult r;
    r.final = final;
    if (count < size_t(kBlock)) return r;
    const std::vector<float> sound(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(count));
    const double seconds = double(count) / kRate;
    // Detect: the language is told from the voiced sound heard so far, over
    // the whole encoder context as the model learnt it: first from three
    // seconds of it, then again each time it has doubled, up to thirty.
    // Until then the windows detect on their own. A later telling changes
    // the language only when the one after it agrees, so that the words do
    // not wander between languages on one doubtful telling.
    if (locale_ == QLatin1String("auto") && voiced_.size() >= detectAt_ && detectAt_ <= size_t(kDetectUpTo)) {
      WhisperOptions detecting = WhisperRecognizer::windowOptions(locale_, seconds, recognizer_.config().threads);
      detecting.audioContext = 0;
      const std::vector<float> voice(voiced_.begin(), voiced_.begin() + std::ptrdiff_t(std::min(voiced_.size(), size_t(kDetectUpTo))));
      auto heard = recognizer_.config().engine->detectLanguage(*model_, voice, detecting);
      if (heard && !heard->isEmpty()) {
        // Words of another language are nothing the new one goes on from.
        if (!detected_.isEmpty() && *heard == lastTold_ && *heard != detected_) committed_.clear();
        if (detected_.isEmpty() || *heard == lastTold_) detected_ = *heard;
        lastTold_ = *heard;
      }
      detectAt_ = detectAt_ >= size_t(kDetectUpTo) ? size_t(kDetectUpTo) + 1 : std::min(2 * detectAt_, size_t(kDetectUpTo));
      if (detectAt_ > size_t(kDetectUpTo)) voiced_ = {};
    }
    const QString locale = detected_.isEmpty() ? locale_ : detected_;
    WhisperOptions options =
        WhisperRecognizer::windowOptions(locale, seconds, recognizer_.config().threads, recognizer_.config().leastContext);
    options.eightBit = eightBit_;
    options.eightBitDecoder = eightBit_ && decodesInEightBits(locale);
    // Only a window that gave words goes on from the words before it: over
    // music or a noise the model, told what was said, goes on saying it
    // ("I'm not sure if I'm going to get a second one." again and again),
    // and its no-speech check fails.
    if (heardWords_ && recognizer_.config().prompt > 0)
      options.previousText = committed_.right(recognizer_.config().prompt);
    if (heardWords_) options.unheardNoSpeechThreshold = 0;
    // The settled words are what the window's sound begins with: the
    // decoder writes on from them rather than writing them again. Their
    // sound stays in the window, so the words after them are heard in context.
    if (recognizer_.config().settledPrefix && !settled_.empty()) {
      QStringList settled;
      for (const RecognizedWord& w : settled_) settled << w.text;
      options.forcedText = settled.join(u' ');
    }
    // While the drawing misses frame slots, a decoding that comes up during
    // its tick waits for the tick's end, and gives way to it throughout.
    // Decoding on the feed measures what the decoding itself costs, and
    // waits for nothing.
    DrawingTicks& drawing = recognizer_.config().drawing ? *recognizer_.config().drawing : DrawingTicks::shared();
    // While a decoding given up still runs, the next ones are not left to
    // the idle policy too: at most one thread of a session waits for a core.
    const bool yielding = !recognizer_.config().decodeOnFeed && drawing.armed() && !stillRunning(givenUp_);
    PassTimes pass;
    const double started = monotonicSeconds();
    pass.windowEnd = double(windowStart_ + count) / kRate;
    pass.waited = count == window_.size() ? started - soundFedAt_ : 0;
    pass.context = options.audioContext;
    pass.idle = yielding;
    if (yielding) pass.yielded = drawing.yield();
    const double cpu = whisperThreadCpuSeconds();
    const WhisperEncodeTimes encode = whisperEncodeTimes();
    const int64_t steps = whisperTokenSteps();
    std::optional<Result<std::vector<WhisperWord>>> idleWords;
    if (yielding) idleWords = decodeIdle(sound, options, pass, drawing);
    pass.idle = idleWords.has_value();
    auto words = idleWords ? std::move(*idleWords)
                           : recognizer_.config().engine->transcribe(*model_, sound, options, {}, closing_);
    if (!pass.idle) {
      pass.cpu = whisperThreadCpuSeconds() - cpu;
      pass.steps = whisperTokenSteps() - steps;
      pass.encode = {whisperEncodeTimes().wall - encode.wall, whisperEncodeTimes().cpu - encode.cpu};
    }
    pass.endedAt = monotonicSeconds();
    pass.took = pass.endedAt - started;
    lastPass_ = pass;
    if (!words) return words.failure();
    r.language = detected_;
    const double offset = double(windowStart_) / kRate;
    for (const WhisperWord& word : *words) {
      const QStringList pieces = word.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (pieces.isEmpty()) continue;
      // A piece of several words shares its time out evenly.
      const double span = std::max(0.0, double(word.end - word.start)) / double(pieces.size());
      for (qsizetype i = 0; i < pieces.size(); ++i) {
        const double start = offset + word.start + span * double(i);
        const double end = start + span;
        // Punctuation goes with the word before it, and so does a piece the
        // decoder wrote without a blank before it: a suffix after an
        // apostrophe ("Kosova" "'yı") or the rest of a number ("10" ".350").
        const bool glued = i == 0 && !word.text.startsWith(QLatin1Char(' '));
        if ((plain(pieces[i]).isEmpty() || glued) && !r.words.empty()) {
          r.words.back().text += pieces[i];
          r.words.back().end = std::max(r.words.back().end, end);
          continue;
        }
        // A decoder caught in a loop repeats a word; twice in a row is speech, more is the loop.
        const size_t n = r.words.size();
        if (n >= 2 && plain(r.words[n - 1].text) == plain(pieces[i]) && plain(r.words[n - 2].text) == plain(pieces[i]))
          continue;
        r.words.push_back({pieces[i], start, end});
      }
    }
    // Whether the model wrote anything after the last word kept: then it
    // heard more there, if only an invention.
    wroteAfterLast_ = dropInvented(r.words);
    // Marks alone ("...", which the model writes over music) are no caption.
    if (std::none_of(r.words.begin(), r.words.end(), [](const RecognizedWord& w) { return !plain(w.text).isEmpty(); }))
      r.words.clear();
    // The voice check hears no pause in music, so its window grows for
    // seconds, and the model writes one word or two for all of it ("Music",
    // a word it hears in the melody) again and again; speech without a
    // pause of its own says several words in the same time. Such a window
    // is not heard as speech either.
    if (seconds >= kSparseFrom && double(r.words.size()) * kSecondsPerWord < seconds) {
      r.words.clear();
      heardWords_ = false;
    }
    if (!r.words.empty()) heardWords_ = true;
    return part(r, 0, qsizetype(r.words.size()), final);
  }

  // Settled words may loop where no one window does: a noise heard as the
  // same word a second at a time. A word that would make one word or phrase
  // come the repeat limit of times in a row among the words settled since
  // the last long pause is left out; `settles` keeps the words that stay.
  void withoutRunsOfSettled(RecognitionResult& r, bool settles) {
    constexpr double kLongPause = 2.0;
    const int limit = WhisperOptions{}.repeatLimit;
    QStringList recent = recent_;
    double recentEnd = recentEnd_;
    std::vector<RecognizedWord> kept;
    for (const RecognizedWord& w : r.words) {
      if (!recent.isEmpty() && w.start - recentEnd > kLongPause) recent.clear();
      if (limit > 0 && whisperLongestRepeat((recent + QStringList{w.text}).join(u' ')) >= limit) continue;
      recent << w.text;
      recentEnd = w.end;
      kept.push_back(w);
    }
    if (kept.size() != r.words.size()) {
      QStringList texts;
      for (const RecognizedWord& w : kept) texts << w.text;
      r.words = std::move(kept);
      r.text = texts.join(u' ');
    }
    if (!settles) return;
    // A few phrases' worth is all a run can reach back to.
    constexpr qsizetype kKept = 12;
    recent_ = recent.mid(std::max<qsizetype>(0, recent.size() - kKept));
    recentEnd_ = recentEnd;
  }

  // What the model writes over a pause or a noise (credits, thanks for
  // watching, calls to subscribe) is kept off the captions: nothing else
  // heard the sound to say it was spoken.
  // Returns whether a word left out came after every word kept.
  static bool dropInvented(std::vector<RecognizedWord>& words) {
    std::vector<SilenceCut::Span> spans;
    spans.reserve(words.size());
    for (const RecognizedWord& w : words) spans.push_back({w.start, w.end, w.text, {}, {}});
    const std::set<size_t> invented = hallucinatedWords(spans, {}, false);
    if (invented.empty()) return false;
    std::vector<RecognizedWord> kept;
    std::optional<size_t> lastKept;
    for (size_t i = 0; i < words.size(); ++i)
      if (!invented.count(i)) {
        kept.push_back(std::move(words[i]));
        lastKept = i;
      }
    words = std::move(kept);
    return !lastKept || *invented.rbegin() > *lastKept;
  }

  // The words [from, to) of a result, as a result of their own.
  static RecognitionResult part(const RecognitionResult& r, qsizetype from, qsizetype to, bool final) {
    RecognitionResult out;
    out.final = final;
    out.language = r.language;
    QStringList texts;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < qsizetype(r.words.size()); ++i) {
      out.words.push_back(r.words[size_t(i)]);
      texts << r.words[size_t(i)].text;
    }
    out.text = texts.join(QLatin1Char(' '));
    return out;
  }

  // Two decodings' words as the same word: the model respells a word it is
  // unsure of, a letter or two at a time.
  static bool alike(const QString& a, const QString& b) {
    if (a == b) return true;
    const qsizetype longer = std::max(a.size(), b.size());
    return longer >= 4 && editDistance(a, b) <= longer / 4;
  }

  // A word as two decodings are compared: without case or punctuation.
  static QString plain(const QString& word) {
    QString out;
    for (const QChar c : word)
      if (c.isLetterOrNumber()) out += c.toLower();
    return out;
  }

  // The quietest 50 ms from 0.1 s before `at` to 0.2 s after it: where a
  // word estimated to end at `at` is cut off the window.
  size_t quietNear(size_t at) const {
    constexpr size_t span = kRate / 20;
    const size_t from = at > size_t(kRate / 10) ? at - kRate / 10 : 0;
    const size_t to = std::min(window_.size(), at + kRate / 5);
    size_t best = std::min(at, window_.size());
    double quietest = std::numeric_limits<double>::infinity();
    for (size_t i = from; i + span <= to; i += span / 2) {
      double energy = 0;
      for (size_t k = i; k < i + span; ++k) energy += double(window_[k]) * window_[k];
      if (energy < quietest) quietest = energy, best = i + span / 2;
    }
    return best;
  }

  // Where a window that grew too long is cut: the quietest 0.2 s of its last half.
  size_t quietCut() const {
    constexpr size_t span = kRate / 5;
    size_t best = window_.size();
    double quietest = std::numeric_limits<double>::infinity();
    for (size_t from = window_.size() / 2; from + span <= window_.size(); from += kBlock / 2) {
      double energy = 0;
      for (size_t i = from; i < from + span; ++i) energy += double(window_[i]) * window_[i];
      if (energy < quietest) quietest = energy, best = from + span / 2;
    }
    return best;
  }

  // Worker only.
  bool decodesInEightBits(const QString& locale) {
    const QString language = locale.left(2).toLower();
    if (!decoderLanguage_ || *decoderLanguage_ != language) {
      const auto& ask = recognizer_.config().eightBitDecoder;
      decoderLanguage_ = language;
      eightBitDecoder_ = ask && ask(language);
    }
    return eightBitDecoder_;
  }

  void drop(size_t n) {
    n = std::min(n, window_.size());
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(n));
    windowStart_ += n;
    speechEnd_ = speechEnd_ > n ? speechEnd_ - n : 0;
  }

  const WhisperRecognizer& recognizer_;
  const QString locale_;
  const QString folder_;
  const bool eightBit_;
  std::optional<QString> decoderLanguage_;  // worker only: the language eightBitDecoder_ was asked for
  bool eightBitDecoder_ = false;
  // Raised as the session closes: the worker's decoding under way gives up.
  const CancelFlag closing_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<WhisperLoaded> model_;
  QString detected_;            // worker only: the language heard with "auto"
  std::vector<float> voiced_;   // worker only: the voiced blocks heard, up to the last telling of the language
  size_t detectAt_ = kDetectFrom;  // worker only: the voiced samples at which the language is told next
  QString lastTold_;               // worker only: what the last telling said

  // Shared with the caller, under lock_.
  mutable std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<float> pending_;
  std::vector<RecognitionResult> results_;
  std::vector<double> resultsAt_;  // when each of them was made (monotonic)
  std::optional<QString> failed_;
  bool stop_ = false;
  std::shared_ptr<IdleDecoding> idle_;  // the decoding under way on a thread of the idle policy
  std::shared_ptr<IdleDecoding> givenUp_;  // the last one given up, which may still run (the worker's)
  bool finishing_ = false;
  bool finished_ = false;
  size_t fed_ = 0;         // samples the caller fed
  double lastFedAt_ = 0;   // when the last of them came (monotonic)
  size_t heard_ = 0;       // of them, samples the worker has taken in, its results with them
  bool caughtUp_ = true;   // at the last feed, before its own samples

  // The worker's own.
  std::vector<float> window_;
  size_t windowStart_ = 0;  // the window's first sample, counted from the session's start
  size_t speechEnd_ = 0;    // in the window: the end of the last block heard as speech
  size_t decodedAt_ = 0;    // the window's length at its last decoding
  int idleDecodings_ = 0;   // decodings of the window in a row that gave no words
  bool wroteAfterLast_ = false;  // the last decoding wrote an invention after its last word
  int blockFill_ = 0;
  double floor_ = 1e-3;
  bool speech_ = false;
  int voicedBlocks_ = 0;    // voiced blocks of the stretch under way
  double loudest_ = 0;      // its loudest block
  double speechLevel_ = 0;  // the loudest block of the last window that gave words
  bool heardWords_ = false;  // a decoding of this window gave words
  bool holding_ = false;     // the window holds a phrase's end over a pause within its sentence (see hold)
  size_t heldEnd_ = 0;       // where its speech ended, counted from the session's start
  QStringList previous_;     // the last decoding's words, as compared
  std::vector<RecognizedWord> settled_;  // the words of the window settled before its end
  QStringList recent_;       // the last words settled, for runs across windows
  QStringList shownInWindow_;  // the words shown whose sound is still in the window
  QString committed_;        // the words shown whose sound left the window, the last of them
  double recentEnd_ = 0;     // where the last of them ended
  double soundFedAt_ = 0;    // when the newest sound taken in was fed (monotonic)
  std::optional<PassTimes> lastPass_;
  // The last decoding's words still in the window; none before the window's first decoding.
  std::optional<RecognitionResult> unsettled_;
  // The passing guess on screen, after the last final result.
  std::vector<RecognizedWord> guess_;
  std::thread worker_;
};

}  // namespace

WhisperRecognizer::WhisperRecognizer(Config config) : config_(std::move(config)) {}

WhisperOptions WhisperRecognizer::windowOptions(const QString& locale, double seconds, int threads, int leastContext) {
  WhisperOptions o = WhisperOptions::forCutting(locale);
  o.chunkByVoice = false;
  // Word times from the alignment heads: a settled word's sound is cut off
  // the window at its end, and a segment's even share cuts words in two.
  o.wordTimestamps = true;
  // No warmer second tries for unsure words: live windows come again a
  // second later anyway. A window caught in a loop is tried once warmer and
  // gives nothing if it loops still, so that no loop reaches the program.
  o.fallbackCount = 0;
  o.loopFallbackCount = 1;
  o.sampleLength = int(std::ceil(seconds * 10)) + 10;
  // Until a window gives words, a stricter no-speech check: over music the
  // model, with a few seconds to go by, writes a stock phrase or a word it
  // hears in the melody, unsure of it but not of there being no speech.
  o.unheardNoSpeechThreshold = 0.4;
  // The model's own no-speech check stays on, as for a file: the voice
  // check lets through breaths, clicks and room noise between sentences,
  // which the model, told nothing of what came before, writes up as
  // "Thank you.", "I'm not sure", "I'm going to put it in the box".
  o.threads = std::max(threads, 1);
  // Two mel frames a position, 100 frames a second.
  const int positions = std::max(leastContext, int(std::ceil(seconds * 50)) + 16);
  o.audioContext = std::min(1500, (positions + kContextStep - 1) / kContextStep * kContextStep);
  return o;
}

bool WhisperRecognizer::eightBitLive(const QString& repository) {
  return repository == QLatin1String("openai/whisper-small");
}

bool WhisperRecognizer::hasModel(const QString& locale) const {
  if (locale.size() < 2 || !config_.engine || !config_.folder) return false;
  const std::optional<QString> folder = config_.folder();
  return folder && WhisperModel::modelFolderComplete(*folder);
}

Result<std::unique_ptr<SpeechRecognizer::Session>> WhisperRecognizer::open(const QString& locale) const {
  if (!hasModel(locale)) return recognizerFailure(QStringLiteral("no Whisper model for ") + locale);
  const bool eightBit = config_.eightBit && config_.eightBit();
  return std::unique_ptr<SpeechRecognizer::Session>(
      std::make_unique<WhisperSession>(*this, locale, *config_.folder(), eightBit));
}

Result<std::shared_ptr<WhisperLoaded>> WhisperRecognizer::loaded(const QString& folder) const {
  std::lock_guard guard(lock_);
  if (loaded_ && loadedFolder_ == folder) return loaded_;
  auto model = config_.engine->load(folder, {});
  if (!model) return model.failure();
  loaded_ = *model;
  loadedFolder_ = folder;
  return loaded_;
}

}  // namespace pellavo
