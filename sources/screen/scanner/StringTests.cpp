// String tests and the normal form of the secret scanner.

#include "sources/screen/scanner/ScannerText.h"
#include "sources/screen/scanner/SecretScanner.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace pellavo {

namespace scanner {

Chars::Chars(const QString& text) : text_(text) {
  starts_.reserve(static_cast<size_t>(text.size()) + 1);
  UErrorCode status = U_ZERO_ERROR;
  // One iterator per thread: creating one costs far more than a short text.
  thread_local std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (!it) {
    for (int i = 0; i <= text.size(); ++i) starts_.push_back(i);
    return;
  }
  icu::UnicodeString u(false, reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
  it->setText(u);
  for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) starts_.push_back(p);
  if (starts_.empty()) starts_.push_back(0);
  // The iterator refers to `u`, which goes out of scope here.
  it->setText(icu::UnicodeString());
}

char32_t Chars::at(int i) const {
  const int o = utf16(i);
  const QChar c = text_.at(o);
  if (c.isHighSurrogate() && o + 1 < text_.size() && text_.at(o + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(c, text_.at(o + 1));
  return c.unicode();
}

std::optional<int> Chars::charAt(int utf16Offset) const {
  auto found = std::lower_bound(starts_.begin(), starts_.end(), utf16Offset);
  if (found == starts_.end() || *found != utf16Offset) return std::nullopt;
  return static_cast<int>(found - starts_.begin());
}

int charCount(const QString& text) { return Chars(text).size(); }

bool isSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }
bool isNumber(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool isUpper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }
bool isLower(char32_t c) { return u_isULowercase(static_cast<UChar32>(c)); }

}  // namespace scanner

using scanner::Chars;

namespace {

bool oneOf(char32_t c, const char* set) {
  for (const char* p = set; *p; ++p)
    if (c == static_cast<unsigned char>(*p)) return true;
  return false;
}

// The characters [a, b) of `chars` without those of `set` at either end.
QString trimmed(const Chars& chars, const char* set) {
  int a = 0;
  int b = chars.size();
  while (a < b && oneOf(chars.at(a), set)) ++a;
  while (b > a && oneOf(chars.at(b - 1), set)) --b;
  return chars.mid(a, b);
}

bool isHexDigit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A hash or hex identifier as the recogniser reads it. It takes the 1 of a
// monospaced font for l, I, i or |, and 0 for o or O (the confusions the normal
// form forgives), and now and then misreads another character, often the
// last (a final f read as T). So those stand-ins count as hex digits, and one
// other character in twenty may be off. A random token of 20 or more
// letters and digits is almost never that close to hex (well below one in a
// hundred thousand), so no secret is lost this way.
bool readsAsHex(const scanner::Chars& t) {
  int other = 0;
  for (int i = 0; i < t.size(); ++i) {
    const char32_t c = t.at(i);
    if (isHexDigit(c) || c == 'l' || c == 'I' || c == 'i' || c == '|' || c == 'o' || c == 'O') continue;
    ++other;
  }
  return other <= t.size() / 20;
}

}  // namespace

bool looksLikeSecretToken(const QString& text, int minimumLength) {
  const Chars t(trimmed(Chars(text), " \"'`,;"));
  if (t.size() < minimumLength) return false;
  bool number = false, letter = false, upper = false, lower = false;
  for (int i = 0; i < t.size(); ++i) {
    const char32_t c = t.at(i);
    if (c == ' ' || c == '=') return false;
    const bool l = scanner::isLetter(c);
    const bool n = scanner::isNumber(c);
    if (!l && !n && !oneOf(c, "_-+/.!@#$%^&*~:")) return false;
    number |= n;
    letter |= l;
    upper |= scanner::isUpper(c);
    lower |= scanner::isLower(c);
  }
  if (number && letter) return true;
  return upper && lower && t.size() >= 12;
}

bool looksLikeFragment(const QString& text) {
  const Chars t(text);
  if (t.size() < 6) return false;
  for (int i = 0; i < t.size(); ++i)
    if (scanner::isNumber(t.at(i)) || scanner::isUpper(t.at(i))) return true;
  return false;
}

bool looksLikeSecretValue(const QString& text) {
  const Chars chars(trimmed(Chars(text), "\"'`),;"));
  const QString& v = chars.text();
  if (chars.size() <= 5) return false;
  static const char16_t* const kMarkers[] = {
      u"process.env", u"os.environ", u"getenv", u"environ[", u"${",    u"$(",          u"<",        u">",
      u"(",           u")",          u"{",      u"}",        u"[",     u"]",           u"nil",      u"null",
      u"undefined",   u"true",       u"false",  u"string",   u"your_", u"your-",       u"xxxx",     u"changeme",
      u"example",     u"placeholder", u"…",     u"...",      u"****",  u"••••"};
  const QString lower = v.toLower();
  for (const char16_t* marker : kMarkers)
    if (lower.contains(QString::fromUtf16(marker))) return false;
  for (const char* start : {"$", "@", "self.", "this."})
    if (v.startsWith(QLatin1String(start))) return false;
  // Counted over scalars, as the character sets of the platform count them.
  int digits = 0, letters = 0, uppers = 0;
  for (char32_t c : v.toUcs4()) {
    const auto u = static_cast<UChar32>(c);
    if (u_charType(u) == U_DECIMAL_DIGIT_NUMBER) ++digits;
    if (scanner::isLetter(c)) ++letters;
    if (u_charType(u) == U_UPPERCASE_LETTER || u_charType(u) == U_TITLECASE_LETTER) ++uppers;
  }
  const int others = chars.size() - digits;
  if (digits > 0) return true;
  if (others == letters && (chars.size() <= 19 || uppers == 0)) return false;
  if (lower != v) return true;
  if (!v.contains(QLatin1Char('.'))) return true;
  return v.contains(QLatin1Char('-'));
}

bool looksRandom(const QString& text) {
  const Chars t(text);
  if (t.size() < 20) return false;
  bool upper = false, lower = false, number = false;
  for (int i = 0; i < t.size(); ++i) {
    const char32_t c = t.at(i);
    upper |= scanner::isUpper(c);
    lower |= scanner::isLower(c);
    number |= scanner::isNumber(c);
  }
  if (readsAsHex(t)) return false;
  if (!(upper && lower && number)) return false;
  return SecretScanner::entropy(text) >= 3.6;
}

double SecretScanner::entropy(const QString& text) {
  const Chars t(text);
  if (t.size() == 0) return 0;
  std::map<QString, int> counts;
  for (int i = 0; i < t.size(); ++i) ++counts[t.mid(i, i + 1)];
  const double n = t.size();
  double sum = 0;
  for (const auto& [c, count] : counts) {
    const double p = count / n;
    sum -= p * std::log2(p);
  }
  return sum;
}

std::pair<QString, std::vector<int>> normalizeWithMap(const QString& text) {
  const Chars t(text);
  QString out;
  std::vector<int> positions;
  out.reserve(text.size());
  positions.reserve(static_cast<size_t>(t.size()));
  for (int i = 0; i < t.size(); ++i) {
    const QString lowered = t.mid(i, i + 1).toLower();
    if (lowered == QLatin1String("o")) {
      out += QLatin1Char('0');
    } else if (lowered == QLatin1String("l") || lowered == QLatin1String("i") || lowered == QLatin1String("|")) {
      out += QLatin1Char('1');
    } else if (lowered.size() == 1 && QStringLiteral("-_ .:\t").contains(lowered.at(0))) {
      continue;
    } else {
      out += lowered;
    }
    positions.push_back(i);
  }
  return {out, positions};
}

QString SecretScanner::normalize(const QString& text) {
  // The lower-casing of the whole text may differ from the per-character one
  // only for context-dependent letters, which secrets do not hold.
  return normalizeWithMap(text).first;
}

}  // namespace pellavo
