// Recognised text is whatever a shared screen shows: run the detector over
// arbitrary lines and check that every hit lies on the lines it came from.

#include "sources/screen/scanner/SecretScanner.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace pellavo;

// Lays up to 64 lines of the input out as boxes on a made-up picture and runs detectSecrets over
// them, once per value of strict. The boxes' union is gathered while the lines are built, and each
// hit is held against that union, not against its own line. normalizeWithMap is then checked
// separately on the start of the whole text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList texts = all.split(QLatin1Char('\n'));
  std::vector<SecretScanner::Line> lines;
  RectF bounds;
  for (qsizetype i = 0; i < texts.size() && i < 64; ++i) {
    const QString& text = texts[i];
    // Rows down the picture, some sharing a row, some indented.
    const double cell = 0.004;
    const double x = 0.02 + 0.01 * static_cast<double>(i % 3);
    const double y = 0.95 - 0.014 * static_cast<double>(i - i % 2 * (i % 5 == 1 ? 1 : 0));
    const int n = static_cast<int>(text.size());
    SecretScanner::Line line;
    line.text = text;
    line.box = RectF(x, y, cell * std::max(1, n), 0.012);
    // Covers characters a up to but not including b; an empty or outside range has no box.
    line.part = [x, y, cell, n](int a, int b) -> std::optional<RectF> {
      if (a < 0 || a >= b || b > n) return std::nullopt;
      return RectF(x + a * cell, y, (b - a) * cell, 0.012);
    };
    bounds = lines.empty() ? line.box : bounds.united(line.box);
    lines.push_back(std::move(line));
  }
  const QStringList known{SecretScanner::normalize(texts.value(0).left(24))};
  for (bool strict : {false, true}) {
    for (const SecretScanner::Hit& hit : detectSecrets(lines, strict, known)) {
      if (!std::isfinite(hit.box.minX()) || !std::isfinite(hit.box.maxY()) || !std::isfinite(hit.cell)) std::abort();
      // The margin absorbs floating-point rounding.
      if (hit.box.minX() < bounds.minX() - 1e-9 || hit.box.maxX() > bounds.maxX() + 1e-9 ||
          hit.box.minY() < bounds.minY() - 1e-9 || hit.box.maxY() > bounds.maxY() + 1e-9)
        std::abort();
      if (hit.kind.isEmpty()) std::abort();
    }
  }
  const auto [normal, positions] = normalizeWithMap(all.left(4096));
  // Positions must strictly rise, so no two entries share one.
  for (size_t i = 1; i < positions.size(); ++i)
    if (positions[i] <= positions[i - 1]) std::abort();
  return 0;
}
