/*
 * Builds a random frame line, writes it, parses the bytes as general JSON and compares the result
 * with the original field by field. The trial number decides which optional fields are present and
 * the generator supplies the values, so the same number and generator state build the same line
 * again.
 */
#include "engine/compositor/lab/TakeLineCheck.h"

#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"

#include <QJsonDocument>

#include <cmath>

namespace pellavo {

namespace {

// 0 at multiples of 9; tiny values at multiples of 5, where shortest texts are longest.
std::vector<float> randomLevels(int start, int end, std::mt19937_64& random) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> levels;
  for (int i = start; i < end; ++i) {
    if (i % 9 == 0) {
      levels.push_back(0);
      continue;
    }
    const float v = unit(random);
    levels.push_back(i % 5 == 0 ? v * 0.000001f : v);
  }
  return levels;
}

// The differing divisors mix present and absent fields: trial 4 has `s`, `lp` and `src`, trial 3
// has none of them, and trial 0 has `lp` and `src` without `s`.
TakeFormat::Line sampleLine(int i, std::mt19937_64& random) {
  TakeFormat::Line line;
  line.k = QStringLiteral("frame");
  // A whole number of 2^-53 steps from 0 to 1, both ends included, which a double holds exactly.
  const double u = double(std::uniform_int_distribution<uint64_t>(0, uint64_t(1) << 53)(random)) * std::ldexp(1.0, -53);
  line.t = u * 100000 + (i % 7 != 0 ? 0.123456789 : 0.0);
  if (i % 3 != 0) line.s = std::uniform_int_distribution<int64_t>(0, 5000)(random);
  if (i % 4 == 0) line.lp = true;
  if (i % 2 == 0) {
    const int64_t serial = std::uniform_int_distribution<int64_t>(0, 1'000'000'000'000)(random);
    // The quote and the backslash in the key make the writer escape it and the reader undo that.
    line.src = std::map<QString, std::array<int64_t, 2>>{{QStringLiteral("cam\"\\ %1").arg(i), {i, serial}},
                                                         {QStringLiteral("screen:1"), {1, 2}}};
  }
  line.a = randomLevels(0, 54, random);
  return line;
}

}  // namespace

// An empty result means success. Each failure after writing returns the text itself, so the caller
// can print the offending line.
std::optional<QString> takeLineTrial(int i, std::mt19937_64& random) {
  const TakeFormat::Line written = sampleLine(i, random);
  const std::optional<QByteArray> bytes = Take::writeFrameLine(written);
  if (!bytes) return QStringLiteral("(yazılamadı)");
  const QString text = QString::fromUtf8(*bytes);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError) return text;
  const std::optional<TakeFormat::Line> read = TakeFormat::Line::fromJson(document.object());
  if (!read) return text;
  // Floating-point values are compared exactly, without a tolerance: the written digits must
  // restore the same bits, apart from the sign of zero.
  const bool same = read->k == written.k && read->t && read->t == written.t && read->s == written.s &&
                    read->lp == written.lp && read->src == written.src && read->a == written.a;
  if (!same) return text;
  return std::nullopt;
}

}  // namespace pellavo
