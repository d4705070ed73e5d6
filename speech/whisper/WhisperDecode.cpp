#include "speech/whisper/WhisperDecode.h"

#include "speech/whisper/WhisperKernels.h"
#include "speech/whisper/WhisperNet.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace pellavo {

namespace {

constexpr int kRate = 16000;
constexpr int kHop = 160;
constexpr double kTimestampStep = 0.02;
constexpr int kMedianWidth = 7;
constexpr float kNegative = -std::numeric_limits<float>::infinity();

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

struct Segment {
  double start = 0, end = 0;
  std::vector<int> tokens;  // text only
};

class Transcriber {
 public:
  Transcriber(const WhisperPack& pack, const WhisperOptions& options, const WhisperAttemptLog& attempts)
      : pack_(pack),
        tok_(pack.tokens()),
        options_(options),
        attempts_(attempts),
        net_(pack, whisperThreads(options)),
        rng_(0x5eed) {}

  void run(const std::vector<float>& samples, size_t from, size_t to, double fractionFrom, double fractionTo,
           const std::function<void(double, const QString&)>& progress) {
    const int totalFrames = int((to - from) / kHop);
    const int context = options_.audioContext > 0 ? std::min(options_.audioContext, pack_.dims().audioCtx) : 0;
    const int windowLimit = context > 0 ? std::min(kWhisperWindowFrames, 2 * context) : kWhisperWindowFrames;
    const std::vector<float> mel = whisperLogMel(pack_, samples.data() + from, to - from);
    int seek = 0;
    while (seek < totalFrames) {
      const int windowFrames = std::min(windowLimit, totalFrames - seek);
      // A short context knows no time past its end.
      latestTimestamp_ = context > 0 ? windowLimit / 2 : -1;
      // A sliver of a few frames at the end holds no word.
      if (windowFrames < 10) break;
      const size_t start = from + size_t(seek) * kHop;
      net_.encode(mel.data() + size_t(seek) * size_t(pack_.dims().mels), context);
      if (!language_) language_ = chooseLanguage();
      const WhisperAttempt attempt = decodeWithFallback();
      const double offset = double(start) / kRate;
      int advance = windowFrames;
      if (!whisperSilent(attempt, options_)) {
        std::vector<Segment> segments;
        advance = splitSegments(attempt.tokens, windowFrames, seek + windowFrames < totalFrames, segments);
        emitWords(segments, windowFrames, offset);
      }
      seek += advance;
      if (progress) {
        const double done = double(std::min(seek, totalFrames)) / double(std::max(totalFrames, 1));
        progress(fractionFrom + (fractionTo - fractionFrom) * done, heard_);
      }
    }
  }

  std::vector<WhisperWord> words;
  const QString& heard() const { return heard_; }

  // The language the model hears in the first window of `samples`: its
  // two-letter code; empty for a model of one language.
  QString detect(const std::vector<float>& samples, int audioContext) {
    if (!multilingual() || samples.empty()) return {};
    const std::vector<float> mel = whisperLogMel(pack_, samples.data(), samples.size());
    const int context = audioContext > 0 ? std::min(audioContext, pack_.dims().audioCtx) : 0;
    net_.encode(mel.data(), context);
    const int id = chooseLanguage();
    for (const auto& [code, token] : tok_.languages)
      if (token == id) return code;
    return {};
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
    // The start token alone first: what follows it says whether there is speech.
    net_.restart();
    net_.step(prompt.front(), &logits);
    logSoftmax(logits, lp);
    a.noSpeechProb = tok_.noSpeech >= 0 ? std::exp(double(lp[size_t(tok_.noSpeech)])) : 0.0;
    if (prompt.size() > 1) net_.step(std::vector<int>(prompt.begin() + 1, prompt.end()), &logits);
    const int limit = std::min(std::max(options_.sampleLength, 1), pack_.dims().textCtx - int(prompt.size()) - 1);
    double sum = 0;
    bool first = true;
    while (int(a.tokens.size()) < limit) {
      filter(logits, a.tokens);
      logSoftmax(logits, lp);
      const int token = choose(logits, temperature);
      sum += double(lp[size_t(token)]);
      if (first) a.firstLogProb = double(lp[size_t(token)]);
      first = false;
      if (token == tok_.eot) break;
      a.tokens.push_back(token);
      net_.step(token, &logits);
    }
    a.avgLogProb = sum / double(a.tokens.size() + 1);
    a.compressionRatio = compressionRatio(textBytes(a.tokens));
    return a;
  }

