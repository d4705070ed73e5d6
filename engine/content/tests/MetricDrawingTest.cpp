/*
 * Draws metrics as a number, a bar and a ring and checks the resulting pixels. Most tests take
 * plainMetric, pair it with a MetricFrame (texts, progress, time since the last change, size of
 * that change), call drawMetric and read the buffer through metricImage. The last test goes the
 * whole way instead: a JSON value served locally is polled by the store, published in its live
 * snapshot and drawn by the renderer's metric part. The pictures saved to the output folder are
 * for viewing and are not compared with anything.
 */
#include "engine/content/MetricDrawing.h"
#include "engine/content/tests/ContentTestSupport.h"
#include "engine/livedata/DataSources.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/livedata/testing/DataStandIn.h"
#include "test/support/WaitUntil.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::contenttest;

namespace {

// The first QImage only wraps the buffer's memory. Converting it to another format makes a
// separate copy, so the result stays valid once the buffer is gone. It also undoes the
// premultiplication, so the colour checks see straight channel values.
QImage metricImage(const PixelBufferRef& buffer) {
  return QImage(buffer->plane(0), buffer->width(), buffer->height(), buffer->bytesPerRow(0),
                QImage::Format_ARGB32_Premultiplied)
      .convertToFormat(QImage::Format_ARGB32);
}

Metric plainMetric(Metric::Display display) {
  Metric m;
  m.display = display;
  m.style.size = 40;
  m.style.shadow = false;
  m.style.color = RGBA{1, 1, 1, 1};
  m.accent = RGBA{0, 0, 1, 1};    // blue fill
  m.track = RGBA{1, 0, 0, 1};     // red track
  // These extras would add ink or change the figure's size, so a test that wants one switches it
  // on itself.
  m.pulse = m.arrow = m.bubble = false;
  return m;
}

// White text passes neither this check nor the next: its red is too high for the accent and its
// blue too high for the track.
bool isAccent(QRgb p) { return qBlue(p) > 200 && qRed(p) < 110 && qGreen(p) < 110 && qAlpha(p) > 200; }
bool isTrack(QRgb p) { return qRed(p) > 200 && qBlue(p) < 60 && qAlpha(p) > 200; }

// The columns where any pixel is inked, as [first, last].
std::pair<int, int> inkedColumns(const QImage& image) {
  // The range starts inverted, so an image without ink gives {width, −1}. A caller computing last
  // − first + 1 then gets a negative width, −600 for an image 600 wide.
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 40) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

}  // namespace

TEST(MetricDrawing, BarFillStartsAsAFullCapsuleAndFollowsProgress) {
  const Metric m = plainMetric(Metric::Display::bar);
  // F = 16: the text row fits, the bar is 60 − 24.8 = 35.2 high at the bottom.
  struct Case {
    double progress;
    int filledUpTo;  // last column that must be fill
    int trackFrom;   // first column that must be track
  };
  // A fill that shows at all is at least as wide as the bar is high: 0.01 of 800 is only 8, yet
  // the fill spans 35.2. Progress 0 draws no fill. 0.125 ends at 100 and 0.75 at 600, and the
  // limits stay 10 columns away on either side because the fill's end is round.
  const Case cases[] = {{0, -1, 10}, {0.01, 26, 40}, {0.125, 90, 110}, {0.75, 590, 610}};
  for (const Case& c : cases) {
    // A time of 1e9 puts the change so far back that no animation is left in the picture.
    const MetricFrame frame{QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("+0"), c.progress, 1e9, 0};
    const QImage image = metricImage(drawMetric(m, frame, 800, 60, 1));
    image.save(rendertest::outputFolder() + QStringLiteral("/metric-bar-%1.png").arg(c.progress));
    const int row = 60 - 6;  // near the bar's bottom, under the percent mark
    // Starting at 10 clears the bar's round left end. For progress 0 the limit of −1 keeps this
    // loop from running.
    for (int x = 10; x <= c.filledUpTo; x += 4) EXPECT_TRUE(isAccent(image.pixel(x, row))) << c.progress << " " << x;
    for (int x = c.trackFrom; x < 790; x += 4) EXPECT_TRUE(isTrack(image.pixel(x, row))) << c.progress << " " << x;
  }
}

