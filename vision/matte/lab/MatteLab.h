#pragma once
// "--mattelab <mode> <input> <output folder>": runs the person-segmentation
// engines over one test sequence and measures time per frame, flicker per
// stretch and, on synthetic sequences, the error along the true edge. Prints
// one line per engine and writes "rapor.txt", "sayfa.png" and (synthetic)
// "bas.png". Modes beginning with "synth" make the sequence from one still of
// a person (they need the recurrent model); any other mode reads a folder of
// frames.

#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"
#include "support/CommandLine.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::matte {

struct MatteLabSegment {
  QString name;
  int from = 0, to = 0;  // half-open
};

struct MatteLabSequence {
  std::vector<PixelBufferRef> frames;
  std::optional<std::vector<std::pair<double, double>>> motion;
  std::optional<std::vector<Picture>> truth;
  std::optional<std::vector<RectF>> heads;
  std::vector<int> samples;
  std::vector<MatteLabSegment> segments;
  std::optional<Picture> plate;
};

// Samples and the one segment of a folder of n frames.
void matteLabFolderShape(MatteLabSequence& sequence);
MatteLabSequence matteLabFolder(const QString& folder);
std::optional<MatteLabSequence> matteLabSynthetic(const QString& still, bool wide);
// Prints and writes the comparison; returns the report text.
QString matteLabCompare(const MatteLabSequence& sequence, const QString& outputFolder);

// The mode table's entry: none when the flag or its three arguments are
// missing; otherwise the exit status (0: compared, 1: "dizi okunamadı").
std::optional<int> matteLabFlags(const CommandLine& line);

}  // namespace pellavo::matte
