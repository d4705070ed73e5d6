// scene-render: draws one scene of a scene file at a time and size and writes
// it as a PNG, so that a person can look at what the renderer makes. Sources
// named "test.…" are filled with synthetic test cards; relative image paths
// are read from the scene file's folder.
//
//   scene-render SCENES.json OUT.png [--scene N] [--time T] [--width W --height H]
//                [--placeholders] [--threads N] [--plan] [--frames N] [--vertical] [--exact]
//
// With --vertical the scene's 9:16 layout is drawn at 1080 x 1920. With
// --exact the renderer runs on its own clock, as offline renders do: moving
// media (GIFs, videos) give the frame of exactly that time.
//
// With --frames the scene is drawn N times, 1/30 s apart, and the last frame
// is written: later frames come from baked pieces, and with --plan the quad
// plan of the last frame is printed.

#include "platform/picture/PictureRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/content/DrawnContent.h"
#include "engine/model/SceneJson.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/renderer/tools/FixtureSources.h"
#include "engine/vertical/VerticalLayout.h"
#include "support/Defaults.h"
#include "support/LanguageSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace pellavo;

int main(int argc, char** argv) {
  // Text needs the font database, which needs a GUI application; no display is needed.
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
  QGuiApplication app(argc, argv);
  // Start-up of a tool that makes no models: the studio's settings, whose
  // language the scene's clocks and dates are written in.
  keepLanguageIn(Defaults::shared());
  // The fixture sources' pictures, which the renderer reads.
  FrameStore store;
  RendererServices services = RendererServices::defaults();
  services.frames = &store;
  installRendererContent(services);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: scene-render SCENES.json OUT.png [--scene N] [--time T] [--width W --height H] "
                 "[--placeholders] [--threads N] [--plan] [--frames N] [--vertical] [--exact]\n");
    return 2;
  }
  const QString scenePath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString outPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  int index = 0, threads = 0, frames = 1;
  double time = 10, width = 1920, height = 1080;
  bool placeholders = false, plan = false, vertical = false, exact = false;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
    if (a == "--scene") index = std::atoi(next());
    else if (a == "--time") time = std::atof(next());
    else if (a == "--width") width = std::atof(next());
    else if (a == "--height") height = std::atof(next());
    else if (a == "--threads") threads = std::atoi(next());
    else if (a == "--frames") frames = std::max(1, std::atoi(next()));
    else if (a == "--exact") exact = true;
    else if (a == "--placeholders") placeholders = true;
    else if (a == "--plan") plan = true;
    else if (a == "--vertical") vertical = true;
  }
  QFile file(scenePath);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  auto scenes = decodeScenes(file.readAll());
  if (!scenes) {
    std::fprintf(stderr, "not a scene file: %s\n", qPrintable(scenes.failure().detail));
    return 1;
  }
  if (index < 0 || index >= static_cast<int>(scenes->size())) {
    std::fprintf(stderr, "the file holds %zu scenes\n", scenes->size());
    return 1;
  }
  StudioScene scene = (*scenes)[static_cast<size_t>(index)];
  QDir::setCurrent(QFileInfo(scenePath).absolutePath());
  putFixtureSources(scene, store);
  if (vertical) {
    scene = VerticalLayout::derive(scene, VerticalLayout::Style::automatic,
                                   [](const QString&, double aspect, double) { return centredCrop(16.0 / 9, aspect); },
                                   time);
    width = 1080;
    height = 1920;
  }

  SceneRenderer renderer(services);
  auto context = std::make_shared<PictureRenderer>(WorkingSpace::srgb, threads);
  renderer.ownContext = context;
  renderer.wantsPlan = plan;
  Picture picture;
  for (int i = 0; i < frames; ++i) {
    if (exact) renderer.motionClock = time + i / 30.0;
    picture = renderer.render(scene, placeholders, width, height, time + i / 30.0);
  }
  if (plan) {
    std::printf("plan: %s\n", renderer.lastPlan ? qPrintable(QString::number(renderer.lastPlan->quads.size()) +
                                                             QStringLiteral(" quads"))
                                               : "none");
    if (renderer.lastPlan) {
      for (const Quad& q : renderer.lastPlan->quads) {
        const char* kind = std::holds_alternative<Quad::Solid>(q.source)      ? "solid"
                           : std::holds_alternative<Quad::Resident>(q.source) ? "resident"
                                                                              : "buffer";
        std::printf("  %-8s %gx%g clip (%g, %g, %g, %g) radius %g border %g opacity %g\n", kind, q.width, q.height,
                    q.clip.minX(), q.clip.minY(), q.clip.width(), q.clip.height(), q.radius, q.border, q.opacity);
      }
    }
  }
  const QImage image = context->renderImage(picture, RectF(0, 0, width, height));
  if (image.isNull() || !image.save(outPath)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %s at %gx%g, t=%g\n", qPrintable(outPath), qPrintable(scene.name), width, height, time);
  return 0;
}
