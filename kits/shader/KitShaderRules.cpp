/*
 * Decides by text matching whether a shader source is acceptable, without building a syntax tree.
 * checkSource counts the length on the raw source, strips the comments and runs the other rules on
 * the stripped text, collecting a sentence for each problem instead of stopping at the first. For
 * each well-formed loop, loopBody cuts out the body and counterChange searches it for writes to
 * the counter, helped by the table that referenceParameters builds once from the whole source.
 * Positions are offsets into the stripped text, so they must not be used with the raw source.
 */
#include "kits/shader/KitShaderRules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <array>
#include <limits>
#include <optional>

namespace pellavo {

namespace {

// The cache is keyed by the address of the pattern, not by its characters, so pass only strings
// that live as long as the program. Each thread fills its own table and needs no lock. Use the
// returned reference at once: a later call may insert an entry and move the stored ones.
const QRegularExpression& rx(const char* pattern) {
  // One compiled expression per distinct literal pattern, shared by every thread.
  static thread_local QHash<const char*, QRegularExpression> cache;
  auto it = cache.find(pattern);
  if (it == cache.end()) it = cache.insert(pattern, QRegularExpression(QString::fromLatin1(pattern)));
  return *it;
}

// Counts what a reader sees as characters, so a letter with a combining accent is one. The finder
// starts at position 0, so each step closes one grapheme and an empty text gives 0.
int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A decimal integer text as a 64-bit number; 0 when it does not fit.
int64_t readInteger(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  return ok ? value : 0;
}

// On overflow the sign of b tells the direction: taking away a negative number can only run past
// the top, a positive one only past the bottom.
int64_t saturatingSub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return out;
}

// Clamps to the maximum only, which fits a positive b such as the 1 that headerRuns adds.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::numeric_limits<int64_t>::max();
  return out;
}

// The position of the brace closing the one at `open`; -1 when none closes.
int matchingBrace(const QString& text, int open) {
  // The text at open must be the brace itself: it raises the depth to 1, and the brace that brings
  // it back to 0 is the match.
  int depth = 0;
  for (int i = open; i < text.size(); ++i) {
    if (text[i] == u'{') ++depth;
    if (text[i] == u'}' && --depth == 0) return i;
  }
  return -1;
}

// Words that can stand before a parenthesis without being a function name. Without them
// referenceParameters would take `if (a && b) {` for a function with a reference parameter.
const QSet<QString>& keywords() {
  static const QSet<QString> words{"if", "for", "while", "switch", "return", "sizeof"};
  return words;
}

struct Forbidden {
  const char* pattern;
  const char* sentence;
};

// The \b on both sides limits a match to whole words, so `double` does not trip the rule for `do`.
// The patterns are literals, as rx needs for its keys.
constexpr std::array<Forbidden, 6> kForbidden{{
    {"\\bwhile\\b", "`while` loops are not allowed; use `for (int i = 0; i < N; i++)` with a number for N"},
    {"\\bdo\\b", "`do` loops are not allowed"},
    {"\\bgoto\\b", "`goto` is not allowed"},
    {"\\basm\\b", "`asm` is not allowed"},
    {"\\bextern\\b", "`extern` is not allowed"},
    {"\\btexture2d\\b", "textures are not available; read the picture with PIC(uv)"},
}};

// Groups: 1 the counter, 2 the start, 3 the comparison, 4 the bound. The \1 demands the same name
// in all three parts. `int i = 2; i <= 10; i++` gives i, 2, <= and 10; `i += 1` is accepted as a
// step, `i += 2` is not.
constexpr const char* kLoopHeader =
    "^\\s*int\\s+(\\w+)\\s*=\\s*(-?\\d+)\\s*;\\s*\\1\\s*(<|<=)\\s*(\\d+)\\s*;\\s*(\\1\\s*\\+\\+|\\+\\+\\s*\\1|\\1\\s*\\+="
    "\\s*1)\\s*$";

// Runs of a header already known to match: bound − start (+1 for "<=").
int64_t headerRuns(const QRegularExpressionMatch& m) {
  // For a start of 2 and `<= 10` this is 10 - 2 = 8, and the inclusive comparison makes it 9. A
  // bound below the start gives a negative number, which stays under the limit.
  int64_t runs = saturatingSub(readInteger(m.captured(4)), readInteger(m.captured(2)));
  if (m.captured(3) == QLatin1String("<=")) runs = saturatingAdd(runs, 1);
  return runs;
}

