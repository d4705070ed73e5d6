// How the answers become shorts: the designs merged into candidates, the
// reviews applied to them, the two rankings blended in, and the final list.
// Every answered id is checked here before it indexes anything.

#include "shorts/passes/ShortPasses.h"

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

namespace {

// Sums the raw answers before any clamping. It only decides between designs, in merging and
// sorting; the score of a short is worked out in applyReviews.
int64_t scoreSum(const ShortAI::DesignAnswer::Clip& c) { return c.hook + c.standalone + c.payoff + c.value; }

// Narrows without wrapping: an answered 5000000000 becomes 1000 instead of some arbitrary int. The
// real range of a subscore is set afterwards by clampScores.
int clampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1000, 1000)); }

// Strips # and white space from both ends but leaves the inside alone: "## live stream " becomes
// "live stream". A tag with nothing else in it is dropped.
QStringList cleanHashtags(const QStringList& tags) {
  QStringList out;
  for (const QString& tag : tags) {
    qsizetype from = 0, to = tag.size();
    const auto strip = [](QChar c) { return c == QLatin1Char('#') || c.isSpace(); };
    while (from < to && strip(tag[from])) ++from;
    while (to > from && strip(tag[to - 1])) --to;
    if (to > from) out << tag.mid(from, to - from);
  }
  return out;
}

// Ranges include both ends, so 3–5 and 5–8 share sentence 5, while 3–5 and 6–8 share nothing.
bool shareSentence(const ShortAI::Picked& x, const ShortAI::Picked& y) {
  for (const auto& [s1, e1] : x.segments)
    for (const auto& [s2, e2] : y.segments)
      if (e1 >= s2 && e2 >= s1) return true;
  return false;
}

}  // namespace

// Pauses between sentences inside a part count, gaps between parts do not: parts running from 10
// to 18 s and from 40 to 45 s give 13 s.
double ShortPasses::partsDuration(const Parts& parts, const std::vector<Sentence>& s) {
  double sum = 0;
  for (const auto& [a, b] : parts) sum += s[size_t(b)].end - s[size_t(a)].start;
  return sum;
}

// Adds up the time common to each pair of parts. The parts within one list must not overlap each
// other, or shared time would be counted twice; candidates() joins them before it calls this.
double ShortPasses::partsOverlap(const Parts& x, const Parts& y, const std::vector<Sentence>& s) {
  double sum = 0;
  for (const auto& [a1, b1] : x)
    for (const auto& [a2, b2] : y) {
      const int lo = std::max(a1, a2), hi = std::min(b1, b2);
      if (hi >= lo) sum += s[size_t(hi)].end - s[size_t(lo)].start;
    }
  return sum;
}

