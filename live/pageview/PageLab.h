#pragma once
// "--pagelab <folder> <picture> paket=<draft> [sayfa=<name>] [zengin] [x|kick]
// [yerlesim]": plays a page kit draft through the whole page-view show at
// fixed scene times around a still picture, writes contact sheets and frames
// as PNG, prints the fonts and timings, and exits.

#include "kits/page/PageCheck.h"
#include "support/CommandLine.h"

#include <optional>

namespace pellavo {

enum class PageLabLook { youtube, x, kick };
// The lab's sample data and feed; the last three messages arrive at 101.5, 102.3 and 103.1.
PageSample pageLabSample(bool rich, PageLabLook look);

// The mode table's entry; none when the flag or its two arguments are missing.
std::optional<int> pageLabFlags(const CommandLine& line);

}  // namespace pellavo
