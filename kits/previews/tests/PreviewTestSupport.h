#pragma once
// Shared helpers of the kit preview tests.

#include <QImage>
#include <QString>

namespace pellavo::previewtest {

// Where a test writes pictures for a person to look at (not committed).
QString outputFolder();
// Share of pixels whose channels differ by more than `tolerance` levels.
double differingShare(const QImage& a, const QImage& b, int tolerance);
// Compares with the golden picture of that name (PELLAVO_UPDATE_GOLDEN writes it);
// the share of differing pixels, or 1 when the golden is missing.
double goldenDifference(const QImage& picture, const QString& name);
// A clip made with the ffmpeg tool: `frames` frames of 320 × 180 at `fps`.
QString makeClip(int frames, int fps);

}  // namespace pellavo::previewtest
