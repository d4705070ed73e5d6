#include "speech/whisper/WhisperDecode.h"

#include "speech/whisper/WhisperKernels.h"
#include "speech/whisper/WhisperNet.h"
#include "speech/whisper/WhisperWords.h"
#include "support/Localized.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <chrono>
#include <ctime>

namespace pellavo {

namespace {

// Process-wide: the running thread's own totals of its encodings, which no other thread reads.
thread_local WhisperEncodeTimes encodeTimes;
// Process-wide: the running thread's own count of the decoder's steps of one
// sampled token, which no other thread reads.
thread_local int64_t tokenSteps = 0;

// Counts the time of one encoding in the thread's totals.
struct EncodeTimer {
  EncodeTimer() : wall(std::chrono::steady_clock::now()), cpu(whisperThreadCpuSeconds()) {}
  ~EncodeTimer() {
    encodeTimes.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    encodeTimes.cpu += whisperThreadCpuSeconds() - cpu;
  }
  std::chrono::steady_clock::time_point wall;
  double cpu;
};

constexpr int kRate = 16000;
constexpr int kHop = 160;
constexpr size_t kFft = 400;
constexpr double kTimestampStep = 0.02;
constexpr int kMedianWidth = 7;
constexpr float kNegative = -std::numeric_limits<float>::infinity();
// Tokens between looks for a loop under way, and the tail looked at.
constexpr size_t kLoopCheckEvery = 8;
constexpr size_t kLoopTail = 48;
// The sample lengths' worth of tokens one window's attempts may take together.
constexpr size_t kWindowTokenBudget = 2;

double compressionRatio(const QByteArray& text) {
  if (text.isEmpty()) return 0;
  // qCompress puts four bytes of length before the zlib stream.
  const qsizetype packed = qCompress(text, 9).size() - 4;
  return packed > 0 ? double(text.size()) / double(packed) : 0;
}

void logSoftmax(const std::vector<float>& in, std::vector<float>& out) {
  out.resize(in.size());
  whisper::logSoftmax(in.data(), out.data(), int(in.size()));
}

// The stretches of voice of a recording one after another, each long pause
// between them left out, as the windows see them: a window holds as many
// stretches as fit, never one stretch padded to a window. Only the samples
// from the window being decoded on are kept.
class JoinedSound {
 public:
  // `stretches`: sorted, not overlapping, in samples of the recording.
  JoinedSound(std::vector<std::pair<size_t, size_t>> stretches, size_t recording)
      : stretches_(std::move(stretches)), recording_(recording) {
    for (const auto& [from, to] : stretches_) {
      starts_.push_back(total_);
      total_ += to - from;
    }
  }

  // The recording's samples [at, at + count).
  void push(const float* samples, size_t count, size_t at) {
    while (next_ < stretches_.size()) {
      const auto [from, to] = stretches_[next_];
      const size_t a = std::max(from, at), b = std::min(to, at + count);
      if (a < b) kept_.insert(kept_.end(), samples + (a - at), samples + (b - at));
      if (to > at + count) break;
      ++next_;
    }
  }
  // Forgets what lies before joined sample `sample`.
  void dropBefore(size_t sample) {
    if (sample <= base_) return;
    const size_t n = std::min(sample - base_, kept_.size());
    kept_.erase(kept_.begin(), kept_.begin() + ptrdiff_t(n));
    base_ += n;
  }

  size_t total() const { return total_; }
  size_t end() const { return base_ + kept_.size(); }
  const float* at(size_t sample) const { return kept_.data() + (sample - base_); }

  // The stretch joined sample `sample` lies in; a sample on the seam of two
  // belongs to the first as an end, to the second as a start.
  size_t stretchOf(size_t sample, bool isEnd) const {
    auto it = isEnd ? std::lower_bound(starts_.begin(), starts_.end(), sample)
                    : std::upper_bound(starts_.begin(), starts_.end(), sample);
    return size_t(std::max<ptrdiff_t>(0, (it - starts_.begin()) - 1));
  }
  // Where joined sample `sample` lies in the recording.
  size_t original(size_t sample, bool isEnd) const {
    if (stretches_.empty()) return sample;
    const size_t k = stretchOf(sample, isEnd);
    return std::min(stretches_[k].first + (sample - starts_[k]), isEnd ? stretches_[k].second : recording_);
  }
  // A word's place in the recording. One that seems to run on over a seam
  // ends with its stretch: no word is said across a pause left out.
  std::pair<size_t, size_t> originalWord(size_t start, size_t end) const {
    if (stretches_.empty()) return {start, end};
    const size_t k = stretchOf(start, false);
    const size_t from = original(start, false);
    const size_t to = stretchOf(end, true) > k ? stretches_[k].second : original(end, true);
    return {from, std::max(from, to)};
  }
  double fractionAt(size_t sample) const {
    return double(original(sample, true)) / double(std::max<size_t>(recording_, 1));
  }

 private:
  std::vector<std::pair<size_t, size_t>> stretches_;
  std::vector<size_t> starts_;  // each stretch's first joined sample
  size_t recording_ = 0, total_ = 0, next_ = 0;
  std::vector<float> kept_;
  size_t base_ = 0;  // the joined sample of kept_[0]
};

class Transcriber {
 public:
  Transcriber(const WhisperPack& pack, const WhisperOptions& options, const WhisperAttemptLog& attempts,
              CancelFlag cancel = {})
      : pack_(pack),
        tok_(pack.tokens()),
        options_(options),
        attempts_(attempts),
        cancel_(std::move(cancel)),
        net_(pack, whisperThreads(options), options.eightBit, options.eightBitDecoder),
        previous_(previousTokens(pack, options)),
        forced_(options.forcedText.trimmed().isEmpty() ? std::vector<int>()
                                                       : pack.textTokens(' ' + options.forcedText.trimmed().toUtf8())),
        rng_(0x5eed) {
    net_.stopWhen(cancel_.get());
  }