QString trimBlanksAndTabs(const QString& text) {
  int a = 0, b = static_cast<int>(text.size());
  while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
  while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
  return text.mid(a, b - a);
}

}  // namespace

QString stripShaderComments(const QString& source) {
  QString text = source;
  // The lazy quantifier ends each block comment at the first closing mark. A blank takes its place
  // so that the words on either side do not join into one.
  text.replace(rx("/\\*[\\s\\S]*?\\*/"), QStringLiteral(" "));
  // Stops before the line break, so the next line still starts on its own, which the search for
  // preprocessor lines depends on.
  text.replace(rx("//[^\\n]*"), QStringLiteral(" "));
  return text;
}

namespace kitrules {

bool takesKitSet(const QString& strippedSource, const QString& entryName) {
  // [^)]* cannot cross a closing parenthesis, so KitSet and its name must be the last parameter of
  // the same list. The entry name is escaped because it goes into a pattern.
  const QRegularExpression set(QStringLiteral("\\b") + QRegularExpression::escape(entryName) +
                               QStringLiteral("\\s*\\([^)]*\\bKitSet\\s+\\w+\\s*\\)"));
  return set.isValid() && set.match(strippedSource).hasMatch();
}

// Looks only at text directly inside the struct's braces. For `struct S { float& x; };` the result
// is `& x;`.
QString structReference(const QString& stripped) {
  auto it = rx("\\bstruct\\s+\\w+\\s*\\{").globalMatch(stripped);
  while (it.hasNext()) {
    const auto m = it.next();
    // The pattern ends with the opening brace, so the last captured character is where the depth
    // count starts.
    const int open = static_cast<int>(m.capturedEnd()) - 1;
    QString inside;
    int depth = 0;
    for (int i = open; i < stripped.size(); ++i) {
      const QChar c = stripped[i];
      if (c == u'{') {
        ++depth;
        continue;
      }
      if (c == u'}') {
        if (--depth == 0) break;
        continue;
      }
      // Leaves out nested blocks, so an `&` inside a member function's body is not taken for a
      // reference member.
      if (depth == 1) inside += c;
    }
    const auto found = rx("&\\s*[A-Za-z_]\\w*\\s*[;,]").match(inside);
    if (found.hasMatch()) return found.captured(0);
  }
  return {};
}

// Starts with four built-ins and adds functions defined in the source. Positions count from 0:
// `void spin(float a, float& b) {` adds spin with position 1. Overloads share one entry holding
// the positions of them all.
ReferenceParameters referenceParameters(const QString& stripped) {
  ReferenceParameters table{{"frexp", {1}}, {"modf", {1}}, {"sincos", {1}}, {"remquo", {2}}};
  auto it = rx("\\b([A-Za-z_]\\w*)\\s*\\(([^(){};]*)\\)\\s*\\{").globalMatch(stripped);
  while (it.hasNext()) {
    const auto m = it.next();
    const QString name = m.captured(1);
    if (keywords().contains(name)) continue;
    const QStringList pieces = m.captured(2).split(u',');
    for (int k = 0; k < pieces.size(); ++k) {
      const QString& piece = pieces[k];
      // A const reference or pointer is left out, because the callee is not expected to write
      // through it.
      if ((piece.contains(u'&') || piece.contains(u'*')) && !rx("\\bconst\\b").match(piece).hasMatch()) {
        table[name].insert(k);
      }
    }
  }
  return table;
}

// Returns a braced body with its braces, or else the one statement that the loop governs,
// including a whole if/else chain. A brace that is never closed makes the body run to the end of
// the text, and a header with nothing after it gives an empty string.
QString loopBody(const QString& text, int position) {
  const int n = static_cast<int>(text.size());
  int i = position;
  while (i < n && isBlank(text[i])) ++i;
  if (i >= n) return {};
  if (text[i] == u'{') {
    const int close = matchingBrace(text, i);
    return close < 0 ? text.mid(i) : text.mid(i, close - i + 1);
  }
  const int first = i;
  int end = n;
  while (i < n) {
    // One statement.
    int depth = 0;
    bool ended = false;
    while (i < n) {
      const QChar c = text[i];
      // Semicolons inside parentheses do not end the statement, so the header of a nested `for` is
      // passed over whole.
      if (c == u'(') ++depth;
      if (c == u')') --depth;
      if (c == u';' && depth <= 0) {
        ++i;
        ended = true;
        break;
      }
      // A block also ends the statement, as in `if (a) { b; }`, which has no semicolon after it.
      if (c == u'{' && depth <= 0) {
        const int close = matchingBrace(text, i);
        i = close < 0 ? n : close + 1;
        ended = true;
        break;
      }
      ++i;
    }
    end = i;
    if (!ended) break;
    int j = i;
    while (j < n && isBlank(text[j])) ++j;
    // Goes on with the else branch, since in `if (a) b; else i = 0;` the change comes after the
    // first semicolon. The check of the next character keeps a name such as `elsewhere` from
    // counting as else.
    if (text.mid(j, 4) == QLatin1String("else") && (j + 4 >= n || !isWordChar(text[j + 4]))) {
      i = j + 4;
      continue;
    }
    break;
  }
  return text.mid(first, end - first);
}

// Searches in three steps: direct writes and reference bindings, then the counter's address being
// taken, then calls that pass it to a parameter listed in the table. The first hit is returned as
// the text to quote in the problem.
QString counterChange(const QString& body, const QString& counter, const ReferenceParameters& table) {
  const QString c = QRegularExpression::escape(counter);
  // The lookbehind skips members such as `p.i` and longer names. The final (?!=) keeps `i == 3`
  // from looking like an assignment, and `i <= 3` fails because only the doubled `<<` may stand
  // before the equals sign. The last pattern catches an alias such as `int& r = i`.
  const std::array<QString, 4> simple{
      QStringLiteral("(?<![\\w.])") + c + QStringLiteral("(?!\\w)\\s*(?:<<|>>|[-+*/%&|^])?=(?!=)"),
      QStringLiteral("(?<![\\w.])") + c + QStringLiteral("(?!\\w)\\s*(?:\\+\\+|--)"),
      QStringLiteral("(?:\\+\\+|--)\\s*") + c + QStringLiteral("(?!\\w)"),
      QStringLiteral("&\\s*[A-Za-z_]\\w*\\s*[=({]\\s*") + c + QStringLiteral("(?!\\w)"),
  };
  for (const QString& pattern : simple) {
    const QRegularExpression e(pattern);
    if (!e.isValid()) continue;
    const auto m = e.match(body);
    if (m.hasMatch()) return m.captured(0).trimmed();
  }
  const QRegularExpression address(QStringLiteral("&\\s*") + c + QStringLiteral("(?!\\w)"));
  if (address.isValid()) {
    auto it = address.globalMatch(body);
    while (it.hasNext()) {
      const auto m = it.next();
      // An `&` may also be a bitwise or logical and, so the character before it decides: in `a &
      // i` it follows an operand, in `f(&i)` it follows a parenthesis and takes the address.
      int k = static_cast<int>(m.capturedStart()) - 1;
      while (k >= 0 && isBlank(body[k])) --k;
      if (k < 0) return m.captured(0).trimmed();
      const QChar before = body[k];
      const bool operand = isWordChar(before) || before == u'&' || before == u')' || before == u']';
      if (!operand) return m.captured(0).trimmed();
      // `return` ends in a letter and so looks like an operand, yet the `&` after it does take an
      // address.
      if (k >= 5 && body.mid(k - 5, 6) == QLatin1String("return")) return m.captured(0).trimmed();
    }
  }
  // The table is a hash without a fixed order, so when several calls change the counter, which of
  // them is reported is not fixed.
  for (auto f = table.begin(); f != table.end(); ++f) {
    const QRegularExpression call(QStringLiteral("(?<![\\w.])") + QRegularExpression::escape(f.key()) +
                                  QStringLiteral("\\s*\\("));
    if (!call.isValid()) continue;
    auto it = call.globalMatch(body);
    while (it.hasNext()) {
      const auto m = it.next();
      QStringList arguments;
      QString current;
      int depth = 0;
      int i = static_cast<int>(m.capturedEnd());
      int close = static_cast<int>(body.size());
      for (; i < body.size(); ++i) {
        const QChar ch = body[i];
        // Nested brackets raise the depth, so `f(g(a, b), i)` splits into `g(a, b)` and `i`, not
        // into three pieces.
        if (ch == u'(' || ch == u'[' || ch == u'{') ++depth;
        if (ch == u')' || ch == u']' || ch == u'}') {
          if (depth == 0) {
            close = i;
            break;
          }
          --depth;
        }
        if (ch == u',' && depth == 0) {
          arguments << current;
          current.clear();
          continue;
        }
        current += ch;
      }
      // The last argument has no comma after it and is added here; a call with no arguments gives
      // one empty piece.
      arguments << current;
      for (int position : f.value()) {
        // A call may have fewer arguments than the table expects, for example when it means
        // another overload.
        if (position < 0 || position >= arguments.size()) continue;
        QString argument = arguments[position].trimmed();
        // Strips outer parentheses, so `(i)` still counts as the counter, while `i + 1` is only a
        // value and does not match.
        argument.remove(rx("^[(\\s]+|[)\\s]+$"));
        if (argument == counter || argument == QLatin1Char('&') + counter) {
          return body.mid(m.capturedStart(), std::min(close + 1, static_cast<int>(body.size())) - m.capturedStart());
        }
      }
    }
  }
  return {};
}

QStringList checkSource(const QString& source, const QString& entryName, const QString& entrySignature) {
  QStringList problems;
  const int characters = graphemeCount(source);
  if (characters > kMaxSourceCharacters) {
    problems << QStringLiteral("the source is %1 characters; at most %2").arg(characters).arg(kMaxSourceCharacters);
  }
  const QString text = stripShaderComments(source);
  if (rx("(^|\\n)\\s*#").match(text).hasMatch()) {
    problems << QStringLiteral("preprocessor lines (#include, #define, #if…) are not allowed");
  }
  for (const Forbidden& word : kForbidden) {
    if (rx(word.pattern).match(text).hasMatch()) problems << QString::fromUtf8(word.sentence);
  }
  if (text.contains(QLatin1String("[["))) problems << QStringLiteral("attributes ([[…]]) are not allowed");
  if (text.contains(QLatin1String("__"))) problems << QStringLiteral("names containing \"__\" are not allowed");
  const QRegularExpression entry(QStringLiteral("\\b") + QRegularExpression::escape(entryName) +
                                 QStringLiteral("\\s*\\("));
  if (!entry.match(text).hasMatch()) problems << QStringLiteral("define the entry function: ") + entrySignature;
  const QString reference = structReference(text);
  if (!reference.isEmpty()) {
    problems << QStringLiteral("structs must not hold references (found `") + reference + QStringLiteral("`)");
  }
  // Built from the whole source before the loops are visited, because a loop body may call any
  // function in it.
  const ReferenceParameters table = referenceParameters(text);
  // A match ends with the header, so the search goes on inside the body and checks nested loops
  // too. A header with parentheses of its own is cut at the first closing one and then fails the
  // required form.
  auto loops = rx("\\bfor\\s*\\(([^)]*)\\)").globalMatch(text);
  while (loops.hasNext()) {
    const auto loop = loops.next();
    const QString header = loop.captured(1);
    const auto form = rx(kLoopHeader).match(header);
    if (!form.hasMatch()) {
      problems << QStringLiteral(
                      "every loop must have the form `for (int i = 0; i < N; i++)` with numbers, not variables "
                      "(found `for (") +
                      trimBlanksAndTabs(header) + QStringLiteral(")`)");
      // Without the required form there is no counter or literal bound for the checks below.
      continue;
    }
    const QString counter = form.captured(1);
    const QString body = loopBody(text, static_cast<int>(loop.capturedEnd()));
    const QString change = counterChange(body, counter, table);
    if (!change.isEmpty()) {
      problems << QStringLiteral("a loop must not change its counter `") + counter +
                      QStringLiteral("` inside its body (found `") + change + QStringLiteral("`); use another variable");
    }
    const int64_t runs = headerRuns(form);
    // From a start of 0, `i < 256` passes, while `i <= 256` makes 257 runs and is reported.
    if (runs > kMaxLoopRuns) problems << QStringLiteral("a loop runs %1 times; at most %2").arg(runs).arg(kMaxLoopRuns);
  }
  // Measures the entry as a whole, so loops that each keep to kMaxLoopRuns can still be too much
  // together.
  const int64_t steps = loopSteps(text, entryName);
  if (steps > kMaxLoopSteps) {
    problems << QStringLiteral(
                    "one pixel can run %1 loop steps; at most %2. Nested loops multiply, loops one after another "
                    "add, and a function called inside a loop counts with its own loops")
                    .arg(steps)
                    .arg(kMaxLoopSteps);
  }
  return problems;
}

}  // namespace kitrules
}  // namespace pellavo
