#pragma once
// Headless checks of moments: `--momentclip` renders a hold moment over still
// pictures into numbered frames and the effect sound; `--momentlab` searches a
// face, measures the effect sounds under key repeats and draws a sheet of
// every installed moment.

#include "support/CommandLine.h"

#include <QString>

#include <optional>
#include <vector>

class QImage;

namespace pellavo {
class MomentLibrary;
class SFX;

namespace MomentEngine {
class Engine;
}

// None when neither flag is present with its arguments; else the exit status.
// The moments play in `engine`, whose sounds play into `effects`, which the lab mixes.
std::optional<int> momentLabFlags(const CommandLine& line, MomentEngine::Engine& engine, const MomentLibrary& library,
                                  SFX& effects);

// 16-bit PCM WAVE at 48 kHz of interleaved samples clamped to −1…1.
bool writeWave(const std::vector<float>& samples, const QString& path, int channels);

// Frame `index` of the stills (cycled), cover-scaled to width × height; black
// when the picture cannot be read.
QImage momentLabFrame(int index, const QStringList& pictures, int width, int height);

struct MomentListen {
  double seconds = 0;  // until the end of the last audible 10 ms block
  double peak = 0;
};
MomentListen momentLabListen(SFX& effects, double seconds);

}  // namespace pellavo
