#include "app/ThreeSceneMode.h"

#include "app/ThreeBenchMode.h"

#include "chat/three/ThreeHost.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/library/ItemSettings.h"
#include "kits/previews/KitStandin.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "studio/editor/InteractionPlace.h"
#include "studio/model/StudioScene.h"
#include "studio/renderer/SceneRenderer.h"
#include "support/CommandLine.h"
#include "support/DefaultsFrozen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellavo {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

KitValue valueOf(const QString& text) {
  if (text == QLatin1String("true")) return KitValue::flag(true);
  if (text == QLatin1String("false")) return KitValue::flag(false);
  bool ok = false;
  const double n = text.toDouble(&ok);
  return ok ? KitValue::number(n) : KitValue::text(text);
}

struct Pass {
  int64_t frames = 0;
  std::vector<double> times;
};

Pass runPass(const StudioScene& scene, double seconds, const PictureRenderer& pictures,
             const std::shared_ptr<PixelBufferPool>& pool, const std::optional<QDir>& samples) {
  Pass pass;
  SceneRenderer renderer;
  const double t0 = MediaClock::now();
  int j = 0;
  while (MediaClock::now() - t0 < seconds) {
    ++pass.frames;
    const double start = MediaClock::now();
    const Picture picture = renderer.render(scene, false, kWidth, kHeight, start);
    PixelBufferRef buffer = pool->make();
    if (buffer) (void)pictures.render(picture, *buffer);
    renderer.endFrame();
    pass.times.push_back((MediaClock::now() - start) * 1000);
    if (samples && buffer && j % 45 == 30) {
      QImage image(buffer->row(0), buffer->width(), buffer->height(), buffer->bytesPerRow(0),
                   QImage::Format_ARGB32_Premultiplied);
      writeJpeg(image.convertToFormat(QImage::Format_RGB32), samples->filePath(QString::asprintf("sahne-%04d.jpg", j)), 90);
    }
    ++j;
    const double wait = t0 + j / 30.0 - MediaClock::now();
    if (wait > 0) QThread::usleep(static_cast<unsigned long>(wait * 1e6));
  }
  return pass;
}

}  // namespace

std::optional<int> runThreeScene(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--threescene"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  prepareHeadlessLab();
  defaultsFrozen = true;
  ItemSettings::shared().transient = true;
  const QDir out(QFileInfo(args.at(at + 1)).absoluteFilePath());
  (void)QDir().mkpath(out.path());
  bool ok = false;
  double seconds = args.last().toDouble(&ok);
  if (!ok || !(seconds > 0)) seconds = 10;

  const QString cameraPath = out.filePath(QStringLiteral("ornek-yayin.jpg"));
  writeJpeg(KitStandin::cameraFrames(0).first, cameraPath, 90);

  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("3D");
  Layer camera;
  camera.id = QUuid::createUuid();
  camera.name = QStringLiteral("Kamera");
  camera.kind.value = LayerKind::Image{cameraPath};
  camera.frame = NRect{0, 0, 1, 1};
  scene.layers.push_back(camera);

  if (const qsizetype l = args.indexOf(QStringLiteral("--layer")); l >= 0 && l + 1 < args.size()) {
    const QString path = QFileInfo(args.at(l + 1)).absoluteFilePath();
    KitReport report;
    const auto parsed = readLabInteraction(path, QStringLiteral("lab3d:"), report);
    if (!parsed || !report.isValid()) {
      printLine(QStringLiteral("katman okunamadı: ") + report.summary());
      return 1;
    }
    three::ThreeHost::shared().registerDirect(parsed->first, parsed->second);
    KitValues values;
    for (const QString& a : args) {
      if (!a.startsWith(QLatin1String("set:"))) continue;
      const QString pair = a.mid(4);
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      if (eq <= 0) continue;
      values.insert(pair.left(eq), valueOf(pair.mid(eq + 1)));
    }
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = parsed->first.title;
    layer.kind.value = LayerKind::Three{ThreeBox{parsed->first.id, std::nullopt,
                                                 values.isEmpty() ? std::nullopt : std::optional<KitValues>(values)}};
    const QRect r = parsed->first.place.rect(kWidth, kHeight);
    layer.frame = NRect{r.x() / double(kWidth), r.y() / double(kHeight), r.width() / double(kWidth),
                        r.height() / double(kHeight)};
    scene.layers.push_back(layer);
  }

  const PictureRenderer pictures = labPictureRenderer();
  auto pool = PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra);
  if (!pool) {
    printLine(QStringLiteral("GPU yok"));
    return 1;
  }
  StudioScene flat = scene;
  std::erase_if(flat.layers, [](const Layer& l) { return std::holds_alternative<LayerKind::Three>(l.kind.value); });
  const Pass without = runPass(flat, seconds, pictures, pool, std::nullopt);
  printLine(QStringLiteral("3D yok: sahne ") + timingSummaryAfterWarmup(without.times) + QStringLiteral("; planlı 0/") +
            QString::number(without.frames));
  const Pass with = runPass(scene, seconds, pictures, pool, out);
  auto& host = three::ThreeHost::shared();
  const int running = host.slotCount();
  printLine(QStringLiteral("3D var: sahne ") + timingSummaryAfterWarmup(with.times) + QStringLiteral("; planlı 0/") +
            QString::number(with.frames) + QStringLiteral("; çalışan 3D ") + QString::number(running) +
            QStringLiteral("; boş 3D karesi ") + QString::number(three::ThreeHost::framesEmpty()) + QLatin1Char('/') +
            QString::number(three::ThreeHost::framesAsked()) + QStringLiteral("; arabellek kurulumu ") +
            QString::number(three::threeBufferSetups()));
  host.stopAll();
  return 0;
}

}  // namespace pellavo
