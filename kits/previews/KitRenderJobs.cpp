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

int runSceneJob(const QJsonObject& job, const QString& folder, double startTime) {
  const QString package = job.value(QStringLiteral("package")).toString();
  const QString sceneName = job.value(QStringLiteral("scene")).toString();
  const auto scene = KitPreview::loadScene(package, sceneName);
  if (!scene) return 0;
  const double width = std::max(1.0, std::round(jsonNumber(job, QStringLiteral("width")).value_or(1280)));
  const double fps = jsonNumber(job, QStringLiteral("fps")).value_or(24);
  const bool vertical = job.value(QStringLiteral("vertical")).toBool(false);
  const double from = jsonNumber(job, QStringLiteral("from")).value_or(0);
  const auto seconds = jsonNumber(job, QStringLiteral("seconds"));
  const int count = seconds ? std::max(1, static_cast<int>(std::round(*seconds * fps))) : 1;
  const double canvasW = vertical ? 1080 : 1920;
  const double canvasH = vertical ? 1920 : 1080;
  const double s = width / canvasW;
  const double height = std::round(canvasH * s);

  std::lock_guard guard(previewLock());
  SceneRenderer& renderer = KitPreview::renderer();
  for (int k = 0; k < count; ++k) {
    double t = from + k / fps;
    if (count == 1) {
      if (auto at = jsonNumber(job, QStringLiteral("at")))
        t = *at;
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
        vertical ? VerticalLayout::derive(*scene, VerticalLayout::Style::automatic, &KitPreview::fullFraming, clock)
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
  QJsonParseError error;
  const QJsonDocument document =
      file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
  const QJsonObject top = document.object();
  const QJsonValue jobs = top.value(QStringLiteral("jobs"));
  bool jobsOk = jobs.isArray();
  for (const QJsonValue& job : jobs.toArray()) jobsOk = jobsOk && job.isObject();
  if (!document.isObject() || !top.value(QStringLiteral("out")).isString() || !jobsOk) {
    say(QStringLiteral("iş dosyası okunamadı"));
    return;
  }
  const QString out = top.value(QStringLiteral("out")).toString();
  const double startTime = MediaClock::now();
  for (const QJsonValue& value : jobs.toArray()) {
    const QJsonObject job = value.toObject();
    if (!job.value(QStringLiteral("name")).isString() || !job.value(QStringLiteral("package")).isString()) continue;
    if (!job.contains(QStringLiteral("scene"))) continue;  // moment jobs: not in this build
    const QString name = job.value(QStringLiteral("name")).toString();
    // The job's name is a folder inside "out"; it may not lead outside it.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") continue;
    const QString folder = QDir(out).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const int frames = runSceneJob(job, folder, startTime);
    if (frames > 0) say(QStringLiteral("sahne ") + name + QStringLiteral(": ") + QString::number(frames) + QStringLiteral(" kare"));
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
