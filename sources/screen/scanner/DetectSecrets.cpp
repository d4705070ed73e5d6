// The detector: token formats, assignments, key blocks, labels, wrapped
// secrets, known values and long random strings, over lines in reading order.

#include "sources/screen/scanner/ScannerText.h"
#include "sources/screen/scanner/SecretPatterns.h"
#include "sources/screen/scanner/SecretScanner.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo {

using SecretScanner::Hit;
using SecretScanner::Line;
using scanner::Chars;

namespace {

// Mean width of one character in box units. An empty line divides by 1 rather than by zero.
double cellOf(const Line& line, const Chars& chars) { return line.box.width() / std::max(1, chars.size()); }

// Offsets are half-open, so `end` is one past the last unit. A group stays at -1 when the pattern
// has no such group or it took no part in the match; `addHit` drops such a range.
struct Match {
  int start;  // UTF-16
  int end;
  int group1Start = -1, group1End = -1;
  int group2Start = -1, group2End = -1;
};

// Collects the matches from left to right. An ICU error ends the search but keeps the matches
// gathered before it, so a failure shortens the list instead of losing it.
std::vector<Match> matches(const icu::RegexPattern& pattern, const QString& text) {
  std::vector<Match> out;
  UErrorCode status = U_ZERO_ERROR;
  // This constructor aliases the QString's buffer without copying it, and the matcher keeps a
  // reference to `u`. Both `text` and `u` must therefore outlive the matcher and stay unchanged
  // while it runs.
  const icu::UnicodeString u(false, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(u, status));
  if (U_FAILURE(status) || !m) return out;
  const int groups = m->groupCount();
  while (m->find(status) && U_SUCCESS(status)) {
    Match match{m->start(status), m->end(status)};
    if (groups >= 1) match.group1Start = m->start(1, status), match.group1End = m->end(1, status);
    if (groups >= 2) match.group2Start = m->start(2, status), match.group2End = m->end(2, status);
    if (U_FAILURE(status)) break;
    out.push_back(match);
  }
  return out;
}

bool found(const icu::RegexPattern& pattern, const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString u(false, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(u, status));
  return U_SUCCESS(status) && m && m->find(status) && U_SUCCESS(status);
}

bool overlapSideways(const RectF& a, const RectF& b) { return a.maxX() > b.minX() && a.minX() < b.maxX(); }

// Y grows upwards here, so a line below has the smaller values. For a label 0.02 high with its
// bottom at 0.50, a line counts as below when its top lies above 0.448 and no higher than 0.506,
// and as aligned when the left edges differ by less than 0.06. Otherwise it must share the row,
// overlapping by over half the lesser height, and start right of the label.
bool followsLabel(const RectF& label, const RectF& line) {
  const bool below = label.minY() - line.maxY() < 2.6 * label.height() &&
                     line.maxY() <= label.minY() + 0.3 * label.height();
  const bool aligned = below && std::abs(line.minX() - label.minX()) < 3 * label.height();
  const bool sameRow = std::min(label.maxY(), line.maxY()) - std::max(label.minY(), line.minY()) >
                       0.5 * std::min(label.height(), line.height());
  return aligned || (sameRow && line.minX() > label.maxX());
}

// Edit distance of two short words, counting one inserted, dropped or
// changed letter as one.
int editDistance(const QString& a, const QString& b) {
  // One row of the distance table is enough: before each pass it holds the distances for the first
  // i-1 letters of `a`, and it is overwritten in place.
  std::vector<int> row(static_cast<size_t>(b.size()) + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[static_cast<size_t>(j)];
      row[static_cast<size_t>(j)] =
          std::min({above + 1, row[static_cast<size_t>(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Keeps the old value of this column, which the next column needs as its upper-left
      // neighbour and which has just been overwritten in `row`.
      diagonal = above;
    }
  }
  return row.back();
}

// The end line of an open key block. Beside the plain test, the marker's
// words may come back with one letter misread ("KEVY"): a block that missed
// its end would take every line below it for key lines. Only whole words of
// letters are compared, never pieces of a body line's run of base64.
bool endsKeyBlock(const QString& upper) {
  if (upper.contains(QLatin1String("END")) && upper.contains(QLatin1String("KEY"))) return true;
  // Splits on everything outside A to Z, so the text must already be upper case; lower-case
  // letters would act as separators.
  static const QRegularExpression notLetters(QStringLiteral("[^A-Z]+"));
  bool end = false, key = false;
  for (const QString& word : upper.split(notLetters, Qt::SkipEmptyParts)) {
    end = end || word == QLatin1String("END");
    // One edit away from a three-letter word leaves at most four letters, so longer words need no
    // distance. END gets no such tolerance and must match exactly.
    key = key || (word.size() <= 4 && editDistance(word, QStringLiteral("KEY")) <= 1);
  }
  return end && key;
}

RectF grown(const RectF& r, double dx, double dy) {
  return RectF::fromEdges(r.minX() - dx, r.minY() - dy, r.maxX() + dx, r.maxY() + dy);
}

bool intersects(const RectF& a, const RectF& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

RectF unionOf(const RectF& a, const RectF& b) {
  return RectF::fromEdges(std::min(a.minX(), b.minX()), std::min(a.minY(), b.minY()), std::max(a.maxX(), b.maxX()),
                          std::max(a.maxY(), b.maxY()));
}

// Joins each hit to the first earlier result it touches, or adds it as a new one. The joined
// result keeps the kind of its first hit, and its box grows, so later hits are compared with the
// union.
std::vector<Hit> mergeHits(const std::vector<Hit>& hits) {
  std::vector<Hit> result;
  for (const Hit& h : hits) {
    Hit* into = nullptr;
    for (Hit& m : result) {
      // The small margins bridge hairline gaps, while the test on the centres keeps neighbouring
      // rows apart: with boxes 0.02 high, centres must be less than 0.012 from each other.
      if (intersects(grown(m.box, 0.002, 0.001), h.box) &&
          std::abs(m.box.midY() - h.box.midY()) < 0.6 * std::max(m.box.height(), h.box.height())) {
        into = &m;
        break;
      }
    }
    if (!into) {
      result.push_back(h);
      continue;
    }
    into->box = unionOf(into->box, h.box);
    // An open end on either hit survives the merge, and the larger cell width wins.
    into->openLeft = into->openLeft || h.openLeft;
    into->openRight = into->openRight || h.openRight;
    into->cell = std::max(into->cell, h.cell);
  }
  return result;
}

// One call of the detector: its hits and the state that runs from line to line.
class Detector {
 public:
  Detector(std::vector<Line> lines, bool strict, const QStringList& known)
      : lines_(std::move(lines)), strict_(strict), known_(known) {}

  std::vector<Hit> run();

 private:
  void scan(const Line& line);
  void addHit(const Line& line, const Chars& chars, int from16, int to16, const QString& kind, bool extend);
  void addCharHit(const Line& line, const Chars& chars, int lo, int hi, const QString& kind, bool extend);
  std::optional<int> nextChunk(const Chars& chars, int position) const;
  // Marks the whole line with both ends closed and no cell width. As `openRight` is false,
  // `finishLine` does not treat the line as wrapping; inside a block, `keyBlock_` carries the
  // state instead.
  void addKeyHit(const Line& line) { hits_.push_back({line.box, QStringLiteral("özel anahtar"), false, false, 0}); }
  void finishLine(const Line& line, size_t hitsBefore);

  std::vector<Line> lines_;
  bool strict_;
  // Held by reference, so the caller's list must outlive the detector.
  const QStringList& known_;
  std::vector<Hit> hits_;
  // Boxes of label-like lines already scanned. They are kept for the rest of the run, so one label
  // can serve several values.
  std::vector<RectF> labels_;
  // The line just scanned, if a hit on it seems to run on into the next one; `finishLine` sets or
  // clears it for each line.
  std::optional<RectF> openLine_;
  // Box of the BEGIN line of the block still open. Body lines do not move it, so distances are
  // measured from the top of the block.
  std::optional<RectF> keyBlock_;
};

std::vector<Hit> Detector::run() {
  // Rows are joined before sorting, and `finishLine` later measures columns on these joined lines
  // too.
  lines_ = SecretScanner::joinRows(lines_);
  // Top to bottom, since y grows upwards. `scan` relies on this order: labels, wrapped secrets and
  // key blocks are remembered from lines above. The stable sort keeps the joined order for lines
  // of equal height.
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const Line& a, const Line& b) { return a.box.midY() > b.box.midY(); });
  for (const Line& line : lines_) scan(line);
  return mergeHits(hits_);
}

// Runs the rules in order on one line. Several rules may mark the same text, which `mergeHits`
// settles at the end. Every way out must go through `finishLine`, or `openLine_` would still
// describe an older line.
void Detector::scan(const Line& L) {
  const size_t hitsBefore = hits_.size();
  const Chars chars(L.text);
  const RectF& box = L.box;
  const double cell = cellOf(L, chars);

  // 1. A secret wrapped from the line above.
  if (openLine_) {
    const RectF c = *openLine_;
    // The line must sit close below the open one and share some of its width. With a height of
    // 0.02 and a bottom edge at 0.50, its top must lie above 0.474 and at most at 0.506.
    if (c.minY() - box.maxY() < 1.3 * c.height() && box.maxY() <= c.minY() + 0.3 * c.height() &&
        overlapSideways(c, box)) {
      int end = 0;
      while (end < chars.size() && !scanner::isSpace(chars.at(end))) ++end;
      const QString first = chars.mid(0, end);
      // A first word with a colon, or one that starts like a path or web address, begins something
      // new rather than continuing the secret.
      const bool skip = first.contains(QLatin1Char(':')) || first.startsWith(QLatin1Char('/')) ||
                        first.startsWith(QLatin1String("http")) || first.startsWith(QLatin1String("www."));
      if (!skip && looksLikeSecretToken(first, 8)) {
        std::optional<RectF> part = L.part ? L.part(0, end) : std::nullopt;
        // The right end is open only if the word fills the line. `finishLine` can then pass the
        // state on, so a secret wrapped over three or more lines is followed all the way.
        hits_.push_back({part ? *part : box, QStringLiteral("devam"), true, end == chars.size(), cell});
      }
    }
  }
  // 2. The value beside or below a label.
  if (looksLikeSecretToken(L.text, 6)) {
    for (const RectF& label : labels_) {
      if (followsLabel(label, box)) {
        // The whole line is the value, so both ends are open and it may itself continue on the
        // next line. One matching label is enough.
        hits_.push_back({box, QStringLiteral("etiket"), true, true, cell});
        break;
      }
    }
  }
  // 3 and 4. Private-key blocks.
  const QString upper = L.text.toUpper();
  if (upper.contains(QLatin1String("BEGIN")) &&
      (upper.contains(QLatin1String("PRIVATE KEY")) || upper.contains(QLatin1String("RSA")) ||
       upper.contains(QLatin1String("OPENSSH")))) {
    // Returning early keeps the marker line away from the token rules below. A new BEGIN also
    // replaces a block that is still open.
    addKeyHit(L);
    keyBlock_ = box;
    finishLine(L, hitsBefore);
    return;
  }
  if (keyBlock_) {
    const RectF k = *keyBlock_;
    if (endsKeyBlock(upper)) {
      addKeyHit(L);
      keyBlock_.reset();
      finishLine(L, hitsBefore);
      return;
    }
    // Body lines must lie no higher than the BEGIN line, give or take 0.002, and overlap its
    // width. A line elsewhere closes the block in the else branch.
    if (box.maxY() <= k.maxY() + 0.002 && k.maxX() > box.minX() && box.maxX() > k.minX()) {
      const int n = chars.size();
      int body = 0;
      for (int i = 0; i < n; ++i) {
        const char32_t c = chars.at(i);
        if (scanner::isLetter(c) || scanner::isNumber(c) || c == '+' || c == '/' || c == '=') ++body;
      }
      // The limit is cut to a whole number: a line of 64 characters needs 54 from the base64 set,
      // one of 12 needs 10. A line that fails is still checked by the later rules.
      if (n >= 12 && body >= static_cast<int>(n * 0.85)) {
        addKeyHit(L);
        finishLine(L, hitsBefore);
        return;
      }
      // A line that is not key text does not end the block at once, so one badly read line is
      // tolerated. The block closes only when such a line is more than 0.5 below the BEGIN line.
      if (k.minY() - box.maxY() > 0.5) keyBlock_.reset();
    } else {
      keyBlock_.reset();
    }
  }

  const scanner::Patterns& p = scanner::patterns();
  // 5. Documented token formats.
  for (const scanner::KindPattern& row : p.services)
    for (const Match& m : matches(*row.pattern, L.text)) addHit(L, chars, m.start, m.end, row.kind, true);
  // 6. Environment variables.
  for (const Match& m : matches(*p.env, L.text)) {
    const QString value = L.text.mid(m.group2Start, m.group2End - m.group2Start);
    const QString lower = value.toLower();
    // References such as `$NAME`, placeholders in angle brackets and plain literals hold no secret
    // themselves.
    if (value.startsWith(QLatin1Char('$')) || value.startsWith(QLatin1Char('<')) || lower == QLatin1String("true") ||
        lower == QLatin1String("false") || lower == QLatin1String("null") || lower == QLatin1String("nil"))
      continue;
    addHit(L, chars, m.group2Start, m.group2End, QStringLiteral("ortam"), true);
  }
  // 7. Assignments to secret-looking names.
  for (const Match& m : matches(*p.assignment, L.text))
    if (looksLikeSecretValue(L.text.mid(m.group2Start, m.group2End - m.group2Start)))
      addHit(L, chars, m.group2Start, m.group2End, QStringLiteral("atama"), true);
  // 8. Random values assigned to names ending in "key" (public keys excepted).
  for (const Match& m : matches(*p.key, L.text)) {
    if (L.text.mid(m.group1Start, m.group1End - m.group1Start).toLower().contains(QLatin1String("pub"))) continue;
    if (looksRandom(L.text.mid(m.group2Start, m.group2End - m.group2Start)))
      addHit(L, chars, m.group2Start, m.group2End, QStringLiteral("atama"), true);
  }
  // 9. Authorisation words, addresses, query parameters and headers.
  const struct {
    const char16_t* kind;
    const icu::RegexPattern* pattern;
  } rules[] = {{u"yetki", p.bearer.get()},  {u"adres", p.urlCredential.get()},
               {u"adres", p.urlCredentialSpaced.get()}, {u"sorgu", p.query.get()},
               {u"başlık", p.header.get()}};
  for (const auto& rule : rules) {
    const QString kind = QString::fromUtf16(rule.kind);
    for (const Match& m : matches(*rule.pattern, L.text)) {
      // The group is -1 when the branch that matched has no value to mark.
      if (m.group1Start < 0) continue;
      // Marked without testing the value, and without extension, which would run on to the next
      // space and cover the rest of the address as well.
      if (kind == QLatin1String("adres")) {
        addHit(L, chars, m.group1Start, m.group1End, kind, false);
        continue;
      }
      const QString value = L.text.mid(m.group1Start, m.group1End - m.group1Start);
      // A value of 20 characters or more is marked even if it does not look like a secret; shorter
      // ones must pass the test.
      if (looksLikeSecretValue(value) || scanner::charCount(value) >= 20)
        addHit(L, chars, m.group1Start, m.group1End, kind, true);
    }
  }
  // 10. Long random strings, in strict mode.
  if (strict_) {
    for (const Match& m : matches(*p.random, L.text)) {
      const QString s = L.text.mid(m.start, m.end - m.start);
      if (!looksRandom(s) || SecretScanner::entropy(s) < 4.0) continue;
      // A string with slashes but no plus sign, such as a file path, is left alone.
      if (s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('+'))) continue;
      // Walks back over characters the pattern left out, up to a space, quote, bracket or
      // assignment sign. In `id=v1.` followed by a match at offset 6, the start moves to 3, just
      // after the equals sign. Stopping at a surrogate avoids cutting a pair in half.
      int start = m.start;
      while (start > 0) {
        const QChar before = L.text.at(start - 1);
        if (before.isSurrogate() || before == QLatin1Char('\t') || before.category() == QChar::Separator_Space ||
            QStringLiteral("=:\"'`([{,;").contains(before))
          break;
        --start;
      }
      addHit(L, chars, start, m.end, QStringLiteral("rastgele"), true);
    }
  }
  // 11. Known secrets, forgiving the recogniser's usual confusions.
  if (!known_.isEmpty()) {
    // `positions` gives, for each character of the normalised text, its index in the original
    // line. Known entries are not normalised here, so they are found only if they already have
    // that form.
    const auto [normal, positions] = normalizeWithMap(L.text);
    const Chars normalChars(normal);
    for (const QString& entry : known_) {
      const Chars entryChars(entry);
      // Very short entries would match ordinary text. For the others the first ten characters
      // suffice, so a secret that is cut off or misread further on is still found.
      if (entryChars.size() < 6) continue;
      const QString key = entryChars.mid(0, std::min(10, entryChars.size()));
      for (int from = normal.indexOf(key); from >= 0; from = normal.indexOf(key, from + static_cast<int>(key.size()))) {
        const std::optional<int> lo = normalChars.charAt(from);
        const std::optional<int> hiEnd = normalChars.charAt(from + static_cast<int>(key.size()));
        if (!lo || !hiEnd || *hiEnd <= *lo || static_cast<size_t>(*hiEnd) > positions.size()) continue;
        // Back in the original line, the range is widened to the spaces on both sides to take in
        // what lies beyond the ten characters searched. `qTo` is the last character itself, hence
        // the +1 below.
        int pFrom = positions[static_cast<size_t>(*lo)];
        int qTo = positions[static_cast<size_t>(*hiEnd - 1)];
        while (pFrom > 0 && !scanner::isSpace(chars.at(pFrom - 1))) --pFrom;
        while (qTo + 1 < chars.size() && !scanner::isSpace(chars.at(qTo + 1))) ++qTo;
        addCharHit(L, chars, pFrom, qTo + 1, QStringLiteral("bilinen"), false);
      }
    }
  }
  finishLine(L, hitsBefore);
}

// Turns UTF-16 offsets from the matcher into character indexes, which `Line::part` and the box
// arithmetic use. Groups that took no part, empty ranges and offsets without a character index
// give no hit.
void Detector::addHit(const Line& line, const Chars& chars, int from16, int to16, const QString& kind, bool extend) {
  if (from16 < 0 || to16 - from16 < 1) return;
  const std::optional<int> lo = chars.charAt(from16);
  const std::optional<int> hi = chars.charAt(to16);
  if (!lo || !hi) return;
  addCharHit(line, chars, *lo, *hi, kind, extend);
}

// Returns the end of the word after exactly one space at `position`. A second space, the end of
// the line or a character outside the token set, such as a comma, gives none, which stops the
// extension.
std::optional<int> Detector::nextChunk(const Chars& chars, int position) const {
  if (position >= chars.size() || chars.at(position) != ' ') return std::nullopt;
  int end = position + 1;
  while (end < chars.size() && !scanner::isSpace(chars.at(end))) {
    const char32_t c = chars.at(end);
    if (!scanner::isLetter(c) && !scanner::isNumber(c) && c != '_' && c != '-' && c != '+' && c != '/' && c != '=' &&
        c != '.')
      return std::nullopt;
    ++end;
  }
  if (end == position + 1) return std::nullopt;
  return end;
}

void Detector::addCharHit(const Line& line, const Chars& chars, int lo, int hi, const QString& kind, bool extend) {
  if (hi <= lo) return;
  if (extend) {
    while (hi < chars.size() && !scanner::isSpace(chars.at(hi))) ++hi;
    // Text recognition may split a token with stray spaces, so the hit grows over following chunks
    // that look like fragments.
    for (;;) {
      const std::optional<int> end = nextChunk(chars, hi);
      if (!end) break;
      const QString chunk = chars.mid(hi + 1, *end);
      if (looksLikeFragment(chunk)) {
        hi = *end;
        continue;
      }
      // A chunk of up to five characters that fails the test is bridged if the next one passes.
      // With `hi` at 20, a chunk ending at 24 and a fragment ending at 33, the hit jumps to 33.
      if (*end - (hi + 1) > 5) break;
      const std::optional<int> after = nextChunk(chars, *end);
      if (after && looksLikeFragment(chars.mid(*end + 1, *after))) {
        hi = *after;
        continue;
      }
      break;
    }
  }
  std::optional<RectF> part = line.part ? line.part(lo, hi) : std::nullopt;
  // Without a measured part the whole line is covered, so the hit errs towards hiding too much. An
  // end is open when the range touches that end of the line.
  hits_.push_back({part ? *part : line.box, kind, lo == 0, hi == chars.size(), cellOf(line, chars)});
}

void Detector::finishLine(const Line& L, size_t hitsBefore) {
  // The right edge of the column is the furthest one among lines whose left edges lie within 0.03
  // of this one.
  double colRight = L.box.maxX();
  for (const Line& other : lines_)
    if (std::abs(other.box.minX() - L.box.minX()) < 0.03) colRight = std::max(colRight, other.box.maxX());
  openLine_.reset();
  for (size_t i = hitsBefore; i < hits_.size(); ++i) {
    if (!hits_[i].openRight) continue;
    // Only a line that nearly fills its column can have wrapped. In a column ending at 0.80, a
    // line ending at 0.77 counts, while one ending at 0.70 does not. The first hit open to the
    // right decides.
    if (L.box.maxX() >= colRight - 0.035) openLine_ = L.box;
    break;
  }
  // From here on the line is considered as a label for later lines: it must have no hits, at most
  // 32 characters and four words, and no code punctuation at its end.
  if (hits_.size() != hitsBefore) return;
  const Chars chars(L.text);
  if (chars.size() > 32) return;
  if (chars.size() > 0 && QStringLiteral("(){}[]=;:<>\"'`$").contains(L.text.back())) return;
  if (L.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 4) return;
  if (found(*scanner::patterns().label, L.text)) labels_.push_back(L.box);
}

}  // namespace

// Each call builds its own detector, so labels, open lines and key blocks never carry over from
// one call to the next.
std::vector<Hit> detectSecrets(const std::vector<Line>& lines, bool strict, const QStringList& known) {
  return Detector(lines, strict, known).run();
}

}  // namespace pellavo
