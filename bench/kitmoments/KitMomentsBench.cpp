// Look and moment kits on the CPU: reading a 65-point .cube file, grading the
// 729 grid colours of the look check through a chain of steps, and drawing a
// moment overlay of three emitters with 80 particles each over a 1920×1080
// frame (expected: a few milliseconds).
//
//   kit_moments_bench [--rounds N]

#include "bench/BenchFigures.h"
#include "kits/looks/KitLook.h"
#include "kits/moments/Moment.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"

#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <cstdlib>
#include <cstring>

using namespace pellavo;

int main(int argc, char** argv) {
  int rounds = 20;
  // Stopping one short of argc keeps argv[i + 1] a real argument; a trailing --rounds without a
  // number leaves the default of 20.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));

  // An identity table with red changing fastest, the order .cube files use. Dividing by 64 makes
  // the 65 steps run from 0 to exactly 1, with step 32 at 0.5. The 274,625 lines are built once,
  // outside the timing.
  QByteArray cubeText = "LUT_3D_SIZE 65\n";
  for (int b = 0; b < 65; ++b)
    for (int g = 0; g < 65; ++g)
      for (int r = 0; r < 65; ++r)
        cubeText += QByteArray::number(r / 64.0, 'f', 6) + ' ' + QByteArray::number(g / 64.0, 'f', 6) + ' ' +
                    QByteArray::number(b / 64.0, 'f', 6) + '\n';
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const double start = MediaClock::now();
    const auto cube = KitLookCube::read(cubeText);
    ms.push_back((MediaClock::now() - start) * 1000);
    // The reader returns one of several types, so anything but a cube ends the run; the check
    // comes after the time is taken.
    if (!std::holds_alternative<KitLookCube>(cube)) return 1;
  }
  printFigures("cube 65 read", ms);

  const QByteArray look = R"({"kit": 1, "type": "look", "name": "Bench", "grade": [
      {"op": "exposure", "stops": 0.2}, {"op": "temperature", "warm": 0.3}, {"op": "contrast", "amount": 1.2},
      {"op": "curve", "points": [[0, 0.03], [0.5, 0.5], [1, 0.97]]}, {"op": "hue", "color": "skin", "shift": 5},
      {"op": "axis", "squash": 0.3}, {"op": "density", "amount": 1.2}, {"op": "lift", "amount": 0.03, "range": "shadows"}]})";
  KitReport report;
  const auto parsed = KitLook::parse(QJsonDocument::fromJson(look).object(), "kit:bench/look", nullptr, report);
  if (!parsed) return 1;
  ms.clear();
  for (int i = 0; i < rounds; ++i) {
    const double start = MediaClock::now();
    float sum = 0;
    // Nine steps of 0.125 per channel cover 0 to 1 inclusive, which gives 9 x 9 x 9 = 729 colours.
    for (int r = 0; r <= 8; ++r)
      for (int g = 0; g <= 8; ++g)
        for (int b = 0; b <= 8; ++b) sum += parsed->look.grade({r * 0.125f, g * 0.125f, b * 0.125f})[1];
    ms.push_back((MediaClock::now() - start) * 1000);
    // Using the sum keeps the compiler from dropping the grading loop as work without a result.
    if (sum < 0) return 1;
  }
  printFigures("grade of 729 grid colours", ms);

  QImage heart(64, 64, QImage::Format_ARGB32_Premultiplied);
  heart.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read below; a QImage should not be used
    // elsewhere while it is being painted.
    QPainter p(&heart);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 60, 110));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 56, 56));
  }
  std::vector<MomentOverlay::Emitter> emitters(3);
  for (size_t i = 0; i < emitters.size(); ++i) {
    emitters[i].image = Picture::fromImage(heart);
    // A rate of 40 with a life of 2 gives 80 particles alive per emitter, 240 in all.
    emitters[i].rate = 40;
    emitters[i].life = 2;
    emitters[i].fromY = {0.2, 1.0};
    emitters[i].velY = {-0.2, -0.1};
    // The seeds are 1, 14.7 and 28.4, so the three otherwise equal emitters differ in their seed.
    emitters[i].seed = double(i) * 13.7 + 1;
  }
  const RectF rect(0, 0, 1920, 1080);
  const Picture frame = Picture::color({0.2, 0.25, 0.3, 1}).cropped(rect);
  // One target serves all rounds, so its allocation stays out of the figures.
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  const PictureRenderer renderer;
  ms.clear();
  for (int i = 0; i < rounds; ++i) {
    const double start = MediaClock::now();
    // The time starts at 5, well past the life of 2, so the emitters are already full in the first
    // round. It then moves on 0.033 a round, so each draws a new moment.
    renderer.render(MomentOverlay::render(frame, nullptr, {}, emitters, rect, 5 + i * 0.033, 1, 0), *target);
    ms.push_back((MediaClock::now() - start) * 1000);
  }
  printFigures("overlay 3 x 80 particles 1080p", ms);
  return 0;
}
