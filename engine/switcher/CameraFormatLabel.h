#pragma once
// The one short label of a capture size and rate, shared by the camera list
// and the capture-format service.

#include <QString>

namespace pellavo::CameraFormat {

// Such as 1080p30 or 4K30: the short side names the size ("4K" from 2160
// lines, "1440p" for 1440 to 1599), and a rate within 2 of the nearest common
// one (24, 25, 30, 50, 60, 120) is shown as that one; no rate below 1.
QString label(int width, int height, double fps);

}  // namespace pellavo::CameraFormat