  // Whether whoever asked for the words gave them up: nothing after is decoded.
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  // Decodes the next window of `sound` when enough of it is there: all of
  // the window and the frames' right half past it, or the rest once the
  // sound has ended. False when nothing more can be decoded yet.
  bool step(const JoinedSound& sound, bool ended, const std::function<void(double, const QString&)>& progress) {
    if (cancelled()) return false;
    const int totalFrames = int(sound.total() / kHop);
    const int context = options_.audioContext > 0 ? std::min(options_.audioContext, pack_.dims().audioCtx) : 0;
    const int windowLimit = context > 0 ? std::min(kWhisperWindowFrames, 2 * context) : kWhisperWindowFrames;
    if (seek_ >= totalFrames) return false;
    const int windowFrames = std::min(windowLimit, totalFrames - seek_);
    // A sliver of a few frames at the end holds no word.
    if (windowFrames < 10) {
      seek_ = totalFrames;
      return false;
    }
    const size_t start = size_t(seek_) * kHop;
    const size_t needed = std::min(sound.total(), start + size_t(windowLimit) * kHop + kFft / 2);
    if (sound.end() < needed && !ended) return false;
    // Two frames before the window, so that its first frame sees the sound
    // before it as a frame in the middle of a longer sound does.
    const size_t lead = std::min<size_t>(start, 2 * kHop);
    const size_t first = start - lead;
    const size_t last = std::min(sound.end(), needed);
    const std::vector<float> mel = whisperLogMel(pack_, sound.at(first), last - first, melPeak_);
    // A short context knows no time past its end.
    latestTimestamp_ = context > 0 ? windowLimit / 2 : -1;
    {
      const EncodeTimer timed;
      net_.encode(mel.data() + lead / kHop * size_t(pack_.dims().mels), context);
    }
    if (cancelled()) return false;
    if (!language_) language_ = chooseLanguage();
    const WhisperAttempt attempt = decodeWithFallback();
    // An attempt cut short by the cancel is no text.
    if (cancelled()) return false;
    const double offset = double(start) / kRate;
    int advance = windowFrames;
    if (!attempt.looped && !attempt.noSpeech && !whisperSilent(attempt, options_) &&
        !whisperUnsureNoSpeech(attempt, options_)) {
      std::vector<WhisperSegment> segments;
      // A short context's window is the live captions' few seconds, decoded
      // again a moment later anyway.
      const std::vector<bool> voiced = context > 0 ? std::vector<bool>() : voicedSteps(sound.at(start), windowFrames);
      advance = splitSegments(attempt.tokens, windowFrames, seek_ + windowFrames < totalFrames, voiced, segments);
      // A guess the model was unsure of at every temperature, or a window it
      // found likely silent, is no ground for hearing the rest of the window
      // again: over music that would decode a window every few seconds.
      const bool done = attempt.unsure || attempt.noSpeechProb > options_.noSpeechThreshold;
      if (done) advance = windowFrames;
      const size_t before = words.size();
      emitWords(segments, windowFrames, offset);
      if (words.size() > before && !done) {
        size_t text = 0;
        for (int t : attempt.tokens) text += t < tok_.eot ? 1 : 0;
        advance = whisperUnheardFrom(voiced, words.back().end - offset, advance, text);
      }
      // Where only the voice rules start the next window early, the decoder
      // is asked first whether it hears speech there.
      if (advance < windowFrames && !done) {
        std::vector<WhisperSegment> unused;
        const int plain = splitSegments(attempt.tokens, windowFrames, seek_ + windowFrames < totalFrames, {}, unused);
        if (advance < plain && !writesFrom(advance, textBytes(attempt.tokens))) advance = plain;
      }
    }
    seek_ += advance;
    if (progress) progress(sound.fractionAt(std::min(size_t(seek_) * kHop, sound.total())), heard_);
    return true;
  }

  std::vector<WhisperWord> words;
  const QString& heard() const { return heard_; }
  size_t seekSample() const { return size_t(seek_) * kHop; }
  // The recording's level below which a 20 ms step counts as quiet.
  void setQuiet(float quiet) { quiet_ = quiet; }
  // The recording's mel peak, which the windows' features are floored below.
  void setMelPeak(float peak) { melPeak_ = peak; }
  // The first joined sample a window still to come may read.
  size_t keptFrom() const { return size_t(seek_) * kHop - std::min<size_t>(size_t(seek_) * kHop, 2 * kHop); }

  // The language of the first window from `from`: the one named, or the decoder's choice.
  int languageOf(const std::vector<float>& samples, size_t from, size_t to) {
    const std::vector<float> mel = whisperLogMel(pack_, samples.data() + from, to - from, melPeak_);
    net_.encode(mel.data(), 0);
    language_ = chooseLanguage();
    return *language_;
  }

 private:
  bool multilingual() const { return tok_.multilingual && !tok_.languages.empty(); }

  int chooseLanguage() {
    const auto named = tok_.languages.find(options_.language);
    if (!options_.detectLanguage && named != tok_.languages.end()) return named->second;
    if (!multilingual()) return -1;
    std::vector<float> logits;
    net_.restart();
    net_.step(tok_.sot, &logits);
    int best = tok_.languages.begin()->second;
    for (const auto& [code, id] : tok_.languages)
      if (logits[size_t(id)] > logits[size_t(best)]) best = id;
    return best;
  }

