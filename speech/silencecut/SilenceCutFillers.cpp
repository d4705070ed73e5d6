// The filler-sound classifier: drawn-out vowels and hums between and around
// the words of Turkish speech, found from the transcript, the vowel islands
// and the quiet stretches an analysis already holds.

#include "speech/silencecut/SilenceCut.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo {

std::function<void(const QString&)> SilenceCut::fillerTrace;

namespace {

using Span = SilenceCut::Span;

const QString& vowelSet() {
  static const QString s = QStringLiteral("aeıioöuüâîû");
  return s;
}
const QString& sustainableSet() {
  static const QString s = QStringLiteral("aeıioöuüâîûmnlryğv");
  return s;
}
const QString& hardSet() {
  static const QString s = QStringLiteral("bcçdfghjkpsştz");
  return s;
}

QString turkishLower(const QString& text) {
  static const QLocale turkish(QStringLiteral("tr_TR"));
  return turkish.toLower(text);
}

QString f2(double x) { return QString::number(x, 'f', 2); }

template <class F>
void trace(F&& line) {
  if (SilenceCut::fillerTrace) SilenceCut::fillerTrace(line());
}

double longest(const std::vector<Span>& spans) {
  double m = 0;
  for (const Span& s : spans) m = std::max(m, s.end - s.start);
  return m;
}

double overlapOf(const Span& w, const Span& x) { return std::max(0.0, std::min(x.end, w.end) - std::max(x.start, w.start)); }

struct Region {
  double start;
  double end;
  double before;
  double after;
  std::vector<Span> words;
};

}  // namespace

QString SilenceCut::normalizedLetters(const std::optional<QString>& text) {
  QString out;
  for (const QChar c : turkishLower(text.value_or(QString())))
    if (c.isLetter()) out.append(c);
  return out;
}

bool SilenceCut::hasHardConsonant(const std::optional<QString>& text) {
  const QString letters = normalizedLetters(text);
  return std::any_of(letters.begin(), letters.end(), [](QChar c) { return hardSet().contains(c); });
}

bool SilenceCut::isNumberOrAcronym(const std::optional<QString>& text) {
  if (!text) return false;
  QString kept;
  for (const QChar c : *text)
    if (!c.isPunct()) kept.append(c);
  if (std::any_of(kept.begin(), kept.end(), [](QChar c) { return c.isNumber(); })) return true;
  QString letters;
  for (const QChar c : kept)
    if (c.isLetter()) letters.append(c);
  return letters.size() >= 1 && letters.size() <= 4 && letters == letters.toUpper() && letters != letters.toLower();
}

bool SilenceCut::isFillerToken(const std::optional<QString>& text) {
  if (!text) return false;
  const QString lower = turkishLower(*text);
  qsizetype a = 0;
  qsizetype b = lower.size();
  while (a < b && !lower.at(a).isLetter()) ++a;
  while (b > a && !lower.at(b - 1).isLetter()) --b;
  const QString token = lower.mid(a, b - a);
  if (token.isEmpty() || token.size() > 8) return false;
  static const QRegularExpression pattern(QStringLiteral(
      "^(ı+|i{2,}|e+|a{2,}|ö+|o{2,}|u{2,}|m{2,}|h+m+|hı+m+|ı+m+|e+h+|e+m+|u+h*m+|u+h+|e+r+m*|a+h{2,}|ı+h+)$"));
  return pattern.match(token).hasMatch();
}

std::vector<Span> SilenceCut::overlapping(const std::vector<Span>& spans, double a, double b, double margin) {
  std::vector<Span> out;
  auto it = std::lower_bound(spans.begin(), spans.end(), a - margin,
                             [](const Span& s, double x) { return s.start < x; });
  for (; it != spans.end() && it->start < b; ++it)
    if (it->end > a) out.push_back(*it);
  return out;
}