  // When every temperature fails, the likeliest attempt that does not
  // repeat itself is kept: a loop of one phrase is worse than unsure words.
  WhisperAttempt decodeWithFallback() {
    std::optional<WhisperAttempt> best;
    WhisperAttempt last;
    for (int i = 0; i <= std::max(options_.fallbackCount, 0); ++i) {
      const double temperature = options_.temperature + options_.temperatureIncrement * i;
      if (i > 0 && temperature > 1.0 + 1e-9) break;
      last = decode(temperature);
      if (attempts_) attempts_(last);
      if (!whisperNeedsFallback(last, options_)) return last;
      if (last.compressionRatio <= options_.compressionRatioThreshold && (!best || last.avgLogProb > best->avgLogProb))
        best = last;
    }
    return best.value_or(last);
  }

  QByteArray textBytes(const std::vector<int>& tokens) const {
    QByteArray out;
    for (int t : tokens)
      if (t < tok_.eot) out += pack_.vocab()[size_t(t)];
    return out;
  }

  // The window's segments between timestamp pairs; returns how far the next
  // window starts, in frames. `more`: audio follows the window.
  int splitSegments(const std::vector<int>& tokens, int windowFrames, bool more, std::vector<Segment>& segments) const {
    const int tsBegin = tok_.timestampBegin();
    auto isTs = [&](size_t i) { return tokens[i] >= tsBegin; };
    // A timestamp past the audio of a short window points into its padding.
    auto seconds = [&](int token) { return std::min(double(token - tsBegin) * kTimestampStep, windowFrames * 0.01); };
    auto textOf = [&](size_t a, size_t b) {
      std::vector<int> t;
      for (size_t i = a; i < b; ++i)
        if (tokens[i] < tok_.eot) t.push_back(tokens[i]);
      return t;
    };
    const size_t n = tokens.size();
    const bool singleEnding = n >= 2 && !isTs(n - 2) && isTs(n - 1);
    std::vector<size_t> cuts;
    for (size_t i = 1; i < n; ++i)
      if (isTs(i) && isTs(i - 1)) cuts.push_back(i);
    // Speech said to end this close to the edge of a window that the audio
    // goes on past may only have been cut there: the next window starts
    // where it ended, not at the edge, so that a word begun in the clipped
    // time is heard whole.
    auto endOfSpeech = [&](double end) {
      const double clip = std::max(options_.windowClipTime, 0.0);
      const int frames = int(std::lround(end * 100));
      return more && end >= windowFrames * 0.01 - clip && frames > 0 ? frames : windowFrames;
    };
    if (!options_.timestamps || cuts.empty()) {
      double end = windowFrames * 0.01;
      bool timed = false;
      for (size_t i = n; i-- > 0;)
        if (isTs(i)) {
          if (tokens[i] != tsBegin) end = seconds(tokens[i]), timed = true;
          break;
        }
      Segment s{0, end, textOf(0, n)};
      if (!s.tokens.empty()) segments.push_back(std::move(s));
      return timed && options_.timestamps ? endOfSpeech(end) : windowFrames;
    }
    if (singleEnding) cuts.push_back(n);
    size_t last = 0;
    for (size_t cut : cuts) {
      Segment s{seconds(tokens[last]), seconds(tokens[cut - 1]), textOf(last, cut)};
      if (!s.tokens.empty()) segments.push_back(std::move(s));
      last = cut;
    }
    if (singleEnding) return endOfSpeech(seconds(tokens[n - 1]));
    // The text after the last complete segment starts the next window.
    const int frames = int(std::lround(seconds(tokens[last - 1]) * 100));
    return frames > 0 ? frames : windowFrames;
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

  void emitWords(const std::vector<Segment>& segments, int windowFrames, double offset) {
    std::vector<int> text;
    for (const Segment& s : segments) {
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
    for (const Segment& s : segments) {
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
  WhisperNet net_;
  std::mt19937 rng_;
  std::optional<int> language_;
  QString heard_;
  int latestTimestamp_ = -1;  // in timestamp steps; -1: the whole window's
};

}  // namespace

bool whisperNeedsFallback(const WhisperAttempt& a, const WhisperOptions& o) {
  if (whisperSilent(a, o)) return false;
  return a.compressionRatio > o.compressionRatioThreshold || a.avgLogProb < o.logProbThreshold ||
         a.firstLogProb < o.firstTokenLogProbThreshold;
}

bool whisperSilent(const WhisperAttempt& a, const WhisperOptions& o) {
  return a.noSpeechProb > o.noSpeechThreshold && a.avgLogProb < o.logProbThreshold;
}

std::vector<std::pair<int, int>> whisperWarp(const std::vector<float>& x, int rows, int columns) {
  std::vector<std::pair<int, int>> path;
  if (rows <= 0 || columns <= 0) return path;
  const size_t width = size_t(columns) + 1;
  std::vector<double> cost((size_t(rows) + 1) * width, std::numeric_limits<double>::infinity());
  std::vector<uint8_t> trace((size_t(rows) + 1) * width, 0);
  cost[0] = 0;
  for (int j = 1; j <= columns; ++j)
    for (int i = 1; i <= rows; ++i) {
      const double diagonal = cost[size_t(i - 1) * width + size_t(j - 1)];
      const double up = cost[size_t(i - 1) * width + size_t(j)];
      const double left = cost[size_t(i) * width + size_t(j - 1)];
      double best = diagonal;
      uint8_t step = 0;
      if (up < best) best = up, step = 1;
      if (left < best) best = left, step = 2;
      cost[size_t(i) * width + size_t(j)] = double(x[size_t(i - 1) * size_t(columns) + size_t(j - 1)]) + best;
      trace[size_t(i) * width + size_t(j)] = step;
    }
  int i = rows, j = columns;
  while (i > 0 && j > 0) {
    path.emplace_back(i - 1, j - 1);
    const uint8_t step = trace[size_t(i) * width + size_t(j)];
    if (step == 0) --i, --j;
    else if (step == 1) --i;
    else --j;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<std::pair<size_t, size_t>> whisperVoiceChunks(const std::vector<float>& samples) {
  // Levels of 20 ms frames; a frame is quiet 30 dB below the loud end of
  // the recording's own levels, so that a noise floor counts as quiet too.
  constexpr size_t frame = kRate / 50;
  constexpr size_t longPause = 2 * kRate;  // frames quiet this long are left out
  constexpr size_t margin = 3 * kRate / 10;  // kept on either side of speech for soft onsets and tails
  std::vector<float> level(samples.size() / frame + (samples.size() % frame ? 1 : 0));
  for (size_t f = 0; f < level.size(); ++f) {
    const size_t from = f * frame, to = std::min(samples.size(), from + frame);
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += double(samples[i]) * double(samples[i]);
    level[f] = float(std::sqrt(energy / double(to - from)));
  }
  std::vector<std::pair<size_t, size_t>> out;
  if (level.empty()) return out;
  std::vector<float> sorted = level;
  const auto loudAt = sorted.begin() + ptrdiff_t(sorted.size() * 95 / 100);
  std::nth_element(sorted.begin(), loudAt, sorted.end());
  const float quiet = std::max(3e-4f, *loudAt * 0.0316f);
  size_t voiceFrom = 0, voiceTo = 0;  // the stretch being gathered, in samples; empty when equal
  for (size_t f = 0; f < level.size(); ++f) {
    if (level[f] < quiet) continue;
    const size_t from = f * frame, to = std::min(samples.size(), from + frame);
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
    to = std::min(samples.size(), to + margin);
  }
  return out;
}

QString whisperDetectLanguage(const WhisperPack& pack, const std::vector<float>& samples, const WhisperOptions& options) {
  WhisperOptions detecting = options;
  detecting.detectLanguage = true;
  Transcriber transcriber(pack, detecting, {});
  return transcriber.detect(samples, options.audioContext);
}

Result<std::vector<WhisperWord>> whisperTranscribe(const WhisperPack& pack, const std::vector<float>& samples,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress,
                                                   const WhisperAttemptLog& attempts) {
  Transcriber transcriber(pack, options, attempts);
  std::vector<std::pair<size_t, size_t>> chunks;
  if (options.chunkByVoice) chunks = whisperVoiceChunks(samples);
  else if (!samples.empty()) chunks.emplace_back(0, samples.size());
  const double total = double(std::max<size_t>(samples.size(), 1));
  for (const auto& [from, to] : chunks)
    transcriber.run(samples, from, to, double(from) / total, double(to) / total, progress);
  // Quiet after the last stretch of voice is done without a window of its own.
  if (progress && (chunks.empty() || chunks.back().second < samples.size())) progress(1.0, transcriber.heard());
  return std::move(transcriber.words);
}

}  // namespace pellavo
