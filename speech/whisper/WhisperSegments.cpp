#include "speech/whisper/WhisperDecode.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kTimestampStep = 0.02;
// Past a decoder's end of speech, the sound a word takes before it counts:
// the end's timestamp may come a little before a word's last sound fades.
constexpr size_t kEndTailSteps = 15;
// Voice of half a second after that is a word the decoder did not write.
constexpr size_t kUnheardSteps = 25;
// A segment over less voice than its text takes, a 20 ms step a token and
// 0.1 s at least, is not in the sound: large-v3-turbo wrote a take's last
// sentence again over the quiet after it.
constexpr size_t kLeastSegmentSteps = 5;
// Text tokens a second of voice takes at the least when a window's text is
// all of its speech (whisper-small wrote 3 to 7 on read English and
// Turkish). A decoder whose last timestamp comes early but whose text holds
// that much wrote the speech after the timestamp too, and hearing it again
// wrote a sentence twice; one with less stopped short of the speech.
constexpr double kCoveringRate = 2.5;

// Whether `tokens` of text are fewer than the window's voice takes.
bool shortForVoice(size_t tokens, const std::vector<bool>& voiced) {
  size_t steps = 0;
  for (bool v : voiced) steps += v ? 1 : 0;
  return double(tokens) < kCoveringRate * double(steps) * kTimestampStep;
}

}  // namespace

int whisperUnheardFrom(const std::vector<bool>& voiced, double lastWordEnd, int advance, size_t tokens) {
  const int frames = int(std::lround(lastWordEnd * 100));
  if (voiced.empty() || frames <= 0 || frames >= advance || !shortForVoice(tokens, voiced)) return advance;
  size_t steps = 0;
  for (size_t at = size_t(frames) / 2 + kEndTailSteps; at < std::min(voiced.size(), size_t(advance) / 2); ++at)
    steps += voiced[at] ? 1 : 0;
  return steps >= kUnheardSteps ? frames : advance;
}

int whisperSplitWindow(const std::vector<int>& tokens, const WhisperWindowEnd& w, std::vector<WhisperSegment>& segments) {
  const int tsBegin = w.timestampBegin;
  const int windowFrames = w.windowFrames;
  auto isTs = [&](size_t i) { return tokens[i] >= tsBegin; };
  // A timestamp past the audio of a short window points into its padding.
  auto seconds = [&](int token) { return std::min(double(token - tsBegin) * kTimestampStep, windowFrames * 0.01); };
  auto textOf = [&](size_t a, size_t b) {
    std::vector<int> t;
    for (size_t i = a; i < b; ++i)
      if (tokens[i] < w.eot) t.push_back(tokens[i]);
    return t;
  };
  // Whether the window's sound from `frames` on holds speech.
  auto voiceAfter = [&](int frames) {
    if (!w.voiced) return false;
    size_t steps = 0;
    for (size_t at = size_t(frames) / 2 + kEndTailSteps; at < w.voiced->size(); ++at) steps += (*w.voiced)[at] ? 1 : 0;
    return steps >= kUnheardSteps;
  };
  auto voicedIn = [&](double from, double to) {
    size_t steps = 0;
    const size_t last = std::min(w.voiced->size(), size_t(std::lround(to * 50)) + kEndTailSteps);
    for (size_t at = size_t(std::max(0L, std::lround(from * 50))); at < last; ++at) steps += (*w.voiced)[at] ? 1 : 0;
    return steps;
  };
  auto keep = [&](WhisperSegment s) {
    if (s.tokens.empty()) return;
    if (w.voiced && !w.voiced->empty() && voicedIn(s.start, s.end) < std::max(kLeastSegmentSteps, s.tokens.size()))
      return;
    segments.push_back(std::move(s));
  };
  const size_t n = tokens.size();
  const bool singleEnding = n >= 2 && !isTs(n - 2) && isTs(n - 1);
  std::vector<size_t> cuts;
  for (size_t i = 1; i < n; ++i)
    if (isTs(i) && isTs(i - 1)) cuts.push_back(i);
  // Speech said to end this close to the edge of a window that the audio
  // goes on past may only have been cut there: the next window starts
  // where it ended, not at the edge, so that a word begun in the clipped
  // time is heard whole. A decoder may also stop writing long before the
  // window's end while the speech goes on (whisper-medium did, dropping
  // twenty seconds of a take): where the window's sound after the end holds
  // voice, the next window starts at the end too.
  auto endOfSpeech = [&](double end) {
    const double clip = std::max(w.clipTime, 0.0);
    const int frames = int(std::lround(end * 100));
    if (frames <= 0 || frames >= windowFrames) return windowFrames;
    if (w.more && end >= windowFrames * 0.01 - clip) return frames;
    return voiceAfter(frames) && shortForVoice(textOf(0, n).size(), *w.voiced) ? frames : windowFrames;
  };
  if (!w.timestamps || cuts.empty()) {
    double end = windowFrames * 0.01;
    bool timed = false;
    for (size_t i = n; i-- > 0;)
      if (isTs(i)) {
        if (tokens[i] != tsBegin) end = seconds(tokens[i]), timed = true;
        break;
      }
    keep({0, end, textOf(0, n)});
    return timed && w.timestamps ? endOfSpeech(end) : windowFrames;
  }
  if (singleEnding) cuts.push_back(n);
  size_t last = 0;
  for (size_t cut : cuts) {
    keep({seconds(tokens[last]), seconds(tokens[cut - 1]), textOf(last, cut)});
    last = cut;
  }
  if (singleEnding) return endOfSpeech(seconds(tokens[n - 1]));
  // The text after the last complete segment starts the next window.
  const int frames = int(std::lround(seconds(tokens[last - 1]) * 100));
  return frames > 0 ? frames : windowFrames;
}

}  // namespace pellavo
