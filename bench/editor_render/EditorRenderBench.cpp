// Prints the milliseconds the editor's frame renderer takes per 1080p frame of
// a recording clip: a take recorded here from two moving 1080p sources side by
// side, with a picture overlay and a plain title over it, drawn in story order
// as playback and export ask for them. Reference: under 25 ms on average on
// eight cores keeps playback at 30 frames per second.
//
//   editor_render_bench [seconds]   (default 6)

#include "../BenchFigures.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/TitlePreset.h"
#include "editor/render/EditorRenderer.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"
#include "engine/model/SceneJson.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>

using namespace pellavo;
using BenchClock = std::chrono::steady_clock;

namespace {

// Records a short take from two synthetic cameras, opens it as an edit, adds an overlay and a
// title to a copy of its snapshot and times EditorRenderer frame by frame. The source ids cam-1
// and cam-2 tie the steps together: the scene's layers, the take's start and every recorded frame
// use the same ones. The take has to be fully stopped before its folder is opened as a document.
// This function paints one source picture: a red ramp that shifts 6 levels per n, a green ramp
// downwards and a blue checkerboard of 96-pixel cells whose phase differs between the two sources.
PixelBufferRef movingPicture(int n, int source) {
  auto p = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (int y = 0; y < 1080; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(p->row(y));
    for (int x = 0; x < 1920; ++x) {
      const uint32_t r = uint32_t((x + 6 * n) & 0xFF), g = uint32_t((y * 255) / 1079),
                     b = uint32_t(((x / 96 + y / 96 + n / 10 + source) & 1) ? 0xD0 : 0x40);
      // Alpha is always 0xFF, which is what lets the buffer be marked opaque below. On a
      // little-endian machine the word lies in memory as B, G, R, A, matching the bgra format.
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  p->setOpaque(true);
  return p;
}

StudioScene twoCameras() {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("İki kamera");
  s.background.color = RGBA{0.08, 0.08, 0.1, 1};
  for (int i = 0; i < 2; ++i) {
    Layer cam;
    cam.id = QUuid::createUuid();
    cam.kind = LayerKind::Source{QStringLiteral("cam-%1").arg(i + 1)};
    // The cameras span 0.02 to 0.49 and 0.51 to 0.98 of the width, so they stay apart with equal
    // margins at the sides.
    cam.frame = NRect{0.02 + 0.49 * i, 0.22, 0.47, 0.56};
    cam.cornerRadius = 18;
    s.layers.push_back(cam);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const editortest::DrawnEditor drawn;
  // At least one second is recorded, whatever the argument; the default of 6 s makes 180 frames.
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 6.0;
  const int frames = int(seconds * 30);

  QTemporaryDir dir;
  FakeMediaClock clock(500.0);
  const QString folder = dir.filePath(QStringLiteral("Kayıt"));
  auto take = Take::init(folder, QStringLiteral("Kayıt"), false, {1920, 1080}, true);
  if (!take) {
    std::fprintf(stderr, "take could not be made\n");
    return 1;
  }
  take->start({{QStringLiteral("cam-1"), QStringLiteral("Kamera 1")}, {QStringLiteral("cam-2"), QStringLiteral("Kamera 2")}});
  const StudioScene scene = twoCameras();
  // Twelve pictures per source are painted ahead and reused in turn, so the recording loop doesn't
  // paint. Steps of 3 in n move the red ramp by 18 levels from one picture to the next.
  std::vector<PixelBufferRef> pictures[2];
  for (int k = 0; k < 2; ++k)
    for (int n = 0; n < 12; ++n) pictures[k].push_back(movingPicture(n * 3, k));
  std::printf("recording %d frames of two 1080p sources…\n", frames);
  std::fflush(stdout);
  for (int n = 0; n < frames; ++n) {
    // Media time starts at 500 s and advances by 1/30 s a frame, so frame 30 is at 501 s
    // regardless of how fast the loop runs.
    const double t = 500.0 + n / 30.0;
    TakeProgramFrame f;
    f.time = t;
    f.state.program = toJson(scene);
    for (int k = 0; k < 2; ++k) {
      const auto& p = pictures[k][size_t(n) % pictures[k].size()];
      const QString id = QStringLiteral("cam-%1").arg(k + 1);
      take->handleSourceFrame(id, p, t);
      // Notes which picture of this source the program frame was made from, by the serial of the
      // very buffer handed to the take above.
      f.sources[id] = p->serial();
    }
    take->handleProgramFrame(f);
    // The recorders encode on their own queues; keep the queue short.
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  // Atomic because the callback may come from another thread while this one polls the flag; the
  // folder is opened only once it is set.
  std::atomic<bool> stopped{false};
  take->stop(500.0, [&](const Result<QString>&) { stopped = true; });
  while (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(20));

  auto document = EditorDocument::open(folder, drawn.libraries);
  if (!document) {
    std::fprintf(stderr, "the take could not be opened as an edit\n");
    return 1;
  }
  // A copy, so the media, overlay and title added below leave the document's own snapshot as it
  // was.
  auto snap = std::make_shared<EditorSnapshot>(*document->snapshot());
  // A picture overlay in the lower right and a plain title over everything.
  QImage logo(640, 360, QImage::Format_RGB32);
  logo.fill(QColor(230, 120, 40));
  const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
  logo.save(logoPath);
  const EditorEdit::MediaItem item{QUuid::createUuid(), logoPath, QStringLiteral("logo"), 3600, 640, 360, 30, true,
                                   false, std::nullopt, true};
  snap->media.push_back(item);
  EditorSnapshot::OverlayShow ov;
  ov.item.id = QUuid::createUuid();
  // The overlay finds its picture through this id, so the item has to be in snap->media as well.
  ov.item.media = item.id;
  ov.item.frame = NRect{0.7, 0.68, 0.26, 0.26};
  ov.item.radius = 24;
  ov.key = QStringLiteral("ov:") + ov.item.id.toString(QUuid::WithoutBraces);
  ov.ds = 0;
  ov.de = snap->duration;
  snap->overlays = {ov};
  EditorSnapshot::TitleShow title;
  title.item = makeTitle(TitlePreset::lowerThird, std::nullopt, 0, QSize(1920, 1080));
  title.item.text = QStringLiteral("Canlı yayın · bölüm 12");
  title.ds = 0;
  title.de = snap->duration;
  snap->titles = {title};

  EditorRenderer renderer(document->reader(), snap, false);
  // Stays one frame short of the story's end: 6 s give 179 frames, the last drawn at 178 / 30 =
  // 5.93 s.
  const int shown = int(std::floor(snap->storyEnd * 30)) - 1;
  std::vector<double> ms;
  for (int n = 0; n < shown; ++n) {
    const auto t0 = BenchClock::now();
    const PixelBufferRef frame = renderer.renderFrame(n / 30.0, 1920, 1080);
    const double took = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
    // A missing frame ends the run with an error, so the mean is taken over drawn frames only.
    if (!frame) {
      std::fprintf(stderr, "frame %d was not drawn\n", n);
      return 1;
    }
    if (n > 0) ms.push_back(took);  // the first frame opens the readers
  }
  // With a single frame shown, ms stays empty and the mean is 0 instead of a division by zero.
  const double mean = ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  printFigures("editor frame, 1080p, two sources + overlay + title", ms);
  std::printf("mean %.2f ms per frame over %zu frames, %u hardware threads (reference: under 25 ms on 8 cores)\n", mean,
              ms.size(), std::thread::hardware_concurrency());
  return 0;
}
