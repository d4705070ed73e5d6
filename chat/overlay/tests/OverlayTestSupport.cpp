/*
 * Renders pictures to images and reads single pixels from them.
 */
#include "chat/overlay/tests/OverlayTestSupport.h"

#include "platform/picture/PictureRenderer.h"

namespace pellavo::test {

QImage renderPixels(const Picture& picture, int width, int height) {
  return PictureRenderer(WorkingSpace::srgb, 2).renderImage(picture, RectF(0, 0, width, height));
}

// Image rows run top-down: y = 950 of 1080 reads row 129.
QColor planePixel(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

}  // namespace pellavo::test