// Takes each clip through the same steps: check the ids, split off a teaser, sort and join the
// parts, check the length, then merge it with a similar candidate or add it. A position in the
// returned list is the index that reviewBatches, the sheets and applyReviews work with.
std::vector<ShortPasses::Cand> ShortPasses::candidates(const std::vector<DesignAnswer>& answers,
                                                       const std::vector<Sentence>& sentences, double minLength,
                                                       double maxLength, double duration) {
  const int64_t n = static_cast<int64_t>(sentences.size());
  std::vector<Cand> list;
  for (size_t designer = 0; designer < answers.size(); ++designer) {
    for (const DesignAnswer::Clip& c : answers[designer].clips) {
      Parts parts;
      for (const DesignAnswer::Part& p : c.parts) {
        // Answers number sentences from 1, so 1 to 3 becomes 0 to 2. A part outside the transcript
        // or running backwards is dropped on its own, and the clip goes on with the rest.
        const int64_t a = p.start - 1, b = p.end - 1;
        if (a >= 0 && b >= a && b < n) parts.emplace_back(static_cast<int>(a), static_cast<int>(b));
      }
      // Every candidate keeps at least one part; applyReviews calls front() and back() on them
      // without asking.
      if (parts.empty()) continue;
      std::optional<std::pair<int, int>> teaser;
      // A first part that lies after the second in the video and lasts at most 6 s is a teaser:
      // parts 40–40 and 10–20 give teaser 40 and part 10–20. This has to happen before the sort,
      // which loses the order the designer gave. A longer one stays an ordinary part.
      if (parts.size() >= 2 && parts[1].second < parts[0].first &&
          sentences[size_t(parts[0].second)].end - sentences[size_t(parts[0].first)].start <= 6.0) {
        teaser = parts[0];
        parts.erase(parts.begin());
      }
      std::stable_sort(parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      Parts joined;
      for (const auto& p : parts) {
        // Touching parts join as well: 3–5 and 6–9 become 3–9. The max matters when a part lies
        // inside the one before: 3–9 and 4–5 must stay 3–9.
        if (!joined.empty() && p.first <= joined.back().second + 1) joined.back().second = std::max(joined.back().second, p.second);
        else joined.push_back(p);
      }
      const double len = partsDuration(joined, sentences);
      // Leaves some slack around the wanted length: limits of 20 and 60 s let 14 to 75 s through.
      // The teaser is not counted.
      if (len < 0.7 * minLength || len > 1.25 * maxLength) continue;
      const auto same = std::find_if(list.begin(), list.end(), [&](const Cand& k) {
        // Two clips are the same moment when they share at least half of the shorter one: a 40 s
        // and a 20 s clip match from 10 s in common.
        return partsOverlap(k.parts, joined, sentences) >= 0.5 * std::min(partsDuration(k.parts, sentences), len);
      });
      if (same != list.end()) {
        // Notes which designers found this moment. One who offers it twice counts once, and
        // applyReviews turns the number into a bonus.
        same->eyes.insert(static_cast<int>(designer));
        // The higher sum replaces parts, teaser and texts together, so the texts keep describing
        // the sentences that play. On a tie the earlier design stays.
        if (scoreSum(c) > scoreSum(same->c)) {
          same->parts = joined;
          same->teaser = teaser;
          same->c = c;
        }
        continue;
      }
      list.push_back(Cand{joined, teaser, c, {static_cast<int>(designer)}});
    }
  }
  // Agreement between designers outranks their scores. The sort has to come before the cut below,
  // which takes from the end.
  std::stable_sort(list.begin(), list.end(), [](const Cand& x, const Cand& y) {
    if (x.eyes.size() != y.eyes.size()) return x.eyes.size() > y.eyes.size();
    return scoreSum(x.c) > scoreSum(y.c);
  });
  // Twelve candidates for up to an hour, one more for each full 15 minutes beyond, at most 20. A
  // video of 5400 s gets 14, and the cap is reached at 10800 s.
  const int64_t extra = static_cast<int64_t>(std::trunc(std::max(0.0, duration - 3600) / 900));
  const size_t limit = size_t(std::min<int64_t>(12 + extra, 20));
  if (list.size() > limit) list.resize(limit);
  return list;
}

// Splits into batches of at most ten and keeps them even: 11 become 6 and 5 rather than 10 and 1,
// and 21 become three of 7.
std::vector<std::vector<int>> ShortPasses::reviewBatches(const std::vector<int>& order) {
  const size_t n = order.size();
  const size_t b = (n + 9) / 10;
  // The guards are for an empty order: b is then 0 and would be divided by.
  const size_t size = std::max<size_t>(1, (n + std::max<size_t>(b, 1) - 1) / std::max<size_t>(b, 1));
  std::vector<std::vector<int>> out;
  for (size_t i = 0; i < n; i += size)
    out.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                     order.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + size)));
  return out;
}

