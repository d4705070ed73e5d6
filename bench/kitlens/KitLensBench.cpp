// Camera lenses on the fixture portrait: LensTrack.track per frame (the mesh
// step on a locked face) and one background pass (BlazeFace with the hands,
// then the pose) on the 640 × 360 copy, at 2 and at all threads; then apply
// of the reference glasses at 1080p on the kit GL device.
//   kit_lens_bench [rounds]   (default 30)

#include "bench/BenchPictures.h"
#include "bench/BenchFigures.h"
#include "kits/lens/KitLensItem.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>

#include <opencv2/core.hpp>

#include <cstdlib>
#include <cstring>
#include <thread>

using namespace pellavo;

namespace {

// Times the analysis the tracker's queue runs, through the same detectors.
std::vector<double> backgroundPasses(LensDetectors& detectors, const PixelBuffer& small, int rounds) {
  std::vector<double> ms;
  for (int k = 0; k < rounds; ++k) {
    LensDetectors::Request request;
    request.face = true;
    request.hands = k % 2 == 0;
    request.body = !request.hands;
    const double start = MediaClock::now();
    detectors.analyse(small, request);
    ms.push_back((MediaClock::now() - start) * 1000);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  QGuiApplication app(argc, argv);
  const QImage portrait(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"));
  if (portrait.isNull()) {
    std::fprintf(stderr, "no fixture portrait\n");
    return 1;
  }
  const PixelBufferRef hd = opaqueBufferOf(portrait.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  const PixelBufferRef small = opaqueBufferOf(portrait.scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

  const int all = int(std::thread::hardware_concurrency());
  for (int threads : {2, all}) {
    cv::setNumThreads(threads);
    std::printf("-- %d threads\n", threads);
    LensTrack track;
    const LensTrack::Wants face{true, false, false};
    double t = 1;
    // Search, then lock: the first frames find the face.
    for (int k = 0; k < 20 && !track.track(hd, face, t).locked; ++k, t += 0.033) track.drain();
    std::vector<double> mesh;
    int locked = 0;
    for (int k = 0; k < rounds; ++k, t += 0.033) {
      const double start = MediaClock::now();
      locked += track.track(hd, face, t).locked ? 1 : 0;
      mesh.push_back((MediaClock::now() - start) * 1000);
    }
    printFigures("LensTrack.track 1080p (mesh step)", mesh);
    std::printf("locked on %d of %d frames\n", locked, rounds);
    auto detectors = makeVisionLensDetectors();
    printFigures("background pass 640x360 (BlazeFace + hands or pose)", backgroundPasses(*detectors, *small, rounds));
  }

  QFile doc(QStringLiteral(PELLAVO_LENS_FIXTURES "/glasses.json"));
  doc.open(QIODevice::ReadOnly);
  auto report = std::make_shared<KitReport>();
  const auto item = KitLensItem::parse(QJsonDocument::fromJson(doc.readAll()).object(), QStringLiteral("kit:bench/g"),
                                       [](const QString& name) -> std::optional<QString> {
                                         return QStringLiteral(PELLAVO_LENS_FIXTURES "/") + name;
                                       },
                                       report);
  if (!item) {
    std::fprintf(stderr, "the reference lens does not read:\n%s\n", qPrintable(report->summary()));
    return 1;
  }
  const LensTrack::Result tracked = LensTrack::still(hd, item->wants(), {});
  const Picture cam = Picture::fromBuffer(hd);
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  std::vector<double> apply;
  for (int k = 0; k < rounds + 1; ++k) {
    const double start = MediaClock::now();
    renderer->render(item->apply(cam, tracked, std::nullopt, {}, 1 + k / 30.0, 1), *target, {0, 0});
    if (k > 0) apply.push_back((MediaClock::now() - start) * 1000);  // the first compiles and warms up
  }
  printFigures("apply reference glasses 1080p (with render)", apply);
  return 0;
}
