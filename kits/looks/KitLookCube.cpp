/*
 * Reads the text of a 3D .cube LUT into a grid of colours and samples that grid with trilinear
 * interpolation. `read` goes through the text line by line: plain number rows take a quick path
 * through `plainRow`, and whatever that refuses goes to `CubeReader::line`, which knows the
 * keywords and looser spellings. Both paths end in `CubeReader::row`, which collects the values. A
 * cube is handed out only after the row count and the domain have been checked, and `sample`
 * relies on both.
 */
#include "kits/looks/KitLookCube.h"

#include <QByteArrayList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace pellavo {

namespace {

// Collects what the lines say until `read` has checked it. `row` and `line` return a message to
// stop with, or nothing to go on. The domain is 0…1 unless a line changes it.
struct CubeReader {
  int size = 0;
  std::vector<float> data;
  LookRGB lo{0, 0, 0};
  LookRGB hi{1, 1, 1};

  std::optional<QString> row(float r, float g, float b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
      return QStringLiteral("the LUT contains a value that is not a number");
    data.push_back(r);
    data.push_back(g);
    data.push_back(b);
    // Stops an overlong file at the first surplus row: size 17 allows 4913 rows, and row 4914 is
    // refused. Rows ahead of the size line pass here, as `size` is still 0; the total is compared
    // again at the end of `read`.
    if (size > 0 && data.size() > size_t(3) * size_t(size) * size_t(size) * size_t(size))
      return QString::fromUtf8("more rows than LUT_3D_SIZE³");
    return std::nullopt;
  }

  std::optional<QString> line(const QByteArray& raw);
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One float as a C library conversion reads it: white space skipped, an
// optional sign, then as much of a number as there is. Null when nothing reads.
const char* scanFloat(const char* p, const char* end, float& out) {
  while (p < end && isBlank(*p)) ++p;
  // `std::from_chars` takes a minus but no plus, so the sign is handled here. A second sign has to
  // be refused, or "+-1" would read as -1.
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
    if (p < end && (*p == '+' || *p == '-')) return nullptr;
  }
  const auto result = std::from_chars(p, end, out, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return nullptr;
  if (result.ec == std::errc::result_out_of_range) {
    // A value beyond float: what strtof gives (infinity, or 0 for an underflow),
    // which the row check then judges.
    double wide = 0;
    std::from_chars(p, end, wide, std::chars_format::general);
    out = static_cast<float>(wide);
  }
  if (negative) out = -out;
  return result.ptr;
}

// Three numbers, the first two followed directly by a space, the third by the
// line's end, a space or a tab.
bool plainRow(const char* p, const char* end, float v[3]) {
  // False is no error yet, only a sign that the line needs the slower reading. `scanFloat` skips
  // leading blanks, so repeated spaces between numbers pass, while a tab directly after the first
  // or second number doesn't.
  for (int i = 0; i < 3; ++i) {
    p = scanFloat(p, end, v[i]);
    if (!p) return false;
    if (i < 2) {
      if (p >= end || *p != ' ') return false;
    } else if (p < end && *p != ' ' && *p != '\t') {
      return false;
    }
  }
  return true;
}

std::optional<float> pieceNumber(const QByteArray& piece) {
  bool ok = false;
  const float v = piece.toFloat(&ok);
  if (ok) return v;
  // The infinity and not-a-number forms count as numbers, so that the row
  // check can name them.
  QByteArray word = piece.toLower();
  // The sign is taken off so that the words compare without it; "-inf" still ends up as negative
  // infinity.
  const bool negative = word.startsWith('-');
  if (negative || word.startsWith('+')) word.remove(0, 1);
  if (word == "nan") return std::nanf("");
  if (word == "inf" || word == "infinity") return negative ? -HUGE_VALF : HUGE_VALF;
  return std::nullopt;
}

// Keywords are tested before numbers. An empty result means that the line was used or may be
// ignored.
std::optional<QString> CubeReader::line(const QByteArray& raw) {
  const QByteArray trimmed = raw.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith('#')) return std::nullopt;
  QByteArrayList pieces;
  // Splits at spaces only and drops the empty pieces that repeated spaces leave. The trimmed line
  // isn't empty, so at least one piece remains and `front` is valid.
  for (const QByteArray& piece : trimmed.split(' '))
    if (!piece.isEmpty()) pieces << piece;
  const QByteArray keyword = pieces.front().toUpper();
  if (keyword == "TITLE") return std::nullopt;
  if (keyword == "LUT_1D_SIZE") return QStringLiteral("this is a 1D LUT; only 3D LUTs (LUT_3D_SIZE) are read");
  if (keyword == "LUT_3D_SIZE") {
    bool ok = false;
    // A missing or non-integer size such as "33.5" becomes 0. The range check has to come before
    // `reserve`, which would otherwise ask for memory by whatever the file says.
    size = pieces.size() > 1 ? pieces[1].toInt(&ok, 10) : 0;
    if (!ok) size = 0;
    if (size < KitLookCube::kMinSize || size > KitLookCube::kMaxSize)
      return QString::fromUtf8("LUT_3D_SIZE must be %1…%2").arg(KitLookCube::kMinSize).arg(KitLookCube::kMaxSize);
    data.reserve(size_t(3) * size_t(size) * size_t(size) * size_t(size));
    return std::nullopt;
  }
  if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
    std::vector<float> numbers;
    // Only pieces that read as numbers are counted.
    for (qsizetype i = 1; i < pieces.size(); ++i)
      if (const auto v = pieceNumber(pieces[i])) numbers.push_back(*v);
    if (numbers.size() != 3) return QString::fromLatin1(keyword) + QStringLiteral(" needs three numbers");
    (keyword == "DOMAIN_MIN" ? lo : hi) = {numbers[0], numbers[1], numbers[2]};
    return std::nullopt;
  }
  // This form gives one lower and one upper limit, which apply to all three channels.
  if (keyword == "LUT_3D_INPUT_RANGE" && pieces.size() == 3) {
    const auto a = pieceNumber(pieces[1]), b = pieceNumber(pieces[2]);
    if (a && b) {
      lo = {*a, *a, *a};
      hi = {*b, *b, *b};
      return std::nullopt;
    }
  }
  // Pieces after the third are ignored.
  if (pieces.size() >= 3) {
    const auto r = pieceNumber(pieces[0]), g = pieceNumber(pieces[1]), b = pieceNumber(pieces[2]);
    if (r && g && b) return row(*r, *g, *b);
  }
  // Other lines that begin with a letter are passed over as unknown keywords. This has to follow
  // the number check: "nan 0 0" begins with a letter too, but must reach `row` to be refused.
  const char first = pieces.front().front();
  if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) return std::nullopt;
  const QString text = QString::fromUtf8(trimmed);
  return QStringLiteral("a line is not three numbers: \"") + text.left(40) + QLatin1Char('"');
}

}  // namespace