std::vector<Span> SilenceCut::fillers(const std::vector<Span>& wordsIn, const std::vector<Span>& vowelsIn,
                                      const std::vector<Span>& quietIn, double duration) {
  std::vector<Span> quiet = quietIn;
  sortByStart(quiet);
  std::vector<Region> regions;
  double prevEnd = 0;
  double gapBefore = 10;  // as if a long silence preceded the file
  for (const Span& q : quiet) {
    if (q.start > prevEnd + 0.01) regions.push_back(Region{prevEnd, q.start, gapBefore, q.end - q.start, {}});
    else if (!regions.empty()) regions.back().after += q.end - q.start;
    gapBefore = q.end - q.start;
    prevEnd = std::max(prevEnd, q.end);
  }
  if (prevEnd + 0.01 < duration) regions.push_back(Region{prevEnd, duration, gapBefore, 10, {}});
  if (regions.empty()) return {};

  std::vector<Span> vowels = vowelsIn;
  sortByStart(vowels);
  const double maxQ = longest(quiet);
  const double maxV = longest(vowels);
  std::vector<Span> regionSpans;
  for (const Region& r : regions) regionSpans.push_back(Span{r.start, r.end, {}, {}, {}});

  std::vector<Span> words = wordsIn;
  sortByStart(words);
  for (const Span& w : words) {
    const double len = w.end - w.start;
    if (len > 0.04 && hasHardConsonant(w.text)) {
      double q = 0;
      for (const Span& x : overlapping(quiet, w.start, w.end, maxQ)) q += overlapOf(w, x);
      if (q >= 0.2 * len) {
        double c = q;
        for (const Span& x : overlapping(vowels, w.start, w.end, maxV)) c += overlapOf(w, x);
        if (len - c < 0.015) {
          trace([&] {
            return QStringLiteral("%1\u2013%2 '%3' kaymış kelime, sayılmadı").arg(f2(w.start), f2(w.end), w.text.value_or(QString()));
          });
          continue;
        }
      }
    }
    if (const auto i = islandIndex(regionSpans, (w.start + w.end) / 2)) regions[static_cast<size_t>(*i)].words.push_back(w);
  }

  std::vector<Span> cuts;
  auto cut = [&](double a, double b) { cuts.push_back(Span{a, b, {}, {}, {}}); };
  size_t cursor = 0;
  for (const Region& region : regions) {
    const double rs = region.start;
    const double re = region.end;
    const double dur = re - rs;
    while (cursor < vowels.size() && vowels[cursor].end <= rs) ++cursor;
    std::vector<Span> islands;
    for (size_t k = cursor; k < vowels.size() && vowels[k].start < re; ++k) {
      const double a = std::max(vowels[k].start, rs);
      const double b = std::min(vowels[k].end, re);
      if (b - a > 0.05) islands.push_back(Span{a, b, {}, {}, {}});
    }
    std::vector<Span> real;
    for (const Span& w : region.words)
      if (!isFillerToken(w.text)) real.push_back(w);
    if (!region.words.empty() && real.empty() && islands.empty()) {
      cut(rs, re);
      continue;
    }
    std::vector<Span> merged;
    for (const Span& s : islands) {
      if (!merged.empty() && s.start <= merged.back().end) merged.back().end = std::max(merged.back().end, s.end);
      else merged.push_back(s);
    }
    double total = 0;
    for (const Span& s : merged) total += s.end - s.start;
    const double cover = total / std::max(dur, 0.01);
    if (real.empty() && cover >= 0.6 && dur >= 0.25 && dur <= 4.0 && dur * (1 - std::min(cover, 1.0)) <= 0.3 &&
        !merged.empty() && merged.front().start - rs <= 0.03 && std::max(region.before, region.after) >= 0.15) {
      trace([&] {
        return QStringLiteral("%1\u2013%2 kelimesiz ada, %%3 tutulmuş").arg(f2(rs), f2(re), QString::number(cover * 100, 'f', 0));
      });
      cut(rs, re);
      continue;
    }
    double needed = 0;
    for (const Span& w : real) needed += 0.05 * static_cast<double>(normalizedLetters(w.text).size());

    for (const Span& island : merged) {
      const double s = island.start;
      const double e = island.end;
      const double L = e - s;
      if (L < 0.25) continue;
      const bool atStart = s - rs <= 0.06;
      const bool atEnd = re - e <= 0.06;
      const bool B = region.before >= 0.15;
      const bool A = region.after >= 0.15;
      if (atStart && B && !(atEnd && A)) {
        if (needed > re - e) {
          trace([&] { return QStringLiteral("%1\u2013%2 başta ama kalan ses kelimelere yetmiyor").arg(f2(s), f2(e)); });
          continue;
        }
        double cutEnd = e - 0.04;
        const auto w = std::find_if(real.begin(), real.end(), [&](const Span& x) { return x.end > s + 0.02; });
        if (w != real.end()) {
          const QString wt = w->text.value_or(QString());
          if (w->end <= e + 0.05 || isNumberOrAcronym(w->text)) {
            trace([&] { return QStringLiteral("%1\u2013%2 başta, kelime içinde (%3)").arg(f2(s), f2(e), wt); });
            continue;
          }
          if (w->start < e) cutEnd = std::min(cutEnd, w->start - 0.03);
          if (w->start - e < 0.12) {
            const QString letters = normalizedLetters(w->text);
            if (letters.isEmpty() || sustainableSet().contains(letters.front())) {
              if (L < 0.4) {
                trace([&] {
                  return QStringLiteral("%1\u2013%2 başta, kısa ve kelime ünlüyle başlıyor (%3)").arg(f2(s), f2(e), wt);
                });
                continue;
              }
              cutEnd = std::min(w->start - 0.05, e - 0.12);
            }
          }
        }
        if (cutEnd - rs >= 0.2) {
          trace([&] { return QStringLiteral("%1\u2013%2 baştaki dolgu").arg(f2(rs), f2(cutEnd)); });
          cut(rs, cutEnd);
        }
      } else if (atEnd && A && !(atStart && B)) {
        if (needed > s - rs) {
          trace([&] { return QStringLiteral("%1\u2013%2 sonda ama önceki ses kelimelere yetmiyor").arg(f2(s), f2(e)); });
          continue;
        }
        double cutStart = s + 0.04;
        auto w = real.end();
        for (auto it = real.begin(); it != real.end(); ++it)
          if (it->start < e - 0.02) w = it;
        if (w != real.end()) {
          const QString wt = w->text.value_or(QString());
          if (w->start >= s - 0.05 || isNumberOrAcronym(w->text)) {
            trace([&] { return QStringLiteral("%1\u2013%2 sonda, kelime içinde (%3)").arg(f2(s), f2(e), wt); });
            continue;
          }
          if (s < w->end) cutStart = std::max(cutStart, w->end + 0.03);
          if (s - w->end < 0.12) {
            const QString letters = normalizedLetters(w->text);
            if (letters.isEmpty() || sustainableSet().contains(letters.back())) {
              if (letters.isEmpty() || !vowelSet().contains(letters.back()) || L < 0.4) {
                trace([&] { return QStringLiteral("%1\u2013%2 sonda, kelimenin son sesi olabilir (%3)").arg(f2(s), f2(e), wt); });
                continue;
              }
              cutStart = std::max(s + 0.15, w->end + 0.05);
            }
          }
        }
        if (re - cutStart >= 0.2) {
          trace([&] { return QStringLiteral("%1\u2013%2 sondaki dolgu").arg(f2(cutStart), f2(re)); });
          cut(cutStart, re);
        }
      } else {
        trace([&] { return QStringLiteral("%1\u2013%2 ortada/tam (ada %3\u2013%4), kesilmedi").arg(f2(s), f2(e), f2(rs), f2(re)); });
      }
    }
  }

  for (const Span& w : wordsIn) {
    if (!isFillerToken(w.text)) continue;
    const bool covered = std::any_of(cuts.begin(), cuts.end(), [&](const Span& c) { return c.end > w.start && c.start < w.end; });
    if (!covered && (w.end - 0.03) - (w.start + 0.03) >= 0.12) cut(w.start + 0.03, w.end - 0.03);
  }

  sortByStart(cuts);
  std::vector<Span> joined;
  for (const Span& c : cuts) {
    if (!joined.empty() && c.start <= joined.back().end + 0.02) joined.back().end = std::max(joined.back().end, c.end);
    else joined.push_back(c);
  }
  std::erase_if(joined, [](const Span& c) { return c.end - c.start < 0.12; });
  return joined;
}

std::vector<Span> SilenceCut::cuts(const Analysis& analysis, Preset preset, const std::vector<Span>& kept, bool withFillers) {
  if (!withFillers) return pauseCuts(analysis, preset, kept);
  const std::vector<Span> found = fillers(analysis.words, analysis.vowels.value_or(std::vector<Span>{}),
                                          analysis.quiet.value_or(std::vector<Span>{}), analysis.duration);
  if (found.empty()) return pauseCuts(analysis, preset, kept);
  Analysis copy = analysis;
  copy.speech = subtract(analysis.speech, found);
  copy.sounds = subtract(analysis.sounds, found);
  std::vector<Span> all = pauseCuts(copy, preset, kept);
  for (const Span& f : found)
    if (std::none_of(kept.begin(), kept.end(), [&](const Span& k) { return k.end > f.start && f.end > k.start; }))
      all.push_back(f);
  sortByStart(all);
  std::vector<Span> joined;
  for (const Span& c : all) {
    if (!joined.empty() && c.start <= joined.back().end + 0.01) joined.back().end = std::max(joined.back().end, c.end);
    else joined.push_back(Span{c.start, c.end, {}, {}, {}});
  }
  return joined;
}

}  // namespace pellavo
