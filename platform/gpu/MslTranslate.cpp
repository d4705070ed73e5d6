/*
 * Rewrites shader source from Metal's dialect into GLSL as a list of tokens, without building a
 * syntax tree, and gathers the forms it refuses as problems. translateMsl() lexes the text, then
 * the Translator renames words, turns casts and sampler methods into calls, and wraps values in
 * vector constructors. Each pass reads the output of the one before, so after the first, types
 * carry their GLSL names. Tokens keep their source line from start to end, which lets written()
 * put them back on the same lines. kitTypeNames() goes the other way for the text of GLSL
 * messages.
 */
#include "platform/gpu/MslTranslate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace pellavo {

namespace {

enum class Kind { name, number, punct };

// The smallest unit the passes work on. `line` counts from 1 and is the source line; tokens that a
// pass inserts borrow the line of a neighbour, so that written() can keep the layout.
struct Token {
  QString text;
  int line = 1;
  Kind kind = Kind::punct;
  bool is(const char* t) const { return text == QLatin1String(t); }
};

using Tokens = std::vector<Token>;

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Splits the source into tokens and cannot fail: a character that fits no rule becomes a
// punctuation token of its own. Spaces and comments are dropped, but the newlines in them still
// advance the line count.
Tokens lex(const QString& s) {
  static const char* const kThree[] = {"<<=", ">>=", "..."};
  static const char* const kTwo[] = {"::", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                     "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "[["};
  Tokens out;
  int line = 1;
  const int n = static_cast<int>(s.size());
  int i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c == u'\n') {
      ++line;
      ++i;
      continue;
    }
    if (c.isSpace()) {
      ++i;
      continue;
    }
    // Stops at the newline and not past it, so the main loop counts that line.
    if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      i += 2;
      while (i < n && !(s[i] == u'*' && i + 1 < n && s[i + 1] == u'/')) {
        if (s[i] == u'\n') ++line;
        ++i;
      }
      // Steps over the closing mark; the minimum keeps the index in range when the comment never
      // ends.
      i = std::min(n, i + 2);
      continue;
    }
    if (identStart(c)) {
      int j = i;
      while (j < n && identChar(s[j])) ++j;
      out.push_back({s.mid(i, j - i), line, Kind::name});
      i = j;
      continue;
    }
    if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      int j = i;
      // Hex numbers need their own rule: the F in 0xFF is a digit and not a suffix, and in 0x1e+2
      // the plus sign is an operator and not part of an exponent.
      const bool hex = c == u'0' && j + 1 < n && (s[j + 1] == u'x' || s[j + 1] == u'X');
      if (hex) j += 2;
      while (j < n) {
        const QChar d = s[j];
        if (d.isLetterOrNumber() || d == u'.' || d == u'_') {
          // Letters are taken along too, so exponents and suffixes stay in the token: `1e-3f` is
          // read whole, the minus being accepted because an e stands before it.
          ++j;
        } else if ((d == u'+' || d == u'-') && !hex && (s[j - 1] == u'e' || s[j - 1] == u'E')) {
          ++j;
        } else {
          break;
        }
      }
      QString number = s.mid(i, j - i);
      if (!hex) {
        // GLSL has no `h` suffix and needs no `f`, so `0.5h` and `0.5f` both become `0.5`.
        while (!number.isEmpty() && (number.endsWith(u'f') || number.endsWith(u'F') || number.endsWith(u'h') ||
                                     number.endsWith(u'H'))) {
          number.chop(1);
        }
        if (number.isEmpty() || number == QLatin1String(".")) number = QStringLiteral("0");
      }
      out.push_back({number, line, Kind::number});
      i = j;
      continue;
    }
    bool matched = false;
    // Three-character operators are tried before two-character ones; otherwise `<<=` would split
    // into `<<` and `=`.
    for (const char* t : kThree) {
      if (s.mid(i, 3) == QLatin1String(t)) {
        out.push_back({QString::fromLatin1(t), line, Kind::punct});
        i += 3;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    for (const char* t : kTwo) {
      if (s.mid(i, 2) == QLatin1String(t)) {
        out.push_back({QString::fromLatin1(t), line, Kind::punct});
        i += 2;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    out.push_back({QString(c), line, Kind::punct});
    ++i;
  }
  return out;
}

// Kit type name → GLSL type name; none for names that are not types.
std::optional<QString> glslType(const QString& name) {
  // The 8- and 16-bit integers become 32-bit ones and half becomes float, so arithmetic on them
  // runs at the wider size.
  static const QHash<QString, QString> fixed{
      {"half", "float"},   {"float", "float"}, {"int", "int"},        {"uint", "uint"},   {"bool", "bool"},
      {"short", "int"},    {"ushort", "uint"}, {"char", "int"},       {"uchar", "uint"},  {"void", "void"},
      {"sampler", "sampler2D"}, {"unsigned", "uint"}};
  if (auto it = fixed.find(name); it != fixed.end()) return *it;
  // Vectors keep their size and take a prefix from the base type: half4 becomes vec4, short3
  // becomes ivec3 and ushort2 becomes uvec2.
  static const QRegularExpression vector(QStringLiteral("^(float|half|int|uint|bool|short|ushort)([234])$"));
  if (const auto m = vector.match(name); m.hasMatch()) {
    const QString base = m.captured(1);
    const QString prefix = base == QLatin1String("float") || base == QLatin1String("half") ? QString()
                           : base == QLatin1String("int") || base == QLatin1String("short") ? QStringLiteral("i")
                           : base == QLatin1String("bool")                                  ? QStringLiteral("b")
                                                                                            : QStringLiteral("u");
    return prefix + QStringLiteral("vec") + m.captured(2);
  }
  // Both languages name columns before rows, so the digits keep their order: float3x4 becomes
  // mat3x4.
  static const QRegularExpression matrix(QStringLiteral("^(float|half)([234])x([234])$"));
  if (const auto m = matrix.match(name); m.hasMatch()) {
    return QStringLiteral("mat") + m.captured(2) + QLatin1Char('x') + m.captured(3);
  }
  return std::nullopt;
}

// Works on names that are already translated: `vec3` is a type here, `float3` is not.
bool isGlslType(const QString& t) {
  static const QRegularExpression form(
      QStringLiteral("^(float|int|uint|bool|void|sampler2D|[iub]?vec[234]|mat[234](x[234])?)$"));
  return form.match(t).hasMatch();
}

// Components of a GLSL vector type, 0 for other types.
int vectorSize(const QString& t) {
  static const QRegularExpression form(QStringLiteral("^[iub]?vec([234])$"));
  const auto m = form.match(t);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Gives the type of `n` components with the same base: ivec3 with 2 gives ivec2, with 1 gives int.
// The argument must be a vector type, which callers check with vectorSize() first, because the
// prefix is whatever stands before "vec".
QString vectorOfSize(const QString& vectorType, int n) {
  QString prefix = vectorType.left(vectorType.indexOf(QLatin1String("vec")));
  if (n == 1) {
    return prefix == QLatin1String("i") ? QStringLiteral("int")
           : prefix == QLatin1String("u") ? QStringLiteral("uint")
           : prefix == QLatin1String("b") ? QStringLiteral("bool")
                                          : QStringLiteral("float");
  }
  return prefix + QStringLiteral("vec") + QString::number(n);
}

// Looked up only for a name directly followed by "(" and not preceded by ".", so a variable called
// `select` keeps its name. fmod has its own helper because GLSL's mod rounds down: for -1 and 3
// fmod gives -1, while mod gives 2.
const QHash<QString, QString>& functionNames() {
  static const QHash<QString, QString> names{
      {"fmod", "kitFmod"},   {"atan2", "atan"},      {"saturate", "kitSaturate"}, {"rsqrt", "inversesqrt"},
      {"fmin", "min"},       {"fmax", "max"},        {"powr", "pow"},             {"rint", "roundEven"},
      {"select", "kitSelect"}, {"sincos", "kitSincos"}, {"exp10", "kitExp10"},     {"log10", "kitLog10"},
      {"copysign", "kitCopysign"}, {"fabs", "abs"},  {"fract", "fract"}};
  return names;
}

// Author names GLSL keeps for itself.
bool reservedInGlsl(const QString& name) {
  static const QSet<QString> words{
      "input", "output", "sample", "texture", "filter", "common", "smooth", "flat", "buffer", "shared", "main",
      "in", "out", "inout", "uniform", "varying", "attribute", "layout", "centroid", "patch", "precision",
      "lowp", "mediump", "highp", "invariant", "precise", "coherent", "volatile", "restrict", "readonly",
      "writeonly", "subroutine", "noperspective", "active", "partition", "superp", "resource", "cast",
      "namespace", "using", "mat2", "mat3", "mat4", "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2",
      "uvec3", "uvec4", "bvec2", "bvec3", "bvec4", "dvec2", "dvec3", "dvec4", "double", "dmat2", "dmat3", "dmat4",
      "sampler2D", "image2D", "mod", "texelFetch", "inversesqrt", "atomic_uint", "discard", "interface",
      "external", "fixed", "unsigned", "hvec2", "hvec3", "hvec4", "fvec2", "fvec3", "fvec4", "sizeof",
      "packed", "noinline", "public", "static_assert", "this", "iimage2D", "uimage2D", "sampler1D", "sampler3D",
      "samplerCube", "isampler2D", "usampler2D", "long", "goto", "filter", "struct_", "gl"};
  // GLSL reserves the whole gl_ prefix, beyond the words listed above.
  return words.contains(name) || name.startsWith(QLatin1String("gl_"));
}

// Holds the tables that the passes share: struct names, member types, variable types and problems.
// They are not cleared between runs, so use one object for one source.
class Translator {
 public:
  explicit Translator(const QString& source) : in_(lex(source)) {}

  // The order matters. Struct names must be known before renaming, so that references and pointers
  // to structs are noticed, and sampler methods must be calls before the typed pass, because
  // typeOf() knows the result type of kitSample but not that of a method.
  MslTranslation run() {
    collectStructs();
    Tokens t = renamePass();
    t = castAndSamplePass(t);
    t = typedPass(t);
    MslTranslation out;
    out.glsl = written(t);
    out.problems = problems_;
    return out;
  }

 private:
  void refuse(int line, const QString& message) {
    for (const auto& p : problems_) {
      if (p.message == message) return;  // one sentence per form
    }
    problems_.push_back({line, message});
  }

  // Scans the whole source ahead of the passes, so a struct name also counts as a type where it
  // stands before its definition.
  void collectStructs() {
    for (size_t i = 0; i + 1 < in_.size(); ++i) {
      if (in_[i].is("struct") && in_[i + 1].kind == Kind::name) structs_.insert(in_[i + 1].text);
    }
  }

  bool isTypeName(const QString& t) const { return isGlslType(t) || structs_.contains(t); }

  // Types, qualifiers, literals, built-in names, reserved author names, refused forms.
  Tokens renamePass() {
    Tokens out;
    // Bracket depth, used below to tell a reference in a parameter list from one in a statement.
    int parens = 0;
    for (size_t i = 0; i < in_.size(); ++i) {
      Token tok = in_[i];
      const Token* next = i + 1 < in_.size() ? &in_[i + 1] : nullptr;
      if (tok.is("(")) ++parens;
      if (tok.is(")")) --parens;
      if (tok.kind == Kind::name) {
        const QString& w = tok.text;
        if (w == QLatin1String("template")) {
          // A refused word is left out and the pass goes on, so one run can report several
          // different problems.
          refuse(tok.line, QStringLiteral("templates are not allowed"));
          continue;
        }
        if (w == QLatin1String("auto")) {
          refuse(tok.line, QStringLiteral("`auto` is not allowed; write the type"));
          continue;
        }
        if (w == QLatin1String("union")) {
          refuse(tok.line, QStringLiteral("unions are not allowed; use a struct"));
          continue;
        }
        // These qualifiers vanish without a problem: `thread float3& c` goes on as `float3& c` and
        // ends up as `inout vec3 c`.
        if (w == QLatin1String("thread") || w == QLatin1String("static") || w == QLatin1String("inline") ||
            w == QLatin1String("device")) {
          continue;
        }
        if (w == QLatin1String("metal") && next && next->is("::")) {
          // Skips the `::` as well, so `metal::sin` becomes plain `sin`.
          ++i;
          continue;
        }
        if (w == QLatin1String("constant") || w == QLatin1String("constexpr")) {
          // Avoids a doubled qualifier: `constant constexpr float` becomes a single `const float`.
          if (!out.empty() && out.back().is("const")) continue;
          tok.text = QStringLiteral("const");
          out.push_back(tok);
          continue;
        }
        if ((w == QLatin1String("array") || w == QLatin1String("vec") || w == QLatin1String("matrix")) && next &&
            next->is("<")) {
          refuse(tok.line, QStringLiteral("templates are not allowed"));
        }
        // A name after "." is a member or a swizzle, so it must not be taken for a type or a
        // library function.
        const bool member = !out.empty() && out.back().is(".");
        if (!member) {
          if (auto type = glslType(w)) {
            tok.text = *type;
            out.push_back(tok);
            if (next && next->is("*")) refuse(tok.line, QStringLiteral("pointers are not allowed"));
            continue;
          }
          if (next && next->is("(") && functionNames().contains(w)) {
            tok.text = functionNames().value(w);
            out.push_back(tok);
            continue;
          }
        }
        // `sample` is reserved in GLSL and would become `k_sample`, and castAndSamplePass() would
        // then miss the method call. The prefix is applied alike to declarations and uses, members
        // included, so the two still match; kitTypeNames() takes it off again.
        const bool method = member && next && next->is("(") && (w == QLatin1String("sample") || w == QLatin1String("transform"));
        if (!method && reservedInGlsl(w)) tok.text = QStringLiteral("k_") + w;
        if (structs_.contains(w) && next && next->is("*")) refuse(tok.line, QStringLiteral("pointers are not allowed"));
        out.push_back(tok);
        continue;
      }
      if (tok.is("->")) {
        refuse(tok.line, QStringLiteral("pointers are not allowed"));
        // The member access is kept as "." so that the later passes can go on with the rest of the
        // expression.
        tok.text = QStringLiteral(".");
      }
      if (tok.is("[")) {
        // A "[" after a name, a number, ")" or "]" is a subscript or an array size. Elsewhere,
        // followed by `&`, `=` or `]`, it opens a lambda, as in `f = [&](`.
        const bool afterValue = !out.empty() && (out.back().kind != Kind::punct || out.back().is(")") ||
                                                 out.back().is("]"));
        if (!afterValue && next && (next->is("&") || next->is("=") || next->is("]"))) {
          refuse(tok.line, QStringLiteral("lambdas are not allowed"));
        }
      }
      if (tok.is("&") && !out.empty() && isTypeName(out.back().text) && next && next->kind == Kind::name) {
        // A reference: only a function parameter can be one.
        if (parens <= 0) {
          refuse(tok.line, QStringLiteral("references are allowed only as function parameters"));
          continue;
        }
        size_t typeAt = out.size() - 1;
        // GLSL passes by qualifier instead of by reference: `const float3& c` becomes `in vec3 c`,
        // and `float3& c` becomes `inout vec3 c`. The `&` itself is not copied.
        if (typeAt > 0 && out[typeAt - 1].is("const")) {
          out[typeAt - 1].text = QStringLiteral("in");
        } else {
          out.insert(out.begin() + static_cast<long>(typeAt), Token{QStringLiteral("inout"), out[typeAt].line, Kind::name});
        }
        continue;
      }
      out.push_back(tok);
    }
    return out;
  }

  // The end (one past) of the postfix expression starting at `i`.
  static size_t postfixEnd(const Tokens& t, size_t i) {
    if (i >= t.size()) return i;
    size_t j = i;
    if (t[j].is("(")) {
      j = closeOf(t, j) + 1;
    } else if (t[j].kind == Kind::name || t[j].kind == Kind::number) {
      ++j;
    } else if (t[j].is("-") || t[j].is("+") || t[j].is("!")) {
      // A leading sign belongs to the operand, so in `-a.x * b` the expression ends after `a.x`.
      return postfixEnd(t, j + 1);
    } else {
      return j + 1;
    }
    // Takes in calls, subscripts and members for as long as they follow one another, as in
    // `f(a).xy[0]`.
    while (j < t.size()) {
      if (t[j].is("(") || t[j].is("[")) {
        j = closeOf(t, j) + 1;
      } else if (t[j].is(".") && j + 1 < t.size() && t[j + 1].kind == Kind::name) {
        j += 2;
      } else {
        break;
      }
    }
    return std::min(j, t.size());
  }

  // The bracket closing the one at `open` (any of ( [ {), or the last token.
  static size_t closeOf(const Tokens& t, size_t open) {
    // One depth serves all three kinds of bracket, and the kinds are not compared. Returning the
    // last token for an unclosed bracket keeps the result a valid index as long as the list is not
    // empty.
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
      if (t[k].is("(") || t[k].is("[") || t[k].is("{")) ++depth;
      if (t[k].is(")") || t[k].is("]") || t[k].is("}")) {
        if (--depth == 0) return k;
      }
    }
    return t.empty() ? 0 : t.size() - 1;
  }

  // C casts become constructors; sampler methods become preamble helpers.
  Tokens castAndSamplePass(const Tokens& t) {
    Tokens out;
    for (size_t i = 0; i < t.size(); ++i) {
      const Token& tok = t[i];
      if (tok.is("(") && i + 2 < t.size() && t[i + 1].kind == Kind::name && isTypeName(t[i + 1].text) &&
          t[i + 2].is(")") && i + 3 < t.size()) {
        const bool beforeValue =
            out.empty() || (out.back().kind == Kind::punct && !out.back().is(")") && !out.back().is("]"));
        const Token& after = t[i + 3];
        const bool operand = after.kind != Kind::punct || after.is("(") || after.is("-") || after.is("!");
        if (beforeValue && operand) {
          // The cast covers just the postfix expression after it: `y = (float3)c.x * 2` becomes `y
          // = vec3(c.x) * 2`. The operand goes through this pass again so that a sampler call
          // inside it is rewritten too.
          const size_t end = postfixEnd(t, i + 3);
          Tokens inner(t.begin() + static_cast<long>(i + 3), t.begin() + static_cast<long>(end));
          inner = castAndSamplePass(inner);
          out.push_back(t[i + 1]);
          out.push_back({QStringLiteral("("), t[i + 1].line, Kind::punct});
          out.insert(out.end(), inner.begin(), inner.end());
          out.push_back({QStringLiteral(")"), end > 0 ? t[end - 1].line : tok.line, Kind::punct});
          // One short of the end, because the loop's own increment moves on to the token after the
          // operand.
          i = end - 1;
          continue;
        }
      }
      if (tok.is(".") && i + 2 < t.size() && t[i + 2].is("(") &&
          (t[i + 1].is("sample") || t[i + 1].is("transform"))) {
        // Walk back over the receiver: names, members and subscripts.
        size_t start = out.size();
        // For `src.tex.sample(p)` the walk passes `tex`, the dot and `src`, and stops there. For
        // `texs[2].sample(p)` it first jumps from "]" back to its "[", then takes the name, which
        // gives `kitSample(texs[2], p)`.
        while (start > 0) {
          const Token& b = out[start - 1];
          if (b.kind == Kind::name) {
            --start;
            if (start > 0 && out[start - 1].is(".")) {
              --start;
              continue;
            }
            break;
          }
          if (b.is("]")) {
            int depth = 0;
            size_t k = start;
            while (k > 0) {
              --k;
              if (out[k].is("]")) ++depth;
              if (out[k].is("[") && --depth == 0) break;
            }
            start = k;
            continue;
          }
          break;
        }
        Tokens receiver(out.begin() + static_cast<long>(start), out.end());
        // The receiver has already been written out, so it is cut off here and put back as the
        // first argument.
        out.erase(out.begin() + static_cast<long>(start), out.end());
        const int line = t[i + 1].line;
        out.push_back({t[i + 1].is("sample") ? QStringLiteral("kitSample") : QStringLiteral("kitTransform"), line,
                       Kind::name});
        out.push_back({QStringLiteral("("), line, Kind::punct});
        out.insert(out.end(), receiver.begin(), receiver.end());
        out.push_back({QStringLiteral(","), line, Kind::punct});
        i += 2;  // past "(": the arguments follow as they are
        continue;
      }
      out.push_back(tok);
    }
    return out;
  }

  // The GLSL type of a value expression made of one name, or a name with a swizzle.
  QString typeOf(const Tokens& t, size_t begin, size_t end) const {
    // An empty string means that the type is not known. Declarations, assignments and returns then
    // go through converted(), and a constructor around a value that already has the type leaves it
    // unchanged.
    if (end <= begin) return {};
    // The closing bracket must be the last token, so `vec3(a) * b` does not pass for a single
    // call.
    if (end > begin + 2 && t[begin + 1].is("(") && closeOf(t, begin + 1) == end - 1) {
      // One call: a constructor, or a library function of known type.
      static const QHash<QString, QString> returns{{"kitSample", "vec4"}, {"kitPic", "vec4"}, {"PIC", "vec4"},
                                                   {"PAST1", "vec4"},     {"PAST2", "vec4"},  {"PAST3", "vec4"},
                                                   {"kitHSV", "vec3"},    {"kitToHSV", "vec3"}, {"SETC", "vec3"},
                                                   {"kitTransform", "vec2"}};
      if (isGlslType(t[begin].text)) return t[begin].text;
      static const QSet<QString> componentwise{"abs",   "floor", "ceil", "fract", "sin",  "cos",  "min",  "max",
                                               "clamp", "mix",   "step", "sqrt",  "pow",  "exp",  "log",  "sign",
                                               "round", "trunc", "kitFmod", "kitSaturate", "normalize", "smoothstep", "kitSelect"};
      if (componentwise.contains(t[begin].text)) {
        // The type of the first argument (smoothstep: of the last).
        const size_t close = end - 1;
        // `a` and `b` mark the argument whose type counts. For min(c, 0) the scan stops at the
        // first outer comma and leaves `c`; for smoothstep(0, 1, uv) `a` moves past each outer
        // comma and ends at `uv`, since the edges may be plain numbers.
        size_t a = begin + 2, b = a;
        int depth = 0;
        for (; b < close; ++b) {
          if (t[b].is("(") || t[b].is("[")) ++depth;
          if (t[b].is(")") || t[b].is("]")) --depth;
          if (depth == 0 && t[b].is(",")) {
            if (t[begin].text != QLatin1String("smoothstep")) break;
            a = b + 1;
          }
        }
        return typeOf(t, a, b);
      }
      // A function that is not in the table, such as one of the source's own, gives an empty type.
      return returns.value(t[begin].text);
    }
    const QString base = variables_.value(t[begin].text);
    if (end == begin + 1) return base;
    if (end == begin + 3 && t[begin + 1].is(".") && vectorSize(base)) {
      // The length of the swizzle sets the size: with a vec4 `c`, `c.xy` is a vec2 and `c.x` a
      // float. The letters themselves are not checked.
      const qsizetype n = t[begin + 2].text.size();
      if (n >= 1 && n <= 4) return vectorOfSize(base, static_cast<int>(n));
    }
    return {};
  }

  // A value inside a statement, with the same typed rewrites as whole statements.
  Tokens typed(const Tokens& t, size_t begin, size_t end) {
    if (begin >= end) return {};
    // typedPass() sets returnType_ when it meets a function header, so the type of the enclosing
    // function is put back after the nested run.
    const QString savedReturn = returnType_;
    Tokens out = typedPass(Tokens(t.begin() + static_cast<long>(begin), t.begin() + static_cast<long>(end)));
    returnType_ = savedReturn;
    return out;
  }

  // Wraps tokens [begin, end) of `t` in a constructor of `type` (scalar values to vectors) or turns
  // a brace list into constructors.
  Tokens converted(const Tokens& t, size_t begin, size_t end, const QString& type, int arraySize) {
    Tokens out;
    if (begin >= end) return out;
    const int line = t[begin].line;
    // A brace list becomes a constructor call: `float3 c = {1, 0, 0}` ends as `vec3 c = vec3(1, 0,
    // 0)`.
    if (t[begin].is("{")) {
      const size_t close = std::min(closeOf(t, begin), end - 1);
      QString element = type;
      QString head = type;
      // `arraySize` is -1 for a plain variable, 0 for an array whose size is missing or not a
      // single number, and otherwise the size: `float[](…)` for 0 and `float[3](…)` for 3.
      if (arraySize >= 0) head = type + QLatin1Char('[') + (arraySize > 0 ? QString::number(arraySize) : QString()) + QLatin1Char(']');
      out.push_back({head, line, Kind::name});
      out.push_back({QStringLiteral("("), line, Kind::punct});
      const QStringList memberTypes = structMembers_.value(type);
      size_t k = begin + 1;
      int index = 0;
      while (k < close) {
        size_t stop = k;
        int depth = 0;
        // Finds the end of one list item: a comma inside nested brackets belongs to that item and
        // does not end it.
        while (stop < close) {
          if (t[stop].is("(") || t[stop].is("[") || t[stop].is("{")) ++depth;
          if (t[stop].is(")") || t[stop].is("]") || t[stop].is("}")) --depth;
          if (t[stop].is(",") && depth == 0) break;
          ++stop;
        }
        // The type that a nested brace list gets: the element type in an array, or the member type
        // at the same position in a struct. For a struct with a vec2 and a float, `{{0, 1}, 2}`
        // becomes `S(vec2(0, 1), 2)`.
        QString inner = arraySize >= 0 ? element : index < memberTypes.size() ? memberTypes[index] : QString();
        if (arraySize < 0 && vectorSize(type)) inner = vectorOfSize(type, 1);
        if (k < stop) {
          Tokens part = t[k].is("{") && !inner.isEmpty() ? converted(t, k, stop, inner, -1) : typed(t, k, stop);
          out.insert(out.end(), part.begin(), part.end());
        }
        if (stop < close) out.push_back(t[stop]);
        k = stop + 1;
        ++index;
      }
      // C allows a comma after the last item, but a GLSL constructor does not.
      if (!out.empty() && out.back().is(",")) out.pop_back();
      out.push_back({QStringLiteral(")"), t[close].line, Kind::punct});
      return out;
    }
    // Spreads a scalar over a vector, which GLSL does not do by itself: `float3 c = 0.5` needs
    // `vec3(0.5)`. Scalar, struct and array targets take the value without a wrapper.
    const bool wrap = vectorSize(type) > 0 && arraySize < 0;
    if (wrap) {
      out.push_back({type, line, Kind::name});
      out.push_back({QStringLiteral("("), line, Kind::punct});
    }
    const Tokens value = typed(t, begin, end);
    out.insert(out.end(), value.begin(), value.end());
    if (wrap) out.push_back({QStringLiteral(")"), t[end - 1].line, Kind::punct});
    return out;
  }

  // The end of an initialiser or right-hand side: the "," or ";" at depth 0 (or the closing bracket).
  static size_t valueEnd(const Tokens& t, size_t i, bool stopAtComma) {
    int depth = 0;
    for (size_t k = i; k < t.size(); ++k) {
      if (t[k].is("(") || t[k].is("[") || t[k].is("{")) ++depth;
      if (t[k].is(")") || t[k].is("]") || t[k].is("}")) {
        // A closing bracket at depth 0 belongs to what surrounds the value, so the value ends
        // before it.
        if (depth == 0) return k;
        --depth;
      }
      if (depth == 0 && (t[k].is(";") || (stopAtComma && t[k].is(",")))) return k;
    }
    // Reached when a slice has no ";" of its own, as with the pieces passed in by typed().
    return t.size();
  }

  // Declarations, assignments and returns with vector types; brace initialisers; default arguments.
  Tokens typedPass(const Tokens& t) {
    // Struct members, for brace initialisers of structs.
    for (size_t i = 0; i + 2 < t.size(); ++i) {
      if (!t[i].is("struct") || !t[i + 2].is("{")) continue;
      QStringList members;
      const size_t close = closeOf(t, i + 2);
      for (size_t k = i + 3; k < close; ++k) {
        if (isTypeName(t[k].text) && k + 1 < close && t[k + 1].kind == Kind::name) {
          size_t m = k + 1;
          while (m < close && !t[m].is(";")) {
            // One entry for each declared name, so that positions match those in a brace list:
            // `float2 a, b; float r;` gives vec2, vec2, float.
            if (t[m].kind == Kind::name && (t[m - 1].is(",") || m == k + 1)) members << t[k].text;
            ++m;
          }
          k = m;
        }
      }
      structMembers_.insert(t[i + 1].text, members);
    }
    Tokens out;
    QString& returnType = returnType_;
    // Depth 0 means outside all function bodies. The values that the branches below consume whole
    // have balanced brackets, so skipping them leaves both counters right.
    int braceDepth = 0;
    int parenDepth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      const Token& tok = t[i];
      if (tok.is("{")) ++braceDepth;
      if (tok.is("}")) --braceDepth;
      if (tok.is("(")) ++parenDepth;
      if (tok.is(")")) --parenDepth;
      // A function definition at the top level: TYPE NAME ( params ) {
      if (braceDepth == 0 && tok.kind == Kind::name && isTypeName(tok.text) && i + 2 < t.size() &&
          t[i + 1].kind == Kind::name && t[i + 2].is("(")) {
        const size_t close = closeOf(t, i + 2);
        // Without a "{" after the parameters it is only a prototype, which leaves the return type
        // and the variable table alone.
        if (close + 1 < t.size() && t[close + 1].is("{")) {
          returnType = tok.text;
          int depth = 0;
          for (size_t k = i + 3; k < close; ++k) {
            if (t[k].is("(")) ++depth;
            if (t[k].is(")")) --depth;
            if (depth == 0 && t[k].is("=")) refuse(t[k].line, QStringLiteral("default arguments are not allowed"));
            if (isTypeName(t[k].text) && k + 1 < close && t[k + 1].kind == Kind::name) {
              // Parameters join the same table as local variables, so the body can look up their
              // types. The table has no scopes.
              variables_.insert(t[k + 1].text, t[k].text);
            }
          }
        }
      }
      // Wraps the value when the function returns a vector: `return 0;` in a half4 function
      // becomes `return vec4(0);`. A value whose type is already known to match is left without a
      // wrapper.
      if (tok.is("return") && vectorSize(returnType) && i + 1 < t.size() && !t[i + 1].is(";")) {
        const size_t end = valueEnd(t, i + 1, false);
        out.push_back(tok);
        const QString known = typeOf(t, i + 1, end);
        if (known == returnType) {
          const Tokens v = typed(t, i + 1, end);
          out.insert(out.end(), v.begin(), v.end());
        } else {
          Tokens v = converted(t, i + 1, end, returnType, -1);
          out.insert(out.end(), v.begin(), v.end());
        }
        i = end - 1;
        continue;
      }
      // Declaration: TYPE NAME [ [N] ] = value, NAME = value ... ;
      const bool forStart = out.size() >= 2 && out.back().is("(") && out[out.size() - 2].is("for");
      // Inside brackets a type followed by a name is normally a parameter and not a declaration;
      // the start of a `for` header is the one exception.
      const bool statementStart =
          (parenDepth == 0 && (out.empty() || out.back().is(";") || out.back().is("{") || out.back().is("}") ||
                               out.back().is("const") || out.back().is(")"))) ||
          forStart;
      if (statementStart && tok.kind == Kind::name && isTypeName(tok.text) && i + 1 < t.size() &&
          t[i + 1].kind == Kind::name && !(i + 2 < t.size() && t[i + 2].is("("))) {
        const QString type = tok.text;
        out.push_back(tok);
        size_t k = i + 1;
        // One turn for each declared name, so in `float3 a = 0, b = c;` both names are recorded as
        // vec3 and both values are handled.
        while (k < t.size()) {
          if (t[k].kind != Kind::name) break;
          out.push_back(t[k]);
          variables_.insert(t[k].text, type);
          ++k;
          int arraySize = -1;
          if (k < t.size() && t[k].is("[")) {
            const size_t close = closeOf(t, k);
            // `[4]` gives 4; `[N]` and `[]` give 0, which makes converted() leave the size out of
            // the constructor. The declaration itself keeps its brackets as written.
            arraySize = close == k + 2 ? t[k + 1].text.toInt() : 0;
            out.insert(out.end(), t.begin() + static_cast<long>(k), t.begin() + static_cast<long>(close + 1));
            k = close + 1;
          }
          if (k < t.size() && t[k].is("=")) {
            out.push_back(t[k]);
            const size_t end = valueEnd(t, k + 1, true);
            const QString known = typeOf(t, k + 1, end);
            if (known == type) {
              const Tokens v = typed(t, k + 1, end);
              out.insert(out.end(), v.begin(), v.end());
            } else {
              Tokens v = converted(t, k + 1, end, type, arraySize);
              out.insert(out.end(), v.begin(), v.end());
            }
            k = end;
          }
          if (k < t.size() && t[k].is(",")) {
            out.push_back(t[k]);
            ++k;
            continue;
          }
          break;
        }
        // Leaves the ";" to the main loop, where it marks the start of the next statement.
        i = k - 1;
        continue;
      }
      // A vector compared: NAME [. SWIZZLE] OP operand gives a vector of booleans, as GLSL's lessThan… do.
      if (tok.kind == Kind::name && !isTypeName(tok.text) &&
          (out.empty() || out.back().is("(") || out.back().is(",") || out.back().is("=") || out.back().is("return") ||
           out.back().is("?") || out.back().is(":") || out.back().is("&&") || out.back().is("||"))) {
        // GLSL's `<` takes only scalars, and its `==` on vectors gives one bool, so comparisons by
        // component need functions. With a vec4 `c`, `c.rgb < 0.5` becomes `lessThan(c.rgb,
        // vec3(0.5))`.
        const size_t op = postfixEnd(t, i);
        static const QHash<QString, QString> comparisons{{"<", "lessThan"},      {">", "greaterThan"},
                                                          {"<=", "lessThanEqual"}, {">=", "greaterThanEqual"},
                                                          {"==", "equal"},        {"!=", "notEqual"}};
        const QString left = typeOf(t, i, op);
        if (op < t.size() && comparisons.contains(t[op].text) && vectorSize(left)) {
          const size_t end = postfixEnd(t, op + 1);
          // postfixEnd() sees just the first operand on the right. In `c < a + b` it would stop
          // after `a`, so the rewrite is made only where the expression visibly ends there.
          const bool closes = end >= t.size() || t[end].is(")") || t[end].is(",") || t[end].is(";") ||
                              t[end].is("?") || t[end].is("&&") || t[end].is("||");
          if (end > op + 1 && closes) {
            const int line = tok.line;
            out.push_back({comparisons.value(t[op].text), line, Kind::name});
            out.push_back({QStringLiteral("("), line, Kind::punct});
            out.insert(out.end(), t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(op));
            out.push_back({QStringLiteral(","), t[op].line, Kind::punct});
            Tokens right = typeOf(t, op + 1, end) == left ? typed(t, op + 1, end) : converted(t, op + 1, end, left, -1);
            out.insert(out.end(), right.begin(), right.end());
            out.push_back({QStringLiteral(")"), t[end - 1].line, Kind::punct});
            i = end - 1;
            continue;
          }
        }
      }
      // Assignment to a known vector variable or its swizzle: NAME [. SWIZZLE] = value ;
      if (tok.kind == Kind::name && variables_.contains(tok.text) &&
          (out.empty() || out.back().is(";") || out.back().is("{") || out.back().is("}") || out.back().is(")"))) {
        // Steps over one swizzle to find the "=". Compound forms such as `+=` are tokens of their
        // own and pass through, since GLSL accepts a scalar on their right side.
        size_t eq = i + 1;
        if (eq + 1 < t.size() && t[eq].is(".") && t[eq + 1].kind == Kind::name) eq += 2;
        if (eq < t.size() && t[eq].is("=")) {
          const QString target = typeOf(t, i, eq);
          // A scalar target such as `c.x` needs no constructor and is copied by the main loop.
          if (vectorSize(target)) {
            out.insert(out.end(), t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(eq + 1));
            const size_t end = valueEnd(t, eq + 1, false);
            if (typeOf(t, eq + 1, end) == target) {
              const Tokens v = typed(t, eq + 1, end);
              out.insert(out.end(), v.begin(), v.end());
            } else {
              Tokens v = converted(t, eq + 1, end, target, -1);
              out.insert(out.end(), v.begin(), v.end());
            }
            i = end - 1;
            continue;
          }
        }
      }
      out.push_back(tok);
    }
    return out;
  }

  // Joins the tokens into text, adding newlines until the output reaches each token's source line.
  // A line number in a GLSL message about this text therefore matches the author's source.
  static QString written(const Tokens& t) {
    QString out;
    int line = 1;
    bool lineStart = true;
    const Token* previous = nullptr;
    for (const Token& tok : t) {
      while (line < tok.line) {
        out += QLatin1Char('\n');
        ++line;
        lineStart = true;
      }
      if (!lineStart && previous) {
        // Pairs that are written without a space between them. Elsewhere a space is added, which
        // keeps neighbouring words apart and stops `- -a` from turning into `--a`.
        const bool tight = tok.is(".") || previous->is(".") || (tok.is("(") && previous->kind == Kind::name) ||
                           tok.is(",") || tok.is(";") || tok.is(")") || previous->is("(") || tok.is("[") ||
                           tok.is("]") || previous->is("[");
        if (!tight) out += QLatin1Char(' ');
      }
      out += tok.text;
      lineStart = false;
      previous = &tok;
    }
    out += QLatin1Char('\n');
    return out;
  }

  Tokens in_;
  QSet<QString> structs_;
  // Struct name to the GLSL types of its members, in the order of declaration; converted() reads
  // it by position.
  QHash<QString, QStringList> structMembers_;
  QHash<QString, QString> variables_;  // name → GLSL type, last declaration wins
  QString returnType_;                  // of the function being translated
  std::vector<MslProblem> problems_;
};

}  // namespace

// The GLSL text is filled in even when problems were found, so look at both parts of the result.
MslTranslation translateMsl(const QString& source) { return Translator(source).run(); }

// Puts the author's names back into a GLSL message. Half and float both became float on the way
// in, so a half3 variable is reported as float3.
QString kitTypeNames(const QString& glslMessage) {
  // Groups 1 and 2 hold a vector's prefix and size, 3 and 4 a matrix's two sizes, 5 the size of a
  // square matrix and 6 a name without its `k_`. The branches below tell the cases apart by which
  // group is filled.
  static const QRegularExpression names(QStringLiteral("\\b([iub]?)vec([234])\\b|\\bmat([234])x([234])\\b|"
                                                       "\\bmat([234])\\b|\\bsampler2D\\b|\\bk_(\\w+)\\b|\\bkitFmod\\b"));
  QString out;
  qsizetype last = 0;
  auto it = names.globalMatch(glslMessage);
  while (it.hasNext()) {
    const auto m = it.next();
    // Text between two matches is copied as it stands.
    out += glslMessage.mid(last, m.capturedStart() - last);
    const QString whole = m.captured(0);
    if (!m.captured(2).isEmpty()) {
      const QString p = m.captured(1);
      out += (p == QLatin1String("i") ? QStringLiteral("int") : p == QLatin1String("u") ? QStringLiteral("uint")
              : p == QLatin1String("b") ? QStringLiteral("bool") : QStringLiteral("float")) + m.captured(2);
    } else if (!m.captured(3).isEmpty()) {
      out += QStringLiteral("float") + m.captured(3) + QLatin1Char('x') + m.captured(4);
    } else if (!m.captured(5).isEmpty()) {
      // GLSL's short form names one size, so mat3 becomes float3x3.
      out += QStringLiteral("float") + m.captured(5) + QLatin1Char('x') + m.captured(5);
    } else if (whole == QLatin1String("sampler2D")) {
      out += QStringLiteral("sampler");
    } else if (whole == QLatin1String("kitFmod")) {
      out += QStringLiteral("fmod");
    } else {
      // What remains is a prefixed name: `k_input` is shown as `input`.
      out += m.captured(6);
    }
    last = m.capturedEnd();
  }
  out += glslMessage.mid(last);
  return out;
}

}  // namespace pellavo
