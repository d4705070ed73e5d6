// The loop steps one output pixel can run, read from the text alone: loops in
// a row add, nested loops multiply, and a call of one of the source's own
// functions counts with that function's loops.

#include "kits/shader/KitShaderRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace pellavo::kitrules {

namespace {

int64_t capped(int64_t v) { return std::clamp<int64_t>(v, 0, kStepCap); }
int64_t addCapped(int64_t a, int64_t b) { return std::min(a + b, kStepCap); }  // both ≤ cap: no overflow
int64_t mulCapped(int64_t a, int64_t b) {
  // Also keeps the division below from dividing by zero.
  if (a == 0 || b == 0) return 0;
  // Compared by division, so the product is formed only when it fits under the cap.
  if (a > kStepCap / b) return kStepCap;
  return std::min(a * b, kStepCap);
}

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool blank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Step counter for one source text. The function table is filled once by the constructor;
// segmentSteps() handles loops and callSteps() handles calls, each calling the other for the
// bodies it finds.
class Analysis {
 public:
  explicit Analysis(const QString& text) { buildTable(text); }

  bool has(const QString& name) const { return functions_.contains(name); }
  // Only for a name that has() confirms, since the lookup result is dereferenced unchecked.
  const QString& body(const QString& name) const { return functions_.find(name).value(); }

  // Walks the text loop by loop, adding the calls between loops and, for each loop, its runs times
  // (body steps + 1). A loop of 4 around an empty loop of 8 gives 8 × 1 = 8 inside, then 4 × (8 +
  // 1) = 36.
  int64_t segmentSteps(const QString& piece, const QSet<QString>& visiting) {
    const int n = static_cast<int>(piece.size());
    int64_t total = 0;
    int last = 0;
    int i = 0;
    while (i + 3 <= n) {
      // The character before must not belong to a word, so "before" is no loop; the parenthesis
      // required below rules out names such as "fork".
      if (!(piece[i] == u'f' && piece[i + 1] == u'o' && piece[i + 2] == u'r') || (i > 0 && wordChar(piece[i - 1]))) {
        ++i;
        continue;
      }
      int open = i + 3;
      while (open < n && blank(piece[open])) ++open;
      if (open >= n || piece[open] != u'(') {
        ++i;
        continue;
      }
      total = addCapped(total, callSteps(piece.mid(last, i - last), visiting));
      int depth = 0;
      int close = -1;
      for (int k = open; k < n; ++k) {
        if (piece[k] == u'(') ++depth;
        if (piece[k] == u')' && --depth == 0) {
          close = k;
          break;
        }
      }
      QString loopBody;
      int end = n;
      int64_t runs = 0;
      if (close < 0) {
        // With an unclosed header the rest of the text is taken as the header and the body stays
        // empty.
        runs = loopCount(piece.mid(open + 1));
      } else {
        runs = loopCount(piece.mid(open + 1, close - open - 1));
        int b = close + 1;
        while (b < n && blank(piece[b])) ++b;
        if (b < n && piece[b] == u'{') {
          int d = 0;
          int c = -1;
          for (int k = b; k < n; ++k) {
            if (piece[k] == u'{') ++d;
            if (piece[k] == u'}' && --d == 0) {
              c = k;
              break;
            }
          }
          if (c < 0) {
            loopBody = piece.mid(b + 1);
          } else {
            loopBody = piece.mid(b + 1, c - b - 1);
            end = c + 1;
          }
        } else if (b < n) {
          // A body without braces ends at the first semicolon outside parentheses, so those in a
          // nested for header do not cut it short.
          int d = 0;
          int k = b;
          for (; k < n; ++k) {
            if (piece[k] == u'(') ++d;
            if (piece[k] == u')') --d;
            if (piece[k] == u';' && d <= 0) break;
          }
          loopBody = piece.mid(b, k - b);
          end = std::min(k + 1, n);
        }
      }
      // The 1 added to the body is the loop's own step, so an empty loop still costs its runs.
      // Limiting the body first keeps the product near the cap.
      const int64_t bodySteps = std::min(segmentSteps(loopBody, visiting), kStepCap / std::max<int64_t>(runs, 1));
      total = addCapped(total, mulCapped(runs, bodySteps + 1));
      // Scanning resumes behind the loop, so its body is not counted a second time.
      last = std::min(end, n);
      i = last;
    }
    return addCapped(total, callSteps(piece.mid(last), visiting));
  }