TEST(MetricDrawing, PercentMarkRoundsHalvesUp) {
  // 0.005 and 0.125 are 0.5 and 12.5 percent; rounding halves to even would give 0 and 12 instead
  // of 1 and 13.
  const std::pair<double, const char*> cases[] = {{0, "%0"}, {0.005, "%1"}, {0.125, "%13"}, {0.994, "%99"}, {1, "%100"}};
  for (const auto& [progress, text] : cases) EXPECT_EQ(metricPercentText(progress), QString::fromLatin1(text));
}

TEST(MetricDrawing, BarWithoutRoomForTextFillsTheHeight) {
  const Metric m = plainMetric(Metric::Display::bar);
  const MetricFrame frame{QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("+0"), 0, 1e9, 0};
  const QImage image = metricImage(drawMetric(m, frame, 800, 40, 1));  // 3F = 48 > 40
  // Row 3 would lie above the bar if a text row were still kept there, as it is at a height of 60,
  // where the bar begins at 24.8.
  EXPECT_TRUE(isTrack(image.pixel(400, 3)));
  EXPECT_TRUE(isTrack(image.pixel(400, 36)));
}

TEST(MetricDrawing, RingAtOneIsAFullAccentCircle) {
  const Metric m = plainMetric(Metric::Display::ring);
  const MetricFrame full{QString(), QString(), QString(), 1, 1e9, 0};
  // The band is 17 wide around radius 89.5, so it covers radii 81 to 98. The four points below lie
  // near its middle at the top, bottom, left and right.
  const QImage image = metricImage(drawMetric(m, full, 300, 200, 1));
  // D = 200, B = 17, R = 89.5 about (150, 100).
  for (const QPoint p : {QPoint(150, 11), QPoint(150, 189), QPoint(61, 100), QPoint(239, 100)})
    EXPECT_TRUE(isAccent(image.pixel(p))) << p.x() << "," << p.y();
  // The top point is tested again at progress 0, where not even a dot of accent may remain.
  const MetricFrame none{QString(), QString(), QString(), 0, 1e9, 0};
  const QImage empty = metricImage(drawMetric(m, none, 300, 200, 1));
  EXPECT_TRUE(isTrack(empty.pixel(150, 11)));
}

TEST(MetricDrawing, PulseScalesTheFigureAndSettles) {
  Metric m = plainMetric(Metric::Display::number);
  m.pulse = true;
  auto widthAt = [&](double t, double change) {
    const MetricFrame f{QStringLiteral("8888"), QString(), QStringLiteral("+5"), 0, t, change};
    const auto [first, last] = inkedColumns(metricImage(drawMetric(m, f, 600, 200, 1)));
    return double(last - first + 1);
  };
  // The resting width that the animated ones are divided by: no change, and long after any.
  const double still = widthAt(1e9, 0);
  EXPECT_NEAR(widthAt(0, 5) / still, 1.16, 0.03);
  // Exact equality works because the widths are whole pixel counts and the pulse is over by 0.8.
  EXPECT_DOUBLE_EQ(widthAt(0.8, 5), still);
  m.display = Metric::Display::ring;
  auto ringInk = [&](double t) {
    const MetricFrame f{QStringLiteral("8888"), QString(), QStringLiteral("+5"), 0, t, 5};
    // Progress is 0 and the track is made transparent, so only the figure leaves ink. Otherwise
    // the ring, which is wider, would be measured instead.
    Metric bare = m;
    bare.track = RGBA{0, 0, 0, 0};
    const auto [first, last] = inkedColumns(metricImage(drawMetric(bare, f, 400, 400, 1)));
    return double(last - first + 1);
  };
  EXPECT_NEAR(ringInk(0) / ringInk(0.8), 1.14, 0.03);
}

