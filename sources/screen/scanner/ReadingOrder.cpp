// Reading order of recognised lines, joined fragments, and boxes of
// character ranges inside a line.

#include "sources/screen/scanner/ScannerText.h"
#include "sources/screen/scanner/SecretScanner.h"

#include <algorithm>
#include <memory>

namespace pellavo::SecretScanner {

using scanner::Chars;

namespace {

// Turns recognised fragments into whole lines and measures where a span of characters lies in one.
// joinRows sorts the fragments, gathers them into rows by vertical overlap, and splits each row at
// wide gaps. joinFragments then merges each group and gives the merged line a part function that
// passes character ranges back to the fragments. partBox works below that, on a single line,
// taking its boxes from a word lookup supplied by the caller. Gaps are measured in average
// character widths, so the thresholds scale with text size.
double orderCellOf(const Line& line) { return line.box.width() / std::max(1, scanner::charCount(line.text)); }

// Negative when the boxes are apart vertically, which then fails the row test in joinRows.
double verticalOverlap(const RectF& a, const RectF& b) {
  return std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
}

RectF orderUnionOf(const std::optional<RectF>& a, const RectF& b) {
  if (!a) return b;
  return RectF::fromEdges(std::min(a->minX(), b.minX()), std::min(a->minY(), b.minY()), std::max(a->maxX(), b.maxX()),
                          std::max(a->maxY(), b.maxY()));
}

Line joinFragments(const std::vector<Line>& group) {
  if (group.size() == 1) return group.front();
  struct Piece {
    int offset;
    int count;
    Line line;
  };
  auto pieces = std::make_shared<std::vector<Piece>>();
  QString text;
  int length = 0;
  std::optional<RectF> box;
  for (size_t i = 0; i < group.size(); ++i) {
    const Line& f = group[i];
    // Overlapping fragments give a negative gap and so join without a space.
    if (i > 0 && f.box.minX() - group[i - 1].box.maxX() > 0.7 * orderCellOf(group[i - 1])) {
      text += QLatin1Char(' ');
      ++length;
    }
    const int count = scanner::charCount(f.text);
    // Offsets count the inserted spaces: "ab" and "cd" joined with a space start at 0 and 3.
    pieces->push_back({length, count, f});
    text += f.text;
    length += count;
    box = orderUnionOf(box, f.box);
  }
  Line joined;
  joined.text = text;
  joined.box = *box;
  // The lambda shares ownership of the pieces, so copies of the line stay valid after the group is
  // gone. A range covering only an inserted space meets no piece and gives none.
  joined.part = [pieces](int lo, int hi) -> std::optional<RectF> {
    std::optional<RectF> result;
    for (const Piece& p : *pieces) {
      const int s = std::max(lo, p.offset);
      const int e = std::min(hi, p.offset + p.count);
      if (s >= e) continue;
      std::optional<RectF> r;
      if (p.line.part) r = p.line.part(s - p.offset, e - p.offset);
      // A fragment that cannot box its part counts whole, so the result errs wide.
      result = orderUnionOf(result, r ? *r : p.line.box);
    }
    return result;
  };
  return joined;
}

}  // namespace

std::vector<Line> joinRows(const std::vector<Line>& lines) {
  std::vector<Line> sorted = lines;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) {
    // y grows upwards, so the larger midY comes first.
    if (a.box.midY() != b.box.midY()) return a.box.midY() > b.box.midY();
    return a.box.minX() < b.box.minX();
  });
  std::vector<std::vector<Line>> rows;
  for (Line& line : sorted) {
    bool placed = false;
    for (auto& row : rows) {
      const RectF& first = row.front().box;
      // Comparing with the row's first fragment only keeps a slanting run from drifting into the
      // next row. For two heights of 0.02 the overlap must exceed 0.011.
      if (verticalOverlap(first, line.box) > 0.55 * std::min(first.height(), line.box.height())) {
        row.push_back(std::move(line));
        placed = true;
        break;
      }
    }
    if (!placed) rows.push_back({std::move(line)});
  }
  std::vector<Line> result;
  for (auto& row : rows) {
    // Fragments arrived by height, but the gap tests below need them left to right.
    std::stable_sort(row.begin(), row.end(), [](const Line& a, const Line& b) { return a.box.minX() < b.box.minX(); });
    std::vector<Line> group;
    for (Line& line : row) {
      if (!group.empty()) {
        const Line& previous = group.back();
        const double cell = std::max(orderCellOf(previous), orderCellOf(line));
        if (line.box.minX() - previous.box.maxX() > 8 * cell) {
          result.push_back(joinFragments(group));
          group.clear();
        }
      }
      group.push_back(std::move(line));
    }
    if (!group.empty()) result.push_back(joinFragments(group));
  }
  return result;
}

std::optional<RectF> partBox(const QString& text, const RectF& lineBox,
                             const std::function<std::optional<RectF>(int a, int b)>& wordBox, int a, int b) {
  const Chars chars(text);
  const int n = chars.size();
  if (a < 0 || a >= b || b > n) return std::nullopt;
  auto space = [&](int i) { return scanner::isSpace(chars.at(i)); };
  int wordStart = a;
  while (wordStart > 0 && !space(wordStart - 1)) --wordStart;
  int wordEnd = b;
  while (wordEnd < n && !space(wordEnd)) ++wordEnd;
  std::optional<RectF> found = wordBox(wordStart, wordEnd);
  if (!found) return std::nullopt;
  RectF box = *found;
  if (wordStart == 0 && box.minX() > lineBox.minX())
    box = RectF::fromEdges(lineBox.minX(), box.minY(), box.maxX(), box.maxY());
  if (wordEnd == n && box.maxX() < lineBox.maxX())
    box = RectF::fromEdges(box.minX(), box.minY(), lineBox.maxX(), box.maxY());

  int firstEnd = wordStart;
  while (firstEnd < wordEnd && !space(firstEnd)) ++firstEnd;
  const int z = a - wordStart;
  const int firstCount = firstEnd - wordStart;
  if (z >= 1 && firstCount >= 1) {
    if (std::optional<RectF> f = wordBox(wordStart, firstEnd)) {
      // Leaves 0.6 of a character as margin: with ten characters over 0.10 to 0.30 and z = 4, the
      // cut is 0.168, not 0.18.
      const double cut = f->minX() + (z - 0.6) * f->width() / firstCount;
      if (box.minX() < cut) box = RectF::fromEdges(cut, box.minY(), box.maxX(), box.maxY());
    }
  }
  int lastStart = b;
  while (lastStart > wordStart && !space(lastStart - 1)) --lastStart;
  const int t = wordEnd - b;
  const int lastCount = wordEnd - lastStart;
  if (t >= 1 && lastCount >= 1) {
    if (std::optional<RectF> g = wordBox(lastStart, wordEnd)) {
      const double cut = g->maxX() - (t - 0.6) * g->width() / lastCount;
      // The floor keeps the width positive if the cut falls left of the box.
      if (box.maxX() > cut) box = RectF(box.minX(), box.minY(), std::max(cut - box.minX(), 0.0001), box.height());
    }
  }
  return box;
}

}  // namespace pellavo::SecretScanner