// Expects batches and answers to match by position. With at least one answer, only candidates with
// a keep verdict go on, so those of a batch without an answer are left out. Picked and sheets grow
// in step, one sheet entry per short.
ShortPasses::Reviewed ShortPasses::applyReviews(const std::vector<std::vector<int>>& batches,
                                                const std::vector<std::optional<ReviewAnswer>>& answers,
                                                const std::vector<Cand>& candidates,
                                                const std::vector<Sentence>& sentences, const QStringList& signalTexts,
                                                const std::map<int, QString>& sheets, double minLength,
                                                double maxLength) {
  Reviewed out;
  const auto sheetOf = [&](int index) -> std::optional<QString> {
    if (const auto it = sheets.find(index); it != sheets.end()) return it->second;
    return std::nullopt;
  };
  const int n = static_cast<int>(sentences.size());
  const bool anyAnswer = std::any_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); });
  // Only when no call gave an answer do the candidates go on as designed, with the designers' own
  // texts and scores. Answers that drop everything do not lead here; they give an empty result.
  if (!anyAnswer) {
    for (size_t i = 0; i < candidates.size(); ++i) {
      const Cand& k = candidates[i];
      Picked p;
      p.start = k.parts.front().first;
      p.end = k.parts.back().second;
      if (k.teaser) p.coldOpen = k.teaser->first;
      p.title = k.c.title;
      p.hook = k.c.hookText;
      p.why = k.c.reason;
      p.tag = k.c.tag;
      p.subscores = ShortAI::clampScores({clampInt(k.c.hook), clampInt(k.c.standalone), clampInt(k.c.payoff), clampInt(k.c.value)});
      p.score = ShortAI::score(p.subscores[0], p.subscores[1], p.subscores[2], p.subscores[3],
                               ShortAI::evidenceBonus(signalTexts, k.parts));
      p.segments = k.parts;
      out.picked.push_back(std::move(p));
      out.sheets.push_back(sheetOf(static_cast<int>(i)));
    }
    return out;
  }
  for (size_t b = 0; b < batches.size() && b < answers.size(); ++b) {
    if (!answers[b]) continue;
    const std::vector<int>& batch = batches[b];
    for (const ReviewAnswer::Review& r : answers[b]->reviews) {
      if (r.verdict != QLatin1String("keep") || r.candidate < 1 || r.candidate > static_cast<int64_t>(batch.size())) continue;
      // Reviews number candidates from 1 within their batch: in a batch of 7, 2, 5, candidate 3 is
      // index 5.
      const int index = batch[size_t(r.candidate - 1)];
      const Cand& k = candidates[size_t(index)];
      Parts parts = k.parts;
      const int64_t s = r.start - 1, e = r.end - 1;
      // The start may move up to four sentences back, or forward within the first part: for 10–14
      // anything from 6 to 14 is taken. A value outside is ignored and the designed start stays.
      if (s >= int64_t(parts.front().first) - 4 && s >= 0 && s <= parts.front().second) parts.front().first = int(s);
      // The end may move up to four sentences on. The start is already applied, so with a single
      // part the range cannot turn round: 10–20 with start 15 and end 12 stays 15–20.
      if (e >= parts.back().first && e < std::min<int64_t>(int64_t(parts.back().second) + 5, n)) parts.back().second = int(e);
      const double len = partsDuration(parts, sentences);
      if (len < 0.7 * minLength || len > 1.25 * maxLength) continue;

      std::optional<int> coldOpen;
      const int64_t co = r.coldOpen - 1;
      // An answered -1 for no teaser becomes -2 here and fails the first test.
      if (co >= 0 && co < n && r.teaserClear >= 4 && !sentences[size_t(co)].cont) {
        const bool teaser = k.teaser && co == k.teaser->first;
        // A line other than the planned teaser must lie in the parts as just moved and last at
        // most 5.5 s. The opening sentence is excluded because it would play twice in a row.
        const bool inside = std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first <= co && co <= p.second; }) &&
                            co != parts.front().first &&
                            sentences[size_t(co)].end - sentences[size_t(co)].start <= 5.5;
        if (teaser || inside) coldOpen = int(co);
      }

      Picked p;
      p.subscores = ShortAI::clampScores({clampInt(r.hook), clampInt(r.standalone), clampInt(r.payoff), clampInt(r.value)});
      // Index 1 is the standalone score; a short that refers to something unseen gets at most 3
      // there, whatever the reviewer gave.
      if (!r.dangling.isEmpty()) p.subscores[1] = std::min(p.subscores[1], 3);
      // Each designer beyond the first adds 2 points, so a moment found by three gets 4.
      const double bonus = ShortAI::evidenceBonus(signalTexts, parts) + 2.0 * (static_cast<double>(k.eyes.size()) - 1);
      p.score = ShortAI::score(p.subscores[0], p.subscores[1], p.subscores[2], p.subscores[3], bonus);
      p.start = parts.front().first;
      p.end = parts.back().second;
      p.coldOpen = coldOpen;
      p.title = r.title;
      p.hook = r.hookText;
      p.why = r.reason;
      p.tag = r.tag;
      p.description = r.description;
      p.hashtags = cleanHashtags(r.hashtags);
      p.keywords = r.keywords.mid(0, 4);
      p.segments = parts;
      out.picked.push_back(std::move(p));
      out.sheets.push_back(sheetOf(index));
    }
  }
  return out;
}