TEST(MetricDrawing, ChangesTintUpGreenAndDownRed) {
  Metric m = plainMetric(Metric::Display::number);
  m.arrow = true;
  auto dominant = [&](double change) {
    const MetricFrame f{QStringLiteral("88"), QString(), QStringLiteral("+5"), 0, 0, change};
    const QImage image = metricImage(drawMetric(m, f, 300, 200, 1));
    // White adds the same to both sums, so a difference can only come from the tint. Pixels below
    // alpha 250, such as soft edges, are left out.
    double red = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) < 250) continue;
        red += qRed(p);
        green += qGreen(p);
      }
    return std::pair{red, green};
  };
  const auto [upRed, upGreen] = dominant(5);
  // The up colour alone has about 4.3 times as much green as red (0.82 / 0.19), the down colour
  // about 3.7 times as much red as green. A factor of 1.5 leaves room for untinted parts.
  EXPECT_GT(upGreen, upRed * 1.5);
  const auto [downRed, downGreen] = dominant(-5);
  EXPECT_GT(downRed, downGreen * 1.5);
  // The three pictures mid-animation, on a dark ground, for a person to look at.
  QImage sheet(1200, 260, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(20, 22, 28));
  {
    // The inner block ends the painter before the sheet is saved.
    QPainter p(&sheet);
    Metric number = m;
    number.label = QStringLiteral("Takipçi");
    number.bubble = number.style.shadow = true;
    const MetricFrame up{QStringLiteral("1.240"), QString(), QStringLiteral("+12"), 0, 0.5, 12};
    p.drawImage(0, 0, metricImage(drawMetric(number, up, 400, 260, 1)));
    Metric ring = plainMetric(Metric::Display::ring);
    ring.label = QStringLiteral("Hedef");
    ring.bubble = true;
    ring.track = RGBA{1, 1, 1, 0.16};
    const MetricFrame down{QStringLiteral("%62"), QString(), QStringLiteral("−4"), 0.62, 0.4, -4};
    p.drawImage(400, 0, metricImage(drawMetric(ring, down, 400, 260, 1)));
    Metric bar = plainMetric(Metric::Display::bar);
    bar.label = QStringLiteral("Bağış");
    bar.bubble = bar.style.shadow = true;
    bar.track = RGBA{1, 1, 1, 0.16};
    const MetricFrame rise{QStringLiteral("₺750"), QStringLiteral("₺1.000"), QStringLiteral("+50"), 0.75, 0.5, 50};
    // Starts at 810 and is 380 wide, so it ends at 1190, inside the 1200 of the sheet.
    p.drawImage(400 * 2 + 10, 100, metricImage(drawMetric(bar, rise, 380, 60, 1)));
  }
  sheet.save(rendertest::outputFolder() + QStringLiteral("/metric-samples.png"));
  EXPECT_EQ(metricUpColor(), QColor::fromRgbF(0.19f, 0.82f, 0.35f));
  EXPECT_EQ(metricDownColor(), QColor::fromRgbF(1.0f, 0.27f, 0.23f));
}

// A JSON address served locally, polled by the store, drawn by the renderer's
// metric part from the store's published snapshot: a goal of 100 at 75 fills three quarters.
TEST(MetricDrawing, PolledValueDrivesABarOnProgram) {
  QTemporaryDir folder;
  pellavo::testing::DataStandIn server;
  // The reply is set before the source is added, so the first poll already finds the value.
  server.reply("/hedef", {200, R"({"hedef": {"sayi": 75}})"});
  DataSources store(folder.filePath(QStringLiteral("datasources.json")));
  store.init();
  store.add(DataSource{QUuid::createUuid(), QStringLiteral("bagis"), server.url("/hedef"), 5});
  const std::shared_ptr<LiveSnapshot> live = store.live();
  // Polling runs on its own schedule, so drawing has to wait until the number is in the snapshot.
  // Its path is the source's name followed by the JSON keys.
  ASSERT_TRUE(pellavo::test::waitUntil([&live] { return live->number(QStringLiteral("bagis.hedef.sayi")) == 75.0; }));

  RendererServices services = RendererServices::defaults();
  installRendererContent(services, nullptr, nullptr, live);
  SceneRenderer r(services);
  Metric m = plainMetric(Metric::Display::bar);
  m.path = QStringLiteral("bagis.hedef.sayi");
  m.goal = 100;
  const auto picture = DrawnContent::metricPart(r, QUuid::createUuid(), m, RectF(0, 0, 800, 60), 1, 10);
  ASSERT_TRUE(picture);
  const QImage image = contenttest::imageOf(*picture, 800, 60).convertToFormat(QImage::Format_ARGB32);
  // 75 of 100 fills 600 of the 800 columns. The two points lie 20 to either side of that edge,
  // clear of the fill's round end.
  EXPECT_TRUE(isAccent(image.pixel(580, 54)));
  EXPECT_TRUE(isTrack(image.pixel(620, 54)));
  image.save(rendertest::outputFolder() + QStringLiteral("/metric-bar-75.png"));
}
