#pragma once
// `--runtake OUT THREE INTERACTION [SECONDS] [--bg BACKGROUND]`: a short live
// take with a 3D layer, an interaction, chat and captions, recorded through
// the real live path and then timed in the editor. This build has no 3D
// host: the mode reads and checks its arguments and item documents, writes
// the placeholder camera picture and stops with a line that says the 3D
// layer cannot run here.

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo::RunTakeLab {

struct Arguments {
  QString out;
  QString three;
  QString interaction;
  double seconds = 16;
  std::optional<QString> background;
};

// None when the flag is absent or fewer than three arguments follow it.
std::optional<Arguments> parse(const QStringList& args);

std::optional<int> runTakeFlags(const CommandLine& line);
int run(const Arguments& arguments);

}  // namespace pellavo::RunTakeLab
