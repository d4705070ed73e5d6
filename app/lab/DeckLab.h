#pragma once
// The deck lab: the phone pairing sheet in each of its states and both
// appearances, written to PNG files without a phone and without the studio's
// own phone server; or, with PELLAVO_DECKLAB_LIVE set, one window that plays a
// scripted pairing while its frames are written as a timed series.

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo {

// "--decklab <folder>": creates the folder, runs the lab and gives status 0.
// None when the flag is absent or is the last argument.
std::optional<int> updateLabFlags(const CommandLine& line);

// The snapshot lab; returns how many pictures it wrote.
int deckLab(const QString& folder);

// The live lab's placement from PELLAVO_DECKLAB_LIVE: the settings card only for exactly "settings".
bool deckLabLiveInSettings(const QString& value);

// Dispatches every event that arrives during `seconds`; returns at once for 0 or less.
void labPumpEvents(double seconds);

// "kare-%03d-%05d.png": the frame index and the whole milliseconds since the capture began.
QString labFrameName(int index, qint64 milliseconds);

}  // namespace pellavo
