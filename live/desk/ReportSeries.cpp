// The chart's series of a report: samples grouped into time buckets, the
// highest viewer count of each bucket and the messages and followers that
// arrived within it.

#include "live/desk/LiveReport.h"

#include <algorithm>

namespace pellavo {

namespace {

const LiveReport::Counts& countsOf(const LiveReport::Sample& s, LiveReport::Metric metric) {
  switch (metric) {
    case LiveReport::Metric::viewers: return s.viewers;
    case LiveReport::Metric::messages: return s.messages;
    case LiveReport::Metric::follows: return s.follows;
  }
  return s.viewers;
}

// Integer division rounding toward negative infinity, so a sample before the
// start cannot fall into bucket 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int64_t LiveReport::bucketLength(Metric metric, double seconds) {
  if (metric == Metric::viewers && seconds < 1800) return 10;
  for (int64_t length : {60, 300, 900})
    if (seconds / static_cast<double>(length) <= 90) return length;
  return 3600;
}

std::vector<LiveReport::Point> LiveReport::points(Metric metric) const {
  std::vector<Point> out;
  if (samples.empty()) return out;
  const int64_t length = bucketLength(metric, durationSeconds());

  std::vector<Platform> kept;
  for (Platform p : kAllPlatforms) {
    const QString key = toString(p);
    if (std::any_of(samples.begin(), samples.end(), [&](const Sample& s) { return countsOf(s, metric).contains(key); }))
      kept.push_back(p);
  }
  if (kept.empty()) return out;

  // A report read from a file may claim any time for its last sample; the
  // chart stops at a bound no real broadcast reaches (over eleven years in
  // hour buckets) instead of walking billions of empty buckets.
  const int64_t last = std::clamp<int64_t>(floorDiv(samples.back().t, length), 0, kMostBuckets - 1);
  // Samples are in rising `t`: walk them once, bucket by bucket.
  size_t next = 0;
  const Sample* lastBefore = nullptr;  // the last sample of an earlier bucket
  for (int64_t j = 0; j <= last; ++j) {
    const size_t first = next;
    while (next < samples.size() && floorDiv(samples[next].t, length) <= j) ++next;
    // Samples before bucket 0 (negative t) count as earlier ones.
    size_t begin = first;
    while (begin < next && floorDiv(samples[begin].t, length) < j) lastBefore = &samples[begin++];
    const QDateTime time = started.addSecs(j * length);
    for (Platform p : kept) {
      const QString key = toString(p);
      if (metric == Metric::viewers) {
        std::optional<int64_t> most;
        for (size_t i = begin; i < next; ++i) {
          const auto it = samples[i].viewers.constFind(key);
          if (it != samples[i].viewers.constEnd()) most = std::max(most.value_or(*it), *it);
        }
        if (most) out.push_back({time, p, *most});
        continue;
      }
      const int64_t before = lastBefore ? countsOf(*lastBefore, metric).value(key, 0) : 0;
      const int64_t now = begin < next ? countsOf(samples[next - 1], metric).value(key, 0) : before;
      out.push_back({time, p, std::max<int64_t>(0, now - before)});
    }
    if (begin < next) lastBefore = &samples[next - 1];
  }
  return out;
}

}  // namespace pellavo