  // Whether the decoder, over the window it has just encoded, writes speech
  // from `frames` on when made to start there: the voice rules take any
  // sound as loud as speech for words the decoder did not write, and music
  // after a sentence is that loud; hearing it again costs a window's
  // encoding for no word. Greedy, so no warmer try's random draw is spent.
  bool writesFrom(int frames, const QByteArray& written) {
    constexpr size_t kMostTokens = 24;
    const int tsBegin = tok_.timestampBegin();
    std::vector<int> sampled{tsBegin + std::clamp(frames / 2, 0, kWhisperWindowFrames / 2)};
    std::vector<int> prompt = startSequence();
    prompt.push_back(sampled.front());
    std::vector<float> logits, lp;
    net_.restart();
    net_.step(prompt, &logits);
    double sum = 0;
    size_t text = 0;
    QByteArray bytes;
    while (text < kMostTokens && !cancelled()) {
      filter(logits, sampled);
      logSoftmax(logits, lp);
      const int token = int(std::max_element(logits.begin(), logits.end()) - logits.begin());
      sum += double(lp[size_t(token)]);
      if (token >= tok_.eot) break;
      sampled.push_back(token);
      bytes += pack_.vocab()[size_t(token)];
      ++text;
      net_.step(token, &logits);
    }
    const double avg = sum / double(text + 1);
    if (text == 0 || avg < options_.logProbThreshold) return false;
    // Made to start late, a decoder often writes the window's last sentence
    // again, a word or a number spelled another way ("5" for "five"): that
    // is no speech it left out. Most of its words, in order, among the
    // window's last ones say so.
    auto wordsOf = [](const QByteArray& b) {
      std::vector<QString> out;
      for (const QString& piece : QString::fromUtf8(b).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (QString plain = normalizedWord(piece); !plain.isEmpty()) out.push_back(std::move(plain));
      return out;
    };
    // Nor is a known invention (a sign-off, a credit) it writes over music.
    const std::vector<QString> probe = wordsOf(withoutInventedPhrases(QString::fromUtf8(bytes)).toUtf8());
    const std::vector<QString> window = wordsOf(written);
    if (probe.empty()) return false;
    const size_t from = window.size() > 2 * probe.size() ? window.size() - 2 * probe.size() : 0;
    const WordDifference d = wordDifference(std::vector<QString>(window.begin() + ptrdiff_t(from), window.end()), probe);
    const size_t shared = size_t(std::count(d.inserted.begin(), d.inserted.end(), false));
    return 2 * shared <= probe.size();
  }

  // The text said before as the decoder takes it: its mark, then at most
  // the last tokens of half the decoder's context but one, so that a
  // window's own text keeps the other half.
  static std::vector<int> previousTokens(const WhisperPack& pack, const WhisperOptions& options) {
    const QByteArray text = options.previousText.trimmed().toUtf8();
    if (text.isEmpty() || pack.tokens().startOfPrev < 0) return {};
    // The model writes a word with the blank before it.
    std::vector<int> tokens = pack.textTokens(' ' + text);
    const size_t most = size_t(std::max(pack.dims().textCtx / 2 - 1, 0));
    if (tokens.size() > most) tokens.erase(tokens.begin(), tokens.end() - std::ptrdiff_t(most));
    tokens.insert(tokens.begin(), pack.tokens().startOfPrev);
    return tokens;
  }

  // The prompt the decoder is fed before it samples: with the prefill, the
  // language and the task are given; without it the start token alone.
  std::vector<int> startSequence() const {
    std::vector<int> seq{tok_.sot};
    if (multilingual() && options_.prefillPrompt) {
      seq.push_back(*language_ >= 0 ? *language_ : tok_.languages.begin()->second);
      seq.push_back(options_.task == QLatin1String("translate") ? tok_.translate : tok_.transcribe);
    }
    return seq;
  }

  void filter(std::vector<float>& logits, const std::vector<int>& sampled) const {
    const int tsBegin = tok_.timestampBegin();
    const int vocab = int(logits.size());
    for (int id : tok_.suppress) logits[size_t(id)] = kNegative;
    // Every special token but the end, the no-timestamps token among them.
    for (int id = tok_.eot + 1; id < tsBegin && id < vocab; ++id) logits[size_t(id)] = kNegative;
    // The blank and the end as the first token, which would leave a window without words.
    if (sampled.empty() && options_.suppressBlank)
      for (int id : tok_.beginSuppress) logits[size_t(id)] = kNegative;
    if (!options_.timestamps) {
      for (int id = tsBegin; id < vocab; ++id) logits[size_t(id)] = kNegative;
      return;
    }
    auto suppressRange = [&](int a, int b) {
      for (int id = std::max(a, 0); id < std::min(b, vocab); ++id) logits[size_t(id)] = kNegative;
    };
    const size_t n = sampled.size();
    const bool lastTs = n >= 1 && sampled[n - 1] >= tsBegin;
    const bool penultimateTs = n < 2 || sampled[n - 2] >= tsBegin;
    if (lastTs) {
      if (penultimateTs) suppressRange(tsBegin, vocab);  // a pair closed a segment: text or the end follows
      else suppressRange(0, tok_.eot);                    // a segment's end must follow its text
    }
    for (size_t i = n; i-- > 0;)
      if (sampled[i] >= tsBegin) {
        // Never backwards, and each segment longer than nothing.
        suppressRange(tsBegin, lastTs && !penultimateTs ? sampled[i] : sampled[i] + 1);
        break;
      }
    if (latestTimestamp_ >= 0) suppressRange(tsBegin + latestTimestamp_ + 1, vocab);
    if (n == 0) {
      suppressRange(0, tsBegin);
      suppressRange(tsBegin + tok_.maxInitialTimestamp + 1, vocab);
    }
    // When the timestamps together are likelier than any one text token, one of them comes.
    std::vector<float> lp;
    logSoftmax(logits, lp);
    double mass = 0;
    float peakTs = kNegative;
    for (int id = tsBegin; id < vocab; ++id) peakTs = std::max(peakTs, lp[size_t(id)]);
    if (peakTs > kNegative)
      for (int id = tsBegin; id < vocab; ++id) mass += std::exp(double(lp[size_t(id)] - peakTs));
    const double tsLog = peakTs > kNegative ? double(peakTs) + std::log(mass) : -1e30;
    float peakText = kNegative;
    for (int id = 0; id < tsBegin; ++id) peakText = std::max(peakText, lp[size_t(id)]);
    if (tsLog > double(peakText)) suppressRange(0, tsBegin);
  }

  int choose(const std::vector<float>& logits, double temperature) {
    if (temperature <= 0) return int(std::max_element(logits.begin(), logits.end()) - logits.begin());
    // Sampling among the K likeliest at the attempt's temperature.
    const int k = std::max(1, options_.topK);
    std::vector<int> order(logits.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::partial_sort(order.begin(), order.begin() + k, order.end(),
                      [&](int a, int b) { return logits[size_t(a)] > logits[size_t(b)]; });
    std::vector<double> weights;
    for (int i = 0; i < k; ++i) {
      const float v = logits[size_t(order[size_t(i)])];
      weights.push_back(v > kNegative ? std::exp(double(v - logits[size_t(order[0])]) / temperature) : 0.0);
    }
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    return order[size_t(pick(rng_))];
  }

  WhisperAttempt decode(double temperature) {
    WhisperAttempt a;
    a.temperature = temperature;
    std::vector<int> prompt = startSequence();
    if (!options_.timestamps) prompt.push_back(tok_.noTimestamps);
    std::vector<float> logits, lp;
    net_.restart();
    if (!previous_.empty()) net_.step(previous_, nullptr);
    // The start token alone first: what follows it says whether there is speech.
    net_.step(prompt.front(), &logits);
    logSoftmax(logits, lp);
    a.noSpeechProb = tok_.noSpeech >= 0 ? std::exp(double(lp[size_t(tok_.noSpeech)])) : 0.0;
    if (prompt.size() > 1) net_.step(std::vector<int>(prompt.begin() + 1, prompt.end()), &logits);
    const int limit = std::min(std::max(options_.sampleLength, 1), pack_.dims().textCtx - net_.position() - 1);
    // The text the sound is known to begin with goes into its first window
    // after the first timestamp, which the model still chooses, all in one
    // step. It leaves room for the text after it, or is not given.
    const bool forcing = seek_ == 0 && options_.timestamps && !forced_.empty() && int(forced_.size()) + 2 < limit;
    double sum = 0;
    bool first = true, stopped = false;
    while (int(a.tokens.size()) < limit && !cancelled()) {
      filter(logits, a.tokens);
      logSoftmax(logits, lp);
      const int token = choose(logits, temperature);
      sum += double(lp[size_t(token)]);
      if (first) a.firstLogProb = double(lp[size_t(token)]);
      if (token == tok_.eot) break;
      a.tokens.push_back(token);
      if (first && forcing) {
        first = false;
        a.tokens.insert(a.tokens.end(), forced_.begin(), forced_.end());
        net_.step(a.tokens, &logits);
        continue;
      }
      first = false;
      // A loop under way ends the attempt: its verdict cannot change, and
      // over music it would run on to the sample length.
      if (options_.repeatLimit > 0 && a.tokens.size() % kLoopCheckEvery == 0 && loopsAtEnd(a.tokens)) {
        stopped = true;
        break;
      }
      // So does a greedy text that already compresses twice past the bound
      // (a run of marks, letters or a phrase longer than the word check
      // sees): over music whisper-base ran such a loop to the sample length.
      // Just past the bound, speech after a phrase said twice could still
      // bring the whole text under it. A greedy try draws nothing from the
      // warmer tries' random sequence, so cutting it short changes no later try.
      if (temperature <= 0 && a.tokens.size() % kLoopCheckEvery == 0 &&
          compressionRatio(textBytes(a.tokens)) > 2 * options_.compressionRatioThreshold)
        break;
      net_.step(token, &logits);
      ++tokenSteps;
    }
    // Of the tokens chosen only: the forced ones were judged by the passes that wrote them.
    const size_t given = forcing && !a.tokens.empty() ? forced_.size() : 0;
    a.avgLogProb = sum / double(a.tokens.size() - given + 1);
    const QByteArray text = textBytes(a.tokens);
    a.compressionRatio = compressionRatio(text);
    a.repeats = whisperLongestRepeat(QString::fromUtf8(text));
    // Cut short, the whole text may not show the loop its end did.
    if (stopped) a.repeats = std::max(a.repeats, options_.repeatLimit);
    return a;
  }

  // Whether the text of the last tokens repeats a word or phrase as often as
  // the repeat limit: the tail is enough, as every few tokens are looked at.
  bool loopsAtEnd(const std::vector<int>& tokens) const {
    const size_t from = tokens.size() > kLoopTail ? tokens.size() - kLoopTail : 0;
    const std::vector<int> tail(tokens.begin() + ptrdiff_t(from), tokens.end());
    return whisperLongestRepeat(QString::fromUtf8(textBytes(tail))) >= options_.repeatLimit;
  }

  // When every temperature fails, the likeliest attempt that does not
  // repeat itself is kept: a loop of one phrase is worse than unsure words,
  // and a window that loops at every temperature tried is worse than none.
  WhisperAttempt decodeWithFallback() {
    std::optional<WhisperAttempt> best;
    WhisperAttempt last;
    const int unsureTries = std::max(options_.fallbackCount, 0);
    const int loopTries = std::max(unsureTries, options_.loopFallbackCount);
    size_t spent = 0;
    for (int i = 0;; ++i) {
      const double temperature = options_.temperature + options_.temperatureIncrement * i;
      if (i > 0 && temperature > 1.0 + 1e-9) break;
      last = decode(temperature);
      if (cancelled()) return last;
      if (attempts_) attempts_(last);
      if (whisperSilent(last, options_)) return last;
      if (whisperNoSpeech(last, options_)) {
        last.noSpeech = true;
        return last;
      }
      // The warmer tries of one window together take no more tokens than two
      // windows of speech would.
      spent += last.tokens.size();
      const bool loops = whisperLoops(last, options_);
      if (!loops) {
        if (!whisperNeedsFallback(last, options_)) return last;
        if (!best || last.avgLogProb > best->avgLogProb) best = last;
      }
      if (i >= (loops ? loopTries : unsureTries) || spent >= kWindowTokenBudget * size_t(std::max(options_.sampleLength, 1)))
        break;
    }
    if (best) {
      best->unsure = true;
      return *best;
    }
    last.looped = true;
    return last;
  }

  QByteArray textBytes(const std::vector<int>& tokens) const {
    QByteArray out;
    for (int t : tokens)
      if (t < tok_.eot) out += pack_.vocab()[size_t(t)];
    return out;
  }

  // Which 20 ms steps of the window's `frames` mel frames from `samples` hold voice.
  std::vector<bool> voicedSteps(const float* samples, int frames) const {
    std::vector<bool> out(size_t(frames) / 2);
    for (size_t step = 0; step < out.size(); ++step) {
      double energy = 0;
      const float* s = samples + step * 2 * kHop;
      for (int i = 0; i < 2 * kHop; ++i) energy += double(s[i]) * double(s[i]);
      out[step] = std::sqrt(energy / (2 * kHop)) >= double(quiet_);
    }
    return out;
  }

  // The window's segments between timestamp pairs; returns how far the next
  // window starts, in frames. `more`: audio follows the window; `voiced`:
  // the window's 20 ms steps that hold voice, empty when not known.
  int splitSegments(const std::vector<int>& tokens, int windowFrames, bool more, const std::vector<bool>& voiced,
                    std::vector<WhisperSegment>& segments) const {
    WhisperWindowEnd end;
    end.timestampBegin = tok_.timestampBegin();
    end.eot = tok_.eot;
    end.windowFrames = windowFrames;
    end.more = more;
    end.voiced = &voiced;
    end.timestamps = options_.timestamps;
    end.clipTime = options_.windowClipTime;
    return whisperSplitWindow(tokens, end, segments);
  }

  // Groups of tokens whose bytes end on a whole character.
  std::vector<std::pair<QByteArray, std::vector<int>>> wholeCharacters(const std::vector<int>& tokens) const {
    std::vector<std::pair<QByteArray, std::vector<int>>> out;
    QByteArray bytes;
    std::vector<int> group;
    for (int t : tokens) {
      group.push_back(t);
      bytes += t < tok_.eot ? pack_.vocab()[size_t(t)] : QByteArray();
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8.decode(bytes);
      if (t >= tok_.eot || !text.contains(QChar::ReplacementCharacter) || bytes.size() > 16) {
        out.emplace_back(bytes, group);
        bytes.clear();
        group.clear();
      }
    }
    if (!group.empty()) out.emplace_back(bytes, group);
    return out;
  }

  struct WordTokens {
    QByteArray bytes;
    size_t tokens = 0;
  };
  std::vector<WordTokens> splitWords(const std::vector<int>& tokens) const {
    static const QByteArray punctuation = R"(!"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)";
    static const QStringList spaceless = {QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("th"),
                                          QStringLiteral("lo"), QStringLiteral("my"), QStringLiteral("yue")};
    QString language;
    for (const auto& [code, id] : tok_.languages)
      if (language_ && id == *language_) language = code;
    std::vector<WordTokens> out;
    for (const auto& [bytes, group] : wholeCharacters(tokens)) {
      const bool special = group.front() >= tok_.eot;
      const QByteArray bare = bytes.trimmed();
      const bool newWord = special || spaceless.contains(language) || bytes.startsWith(' ') ||
                           (!bare.isEmpty() && punctuation.contains(bare)) || out.empty();
      if (newWord) {
        out.push_back({bytes, group.size()});
      } else {
        out.back().bytes += bytes;
        out.back().tokens += group.size();
      }
    }
    return out;
  }

  void emitWords(const std::vector<WhisperSegment>& segments, int windowFrames, double offset) {
    std::vector<int> text;
    for (const WhisperSegment& s : segments) {
      heard_ += QString::fromUtf8(textBytes(s.tokens));
      text.insert(text.end(), s.tokens.begin(), s.tokens.end());
      if (!options_.wordTimestamps)
        words.push_back({float(offset + s.start), float(offset + std::max(s.end, s.start)),
                         QString::fromUtf8(textBytes(s.tokens))});
    }
    if (!options_.wordTimestamps || text.empty()) return;
    const std::vector<double> rowStart = tokenTimes(text, windowFrames);
    if (rowStart.empty()) return;
    // Word by word within each segment; the segment's own timestamps bound
    // its words, so that a word beside a pause does not reach across it.
    std::vector<WhisperWord> window;
    size_t at = 0;
    for (const WhisperSegment& s : segments) {
      std::vector<int> withEnd = s.tokens;
      withEnd.push_back(tok_.eot);
      const std::vector<WordTokens> pieces = splitWords(withEnd);
      for (size_t p = 0; p + 1 < pieces.size(); ++p) {
        const size_t next = at + pieces[p].tokens;
        double start = rowStart[std::min(at, rowStart.size() - 1)];
        double end = rowStart[std::min(next, rowStart.size() - 1)];
        if (options_.timestamps && s.end > s.start) {
          start = std::clamp(start, s.start, s.end);
          end = std::clamp(end, start, s.end);
        }
        window.push_back({float(offset + start), float(offset + std::max(end, start)), QString::fromUtf8(pieces[p].bytes)});
        at = next;
      }
    }
    shortenLongWords(window);
    words.insert(words.end(), window.begin(), window.end());
  }

  // The warp gives a word beside a pause the pause too: a sentence mark
  // that lasts longer than two typical words is cut to that length at its
  // end, and so is the word after one (or the window's first) at its start.
  static void shortenLongWords(std::vector<WhisperWord>& window) {
    std::vector<float> durations;
    for (const WhisperWord& w : window)
      if (w.end > w.start) durations.push_back(w.end - w.start);
    if (durations.empty()) return;
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    const float longest = 2 * std::min(0.7f, durations[durations.size() / 2]);
    static const QString marks = QStringLiteral(".。!！?？");
    auto endsSentence = [&](const WhisperWord& w) {
      const QString bare = w.text.trimmed();
      return bare.size() == 1 && marks.contains(bare);
    };
    for (size_t i = 0; i < window.size(); ++i) {
      WhisperWord& w = window[i];
      if (w.end - w.start <= longest) continue;
      if (endsSentence(w)) w.end = w.start + longest;
      else if (i == 0 || endsSentence(window[i - 1])) w.start = w.end - longest;
    }
  }

  // The time (seconds into the window) at which each of `text`'s tokens
  // begins, and that of the end token after them: the alignment heads'
  // attention over the audio, one row per token, warped onto the frames.
  std::vector<double> tokenTimes(const std::vector<int>& text, int windowFrames) {
    std::vector<int> seq = startSequence();
    const size_t sotLength = seq.size();
    seq.push_back(tok_.noTimestamps);
    seq.insert(seq.end(), text.begin(), text.end());
    seq.push_back(tok_.eot);
    if (int(seq.size()) > pack_.dims().textCtx) return {};
    net_.restart();
    net_.keepAlignment(true);
    net_.step(seq, nullptr);
    const std::vector<float> raw = net_.alignment();
    net_.keepAlignment(false);
    const int heads = int(tok_.alignmentHeads.size());
    const int audio = net_.audioContext();
    const int frames = std::clamp(windowFrames / 2, 1, audio);
    const int steps = int(seq.size());
    const int rows = steps - int(sotLength) - 1;
    std::vector<float> matrix(size_t(rows) * size_t(frames), 0.0f);
    std::vector<float> w(size_t(steps) * size_t(frames));
    std::vector<float> window(kMedianWidth);
    for (int h = 0; h < heads; ++h) {
      for (int s = 0; s < steps; ++s) {
        const float* in = raw.data() + (size_t(s) * size_t(heads) + size_t(h)) * size_t(audio);
        float* out = w.data() + size_t(s) * size_t(frames);
        std::copy_n(in, frames, out);
        float peak = kNegative;
        for (int j = 0; j < frames; ++j) peak = std::max(peak, out[j]);
        double sum = 0;
        for (int j = 0; j < frames; ++j) sum += out[j] = std::exp(out[j] - peak);
        for (int j = 0; j < frames; ++j) out[j] = float(out[j] / sum);
      }
      // Each audio position standardised over the tokens, so that a position
      // every token looks at weighs nothing.
      for (int j = 0; j < frames; ++j) {
        double mean = 0, square = 0;
        for (int s = 0; s < steps; ++s) mean += w[size_t(s) * size_t(frames) + size_t(j)];
        mean /= steps;
        for (int s = 0; s < steps; ++s) {
          const double c = w[size_t(s) * size_t(frames) + size_t(j)] - mean;
          square += c * c;
        }
        const double sd = std::sqrt(square / steps);
        for (int s = 0; s < steps; ++s) {
          float& v = w[size_t(s) * size_t(frames) + size_t(j)];
          v = sd > 0 ? float((v - mean) / sd) : 0.0f;
        }
      }
      // A median over seven positions (edges reflected) keeps the path from single spikes.
      for (int r = 0; r < rows; ++r) {
        const float* in = w.data() + size_t(r + int(sotLength)) * size_t(frames);
        float* out = matrix.data() + size_t(r) * size_t(frames);
        for (int j = 0; j < frames; ++j) {
          for (int m = 0; m < kMedianWidth; ++m) {
            int at = j + m - kMedianWidth / 2;
            if (at < 0) at = -at;
            if (at >= frames) at = 2 * (frames - 1) - at;
            window[size_t(m)] = in[std::clamp(at, 0, frames - 1)];
          }
          std::nth_element(window.begin(), window.begin() + kMedianWidth / 2, window.end());
          out[j] += window[kMedianWidth / 2] / float(heads);
        }
      }
    }
    for (float& v : matrix) v = -v;
    std::vector<double> rowStart(size_t(rows), 0.0);
    int previous = -1;
    for (const auto& [r, j] : whisperWarp(matrix, rows, frames))
      if (r != previous) {
        rowStart[size_t(r)] = double(j) * kTimestampStep;
        previous = r;
      }
    return rowStart;
  }

  const WhisperPack& pack_;
  const WhisperTokens& tok_;
  const WhisperOptions& options_;
  const WhisperAttemptLog& attempts_;
  const CancelFlag cancel_;
  WhisperNet net_;
  // The mark and the tokens of the text said before, fed ahead of each attempt's start.
  const std::vector<int> previous_;
  // The tokens of the text the window begins with (WhisperOptions::forcedText).
  const std::vector<int> forced_;
  std::mt19937 rng_;
  std::optional<int> language_;
  QString heard_;
  float quiet_ = 3e-4f;
  float melPeak_ = std::numeric_limits<float>::quiet_NaN();
  int latestTimestamp_ = -1;  // in timestamp steps; -1: the whole window's
  int seek_ = 0;              // the frame of the joined sound the next window starts at
};

}  // namespace

namespace {

// Levels of 20 ms frames, gathered as the sound is read.
constexpr size_t kLevelFrame = kRate / 50;

struct VoiceLevels {
  std::vector<float> level;
  size_t count = 0;  // samples seen
  double energy = 0;
  size_t inFrame = 0;

