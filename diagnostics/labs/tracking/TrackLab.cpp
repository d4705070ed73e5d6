#include "diagnostics/labs/tracking/TrackLab.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "platform/MediaClock.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <thread>

namespace pellavo {

namespace {

std::optional<KitLensItem> readLens(const QString& kit) {
  const auto manifest = KitManifest::read(kit);
  if (!manifest) return std::nullopt;
  const auto entry = std::find_if(manifest->contents.begin(), manifest->contents.end(),
                                  [](const KitManifest::Item& item) { return item.type == QLatin1String("lens"); });
  if (entry == manifest->contents.end()) return std::nullopt;
  // The manifest names the document by a path inside the package; one that
  // leads out of it is not read.
  const QString root = QDir::cleanPath(QDir(kit).absolutePath());
  const QString path = QDir::cleanPath(root + QLatin1Char('/') + entry->path);
  if (!path.startsWith(root + QLatin1Char('/'))) return std::nullopt;
  const auto text = KitLibrary::readUtf8(path);
  if (!text) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return KitLensItem::parse(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()),
                            QStringLiteral("kit:lab/lens"),
                            [kit](const QString& name) { return KitLibrary::assetURL(kit, name); },
                            std::make_shared<KitReport>());
}

// The models the lens's tracking (and the mask) run on.
QStringList modelsFor(const LensTrack::Wants& wants, bool mask) {
  QStringList files;
  if (wants.face) files << QStringLiteral("blazeface_128.onnx") << QStringLiteral("FaceLandmarks.onnx");
  if (wants.hands) files << QStringLiteral("palm_detection_lite.onnx") << QStringLiteral("hand_landmark_lite.onnx");
  if (wants.body) files << QStringLiteral("pose_landmark_lite.onnx");
  if (mask) files << QStringLiteral("selfie_segmentation.onnx");
  return files;
}

void waitUntil(double mediaTime) {
  const double ahead = mediaTime - MediaClock::now();
  if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
}

}  // namespace

std::optional<int> trackLab(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--tracklab"));
  if (at < 0 || at + 3 >= args.size()) return std::nullopt;
  prepareHeadlessLab();
  std::optional<double> rate;
  if (at + 4 < args.size()) {
    bool ok = false;
    const double value = args.at(at + 4).toDouble(&ok);
    if (ok) rate = value;
  }
  return runTrackLab(args.at(at + 1), args.at(at + 2), args.at(at + 3), rate,
                     qEnvironmentVariableIsSet("PELLAVO_LABMASK"), qEnvironmentVariable("PELLAVO_LABSET"), printLine);
}

int runTrackLab(const QString& frames, const QString& kit, const QString& out, std::optional<double> rate,
                bool mask, const QString& settings, const LabSay& say) {
  // A rate of zero or below would stall the schedule; such a run plays at the default.
  const double fps = rate && *rate > 0 ? *rate : 30;
  (void)QDir().mkpath(out);
  const auto lens = readLens(kit);
  if (!lens || !lens->shader) {
    say(QStringLiteral("mercek okunamadı"));
    return 2;
  }
  QStringList names;
  for (const QString& name : QDir(frames).entryList(QDir::Files))
    if (name.endsWith(QLatin1String(".jpg"))) names << name;
  std::sort(names.begin(), names.end());
  if (names.isEmpty()) {
    say(QStringLiteral("kare yok"));
    return 2;
  }
  const LensTrack::Wants wants = lens->wants();
  if (const auto missing = missingModel(modelsFor(wants, mask))) {
    say(*missing);
    return 0;
  }
  const PictureRenderer pictures = labPictureRenderer();
  const auto tracker = std::make_shared<LensTrack>();
  const QJsonDocument overrides = QJsonDocument::fromJson(settings.toUtf8());
  const KitSet set = KitSetting::shaderValues(lens->settings, overrides.isObject() ? overrides.object() : QJsonObject());
  const std::vector<float> values(set.begin(), set.end());

  const QDir folder(frames), output(out);
  const double t0 = MediaClock::now();
  QStringList rows{QStringLiteral("kare,kilitli,yuz_ms,cizim_ms,burun_x,burun_y,el1,el2")};
  int counted = 0, measured = 0, unmeasured = 0;
  double faceSum = 0, faceLongest = 0;
  for (int k = 0; k < names.size(); ++k) {
    waitUntil(t0 + k / fps);
    const QImage image = QImageReader(folder.filePath(names[k])).read();
    if (image.isNull()) continue;
    const PixelBufferRef buffer = PixelBuffer::make(image.width(), image.height(), PixelFormat::bgra);
    if (!buffer || !pictures.render(Picture::fromImage(image), *buffer)) continue;
    const RectF extent(0, 0, image.width(), image.height());
    const double t1 = MediaClock::now();
    const LensTrack::Result tracked = tracker->track(buffer, wants, MediaClock::now());
    const double faceMs = tracker->lastFaceMs();
    const std::optional<Picture> personMask = mask ? lensPersonMask(*buffer, extent) : std::nullopt;
    const Picture lensed = lens->apply(Picture::fromBuffer(buffer), tracked, personMask, values, 1800 + k / fps, 1);
    const QImage rendered = pictures.renderImage(lensed, extent);
    if (rendered.isNull()) continue;
    const double drawMs = (MediaClock::now() - t1) * 1000;
    ++counted;
    if (tracked.locked) {
      ++measured;
      faceSum += faceMs;
      faceLongest = std::max(faceLongest, faceMs);
    } else {
      ++unmeasured;
    }
    const LensTrack::Point4& nose = tracked.points[121];
    rows << QString::asprintf("%d,%d,%.2f,%.2f,%.4f,%.4f,%.2f,%.2f", k + 1, tracked.locked ? 1 : 0,
                              tracked.locked ? faceMs : 0.0, drawMs, double(nose[0]), double(nose[1]),
                              double(tracked.more.hand1On), double(tracked.more.hand2On));
    (void)writeJpeg(rendered, output.filePath(QString::asprintf("%04d.jpg", k + 1)), 82);
  }
  QSaveFile file(output.filePath(QStringLiteral("olcum.csv")));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(rows.join(QLatin1Char('\n')).toUtf8());
    (void)file.commit();
  }
  say(QString::asprintf(
      "kare: %d · yüz ağı ölçülen: %d (%%%.1f) · ölçülemeyen: %d · yüz ağı ortalama %.2f ms, en uzun %.2f ms", counted,
      measured, measured * 100.0 / std::max(counted, 1), unmeasured, faceSum / std::max(measured, 1), faceLongest));
  return 0;
}

}  // namespace pellavo