  // Adds, for each known function, its steps times the calls found in the text: two calls of a
  // 36-step helper give 72.
  int64_t callSteps(const QString& text, const QSet<QString>& visiting) {
    int64_t sum = 0;
    for (auto it = functions_.begin(); it != functions_.end(); ++it) {
      const QString& name = it.key();
      // A function already being counted adds nothing, which ends recursion.
      if (visiting.contains(name)) continue;
      auto call = calls_.find(name);
      if (call == calls_.end()) {
        call = calls_.insert(name, QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(name) +
                                                     QStringLiteral("\\s*\\(")));
      }
      if (!text.contains(name)) continue;
      int64_t count = 0;
      auto m = call->globalMatch(text);
      while (m.hasNext()) {
        m.next();
        ++count;
      }
      if (count == 0) continue;
      int64_t steps = 0;
      if (auto known = memory_.find(name); known != memory_.end()) {
        steps = known.value();
      } else {
        QSet<QString> inner = visiting;
        inner.insert(name);
        // The nested count may insert into calls_ and memory_, so iterators into those must not be
        // used after it. functions_ no longer changes, so `it` stays valid.
        steps = segmentSteps(it.value(), inner);
        memory_.insert(name, steps);
      }
      sum = addCapped(sum, mulCapped(capped(count), steps));
    }
    return sum;
  }

 private:
  void buildTable(const QString& text) {
    std::vector<int> depth(static_cast<size_t>(text.size()) + 1, 0);
    for (int i = 0; i < text.size(); ++i) {
      // Entry i holds the number of braces open before character i.
      depth[static_cast<size_t>(i) + 1] = depth[static_cast<size_t>(i)] + (text[i] == u'{') - (text[i] == u'}');
    }
    static const QRegularExpression definition(QStringLiteral("\\b([A-Za-z_]\\w*)\\s*\\([^(){};]*\\)\\s*\\{"));
    auto it = definition.globalMatch(text);
    while (it.hasNext()) {
      const auto m = it.next();
      // The pattern also fits "if (…) {" inside a body; only matches at brace depth 0 are
      // definitions.
      if (depth[static_cast<size_t>(m.capturedStart())] != 0) continue;
      const int open = static_cast<int>(m.capturedEnd()) - 1;
      int d = 0;
      for (int k = open; k < text.size(); ++k) {
        if (text[k] == u'{') ++d;
        if (text[k] == u'}' && --d == 0) {
          functions_.insert(m.captured(1), text.mid(open + 1, k - open - 1));
          break;
        }
      }
    }
  }

  QHash<QString, QString> functions_;
  QHash<QString, int64_t> memory_;
  QHash<QString, QRegularExpression> calls_;  // compiled once per analysis
};

}  // namespace

// Reads the runs from a header of the form "int i = 0; i < 8;", giving 8; "int i = 1; i <= 8;"
// also gives 8 - 1 + 1 = 8. Other forms count as kMaxLoopRuns. The step is not read, so i += 2
// counts as if it were ++i.
int64_t loopCount(const QString& header) {
  static const QRegularExpression form(
      QStringLiteral("^\\s*int\\s+(\\w+)\\s*=\\s*(-?\\d+)\\s*;\\s*\\1\\s*(<|<=)\\s*(\\d+)\\s*;"));
  const auto m = form.match(header);
  if (!m.hasMatch()) return kMaxLoopRuns;
  auto read = [](const QString& t) {
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok ? static_cast<int64_t>(v) : int64_t{0};
  };
  int64_t n = 0;
  // A far negative start can overflow the difference; the largest value then falls under the limit
  // test below.
  if (__builtin_sub_overflow(read(m.captured(4)), read(m.captured(2)), &n)) n = std::numeric_limits<int64_t>::max();
  if (m.captured(3) == QLatin1String("<=") && n < std::numeric_limits<int64_t>::max()) ++n;
  if (n > 255) return kMaxLoopRuns;
  // A loop that never runs, such as from 5 while below 3, still counts as one.
  if (n < 2) return 1;
  return n;
}

// Expects text without comments, since a "for (" in one would count. Counting starts at the
// entry's body, or covers the whole text when the entry is not found.
int64_t loopSteps(const QString& stripped, const QString& entryName) {
  Analysis analysis(stripped);
  if (analysis.has(entryName)) return analysis.segmentSteps(analysis.body(entryName), {entryName});
  return analysis.segmentSteps(stripped, {});
}

}  // namespace pellavo::kitrules
