#pragma once
// "--looklab <folder> <picture> [amount] [ids]": renders one picture through
// the scene renderer with every installed look, writes a PNG per look and a
// summary sheet "ozet.png", then times each look at 1080p in normal and
// low-power rendering.

#include "engine/model/StudioScene.h"
#include "support/CommandLine.h"

#include <QImage>
#include <QString>

#include <optional>

namespace pellavo {

class LookSource;

// The test scene: the picture filling an image layer, with the look or none.
StudioScene lookLabScene(const std::optional<QString>& lookID, double amount, const QString& picturePath);
// The white label on a rounded dark plate.
QImage lookLabBadge(const QString& text);
// The look's PNG name: its id with "/" and ":" made "_".
QString lookLabFileName(const QString& lookID);
// The mode's entry, over the looks of `source` (the studio's installed ones); none when the flag
// or its two arguments are missing.
std::optional<int> lookLabFlags(const CommandLine& line, const LookSource& source);

namespace forTesting {
// The timing series renders 20 + 200 frames a look at 1080p: minutes on a
// small machine. Tests check the series' shape with a few frames.
void setLookLabSeries(int warmUp, int timed);
}  // namespace forTesting

}  // namespace pellavo
