#pragma once
// Quad plans that exercise every case of the quad renderer (solid, resident
// and buffer sources in each colour form, transforms, fractional clips,
// masks with borders, motion, opacity, a full plan), for comparing the GL
// backend with the CPU one (parity tests and `--perflab parity`).

#include "engine/compositor/Quad.h"

#include <QString>

#include <vector>

namespace pellavo {

struct QuadParityCase {
  QString name;
  QuadPlan plan;
};

std::vector<QuadParityCase> quadParityCases(int width, int height);

}  // namespace pellavo
