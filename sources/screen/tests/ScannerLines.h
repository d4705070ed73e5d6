#pragma once
// Recognised lines made by hand: a monospaced line whose characters share its
// box's width equally, so a character range has an exact box.

#include "sources/screen/scanner/SecretScanner.h"

namespace pellavo::test {

inline SecretScanner::Line monoLine(const QString& text, double x, double y, double cell = 0.005,
                                    double height = 0.02) {
  SecretScanner::Line line;
  line.text = text;
  const int n = static_cast<int>(text.size());
  line.box = RectF(x, y, cell * std::max(1, n), height);
  line.part = [x, y, cell, height, n](int a, int b) -> std::optional<RectF> {
    if (a < 0 || a >= b || b > n) return std::nullopt;
    return RectF(x + a * cell, y, (b - a) * cell, height);
  };
  return line;
}

}  // namespace pellavo::test
