#include "app/ThreeSceneMode.h"

#include "app/ThreeBenchMode.h"
#include "app/ThreeSceneArgs.h"

#include "onair/three/ThreeHost.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/GlQuadRenderer.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/sceneedits/InteractionPlace.h"
#include "engine/model/StudioScene.h"
#include "engine/renderer/SceneRenderer.h"
#include "support/CommandLine.h"
#include "support/DefaultsFrozen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellavo {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Planned counts the frames drawn by the quad renderer and never exceeds frames; times holds one
// entry in milliseconds for each frame.
struct Pass {
  int64_t frames = 0;
  int64_t planned = 0;
  std::vector<double> times;
};

// The first QImage merely wraps the buffer's memory. Converting to a different format makes a real
// copy, so the result stays valid after the buffer is reused.
QImage imageOf(const PixelBuffer& buffer) {
  return QImage(buffer.row(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
                QImage::Format_ARGB32_Premultiplied)
      .convertToFormat(QImage::Format_RGB32);
}

// One pass at 30 frames a second: the main picture through the quad renderer
// when the scene renderer left a plan for it, else through the picture
// renderer; the second picture (when asked for) beside it.
Pass runPass(const RendererServices& services, const StudioScene& scene, const ThreeSceneArgs& args,
             const PictureRenderer& pictures, const std::shared_ptr<PixelBufferPool>& pool,
             const std::optional<QDir>& samples) {
  Pass pass;
  SceneRenderer main(services);
  // Only the main renderer is asked for a plan; the second picture is not drawn through the quad
  // renderer.
  main.wantsPlan = QuadRenderer::enabled();
  std::optional<SceneRenderer> second;
  if (args.secondPicture()) second.emplace(services);
  const QSize secondSize = args.secondSize();
  BandWorkers& workers = BandWorkers::forThreads(0);
  const double t0 = MediaClock::now();
  int j = 0;
  // The pass is bounded by time, not by a frame count: 10 seconds give about 300 frames when the
  // machine keeps up and fewer when it does not.
  while (MediaClock::now() - t0 < args.seconds) {
    ++pass.frames;
    const double start = MediaClock::now();
    // Picks frames 30, 75, 120 and so on: the first sample comes one second in, the next ones a
    // second and a half apart.
    const bool sample = j % 45 == 30;
    Picture picture, other;
    // The same start time goes to both renderers, so the two pictures show the same moment.
    auto renderMain = [&] { picture = main.render(scene, false, kWidth, kHeight, start); };
    auto renderSecond = [&] {
      if (!second) return;
      other = second->render(scene, false, secondSize.width(), secondSize.height(), start);
      second->endFrame();
    };
    // The vertical picture goes first or second at random, as a live
    // vertical output would be asked.
    if (args.vertical && !(QRandomGenerator::global()->generate64() & (1ull << 17))) {
      renderMain();
      renderSecond();
    } else {
      renderSecond();
      renderMain();
    }
    if (samples && args.vertical && sample) {
      const QImage tall = pictures.renderImage(other, RectF(0, 0, secondSize.width(), secondSize.height()));
      if (!tall.isNull())
        writeJpeg(tall.convertToFormat(QImage::Format_RGB32), samples->filePath(QString::asprintf("dikey-%04d.jpg", j)),
                  90);
    }
    PixelBufferRef buffer = pool->make();
    if (buffer) {
      // A plan can be missing or be refused by the quad renderer; in both cases the picture
      // renderer draws the frame and it does not count as planned.
      if (main.lastPlan && GlQuadRenderer::drawChosen(*main.lastPlan, *buffer, kWidth, kHeight, workers))
        ++pass.planned;
      else
        (void)pictures.render(picture, *buffer);
    }
    // The main frame ends after its plan or picture has been drawn. Dropping the plan keeps it
    // from being taken for the next frame's.
    main.endFrame();
    main.lastPlan.reset();
    pass.times.push_back((MediaClock::now() - start) * 1000);
    // Written after the time is recorded, so encoding the main picture does not count in the
    // measurement.
    if (samples && buffer && (sample || args.everyFrame))
      writeJpeg(imageOf(*buffer), samples->filePath(QString::asprintf("sahne-%04d.jpg", j)), 90);
    ++j;
    // The index has already moved on, so this waits for the next frame's due time from t0: frame
    // 45 at 1.5 s. A late frame is not delayed further.
    const double wait = t0 + j / 30.0 - MediaClock::now();
    if (wait > 0) QThread::usleep(static_cast<unsigned long>(wait * 1e6));
  }
  return pass;
}

// Names beside the document, else in the assets of the package the document
// sits in (two folders up), as the studio's own samples keep them.
std::optional<QString> besideDocument(const QString& path, const QString& name) {
  const QString file = QFileInfo(path).dir().filePath(name);
  if (QFileInfo::exists(file)) return file;
  // For pack/kits/bg.json this starts at pack/kits and climbs to pack, whose assets are then
  // searched. At the file system root there is no parent, and the name stays unresolved.
  QDir package = QFileInfo(path).dir();
  if (!package.cdUp()) return std::nullopt;
  return KitLibrary::assetURL(package.path(), name);
}

}  // namespace