  void push(const float* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      energy += double(samples[i]) * double(samples[i]);
      if (++inFrame == kLevelFrame) close();
    }
    count += n;
  }
  void finish() {
    if (inFrame > 0) close();
  }
  void close() {
    level.push_back(float(std::sqrt(energy / double(inFrame))));
    energy = 0;
    inFrame = 0;
  }
};

// A frame is quiet 30 dB below the loud end of the recording's own levels,
// so that a noise floor counts as quiet too.
float quietLevel(const std::vector<float>& level) {
  if (level.empty()) return 3e-4f;
  std::vector<float> sorted = level;
  const auto loudAt = sorted.begin() + ptrdiff_t(sorted.size() * 95 / 100);
  std::nth_element(sorted.begin(), loudAt, sorted.end());
  return std::max(3e-4f, *loudAt * 0.0316f);
}

std::vector<std::pair<size_t, size_t>> voiceStretches(const std::vector<float>& level, size_t count) {
  // A pause a speaker makes between sentences stays whole, as the model
  // hears it in a recording's own windows: shortened to just over a second,
  // whisper-small ended a window's last segment inside the next sentence's
  // first word, and a window that began a second before a sentence skipped
  // it. A longer pause is shortened to this much quiet (half of it kept on
  // either side of the voice, for soft onsets and tails too): left whole,
  // pauses of seven seconds made the model skip the sentence after one, in
  // the reference decoder's windows too.
  constexpr size_t keptPause = 4 * kRate;
  constexpr size_t longPause = keptPause;  // frames quiet this long are left out
  constexpr size_t margin = keptPause / 2;
  std::vector<std::pair<size_t, size_t>> out;
  if (level.empty()) return out;
  const float quiet = quietLevel(level);
  size_t voiceFrom = 0, voiceTo = 0;  // the stretch being gathered, in samples; empty when equal
  for (size_t f = 0; f < level.size(); ++f) {
    if (level[f] < quiet) continue;
    const size_t from = f * kLevelFrame, to = std::min(count, from + kLevelFrame);
    if (voiceTo > voiceFrom && from - voiceTo >= longPause) {
      out.emplace_back(voiceFrom, voiceTo);
      voiceFrom = from;
    } else if (voiceTo == voiceFrom) {
      voiceFrom = from;
    }
    voiceTo = to;
  }
  if (voiceTo > voiceFrom) out.emplace_back(voiceFrom, voiceTo);
  for (auto& [from, to] : out) {
    from = from > margin ? from - margin : 0;
    to = std::min(count, to + margin);
  }
  // Margins that meet join their stretches.
  std::vector<std::pair<size_t, size_t>> joined;
  for (const auto& stretch : out) {
    if (!joined.empty() && stretch.first <= joined.back().second) joined.back().second = stretch.second;
    else joined.push_back(stretch);
  }
  return joined;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> whisperVoiceChunks(const std::vector<float>& samples) {
  VoiceLevels levels;
  levels.push(samples.data(), samples.size());
  levels.finish();
  return voiceStretches(levels.level, levels.count);
}

namespace {

// A language named but unknown to a model of many would be taken for its
// first, English: it fails instead. Empty asks the decoder.
std::optional<Failure> unknownLanguage(const WhisperPack& pack, const WhisperOptions& options) {
  const WhisperTokens& tok = pack.tokens();
  if (options.detectLanguage || options.language.isEmpty() || !tok.multilingual || tok.languages.empty()) return {};
  if (tok.languages.count(options.language)) return {};
  Failure f;
  f.message = localized("Konuşma modeli bu dili bilmiyor: %@", options.language);
  f.code = QStringLiteral("language");
  return f;
}

}  // namespace

Result<QString> whisperDetectLanguage(const WhisperPack& pack, const std::vector<float>& samples,
                                      const WhisperOptions& options) {
  const WhisperTokens& tok = pack.tokens();
  if (!tok.multilingual || tok.languages.empty()) {
    Failure f;
    f.message = localized("Bu konuşma modeli tek dil biliyor; dili seç");
    f.code = QStringLiteral("language");
    return f;
  }
  const std::vector<std::pair<size_t, size_t>> chunks = whisperVoiceChunks(samples);
  if (chunks.empty()) {
    Failure f;
    f.message = localized("Kayıtta konuşma duyulmadı");
    f.code = QStringLiteral("silent");
    return f;
  }
  WhisperOptions o = options;
  o.detectLanguage = true;
  Transcriber transcriber(pack, o, {});
  WhisperMelPeak peak(pack);
  peak.push(samples.data(), samples.size());
  transcriber.setMelPeak(peak.finish());
  // Up to a window of the voice, its stretches one after another: the
  // first stretch alone may be a two-second greeting, and the detector
  // reads a short sound far worse than a whole window.
  std::vector<float> voice;
  const size_t most = size_t(kWhisperWindowFrames) * kHop;
  for (const auto& [from, to] : chunks) {
    const size_t take = std::min(to - from, most - voice.size());
    voice.insert(voice.end(), samples.begin() + ptrdiff_t(from), samples.begin() + ptrdiff_t(from + take));
    if (voice.size() >= most) break;
  }
  const int id = transcriber.languageOf(voice, 0, voice.size());
  for (const auto& [code, token] : tok.languages)
    if (token == id) return code;
  return makeFailure(localized("Konuşmanın dili bulunamadı"), QStringLiteral("language"));
}

Result<std::vector<WhisperWord>> whisperTranscribe(const WhisperPack& pack, const std::vector<float>& samples,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress,
                                                   const WhisperAttemptLog& attempts, const CancelFlag& cancel) {
  return whisperTranscribe(pack, WhisperSound::of(samples), options, progress, attempts, cancel);
}

Result<WhisperVoice> whisperFindVoice(const WhisperPack& pack, const WhisperSound& sound, const WhisperOptions& options) {
  VoiceLevels levels;
  WhisperMelPeak peak(pack);
  auto read = sound.read([&](const float* s, size_t n) {
    levels.push(s, n);
    peak.push(s, n);
  });
  if (!read) return read.failure();
  levels.finish();
  WhisperVoice voice;
  voice.melPeak = peak.finish();
  voice.samples = levels.count;
  if (options.chunkByVoice) voice.stretches = voiceStretches(levels.level, levels.count);
  else if (levels.count > 0) voice.stretches.emplace_back(0, levels.count);
  voice.levels = std::move(levels.level);
  voice.quiet = quietLevel(voice.levels);
  return voice;
}

Result<std::vector<WhisperWord>> whisperTranscribeVoice(const WhisperPack& pack, const WhisperPlacedSound& sound,
                                                        const WhisperVoice& voice, const WhisperOptions& options,
                                                        const std::function<void(double, const QString&)>& progress,
                                                        const WhisperAttemptLog& attempts, const CancelFlag& cancel) {
  if (auto failure = unknownLanguage(pack, options)) return *failure;
  const std::vector<std::pair<size_t, size_t>>& stretches = voice.stretches;
  const size_t count = voice.samples;
  const float quiet = std::isnan(voice.quiet) ? quietLevel(voice.levels) : voice.quiet;
  JoinedSound joined(stretches, count);
  Transcriber transcriber(pack, options, attempts, cancel);
  transcriber.setQuiet(quiet);
  transcriber.setMelPeak(voice.melPeak);
  auto decodeReady = [&](bool ended) {
    while (transcriber.seekSample() < voice.windowsBefore && transcriber.step(joined, ended, progress))
      joined.dropBefore(transcriber.keptFrom());
  };
  if (!stretches.empty()) {
    auto read = sound([&](const float* s, size_t n, size_t at) {
      joined.push(s, n, at);
      decodeReady(false);
    });
    if (!read) return read.failure();
    decodeReady(true);
  }
  if (transcriber.cancelled()) return makeFailure(localized("Durduruldu."), QStringLiteral("cancelled"));
  // Quiet after the last stretch of voice is done without a window of its
  // own, and the last window's end falls on a whole frame, short of a
  // recording's last samples: either way the whole is done.
  if (progress) progress(1.0, transcriber.heard());
  auto sampleOf = [](float seconds) { return size_t(std::lround(std::max(0.0, double(seconds) * kRate))); };
  for (WhisperWord& w : transcriber.words) {
    const auto [from, to] = joined.originalWord(sampleOf(w.start), sampleOf(w.end));
    w.start = float(double(from) / kRate);
    w.end = float(double(to) / kRate);
  }
  return std::move(transcriber.words);
}

Result<std::vector<WhisperWord>> whisperTranscribe(const WhisperPack& pack, const WhisperSound& sound,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress,
                                                   const WhisperAttemptLog& attempts, const CancelFlag& cancel) {
  if (auto failure = unknownLanguage(pack, options)) return *failure;
  // Once for the levels that tell voice from pauses, once for the words.
  auto voice = whisperFindVoice(pack, sound, options);
  if (!voice) return voice.failure();
  const WhisperPlacedSound placed = [&](const WhisperPlacedBlock& block) {
    size_t at = 0;
    return sound.read([&](const float* s, size_t n) {
      block(s, n, at);
      at += n;
    });
  };
  return whisperTranscribeVoice(pack, placed, *voice, options, progress, attempts, cancel);
}

WhisperEncodeTimes whisperEncodeTimes() { return encodeTimes; }

int64_t whisperTokenSteps() { return tokenSteps; }

double whisperThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace pellavo
