// The monitor's capsule buttons: the half-black plate is drawn in strips of
// rows, which must meet without a seam and look as the plate drawn whole.

#include "studio/stage/StageCapsule.h"
#include "studio/widgets/LookPainting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace pellavo {
namespace {

TEST(StageCapsule, ThePlateLooksAsDrawnWhole) {
  StageCapsule capsule(QStringLiteral("Düzenle"), QStringLiteral("slider.horizontal.3"));
  const QSize size = capsule.size();
  ASSERT_GE(size.height(), 20);
  const QColor ground(90, 140, 60);
  QImage painted(size, QImage::Format_ARGB32_Premultiplied);
  painted.fill(ground);
  capsule.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

  QImage whole(size, QImage::Format_ARGB32_Premultiplied);
  whole.fill(ground);
  {
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size));
    const double radius = look::capsuleRadius(box);
    look::fillRounded(p, box, radius, QColor(0, 0, 0, 153));
    look::strokeInside(p, box, radius, QColor(255, 255, 255, 38), 0.75);
  }
  // Away from the symbol and the title: both ends and the rows above and below them.
  int worst = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      if (x >= 10 && x < size.width() - 10 && y >= 5 && y < size.height() - 5) continue;
      const QRgb a = painted.pixel(x, y), b = whole.pixel(x, y);
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
  // A doubled or a missing row between strips would be dozens of levels off.
  EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace pellavo
