// Milliseconds per frame of text-heavy scenes at 1080p on 2 threads: a
// scrolling ticker, a clock with seconds, a 10-row list and all of them with a
// title. First frame and steady state (median), and how many texts were laid
// out in the steady state: text that does not change is never laid out again
// (a clock with seconds lays out one text a second).
//
//   content_bench [--frames N]

#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace pellavo;

namespace {

using Clock = std::chrono::steady_clock;

// Draws four text scenes offscreen, frame by frame, and prints the first frame's time, the median
// of the later ones and the texts laid out meanwhile. The small builders each return one Layer,
// scene() puts them over a gradient, and Rows answers the list's template with made-up viewers.
// Each case gets a SceneRenderer of its own, so its text cache starts empty, while the two-thread
// PictureRenderer and the target buffer are shared by all cases. One variable, t, drives both the
// render time and the wall clock the clock layer reads.
class Rows : public LiveData {
 public:
  // Rows are counted from 0 but shown from 1, and only the part of base after its last dot goes
  // into the name. Row 3 gives "4" for {{#}} and 3 * 37 + 120 = 231 points.
  QString fillDataTemplate(const QString& text, const QString& base, int row) override {
    QString out = text;
    out.replace(QStringLiteral("{{#}}"), QString::number(row + 1));
    out.replace(QStringLiteral("{{name}}"), QStringLiteral("İzleyici %1 · %2 puan").arg(base.section(u'.', -1)).arg(row * 37 + 120));
    return out;
  }
  int64_t count(const QString&) override { return 10; }
};

TextStyle style(double size) {
  TextStyle s;
  s.size = size;
  s.weight = TextStyle::Weight::semibold;
  s.color = {1, 1, 1, 1};
  s.shadow = true;
  return s;
}

// The strip spans the full width and ends at the bottom edge, 0.92 + 0.08 = 1. Its shadow is
// turned off after style() has set it.
Layer ticker() {
  TickerContent t;
  t.items = {QStringLiteral("Canlı yayın başladı"), QStringLiteral("Bugünün konuğu: Ayşe Yılmaz"),
             QStringLiteral("Sorularınızı sohbete yazın"), QStringLiteral("Pellavo ile yayındayız")};
  t.style = style(40);
  t.style.shadow = false;
  return Layer::make(QStringLiteral("ticker"), LayerKind::Ticker{t}, NRect{0, 0.92, 1, 0.08});
}

Layer clockLayer() {
  return Layer::make(QStringLiteral("clock"), LayerKind::Clock{QStringLiteral("HH:mm:ss"), style(56)},
                     NRect{0.78, 0.03, 0.2, 0.09});
}

Layer list() {
  DataList l;
  l.source = QStringLiteral("izleyiciler");
  l.templateText = QStringLiteral("{{#}}. {{name}}");
  l.limit = 10;
  l.style = style(28);
  l.style.shadow = false;
  return Layer::make(QStringLiteral("list"), LayerKind::List{l}, NRect{0.03, 0.05, 0.32, 0.85});
}

Layer title() {
  return Layer::make(QStringLiteral("title"),
                     LayerKind::Text{QStringLiteral("Pellavo ğüşiöç İ — haftanın özeti"), style(72)},
                     NRect{0.38, 0.70, 0.58, 0.14});
}

StudioScene scene(std::vector<Layer> layers) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.background.kind = Background::Kind::gradient;
  s.background.color = {0.10, 0.12, 0.30, 1};
  s.background.color2 = {0.45, 0.10, 0.35, 1};
  s.layers = std::move(layers);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int frames = 90;
  for (int i = 1; i + 1 < argc; ++i) {
    // The loop stops one short of argc, so a --frames with no value after it is ignored. Text that
    // is no number reads as 0 and is raised to 10, which leaves at least five steady samples for
    // the median.
    if (std::string(argv[i]) == "--frames") frames = std::max(10, std::atoi(argv[i + 1]));
  }
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("content_bench: %d frames per case at 1920x1080 on 2 threads, load average %s\n", frames, load.c_str());
  std::printf("%-30s %9s %10s %16s\n", "scene", "first ms", "steady ms", "steady layouts");

  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  // Assigned after installRendererContent, so Rows is what the renderers get even if that call
  // sets live data too.
  services.liveData = std::make_shared<Rows>();
  const struct {
    const char* name;
    StudioScene scene;
  } cases[] = {
      {"ticker scrolling", scene({ticker()})},
      {"clock HH:mm:ss", scene({clockLayer()})},
      {"list of 10 rows", scene({list()})},
      {"title + ticker + clock + list", scene({title(), ticker(), clockLayer(), list()})},
  };
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb, 2);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (const auto& c : cases) {
    SceneRenderer renderer(services);
    renderer.ownContext = context;
    // A wall clock that advances with the frames, 30 per second.
    QDateTime wall = QDateTime::currentDateTime();
    double t = 100;
    // Captures t by reference, so the step at the end of the loop also moves the clock: t = 101
    // reads one second past wall.
    renderer.wallClock = [&] { return wall.addMSecs(qint64((t - 100) * 1000)); };
    std::vector<double> times;
    double first = 0;
    int64_t layoutsBefore = 0;
    for (int i = 0; i < frames; ++i) {
      // Read before frame 5 is drawn, the same limit the steady times use, so layouts of frames 0
      // to 4 are left out.
      if (i == 5) layoutsBefore = renderer.textCache.inserts();
      const auto start = Clock::now();
      const Picture picture = renderer.render(c.scene, false, 1920, 1080, t);
      context->render(picture, *target);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (i == 0) first = ms;
      if (i >= 5) times.push_back(ms);
      t += 1.0 / 30;
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times: 90 frames leave 85 samples, and index 42 is the median.
    std::printf("%-30s %9.2f %10.2f %16lld\n", c.name, first, times[times.size() / 2],
                static_cast<long long>(renderer.textCache.inserts() - layoutsBefore));
  }
  return 0;
}
