#pragma once
// "--weblab": how many frames a second a page drawn by the web engine still
// makes in each window situation, how fast its picture can be taken, what
// the engine's processes cost and how the studio's own interaction drawing
// compares ("sonuc.txt"); with "hold" one load kept running for a while,
// with "dump" the quiz replay's frames written as a display list.
//
//   --weblab <page folder> <output folder>
//   --weblab dump <file> [seconds]
//   --weblab hold native|copy [seconds]
//   --weblab hold webkit <page folder> [seconds]
//
// This header names no web engine type: the studio's entry includes it.

#include "support/CommandLine.h"

#include <QStringList>

#include <optional>

namespace pellavo::WebLayerLab {

// The flag's place and its two arguments; none when it is absent or has
// fewer than two arguments after it.
struct LabArguments {
  QString first, second;
  qsizetype at = 0;
  static std::optional<LabArguments> find(const QStringList& arguments);
};

// Seconds of a hold form: the whole command line's last argument when it
// reads as a number, else 25.
double holdSeconds(const QStringList& arguments);

// Before the application object exists, for --weblab only: the engine's
// scheme and flags.
void prepare(const CommandLine& line);

// The mode table's entry.
std::optional<int> webLayerLab(const CommandLine& line);

}  // namespace pellavo::WebLayerLab
