#pragma once
// "--threebench DOC [SECONDS] [--fps N] [set:key=value …]": what one 3D
// interaction item costs the studio: frames of a 1920 x 1080 picture composed
// at a steady rate without and then with the item's 3D picture on top, the
// item running in a real engine with simulated chat; one Turkish line per
// measurement. Also the timing summaries the 3D scene measure shares.

#include "kits/interactions/InteractionItem.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class CommandLine;

std::optional<int> runThreeBench(const CommandLine& line);

// "ortalama …, %95 …, en çok …" over the milliseconds; "-" for none.
QString timingSummary(std::vector<double> ms);
// The same without the first 30 values.
QString timingSummaryAfterWarmup(std::vector<double> ms);
// The interaction document at `path` (its assets beside it), named `idPrefix`
// + its base name; none when it does not read, the findings in `report`.
std::optional<std::pair<interaction::InteractionItem, QString>> readLabInteraction(const QString& path,
                                                                                  const QString& idPrefix,
                                                                                  KitReport& report);
// User plus system CPU seconds of the process.
double processCPUSeconds();

}  // namespace pellavo
