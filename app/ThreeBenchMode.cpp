/*
 * Measures what one 3D interaction adds to composing a 1920 x 1080 picture. The same paced loop
 * runs three times: once to warm up, once for a baseline without an engine, and once with the
 * item's engine supplying a picture to lay over the background. Each frame yields one time in
 * milliseconds, and process CPU time is read around the measured passes. During the last pass a
 * timer queue also copies the engine's cost figures, which share state with the engine and are
 * read under its lock. The timing and document helpers at the top are open to other lab modes.
 */
#include "app/ThreeBenchMode.h"

#include "onair/interactions/InteractionEngine.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/sceneedits/InteractionPlace.h"
#include "support/CommandLine.h"
#include "support/DefaultsFrozen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace pellavo {

// Takes the values by copy because it sorts them. The 95% figure is an actual value, not an
// interpolation: with 100 values the index is 99 * 0.95 = 94.05, cut to 94, the 95th smallest;
// with 10 values it is 8, the ninth.
QString timingSummary(std::vector<double> ms) {
  if (ms.empty()) return QStringLiteral("-");
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  const double p95 = ms[size_t(double(ms.size() - 1) * 0.95)];
  return QString::asprintf("ortalama %.2f ms, %%95 %.2f ms, en çok %.2f ms", sum / double(ms.size()), p95, ms.back());
}

QString timingSummaryAfterWarmup(std::vector<double> ms) {
  // The count is capped at the size, so a short run is emptied rather than erased past its end:
  // 300 values leave 270, while 20 leave none and the summary reads "-".
  ms.erase(ms.begin(), ms.begin() + std::min<ptrdiff_t>(ptrdiff_t(ms.size()), 30));
  return timingSummary(std::move(ms));
}

// Counts the time of all threads of the process, so over a stretch of wall time the difference can
// exceed that time. Callers use differences between two readings, not the absolute value.
double processCPUSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
         double(usage.ru_stime.tv_usec) / 1e6;
}

namespace {

using interaction::InteractionEngine;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// None unless the whole text is a number in C notation: "2.5" reads, "2,5" and "--fps" do not.
// Callers rely on that to fall back to a default.
std::optional<double> number(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// Composes and renders one frame and appends its cost. With an engine it first tells the engine
// how large the 3D picture is needed, then lays the latest picture it has over the background;
// without one the background alone is rendered. The time includes the rendering but not the pacing
// wait in frameLoop.
void composeFrame(const Picture& background, const std::shared_ptr<InteractionEngine>& engine,
                  const InteractionPlace& place, const PictureRenderer& pictures, PixelBufferPool& pool,
                  std::vector<double>& timings) {
  const double start = MediaClock::now();
  Picture output = background;
  if (engine) {
    const QRect rect = place.rect(kWidth, kHeight);
    // Pixels per unit of a picture whose shorter side is 1080; at this size k is 1, so the box
    // equals the rounded rectangle in pixels.
    const double k = std::min(kWidth, kHeight) / 1080.0;
    const QSizeF box(std::round(rect.width() / k), std::round(rect.height() / k));
    const bool three = engine->item().three;
    if (three) engine->requestFrame(start);
    {
      // The engine's shared request fields are written under its lock, and the lock is released
      // before the picture is fetched and composed.
      std::lock_guard guard(engine->lock());
      auto& s = engine->shared();
      // The highest scale asked for wins. A lower one takes over only when the stored request is
      // more than a second old, so users of different sizes do not make it flip back and forth.
      if (s.pixelK <= k || start - s.pixelKAt > 1) {
        s.pixelK = k;
        s.pixelKAt = start;
      }
      s.anchor = place.at;
      // The same idea for the box: an equal or larger area is taken at once, a smaller one after a
      // second without renewal. With 800 x 600 stored, a request for 400 x 300 waits, while 800 x
      // 600 again just renews the time. Items without a 3D part always take the box.
      if (!three || box == s.wideBox || box.width() * box.height() > s.wideBox.width() * s.wideBox.height() ||
          start - s.wideAt >= 1) {
        s.wideAt = start;
        // boxChanged is raised for a real change only, not when the same box is renewed.
        if (box != s.wideBox) {
          s.wideBox = box;
          s.boxChanged = true;
        }
      }
    }
    // Until the engine has a picture, the frame stays the bare background and is still timed.
    if (auto picture = engine->threeImage(); picture && !picture->isEmpty() && !rect.isEmpty()) {
      const RectF e = picture->extent();
      // Fits the whole picture inside the rectangle and centres it. An 800 x 400 picture in a 400
      // x 400 rectangle is scaled by 0.5 to 400 x 200 and moved down by 100.
      const double scale = std::min(rect.width() / e.width(), rect.height() / e.height());
      const double x = rect.x() + (rect.width() - e.width() * scale) / 2;
      const double y = rect.y() + (rect.height() - e.height() * scale) / 2;
      output = picture->transformed(AffineTransform::scale(scale, scale))
                   .translated(x, y)
                   .cropped(RectF(rect.x(), rect.y(), rect.width(), rect.height()))
                   .compositedOver(background);
    }
  }
  // When the pool yields no buffer, rendering is skipped but the frame still gets a time.
  if (PixelBufferRef buffer = pool.make()) (void)pictures.render(output, *buffer);
  timings.push_back((MediaClock::now() - start) * 1000);
}

std::vector<double> frameLoop(int frames, double fps, const Picture& background,
                              const std::shared_ptr<InteractionEngine>& engine, const InteractionPlace& place,
                              const PictureRenderer& pictures, PixelBufferPool& pool) {
  std::vector<double> timings;
  const double t0 = MediaClock::now();
  for (int i = 0; i < frames; ++i) {
    // Frames are due at fixed offsets from t0, so sleep errors do not add up: at 30 a second,
    // frame 60 is due at 2 s. A late frame starts at once, and the loop catches up without
    // dropping any.
    const double wait = t0 + i / fps - MediaClock::now();
    if (wait > 0) QThread::usleep(static_cast<unsigned long>(wait * 1e6));
    composeFrame(background, engine, place, pictures, pool, timings);
  }
  return timings;
}

}  // namespace

std::optional<std::pair<interaction::InteractionItem, QString>> readLabInteraction(const QString& path,
                                                                                  const QString& idPrefix,
                                                                                  KitReport& report) {
  QFile file(path);
  // A file that cannot be opened or is not a JSON object gives none and leaves the report
  // untouched; findings come from the parse below.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QString folder = QFileInfo(path).absolutePath();
  // Asset names resolve against the document's own folder, and a missing file gives none. The
  // folder is captured by value, so the resolver does not depend on the path argument.
  const interaction::InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    const QString p = QDir(folder).filePath(name);
    return QFileInfo::exists(p) ? std::optional<QString>(p) : std::nullopt;
  };
  // The complete base name drops just the last suffix: with "bench:", "ball.v2.json" becomes
  // "bench:ball.v2".
  return interaction::InteractionItem::parse(doc.object(), idPrefix + QFileInfo(path).completeBaseName(), &assets,
                                             report, false);
}

