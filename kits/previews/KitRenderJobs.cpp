// "--kitrender": kit scenes rendered frame by frame into numbered JPEG files,
// as a job file describes them. Moment jobs come with the moment kits.
#include "kits/previews/KitRenderJobs.h"

#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "platform/MediaClock.h"
#include "studio/frames/FrameStore.h"
#include "studio/renderer/SceneRenderer.h"
#include "studio/vertical/VerticalLayout.h"
#include "support/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace pellavo {

namespace {

void say(const QString& line) {
  std::fputs((line + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

int KitSceneJob::frameCount() const {
  if (!seconds) return 1;
  // A count past a million frames is no preview; it is held there rather than overflowing.
  const double n = std::round(*seconds * fps);
  return static_cast<int>(std::clamp(std::isnan(n) ? 1.0 : n, 1.0, 1'000'000.0));
}

std::optional<KitJobFile> parseKitJobFile(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject top = document.object();
  const QJsonValue jobs = top.value(QStringLiteral("jobs"));
  if (!top.value(QStringLiteral("out")).isString() || !jobs.isArray()) return std::nullopt;
  for (const QJsonValue& job : jobs.toArray())
    if (!job.isObject()) return std::nullopt;
  KitJobFile file;
  file.out = top.value(QStringLiteral("out")).toString();
  auto finite = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
  for (const QJsonValue& value : jobs.toArray()) {
    const QJsonObject job = value.toObject();
    if (!job.value(QStringLiteral("name")).isString() || !job.value(QStringLiteral("package")).isString()) continue;
    if (!job.value(QStringLiteral("scene")).isString()) continue;  // moment jobs come with the moment kits
    KitSceneJob scene;
    scene.name = job.value(QStringLiteral("name")).toString();
    scene.package = job.value(QStringLiteral("package")).toString();
    scene.scene = job.value(QStringLiteral("scene")).toString();
    // Widths and rates that cannot make a picture fall back to the defaults.
    if (auto w = finite(jsonNumber(job, QStringLiteral("width"))); w && std::round(*w) >= 2 && *w <= 16384)
      scene.width = std::round(*w);
    if (auto f = finite(jsonNumber(job, QStringLiteral("fps"))); f && *f > 0) scene.fps = *f;
    scene.vertical = job.value(QStringLiteral("vertical")).toBool(false);
    scene.from = finite(jsonNumber(job, QStringLiteral("from"))).value_or(0);
    scene.seconds = finite(jsonNumber(job, QStringLiteral("seconds")));
    scene.at = finite(jsonNumber(job, QStringLiteral("at")));
    file.scenes.push_back(scene);
  }
  return file;
}

int runSceneJob(const KitSceneJob& job, const QString& folder, double startTime) {
  const auto scene = KitPreview::loadScene(job.package, job.scene);
  if (!scene) return 0;
  const int count = job.frameCount();
  const double canvasW = job.vertical ? 1080 : 1920;
  const double canvasH = job.vertical ? 1920 : 1080;
  const double s = job.width / canvasW;
  const double width = job.width;
  const double height = std::round(canvasH * s);

  std::lock_guard guard(previewLock());
  SceneRenderer& renderer = KitPreview::renderer();
  for (int k = 0; k < count; ++k) {
    double t = job.from + k / job.fps;
    if (count == 1) {
      if (job.at)
        t = *job.at;
      else if (auto times = KitPreview::sceneTimes(*scene))
        t = times->hero;
      else
        t = 1'000'000;
    }
    renderer.motionClock = t;
    for (const Layer& layer : scene->layers)
      if (const auto id = layer.sourceID(); id && layer.kind.is<LayerKind::Source>())
        if (PixelBufferRef picture = KitStandin::bindSources(*id, t)) FrameStore::shared().put(picture, *id);
    const double clock = startTime + 90 + t;
    const StudioScene shown =
        job.vertical ? VerticalLayout::derive(*scene, VerticalLayout::Style::automatic, &KitPreview::fullFraming, clock)
                     : *scene;
    const Picture render = renderer.render(shown, true, canvasW, canvasH, clock);
    const Picture scaled =
        render.cropped(RectF{0, 0, canvasW, canvasH}).clampedToExtent().lanczosScaled(s, 1).cropped(
            RectF{0, 0, width, height});
    const auto jpeg = KitPreview::encodeImage(KitPreview::bitmap(scaled, RectF{0, 0, width, height}), 0.93);
    if (!jpeg) continue;  // a gap in the numbering
    QSaveFile out(QDir(folder).filePath(QString::asprintf("%04d.jpg", k + 1)));
    if (out.open(QIODevice::WriteOnly)) {
      out.write(*jpeg);
      out.commit();
    }
  }
  return count;
}

void runKitRenderJobs(const QString& path) {
  QFile file(path);
  const auto jobs = file.open(QIODevice::ReadOnly) ? parseKitJobFile(file.readAll()) : std::nullopt;
  if (!jobs) {
    say(QStringLiteral("iş dosyası okunamadı"));
    return;
  }
  const double startTime = MediaClock::now();
  for (const KitSceneJob& job : jobs->scenes) {
    // The job's name is a folder inside "out"; it may not lead outside it.
    if (job.name.isEmpty() || job.name.contains(u'/') || job.name == u"." || job.name == u"..") continue;
    const QString folder = QDir(jobs->out).filePath(job.name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const int frames = runSceneJob(job, folder, startTime);
    if (frames > 0)
      say(QStringLiteral("sahne ") + job.name + QStringLiteral(": ") + QString::number(frames) + QStringLiteral(" kare"));
  }
}

std::optional<int> kitModeFlags(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--kitrender"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  runKitRenderJobs(args[at + 1]);
  return 0;
}

}  // namespace pellavo
