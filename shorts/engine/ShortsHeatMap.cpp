// The heat map of a recording (sound, chat shifted back to what caused it,
// sound events) with its event marks, and where each candidate's thumbnail
// is grabbed.

#include "output/takes/TakeReader.h"
#include "shorts/engine/ShortsCenter.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// Divides a recording into N equal time bins and folds loudness, chat and sound events into one
// curve. buildHeatMap fills the bins through binOf, scales sound and chat with normalizeBins, then
// weights and smooths the sum into heat. thumbnailSource stands apart: it turns a candidate into a
// file and a time inside it, and changes nothing.
constexpr int N = ShortsCenter::kHeatBins;
// Chat reacts to what was said a few seconds before.
constexpr double kChatDelay = 8;

// A time equal to length gives x = N and falls outside. The negated test also turns NaN away
// before the cast to int.
std::optional<int> binOf(double t, double length) {
  const double x = std::trunc(t / length * N);
  if (!(x >= 0 && x < N)) return std::nullopt;
  return int(x);
}

}  // namespace

// Stretches the values between the 20th and 95th percentile over 0 to 1, so a few outliers don't
// flatten the rest. For the values 0 to 99, lo is 20 and hi is 94, so 57 becomes 0.5. bins must
// not be empty.
std::vector<double> ShortsCenter::normalizeBins(const std::vector<double>& bins) {
  std::vector<double> sorted = bins;
  std::sort(sorted.begin(), sorted.end());
  const double lo = sorted[sorted.size() / 5];
  const double hi = sorted[size_t(std::floor(double(sorted.size() - 1) * 0.95))];
  // The tiny minimum keeps the division defined when lo and hi are equal, as with silent or
  // constant input.
  const double range = std::max(hi, lo + 0.000001) - lo;
  std::vector<double> out;
  out.reserve(bins.size());
  for (double v : bins) out.push_back(std::clamp((v - lo) / range, 0.0, 1.0));
  return out;
}

void ShortsCenter::buildHeatMap(const ShortFinder::Input& input) {
  const double D = std::max(input.duration, 1.0);
  std::vector<double> sound(N, 0), chat(N, 0), events(N, 0);
  for (const ShortFinder::Level& l : input.levels)
    if (const auto i = binOf(l.t, D)) sound[size_t(*i)] = std::max(sound[size_t(*i)], l.v);
  for (const ShortFinder::ChatLine& c : input.chatLog)
    if (const auto i = binOf(c.t - kChatDelay, D)) chat[size_t(*i)] += 1;
  for (const ShortFinder::AudioEvent& e : input.audioEvents)
    for (double t = e.t; t <= e.end; t += D / N)
      if (const auto i = binOf(t, D)) events[size_t(*i)] = 1;

  sound = normalizeBins(sound);
  const bool chatting = !input.chatLog.empty();
  if (chatting) chat = normalizeBins(chat);
  // Each set of weights adds up to 1, so a recording without chat can still reach full heat.
  const double ws = chatting ? 0.45 : 0.8, wc = chatting ? 0.4 : 0, we = chatting ? 0.15 : 0.2;
  std::vector<double> h(N);
  for (int i = 0; i < N; ++i) h[size_t(i)] = ws * sound[size_t(i)] + wc * chat[size_t(i)] + we * events[size_t(i)];
  std::vector<double> out(N);
  // The edge bin stands in for its missing neighbour. A lone 1 in the middle becomes 0.5, with
  // 0.25 on either side.
  out[0] = (3 * h[0] + h[1]) / 4;
  for (int i = 1; i < N; ++i) out[size_t(i)] = (h[size_t(i - 1)] + 2 * h[size_t(i)] + h[size_t(std::min(i + 1, N - 1))]) / 4;
  heat = std::move(out);
  mapLength = D;

  marks.clear();
  for (const ShortFinder::SupportLine& s : input.supportLog)
    if (s.kind != QLatin1String("follow")) marks.push_back({s.t, QStringLiteral("support")});
  for (const ShortFinder::MomentLine& m : input.momentLog) marks.push_back({m.t, QStringLiteral("moment")});
  static const QStringList laughs{QStringLiteral("kahkaha"), QStringLiteral("gülme"), QStringLiteral("alkış"),
                                  QStringLiteral("tezahürat")};
  for (const ShortFinder::AudioEvent& e : input.audioEvents)
    if (laughs.contains(e.name)) marks.push_back({e.t, QStringLiteral("laugh")});
  emit changed();
}

std::optional<ShortsCenter::ThumbSource> ShortsCenter::thumbnailSource(const ShortFinder::Candidate& c) const {
  const EditorDocument* doc = doc_.data();
  if (!doc) return std::nullopt;
  double total = 0;
  for (const auto& [a, b] : c.pieceRanges()) total += b - a;
  // A third of the playing time in, but at most 2 seconds: 3 seconds of pieces give 1, 60 give 2.
  const double t = c.start + std::min(total / 3, 2.0);
  if (isTake()) {
    const auto& program = doc->reader()->manifest().program;
    if (!program) return std::nullopt;
    return ThumbSource{c.id, QDir(doc->takeFolder()).filePath(program->file), t};
  }
  for (const EditorClip& clip : doc->timeline().clips) {
    if (!clip.media || !(clip.ds <= t && t < clip.de)) continue;
    const auto item = doc->mediaItem(*clip.media);
    if (!item) return std::nullopt;
    // Timeline time becomes media time: with ds 10, rate 2 and a 5, t = 12 reads the file at 9.
    return ThumbSource{c.id, item->path, (t - clip.ds) * clip.rate + clip.a};
  }
  return std::nullopt;
}

}  // namespace pellavo::shorts
