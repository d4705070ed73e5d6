// "--kitrender": kit scenes and moments rendered frame by frame into numbered
// JPEG files, as a job file describes them.
#include "kits/previews/KitRenderJobs.h"

#include "kits/library/KitLibrary.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitStandin.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"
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

// Reads a job file, fills in the defaults, publishes sample live values and renders the jobs one
// after another into a folder each. For every frame the job sets the shared renderer's motion
// clock, puts the placeholder pictures for that time into the frame store, renders, and hands the
// picture to writeFrame(). Moment jobs also draw the moment over the scene between their lead and
// tail. A job holds previewLock() for its whole frame loop, and all jobs count their render clock
// from one start time. Progress goes to stdout, flushed line by line.
void sayLine(const QString& line) {
  std::fputs((line + u'\n').toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// A count past a million frames is no preview; it is held there rather than overflowing.
int heldFrameCount(double n) { return static_cast<int>(std::clamp(std::isnan(n) ? 1.0 : n, 1.0, 1'000'000.0)); }

// Has to run before the frame is rendered and before a vertical layout is derived, as both work
// with the same frame store. A source without a picture keeps its previous one.
void feedSources(const KitPreviews& previews, const StudioScene& scene, double t) {
  for (const Layer& layer : scene.layers)
    if (const auto id = layer.sourceID(); id && layer.kind.is<LayerKind::Source>())
      if (PixelBufferRef picture = KitStandin::bindSources(previews, *id, t)) previews.frames().put(picture, *id);
}

// Cut to the canvas with its edges held outward, Lanczos-scaled to the output
// width, written as frame k + 1. A frame that does not encode or write leaves
// a gap in the numbering.
void writeFrame(const Picture& render, double canvasW, double canvasH, double width, const QString& folder, int k) {
  // A width of 1280 on the 1920 × 1080 canvas gives a scale of 2/3 and a height of 720; on the
  // vertical canvas the height is 2275.6, rounded to 2276.
  const double s = width / canvasW;
  const double height = std::round(canvasH * s);
  const Picture scaled = render.cropped(RectF{0, 0, canvasW, canvasH})
                             .clampedToExtent()
                             .lanczosScaled(s, 1)
                             .cropped(RectF{0, 0, width, height});
  const auto jpeg = KitPreview::encodeImage(KitPreview::bitmap(scaled, RectF{0, 0, width, height}), 0.93);
  if (!jpeg) return;
  // Frame 0 becomes 0001.jpg. Past 9999 the number simply grows to five digits, so names then no
  // longer sort by frame.
  QSaveFile out(QDir(folder).filePath(QString::asprintf("%04d.jpg", k + 1)));
  // QSaveFile puts the file in place at commit, so a short write leaves no half-written picture
  // behind.
  if (out.open(QIODevice::WriteOnly) && out.write(*jpeg) == jpeg->size()) (void)out.commit();
}

// Infinite values count as missing, so callers can compare or fall back without testing for them.
std::optional<double> finiteNumber(const QJsonObject& job, const char* key) {
  const auto v = jsonNumber(job, QLatin1String(key));
  return v && std::isfinite(*v) ? v : std::nullopt;
}

// A moment job over the single placeholder camera or the scene it names.
void runMomentJob(KitPreviews& previews, const KitRenderJob& job, const QString& folder, double startTime) {
  if (!job.builtin.isEmpty()) {
    // No moments are built into this studio.
    sayLine(QStringLiteral("yerleşik an yok: ") + job.builtin);
    return;
  }
  const QString path = QDir(job.package).filePath(job.moment);
  QFile file(path);
  std::optional<KitMomentResult> parsed;
  KitReport report;
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError) {
      const QString package = job.package;
      // The lookup is passed by address and lives just as long as this block, which covers the
      // parse.
      const KitAssetLookup lookup = [package](const QString& name) { return KitLibrary::assetURL(package, name); };
      parsed = parseMomentKit(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()),
                              QStringLiteral("kit:render/") + job.name, &lookup, report);
    }
  }
  // A file that did not open, broken JSON and a moment that parsed with errors all end here.
  if (!parsed || !report.errors().empty()) {
    sayLine(QStringLiteral("an okunamadı: ") + job.moment + QStringLiteral(" · ") + report.summary());
    return;
  }
  // Refers into `parsed`, which must stay alive through the frame loop, since each draw is given
  // the moment's address.
  const Moment& moment = parsed->moment;
  std::optional<StudioScene> over;
  // When the named scene does not load, the job goes on over the plain test camera.
  if (job.over) over = KitPreview::loadScene(previews, job.over->first, job.over->second);
  const StudioScene base = over ? *over : KitPreview::testScene();

  // A hold moment has no fixed length: attack 0.5, a hold of 3 from the job and release 0.5 make 4
  // s. With half a second of lead and tail at 24 fps that is 120 frames.
  const double length = moment.hold ? moment.hold->attack + job.hold + moment.hold->release : moment.duration;
  const int count = kitMomentFrameCount(length, job.lead, job.tail, job.fps);
  std::optional<QString> text;
  // The settings are read with no user values given. A moment without a text setting shows its
  // stamp, if it has one.
  if (const auto value = KitSetting::textValue(moment.settings, QJsonObject()))
    text = value->resolvedText(QStringLiteral("Örnek"));
  else
    text = moment.stamp;
  const KitSet set = KitSetting::shaderValues(moment.settings, QJsonObject());
  const std::vector<float> values(set.begin(), set.end());

  // Held over the whole loop, because another preview in between would change the motion clock and
  // the stored frames. standinTracking() takes the same lock again inside the loop, so it must
  // allow that on one thread.
  std::lock_guard guard(previewLock());
  SceneRenderer& renderer = previews.renderer();
  const RectF canvas{0, 0, 1920, 1080};
  for (int k = 0; k < count; ++k) {
    const double t = k / job.fps;
    renderer.motionClock = t + 30;
    feedSources(previews, base, t);
    Picture frame = renderer.render(base, true, 1920, 1080, startTime + 90 + t).cropped(canvas);
    // The moment's own time. With a lead of 0.5 at 24 fps it reaches 0 at frame 12; frames before
    // it and after the moment's end show the bare scene.
    const double a = t - job.lead;
    if (a >= 0 && a <= length && previews.services.drawMoment) {
      KitPreviewServices::MomentDraw draw;
      draw.moment = &moment;
      draw.level = moment.hold ? kitMomentLevel(a, moment.hold->attack, job.hold, moment.hold->release) : 1;
      // The pose is scaled by the level as well, so a hold moment's movement grows and fades with
      // it.
      draw.pose = moment.pose(a).scaled(draw.level);
      draw.time = a;
      // A fixed place and size, used when no face is tracked.
      draw.focus = QPointF(0.5, 0.58);
      draw.size = QSizeF(0.13, 0.27);
      // Asked for at t, not at the moment's own time, because the camera picture in this frame was
      // bound at t.
      if (const auto tracked = KitPreview::standinTracking(previews, 1, t); tracked && tracked->faceOn > 0) {
        // The tracked y runs the other way from the focus, so a face at 0.7 is placed at 0.3.
        draw.focus = QPointF(tracked->face.x, 1 - tracked->face.y);
        draw.size = QSizeF(tracked->faceSize.x, tracked->faceSize.y);
      }
      draw.text = text;
      draw.values = values;
      // The drawn moment may reach past the canvas and is cut back to it.
      frame = previews.services.drawMoment(draw, frame, 1920, 1080).cropped(canvas);
    }
    writeFrame(frame, 1920, 1080, job.width, folder, k);
  }
  // The count includes lead and tail, the seconds do not. The temporary byte arrays live until
  // this call ends, so their pointers are good for the formatting.
  sayLine(QString::asprintf("an %s: %d kare (%.2f sn%s)", job.name.toUtf8().constData(), count, length,
                            moment.hold ? QStringLiteral(", basılı tutulan").toUtf8().constData() : ""));
}

}  // namespace

