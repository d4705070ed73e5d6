/*
 * Draws a still picture into a BGRA buffer and keeps the widest face the finder's detector reports
 * there; the centre lookup is the same search reduced to x.
 */
#include "shorts/preview/ShortsFaces.h"

#include "platform/picture/ImageCover.h"
#include "platform/picture/PixelBuffer.h"
#include "shorts/finder/ShortAI.h"


namespace pellavo::shorts {

std::optional<ShortInfo::FaceKey> faceBox(const std::optional<QImage>& picture) {
  if (!picture || picture->isNull()) return std::nullopt;
  // The buffer takes the picture's own size, so covering it crops nothing and fractions found
  // there hold for the picture.
  const PixelBufferRef buffer = PixelBuffer::make(picture->width(), picture->height(), PixelFormat::bgra);
  if (!buffer) return std::nullopt;
  drawImageCovering(*picture, *buffer);
  std::optional<ShortInfo::FaceKey> widest;
  for (const ShortGroup::Seen& s : ShortGroup::frameFaces(*buffer, 0))
    if (!widest || s.w > widest->w) widest = ShortInfo::FaceKey{0, s.x, s.y, s.w, s.h};
  return widest;
}

std::optional<double> faceCenterX(const std::optional<QImage>& picture) {
  if (const auto box = faceBox(picture)) return box->x;
  return std::nullopt;
}

}  // namespace pellavo::shorts
