#pragma once
// The picture measures every replay and take check shares: a digest of the
// full picture with a small thumbnail, PSNR of two thumbnails, and a picture
// of a pair side by side with their difference.

#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace pellavo::ReplayLab {

constexpr int kThumbWidth = 480;
constexpr int kThumbHeight = 270;
constexpr qsizetype kThumbBytes = qsizetype(kThumbWidth) * kThumbHeight * 4;

// The checks' one colour space: everything here is sRGB.
WorkingSpace labSRGB();

// A picture context of the checks' own, in labSRGB.
std::shared_ptr<PictureRenderer> makeContext();

struct Fingerprint {
  QString sha;       // SHA-256 of each row's visible bytes, lower-case hex
  QByteArray small;  // 480×270 RGBA, rows of 1,920 bytes, top row first
};

// The picture scaled by 480 / width (a 16:9 picture fills the thumbnail
// exactly); what it does not cover stays zero, what lies past 270 rows is cut.
// The reduction is an area filter, so the same picture gives the same bytes
// on every machine.
Fingerprint fingerprint(const PixelBuffer& picture);

// The fingerprint's thumbnail alone, for checks that only compare by PSNR:
// the digest of a 1080p picture costs about as much as its thumbnail.
QByteArray thumbnail(const PixelBuffer& picture);

// Peak signal-to-noise ratio over the red, green and blue bytes of two RGBA
// buffers, 10·log10(65025 / mean squared error): infinity when identical,
// exactly 0 when either is shorter than 4 bytes or their lengths differ.
double psnr(const QByteArray& a, const QByteArray& b);

// 1440×270: the live thumbnail, the replayed one, and eight times their
// difference clamped to 255. Thumbnails shorter than 480×270×4 write nothing;
// a failed write is not reported.
void writeComparisonPNG(const QByteArray& live, const QByteArray& replayed, const QString& path);
QImage comparisonImage(const QByteArray& live, const QByteArray& replayed);

}  // namespace pellavo::ReplayLab
