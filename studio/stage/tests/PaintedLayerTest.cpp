// A frame layer kept as a picture over a live view: whatever part of it a
// repaint asks for, the window holds what the layer drawn afresh gives.

#include "studio/stage/PaintedLayer.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pellavo {
namespace {

// A ground that changes on every paint, as a picture view under the frame does.
class Ground : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter p(this);
    for (int y = 0; y < height(); y += 10)
      p.fillRect(QRect(0, y, width(), 10), QColor::fromHsv((y * 3 + paints * 40) % 360, 200, 180));
  }
};

void frame(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(box.adjusted(1, 1, -1, -1), 14, 14);
  p.setPen(QPen(QColor(255, 255, 255, 120), 2));
  p.drawPath(outline);
  p.fillRect(QRectF(box.right() - 60, box.top() + 8, 40, 12), QColor(255, 40, 40, 200));  // a badge inside
}

// The largest difference of a channel; a pixel of the frame left out is
// dozens of levels off, a frame laid over from its picture a level or two.
int worst(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

struct Window {
  explicit Window(bool kept) {
    ground.resize(300, 200);
    layer = new PaintedLayer(frame, &ground);
    layer->setGeometry(ground.rect());
    if (kept) layer->setCacheKey([] { return QStringLiteral("k"); });
    ground.show();
  }
  QImage shown() const {
    return ground.screen()->grabWindow(ground.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  Ground ground;
  PaintedLayer* layer = nullptr;
};

TEST(PaintedLayer, AKeptFrameShowsAsDrawnForAnyPartRepainted) {
  Window kept(true), fresh(false);
  ASSERT_TRUE(test::waitUntil([&] { return kept.ground.paints > 0 && fresh.ground.paints > 0; }));
  struct Case {
    const char* what;
    QRect part;
  };
  const Case cases[] = {
      {"all of it", QRect(0, 0, 300, 200)},
      {"the middle, where the frame is clear", QRect(60, 50, 180, 100)},
      {"a rounded corner", QRect(0, 0, 40, 40)},
      {"a tall strip down the left edge", QRect(0, 0, 20, 200)},
      {"across the badge", QRect(200, 0, 100, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = kept.ground.paints, freshBefore = fresh.ground.paints;
    kept.ground.update(c.part);
    fresh.ground.update(c.part);
    ASSERT_TRUE(test::waitUntil([&] { return kept.ground.paints > before && fresh.ground.paints > freshBefore; }));
    ASSERT_EQ(kept.ground.paints - before, fresh.ground.paints - freshBefore);
    const QImage a = kept.shown(), b = fresh.shown();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LE(worst(a, b), 2);
  }
}

}  // namespace
}  // namespace pellavo
