// The monitor's capsule buttons: the half-black plate is drawn in strips of
// rows, which must meet without a seam and look as the plate drawn whole; the
// title, shaped once, shows whatever lies beneath, as drawn afresh, and a new
// title at once.

#include "studio/stage/StageCapsule.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace pellavo {
namespace {

QImage over(StageCapsule& capsule, const QColor& ground) {
  QImage painted(capsule.size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(ground);
  capsule.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  return painted;
}

int worstDifference(const QImage& a, const QImage& b, bool plateOnly) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      // Away from the symbol and the title: both ends and the rows above and below them.
      if (plateOnly && x >= 10 && x < a.width() - 10 && y >= 5 && y < a.height() - 5) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
    }
  return worst;
}

// Each ground in turn under the same capsule, as a moving monitor gives it:
// the plate shows each one through it as the plate drawn whole over it does.
TEST(StageCapsule, ThePlateLooksAsDrawnWhole) {
  StageCapsule capsule(QStringLiteral("Düzenle"), QStringLiteral("slider.horizontal.3"));
  const QSize size = capsule.size();
  ASSERT_GE(size.height(), 20);
  for (const QColor& ground : {QColor(90, 140, 60), QColor(230, 30, 200), QColor(10, 10, 10)}) {
    SCOPED_TRACE(ground.name().toStdString());
    const QImage painted = over(capsule, ground);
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
    // A doubled or a missing row between strips would be dozens of levels off,
    // the ground kept from an earlier paint more than that.
    EXPECT_LE(worstDifference(painted, whole, true), 1);
  }
}

// The title shaped once and drawn again on each paint looks as the title
// laid out and drawn afresh over the plate, within a level.
TEST(StageCapsule, TheTitleShapedOnceLooksAsDrawnAfresh) {
  for (const QColor& ground : {QColor(90, 140, 60), QColor(250, 250, 250), QColor(10, 10, 10)}) {
    SCOPED_TRACE(ground.name().toStdString());
    StageCapsule capsule(QStringLiteral("Düzenle"), QStringLiteral("slider.horizontal.3"));
    const QImage painted = over(capsule, ground);
    QImage direct(capsule.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(ground);
    {
      QPainter p(&direct);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      const QRectF box(QPointF(0, 0), QSizeF(capsule.size()));
      const double radius = look::capsuleRadius(box);
      look::fillRounded(p, box, radius, QColor(0, 0, 0, 153));
      look::strokeInside(p, box, radius, QColor(255, 255, 255, 38), 0.75);
      const double px = 11, side = gfx::symbolBoxForText(px);
      double x = box.left() + 10;
      gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), QStringLiteral("slider.horizontal.3"),
                      Qt::white, gfx::UiWeight::semibold);
      x += side + 5;
      p.setFont(gfx::uiFont(px, gfx::UiWeight::medium));
      p.setPen(Qt::white);
      p.drawText(QRectF(x, box.top(), box.right() - 10 - x + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("Düzenle"));
    }
    EXPECT_LE(worstDifference(painted, direct, false), 1);
  }
}

TEST(StageCapsule, ANewTitleIsShownAtOnce) {
  const QColor ground(90, 140, 60);
  StageCapsule capsule(QStringLiteral("Düzenle"), QStringLiteral("slider.horizontal.3"));
  const QImage before = over(capsule, ground);
  capsule.setTitle(QStringLiteral("Katmanlar"));
  StageCapsule fresh(QStringLiteral("Katmanlar"), QStringLiteral("slider.horizontal.3"));
  ASSERT_EQ(capsule.size(), fresh.size());
  EXPECT_EQ(worstDifference(over(capsule, ground), over(fresh, ground), false), 0);
  capsule.setTitle(QStringLiteral("Düzenle"));
  EXPECT_EQ(worstDifference(over(capsule, ground), before, false), 0);
}

}  // namespace
}  // namespace pellavo
