#pragma once
// What the speed, look and window checks of `--brolllab` share beyond the
// harness: picture comparisons that read −1 without a picture, the wait for
// an import and the look the checks apply.

#include "editor/model/EditorEdit.h"
#include "vision/looks/Look.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

class EditorDocument;

namespace BrollLab {

using LabFrame = std::optional<QImage>;

// PSNR of one region (fractions from the top left) of two pictures, over R,
// G and B of their 320-pixel-wide copies; −1 when either is missing.
double labPSNR(const LabFrame& a, const LabFrame& b, double x, double y, double w, double h);
double labFramePSNR(const LabFrame& a, const LabFrame& b);

// The media items of one imported file, polled every 0.05 s for at most 10 s;
// empty when the import gave nothing in that time.
std::vector<QUuid> importAndWait(EditorDocument& doc, const QString& path);

// The look titled "Noir", else the first look; none with no look at all.
std::optional<Look> lookPick(const std::vector<Look>& looks);

}  // namespace BrollLab
}  // namespace pellavo