// 2.5 seconds at 24 fps are 60 frames. Zero or negative seconds still give one.
int KitRenderJob::frameCount() const {
  if (!seconds) return 1;
  return heldFrameCount(std::round(*seconds * fps));
}

bool KitRenderJob::hasPlainName() const {
  return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// Unlike a scene job this can be 0, and then no file is written. The value is clamped before the
// cast, as a double outside the range of int has no defined conversion.
int kitMomentFrameCount(double length, double lead, double tail, double fps) {
  const double n = std::round((lead + length + tail) * fps);
  return static_cast<int>(std::clamp(std::isnan(n) ? 0.0 : n, 0.0, 1'000'000.0));
}

// A straight ramp up over attack and down over release, then smoothed. With attack 1, hold 3 and
// release 1, time 0.25 gives 0.156 and time 4.5 gives 0.5. The 0.001 floors keep a zero attack or
// release from dividing by zero.
double kitMomentLevel(double a, double attack, double hold, double release) {
  double u = 1;
  if (a < attack)
    u = a / std::max(attack, 0.001);
  else if (a > attack + hold)
    u = 1 - (a - attack - hold) / std::max(release, 0.001);
  // Times before the start or past the release leave 0…1, where the smoothing curve would no
  // longer be a level.
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}

std::optional<KitJobFile> parseKitJobFile(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject top = document.object();
  const QJsonValue jobs = top.value(QStringLiteral("jobs"));
  if (!top.value(QStringLiteral("out")).isString() || !jobs.isArray()) return std::nullopt;
  // One entry that is no object refuses the whole file, while an object lacking a needed field is
  // merely left out below.
  for (const QJsonValue& job : jobs.toArray())
    if (!job.isObject()) return std::nullopt;
  KitJobFile file;
  file.out = top.value(QStringLiteral("out")).toString();
  for (const QJsonValue& value : jobs.toArray()) {
    const QJsonObject job = value.toObject();
    if (!job.value(QStringLiteral("name")).isString() || !job.value(QStringLiteral("package")).isString()) continue;
    KitRenderJob r;
    // The first of scene, builtin and moment that is a string decides the kind; the others are
    // then ignored.
    if (job.value(QStringLiteral("scene")).isString()) {
      r.kind = KitRenderJob::Kind::scene;
      r.scene = job.value(QStringLiteral("scene")).toString();
    } else if (job.value(QStringLiteral("builtin")).isString()) {
      r.kind = KitRenderJob::Kind::builtin;
      r.builtin = job.value(QStringLiteral("builtin")).toString();
    } else if (job.value(QStringLiteral("moment")).isString()) {
      r.kind = KitRenderJob::Kind::moment;
      r.moment = job.value(QStringLiteral("moment")).toString();
    } else {
      continue;
    }
    r.name = job.value(QStringLiteral("name")).toString();
    r.package = job.value(QStringLiteral("package")).toString();
    // Widths and rates that cannot make a picture fall back to the defaults.
    if (auto w = finiteNumber(job, "width"); w && std::round(*w) >= 2 && *w <= 16384) r.width = std::round(*w);
    // Frame times are k / fps, so a rate of 0 must not get through.
    if (auto f = finiteNumber(job, "fps"); f && *f > 0 && *f <= 1000) r.fps = *f;
    r.vertical = job.value(QStringLiteral("vertical")).toBool(false);
    r.from = finiteNumber(job, "from").value_or(0);
    // Left empty when missing, which is what makes the job a single frame.
    r.seconds = finiteNumber(job, "seconds");
    r.at = finiteNumber(job, "at");
    const QJsonObject over = job.value(QStringLiteral("over")).toObject();
    // Both names are needed. A missing "over" reads as an empty object and fails the test.
    if (over.value(QStringLiteral("package")).isString() && over.value(QStringLiteral("scene")).isString())
      r.over = std::pair{over.value(QStringLiteral("package")).toString(), over.value(QStringLiteral("scene")).toString()};
    // Times that are negative or endless would make no timeline; the defaults stand.
    auto seconds = [&](const char* key, double fallback) {
      const auto v = finiteNumber(job, key);
      // Out-of-range times are replaced, not cut to the limit: a hold of 4000 becomes 3.
      return v && *v >= 0 && *v <= 3600 ? *v : fallback;
    };
    r.hold = seconds("hold", 3);
    r.lead = seconds("lead", 0.5);
    r.tail = seconds("tail", 0.5);
    file.jobs.push_back(r);
  }
  return file;
}

// The result counts the frames attempted, including ones that could not be written. A loaded scene
// has at least one, so 0 means it did not load.
int runSceneJob(KitPreviews& previews, const KitRenderJob& job, const QString& folder, double startTime) {
  const auto scene = KitPreview::loadScene(previews, job.package, job.scene);
  if (!scene) return 0;
  const int count = job.frameCount();
  const double canvasW = job.vertical ? 1080 : 1920;
  const double canvasH = job.vertical ? 1920 : 1080;

  std::lock_guard guard(previewLock());
  SceneRenderer& renderer = previews.renderer();
  for (int k = 0; k < count; ++k) {
    // From 2 at 24 fps, frame 12 shows 2.5 s.
    double t = job.from + k / job.fps;
    // A single frame ignores "from": it takes "at", else the scene's hero time, else a far time
    // for a scene in which nothing moves.
    if (count == 1) {
      if (job.at)
        t = *job.at;
      else if (auto times = KitPreview::sceneTimes(*scene))
        t = times->hero;
      else
        t = 1'000'000;
    }
    renderer.motionClock = t;
    feedSources(previews, *scene, t);
    // Advances with t, and the vertical layout and the render share it, so both are worked out for
    // the same instant.
    const double clock = startTime + 90 + t;
    const StudioScene shown =
        job.vertical
            ? VerticalLayout::deriveForPreview(*scene, VerticalLayout::Style::automatic, &KitPreview::fullFraming, clock,
                                               &previews.frames())
            : *scene;
    writeFrame(renderer.render(shown, true, canvasW, canvasH, clock), canvasW, canvasH, job.width, folder, k);
  }
  return count;
}

void publishKitSamples(KitPreviews& previews) {
  DataValues v;
  auto number = [&](const char* key, double value) { v.insert(QLatin1String(key), DataValue(value)); };
  auto text = [&](const char* key, const QString& value) { v.insert(QLatin1String(key), DataValue(value)); };
  number("yayin.izleyici.toplam", 1284);
  number("yayin.izlenme.toplam", 18420);
  number("yayin.takipci.twitch", 5230);
  number("yayin.takipci.kick", 3890);
  number("yayin.abone.youtube", 12400);
  number("yayin.abone.twitch", 412);
  number("yayin.abone.kick", 96);
  // The sum of the three subscriber counts above, 12400 + 412 + 96; change them together.
  number("yayin.abone.toplam", 12908);
  text("yayin.baslik", QStringLiteral("Yeni sezonun ilk yayını: sıralama maçları"));
  text("yayin.sure", QStringLiteral("01:24:36"));
  v.insert(QStringLiteral("yayin.canli"), DataValue(true));
  text("yayin.altyazi", QStringLiteral("Evet arkadaşlar, bugün yeni sezona başlıyoruz."));
  text("yayin.altyazi.ceviri", QStringLiteral("Yes friends, today we start the new season."));
  text("yayin.sohbet.yazar", QStringLiteral("Viewer"));
  text("yayin.sohbet.mesaj", QStringLiteral("Yayın kaçta bitiyor?"));
  text("yayin.son.takipci", QStringLiteral("viewer_one"));
  text("yayin.son.abone", QStringLiteral("viewer.two"));
  text("yayin.konuk.1.ad", QStringLiteral("Guest One"));
  text("yayin.konuk.1.kullanici", QStringLiteral("@guestone"));
  text("yayin.konuk.2.ad", QStringLiteral("Guest Two"));
  // Published as an empty text, which differs from guests 3 and 4, who have no such key.
  text("yayin.konuk.2.kullanici", QString());
  text("yayin.konuk.3.ad", QStringLiteral("Guest Three"));
  text("yayin.konuk.4.ad", QStringLiteral("Guest Four"));
  number("yayin.konuk.sayi", 2);
  previews.values->publish(std::move(v), DataCounts{});
  // Later samples are merged, so the values published above stay unless a scene brings its own.
  // The function keeps its own copy of the `values` handle instead of referring to `previews`.
  previews.scenes.samples = [values = previews.values](const DataValues& samples) { values->merge(samples); };
}

bool runKitRenderJobs(KitPreviews& previews, const QString& path) {
  QFile file(path);
  const auto jobs = file.open(QIODevice::ReadOnly) ? parseKitJobFile(file.readAll()) : std::nullopt;
  if (!jobs) {
    sayLine(QStringLiteral("iş dosyası okunamadı"));
    return false;
  }
  // Comes before the loop because loading a scene may already put samples into the values.
  publishKitSamples(previews);
  // Taken once, so equal times in different jobs are rendered at the same clock.
  const double startTime = MediaClock::now();
  for (const KitRenderJob& job : jobs->jobs) {
    // Each job's folder is deleted and made again: its name may not lead outside "out".
    if (!job.hasPlainName()) {
      sayLine(QStringLiteral("iş adı geçersiz: ") + job.name);
      continue;
    }
    const QString folder = QDir(jobs->out).filePath(job.name);
    // Frames of an earlier, longer run would otherwise stay behind the new ones and look like part
    // of them.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (job.kind == KitRenderJob::Kind::scene) {
      const int frames = runSceneJob(previews, job, folder, startTime);
      if (frames > 0)
        sayLine(QStringLiteral("sahne ") + job.name + QStringLiteral(": ") + QString::number(frames) +
                QStringLiteral(" kare"));
    } else {
      // Moment and builtin jobs both come here and print their own line.
      runMomentJob(previews, job, folder, startTime);
    }
  }
  return true;
}

}  // namespace pellavo
