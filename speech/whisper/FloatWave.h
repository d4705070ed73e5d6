#pragma once
// One-channel 32-bit float WAVE files, as the self-test and the labs write them.

#include <QString>

#include <vector>

namespace pellavo {

// Writes `samples` at `rate` Hz (replacing the file); false when it cannot.
bool writeFloatWave(const QString& path, const std::vector<float>& samples, int rate = 16000);

}  // namespace pellavo
