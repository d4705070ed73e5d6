#pragma once
// The secret lab ("--secretlab"): a headless check of the secret guard for
// developers. It draws 2560×1600 screens of code and terminal lines, some with
// made-up secrets of well-known shapes and many with only secret-like words,
// hands them to the real guard's pass, and prints how many secrets were
// covered, how many harmless lines were covered wrongly and how long it took.
// It asserts nothing and always ends with status 0.

#include "platform/picture/Geometry.h"
#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class CommandLine;
class Defaults;

namespace SecretLab {

struct Row {
  QString text;
  std::optional<QString> secret;  // the part the guard must cover
  QString kind;                   // "başlık" marks a heading row; empty for plain rows
};

struct Screen {
  PixelBufferRef buffer;
  std::vector<std::pair<RectF, QString>> secrets;  // where each secret lies, with its row's kind
  std::vector<std::pair<RectF, QString>> plain;    // where each plain line lies, with its text
};

QString randomText(int count, const QString& alphabet, uint64_t& state);
std::vector<Row> fixtureRows(uint64_t& state);
std::vector<Row> keyBlockRows(uint64_t& state);
std::vector<Row> decoyLines();
// The 55 rows of the full check: key block, fixture and decoy rows in turn, the last decoys.
std::vector<Row> screenRows(uint64_t seed);

// Rows drawn in the dark or light theme at `fontSize` points (twice as many
// pixels), moved up by `offset` pixels; none when no picture could be had.
std::optional<Screen> render(const std::vector<Row>& rows, bool dark, const std::shared_ptr<PixelBufferPool>& pool,
                             double fontSize, double offset);

// Share of 60 points along the rectangle's middle that lie inside a mask.
double coverage(const RectF& rect, const std::vector<RectF>& masks);

// The full check, then the sequences and the band test.
void run(const QString& folder, Defaults& defaults);
// The guard over one screenshot, against a list of secrets that must no longer be readable.
void runImage(const QString& folder, const QString& imagePath, const QString& expectationsPath, Defaults& defaults);

// Whether `secret` (normalised) still appears, eight characters at a time, in `read`.
bool stillReadable(const QString& read, const QString& secret);

}  // namespace SecretLab

// "--secretlab <folder>" runs the full check; "--secretlab <folder> <image>
// <expectations>" the single-image check. None when the flag is absent or
// has no folder after it. The guard is made over `defaults`, as the studio's is.
std::optional<int> secretLabFlags(const CommandLine& line, Defaults& defaults);

}  // namespace pellavo