// Blends two rankings of the same list, the second read in reverse order, so a liking for early
// entries pulls opposite ways. orderA must hold each index of picked once. The result keeps the
// order of picked; sorting by score is left to finalList.
std::vector<ShortAI::Picked> ShortPasses::applyRanks(const std::vector<Picked>& picked, const std::vector<int>& orderA,
                                                     const std::vector<std::optional<RankAnswer>>& answers) {
  const int n = static_cast<int>(picked.size());
  // The second ranking call has to show the shorts in exactly this order, or its numbers point at
  // the wrong ones.
  std::vector<int> orderB(orderA.rbegin(), orderA.rend());
  std::vector<double> points(static_cast<size_t>(n), 0);
  std::vector<int> votes(static_cast<size_t>(n), 0);
  std::vector<std::set<int>> sameAs(static_cast<size_t>(n));
  int usable = 0;
  for (size_t a = 0; a < answers.size() && a < 2; ++a) {
    if (!answers[a]) continue;
    const std::vector<int>& o = a == 0 ? orderA : orderB;
    std::vector<int64_t> cleaned;
    for (const int64_t v : answers[a]->order)
      if (v >= 1 && v <= n) cleaned.push_back(v);
    // An order that leaves out a short is ignored together with its verdicts: with n = 4, the
    // answer 3, 1, 4 does not count.
    if (std::set<int64_t>(cleaned.begin(), cleaned.end()).size() != size_t(n)) continue;
    // Numbers are places in the list shown, so o turns them into indexes of picked. With five
    // shorts the first place earns 5 points and the last 1.
    for (size_t j = 0; j < cleaned.size(); ++j) points[size_t(o[size_t(cleaned[j] - 1)])] += n - static_cast<double>(j);
    for (const RankAnswer::Verdict& v : answers[a]->verdicts) {
      if (v.number < 1 || v.number > n) continue;
      const int i = o[size_t(v.number - 1)];
      if (v.publish) ++votes[size_t(i)];
      if (v.sameAs != v.number && v.sameAs >= 1 && v.sameAs <= n) sameAs[size_t(i)].insert(o[size_t(v.sameAs - 1)]);
    }
    ++usable;
  }
  if (usable == 0) return picked;
  std::vector<int> ranking(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ranking[size_t(i)] = i;
  std::stable_sort(ranking.begin(), ranking.end(), [&](int x, int y) {
    if (points[size_t(x)] != points[size_t(y)]) return points[size_t(x)] > points[size_t(y)];
    return picked[size_t(x)].score > picked[size_t(y)].score;
  });
  std::vector<Picked> scored = picked;
  for (int j = 0; j < n; ++j) {
    Picked& p = scored[size_t(ranking[size_t(j)])];
    // Ranks spread evenly from 95 down to 55, and the old score counts for 40 percent: first place
    // with an old score of 80 gives 57 + 32 = 89, last place 33 + 32 = 65. The max avoids dividing
    // by zero for a single short.
    const double fromRank = 95.0 - 40.0 * j / std::max(n - 1, 1);
    p.score = static_cast<int>(std::clamp<double>(std::round(fromRank * 0.6 + p.score * 0.4), 1, 99));
  }
  std::vector<bool> selected(static_cast<size_t>(n), false);
  int count = 0;
  for (const int i : ranking) {
    // Going from the best down, a repeat is left out only if the short it repeats is already
    // selected, so one of the two can still get in.
    const bool repeats = std::any_of(sameAs[size_t(i)].begin(), sameAs[size_t(i)].end(), [&](int k) { return selected[size_t(k)]; });
    if (votes[size_t(i)] >= 1 && !repeats) {
      selected[size_t(i)] = true;
      ++count;
    }
  }
  // Fills up to three from the top of the ranking, even with shorts that got no vote or repeat
  // another. With fewer than three there are simply fewer.
  for (const int i : ranking) {
    if (count >= 3) break;
    if (!selected[size_t(i)]) {
      selected[size_t(i)] = true;
      ++count;
    }
  }
  std::vector<Picked> out;
  for (int i = 0; i < n; ++i)
    if (selected[size_t(i)]) out.push_back(scored[size_t(i)]);
  return out;
}

// Goes greedily from the best score down: a short that shares a sentence with one already taken is
// skipped and the next gets its chance. A count of zero or less gives an empty list.
std::vector<ShortAI::Picked> ShortPasses::finalList(std::vector<Picked> picked, int count) {
  std::stable_sort(picked.begin(), picked.end(), [](const Picked& x, const Picked& y) { return x.score > y.score; });
  std::vector<Picked> out;
  for (Picked& p : picked) {
    if (static_cast<int>(out.size()) >= count) break;
    // Compares segments only, so a cold open taken from another short's sentences is no reason to
    // skip.
    if (std::any_of(out.begin(), out.end(), [&](const Picked& q) { return shareSentence(p, q); })) continue;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace pellavo::shorts