// None means the command line does not ask for this mode; otherwise the result is the exit code, 1
// for a failure and 0 for a finished measurement.
std::optional<int> runThreeBench(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--threebench"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  prepareHeadlessLab();
  const QString path = QFileInfo(args.at(at + 1)).absoluteFilePath();
  // The duration is optional. In "--threebench a.json --fps 60" the next argument is "--fps",
  // which is no number, so 10 seconds apply.
  const double seconds = at + 2 < args.size() ? number(args.at(at + 2)).value_or(10) : 10;
  double fps = 30;
  if (const qsizetype f = args.indexOf(QStringLiteral("--fps")); f >= 0 && f + 1 < args.size())
    fps = number(args.at(f + 1)).value_or(30);
  // Written as a negated comparison so that NaN, as well as zero and negative rates, falls back to
  // 30.
  if (!(fps > 0)) fps = 30;
  // The pass length is a frame count: 2.5 seconds at 30 give 75 frames. A negative duration gives
  // none.
  const int frames = std::max(0, int(seconds * fps));
  defaultsFrozen = true;

  KitReport report;
  const auto parsed = readLabInteraction(path, QStringLiteral("bench:"), report);
  if (!parsed || !report.isValid()) {
    printLine(QStringLiteral("okunamadı: ") + report.summary());
    return 1;
  }
  const interaction::InteractionItem& item = parsed->first;

  const PictureRenderer pictures = labPictureRenderer();
  auto pool = PixelBufferPool::create(kWidth, kHeight, PixelFormat::bgra);
  if (!pool) {
    printLine(QStringLiteral("GPU yok"));
    return 1;
  }
  const KitPreviews previews;
  const Picture camera = Picture::fromImage(KitStandin::cameraFrames(previews, 0).first);
  const RectF ce = camera.extent();
  // The larger ratio makes the camera picture cover the frame, and the crop removes the excess. A
  // 1600 x 1200 picture gets 1.2, becomes 1920 x 1440 and loses 360 rows.
  const double cover = std::max(kWidth / ce.width(), kHeight / ce.height());
  const Picture background = camera.transformed(AffineTransform::scale(cover, cover)).cropped(RectF(0, 0, kWidth, kHeight));

  printLine(QStringLiteral("3D ölçümü: ") + item.title + QStringLiteral(", ") + QString::number(int64_t(seconds)) +
            QStringLiteral(" sn, yayın ") + QString::number(int64_t(fps)) + QStringLiteral(" kare/sn"));
  (void)frameLoop(frames, fps, background, nullptr, item.place, pictures, *pool);
  double cpu0 = processCPUSeconds();
  const auto baseline = frameLoop(frames, fps, background, nullptr, item.place, pictures, *pool);
  // CPU seconds over the nominal duration: 5 CPU seconds in a 10 second pass print as 50, and
  // several busy threads can go beyond 100.
  printLine(QStringLiteral("3D yok:  birleştirme ") + timingSummary(baseline) + QStringLiteral("; süreç işlemcisi %") +
            QString::number(int64_t((processCPUSeconds() - cpu0) / seconds * 100)));

  // Starts from the values the item's settings yield with nothing chosen; the command line then
  // overrides them.
  QVariantMap settings = interaction::InteractionItem::settingsValues(item.settings, {});
  for (const QString& a : args) {
    if (!a.startsWith(QLatin1String("set:"))) continue;
    const QString pair = a.mid(4);
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    // Both the key and the value must be non-empty. The first equals sign splits, so "set:a=b=c"
    // sets a to "b=c".
    if (eq <= 0 || eq + 1 >= pair.size()) continue;
    const QString value = pair.mid(eq + 1);
    // Numbers are tried first, then the two flag words; other values stay text.
    if (auto n = number(value)) settings.insert(pair.left(eq), *n);
    else if (value == QLatin1String("true") || value == QLatin1String("false")) settings.insert(pair.left(eq), value == QLatin1String("true"));
    else settings.insert(pair.left(eq), value);
  }
  const double t = MediaClock::now();
  auto engine = InteractionEngine::create(item, parsed->second, settings, true,
                                          QStringLiteral("ix:") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                                          std::nullopt, false);
  // Only the blocking part of the start is timed here, before the settling sleep.
  printLine(QString::asprintf("başlatma: %.0f ms (çağıranı bekletir)", (MediaClock::now() - t) * 1000));
  if (engine->startError()) {
    printLine(QStringLiteral("HATA: ") + *engine->startError());
    return 1;
  }
  // Gives the engine time to settle, so start-up work stays out of the CPU reading and the
  // measured pass.
  QThread::msleep(1500);
  cpu0 = processCPUSeconds();
  // Cost samples every half second while the 3D pass runs.
  std::mutex samplesLock;
  std::vector<InteractionEngine::Cost> samples;
  SerialQueue sampler("bench.sampler");
  const auto timer = sampler.every(0.5, [&] {
    InteractionEngine::Cost c;
    {
      // The engine's lock is held just for the copy and released before samplesLock is taken, so
      // the two are never held together.
      std::lock_guard guard(engine->lock());
      c = engine->shared().cost;
    }
    std::lock_guard guard(samplesLock);
    samples.push_back(c);
  });
  const auto withThree = frameLoop(frames, fps, background, engine, item.place, pictures, *pool);
  // The timer's callback captures locals by reference. It is cancelled, and the empty sync lets a
  // tick already queued finish, before the samples are read.
  sampler.cancel(timer);
  sampler.sync([] {});
  printLine(QStringLiteral("3D var:  birleştirme ") + timingSummary(withThree) + QStringLiteral("; süreç işlemcisi %") +
            QString::number(int64_t((processCPUSeconds() - cpu0) / seconds * 100)));
  {
    std::lock_guard guard(samplesLock);
    // A pass shorter than the first tick may leave no samples; the check also keeps the averages
    // from dividing by zero.
    if (!samples.empty()) {
      double cpu = 0, gpu = 0, rate = 0, quality = 0, worstCpu = 0, worstGpu = 0;
      for (const auto& c : samples) {
        cpu += c.cpu;
        gpu += c.gpu;
        rate += c.fps;
        quality += c.quality;
        worstCpu = std::max(worstCpu, c.cpu);
        worstGpu = std::max(worstGpu, c.gpu);
      }
      const double n = double(samples.size());
      printLine(QString::asprintf("3D: betik %.2f ms, GPU %.2f ms, %.0f kare/sn, oran %.2f (ortalama); en kötü betik %.2f ms, GPU %.2f ms",
                                  cpu / n, gpu / n, rate / n, quality / n, worstCpu, worstGpu));
    }
  }
  printLine(QStringLiteral("arabellek kurulumu: ") + QString::number(three::threeBufferSetups()));
  std::optional<QString> error;
  {
    std::lock_guard guard(engine->lock());
    // The error is copied out under the lock and printed after it is released.
    error = engine->take().error;
  }
  if (error) printLine(QStringLiteral("betik hatası: ") + *error);
  engine->stop();
  QThread::msleep(300);
  return 0;
}

}  // namespace pellavo