// None means another mode was asked for; 1 reports an unreadable document or no picture pool, and
// 0 a completed run.
std::optional<int> runThreeScene(const CommandLine& line, BackgroundLibrary& backgrounds, three::ThreeHost& host,
                                 const RendererServices& scenes) {
  const auto parsed = ThreeSceneArgs::parse(line.arguments());
  if (!parsed) return std::nullopt;
  const ThreeSceneArgs& args = *parsed;
  prepareHeadlessLab();
  defaultsFrozen = true;
  const QDir out(QFileInfo(args.folder).absoluteFilePath());
  (void)QDir().mkpath(out.path());

  const QString cameraPath = out.filePath(QStringLiteral("ornek-yayin.jpg"));
  const KitPreviews previews;
  writeJpeg(KitStandin::cameraFrames(previews, 0).first, cameraPath, 90);

  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("3D");
  // The full-frame camera hides this colour. It shows when an animated background is requested,
  // because the camera is then made smaller and the flat pass returns to the colour.
  scene.background.kind = Background::Kind::color;
  scene.background.color = RGBA{0, 0, 0, 1};
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;
  Layer camera;
  camera.id = QUuid::createUuid();
  camera.name = QStringLiteral("Kamera");
  camera.kind.value = LayerKind::Image{cameraPath};
  // Frames are fractions of the picture, so this one covers all of it at either output size.
  camera.frame = NRect{0, 0, 1, 1};
  scene.layers.push_back(camera);

  if (args.layer) {
    const QString path = QFileInfo(*args.layer).absoluteFilePath();
    KitReport report;
    const auto item = readLabInteraction(path, QStringLiteral("lab3d:"), report);
    if (!item || !report.isValid()) {
      printLine(QStringLiteral("katman okunamadı: ") + report.summary());
      return 1;
    }
    // The layer below holds only this id, so the item has to be known to the host before the first
    // render.
    host.registerDirect(item->first, item->second);
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = item->first.title;
    layer.kind.value = LayerKind::Three{
        ThreeBox{item->first.id, std::nullopt,
                 args.values.isEmpty() ? std::nullopt : std::optional<KitValues>(args.values)}};
    const QRect r = item->first.place.rect(kWidth, kHeight);
    // Turns the item's place from pixels into fractions: an x of 480 in 1920 becomes 0.25.
    layer.frame = NRect{r.x() / double(kWidth), r.y() / double(kHeight), r.width() / double(kWidth),
                        r.height() / double(kHeight)};
    // Appended behind the camera, which stays the first layer; the background branch below relies
    // on that.
    scene.layers.push_back(layer);
  }

  bool animated = false;
  if (args.background) {
    const QString path = QFileInfo(*args.background).absoluteFilePath();
    auto report = std::make_shared<KitReport>();
    QFile file(path);
    // An unreadable file and broken JSON both end as a null document. Arrays are accepted as well
    // as objects.
    const QJsonDocument json = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
    const QString id = QStringLiteral("lab:") + QFileInfo(path).completeBaseName();
    std::optional<KitBackgroundItem> item;
    if (!json.isNull())
      item = KitBackgroundItem::parse(json.isObject() ? QJsonValue(json.object()) : QJsonValue(json.array()), id,
                                      [path](const QString& name) { return besideDocument(path, name); }, report);
    if (!item || !report->isValid()) {
      // With a null document the parser never ran and the report has no finding, so one is added
      // for the message to show.
      if (json.isNull()) KitObject::error(*report, QString(), QStringLiteral("the file does not read as JSON"));
      printLine(QStringLiteral("arka plan okunamadı: ") + report->summary());
      return 1;
    }
    KitLibraryEntry entry;
    entry.id = id;
    entry.folder = QFileInfo(path).absolutePath();
    // The library keeps the parsed item under its id, which is all the scene stores. The item is
    // moved from and not used again.
    backgrounds.hold(entry, std::make_shared<const KitBackgroundItem>(std::move(*item)));
    scene.background.kind = Background::Kind::animated;
    scene.background.itemID = id;
    // Shrinks the camera to 768 x 432 pixels on the right, starting at x 1075, so the background
    // can be seen and the camera keeps its 16:9 shape.
    scene.layers.front().frame = NRect{0.56, 0.08, 0.4, 0.4};
    scene.layers.front().cornerRadius = 24;
    animated = true;
  }

  const PictureRenderer pictures = labPictureRenderer();
  auto pool = PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra);
  if (!pool) {
    printLine(QStringLiteral("GPU yok"));
    return 1;
  }
  // The baseline is a copy without 3D layers. With an animated background it also returns to the
  // plain colour, so the difference between the two results then covers both the 3D layer and the
  // background.
  StudioScene flat = scene;
  std::erase_if(flat.layers, [](const Layer& l) { return std::holds_alternative<LayerKind::Three>(l.kind.value); });
  if (animated) flat.background.kind = Background::Kind::color;
  // No sample folder is given, so the baseline pass writes no pictures.
  const Pass without = runPass(scenes, flat, args, pictures, pool, std::nullopt);
  printLine(QStringLiteral("3D yok: sahne ") + timingSummaryAfterWarmup(without.times) + QStringLiteral("; planlı ") +
            QString::number(without.planned) + QLatin1Char('/') + QString::number(without.frames));
  const Pass with = runPass(scenes, scene, args, pictures, pool, out);
  // Read before stopAll, while the layer's slot can still be counted.
  const int running = host.slotCount();
  printLine(QStringLiteral("3D var: sahne ") + timingSummaryAfterWarmup(with.times) + QStringLiteral("; planlı ") +
            QString::number(with.planned) + QLatin1Char('/') + QString::number(with.frames) +
            QStringLiteral("; çalışan 3D ") + QString::number(running) + QStringLiteral("; boş 3D karesi ") +
            QString::number(three::ThreeHost::framesEmpty()) + QLatin1Char('/') +
            QString::number(three::ThreeHost::framesAsked()) + QStringLiteral("; arabellek kurulumu ") +
            QString::number(three::threeBufferSetups()));
  host.stopAll();
  return 0;
}

}  // namespace pellavo
