#pragma once
// Picture comparison of the replay checks.

#include <QByteArray>

namespace pellavo::ReplayLab {

// Peak signal-to-noise ratio over the red, green and blue bytes of two RGBA
// buffers, 10·log10(65025 / mean squared error): infinity when identical,
// exactly 0 when either is shorter than 4 bytes or their lengths differ.
double psnr(const QByteArray& a, const QByteArray& b);

}  // namespace pellavo::ReplayLab