std::variant<KitLookCube, QString> KitLookCube::read(const QByteArray& text) {
  CubeReader reader;
  const char* p = text.constData();
  const char* const end = p + text.size();
  // The end itself is allowed as a start, which gives an empty last line. With "\r\n" the "\r"
  // ends the line and the "\n" yields an empty one, which is skipped.
  while (p <= end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    const char* s = p;
    while (s < lineEnd && (*s == ' ' || *s == '\t')) ++s;
    if (s < lineEnd && *s != '#') {
      std::optional<QString> message;
      float v[3];
      const char c = *s;
      const bool numeric = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
      if (numeric && plainRow(s, lineEnd, v))
        message = reader.row(v[0], v[1], v[2]);
      else
        message = reader.line(QByteArray(s, lineEnd - s));
      if (message) return *message;
    }
    if (lineEnd >= end) break;
    p = lineEnd + 1;
  }
  if (reader.size < 1) return QStringLiteral("no LUT_3D_SIZE line: not a 3D .cube file");
  const size_t n = size_t(reader.size);
  // Three floats make a row. `sample` indexes without checks, so the count must match exactly.
  if (reader.data.size() != 3 * n * n * n)
    return QStringLiteral("expected %1 rows for LUT_3D_SIZE %2, found %3")
        .arg(qulonglong(n * n * n))
        .arg(reader.size)
        .arg(qulonglong(reader.data.size() / 3));
  // The negated comparison also refuses not-a-number limits. `sample` divides by the difference,
  // which therefore has to be above 0.
  for (int i = 0; i < 3; ++i)
    if (!(reader.lo[i] < reader.hi[i])) return QStringLiteral("DOMAIN_MAX must be greater than DOMAIN_MIN");
  KitLookCube cube;
  cube.n = reader.size;
  cube.data = std::move(reader.data);
  cube.lo = reader.lo;
  cube.hi = reader.hi;
  return cube;
}

// Blends the eight grid points around the colour. Input outside the domain takes the value at its
// edge.
LookRGB KitLookCube::sample(const LookRGB& c) const {
  int i0[3], i1[3];
  float f[3];
  for (int ch = 0; ch < 3; ++ch) {
    float t = (c[ch] - lo[ch]) / (hi[ch] - lo[ch]);
    t = t >= 0 ? std::min(t, 1.0f) : 0.0f;  // not-a-number too
    t *= float(n - 1);
    // With n = 3 and domain 0…1, an input of 0.6 gives t = 1.2, so points 1 and 2 with fraction
    // 0.2. An input of 1 gives t = 2; both indexes are then 2, which keeps the read inside the
    // grid.
    i0[ch] = std::min(int(t), n - 1);
    i1[ch] = std::min(i0[ch] + 1, n - 1);
    f[ch] = t - float(i0[ch]);
  }
  // Red runs fastest, then green, then blue. For n = 3, the point r = 1, g = 2, b = 0 is row 7 and
  // starts at float 21.
  auto at = [&](int r, int g, int b, int ch) { return data[size_t(3) * size_t(r + n * (g + n * b)) + size_t(ch)]; };
  LookRGB out;
  for (int ch = 0; ch < 3; ++ch) {
    const int r0 = i0[0], r1 = i1[0], g0 = i0[1], g1 = i1[1], b0 = i0[2], b1 = i1[2];
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // The digits in the names stand for the green and blue side. Four blends along red come first,
    // then two along green and one along blue.
    const float c00 = lerp(at(r0, g0, b0, ch), at(r1, g0, b0, ch), f[0]);
    const float c10 = lerp(at(r0, g1, b0, ch), at(r1, g1, b0, ch), f[0]);
    const float c01 = lerp(at(r0, g0, b1, ch), at(r1, g0, b1, ch), f[0]);
    const float c11 = lerp(at(r0, g1, b1, ch), at(r1, g1, b1, ch), f[0]);
    out[ch] = lerp(lerp(c00, c10, f[1]), lerp(c01, c11, f[1]), f[2]);
  }
  return out;
}

}  // namespace pellavo
