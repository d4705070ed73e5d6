// Transition kits between the placeholder cameras: the frames of a there-and-
// back run, the strip of eight moments and the strip layout that moment
// sheets share, and the camera backdrop of overlay sheets.
#include "kits/previews/TransitionSheets.h"

#include "kits/library/KitLibrary.h"
#include "kits/previews/KitStandin.h"
#include "platform/gfx/UiFont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Renders transitions between two placeholder cameras as timed clip frames and as a sheet of eight
// tiles, and registers both as a preview kind. A manifest item is parsed, then each moment passes
// through kernelFrame with the cameras, tracking records, settings and text for that time, and is
// turned into pixels. Feedback transitions also need their previous output, which clip frames
// share through one KitPreviewLast and the sheet carries along its loop, so their frames must be
// drawn in order. Drawing calls take previewLock again inside one another, so that lock must stay
// re-entrant.
const RectF kFrame{0, 0, 1920, 1080};

// A tracking record of placeholder camera n: tracked when the shader looks at
// faces or hands and something came back, the neutral record otherwise.
KitMore trackedRecord(const KitPreviews& previews, const KitTransition& shader, int camera, double time) {
  if (shader.needsTracking())
    if (auto record = KitPreview::standinTracking(previews, camera, time)) return *record;
  return KitMore{};
}

// One transition picture: the cameras at rest, the leaving one while the
// video matte is missing, else the kernel, whose failure shows the arriving one.
Picture kernelFrame(const KitTransitionItem& item, const Picture& from, const Picture& to, const Picture& prev,
                    const RectF& rect, double p, double time, const KitMore& fromRecord, const KitMore& toRecord,
                    const std::vector<float>& settings, const std::optional<KitTextAtlas::Request>& text) {
  const KitTransition* shader = item.shader.get();
  // The ends bypass the kernel, so the first and last tiles of a sheet, at progress 0 and 1, are
  // the plain cameras whatever the shader does.
  if (p <= 0) return from;
  if (p >= 1) return to;
  if (!shader) return to;
  std::optional<Picture> video;
  if (item.video) video = item.video->frame(p);
  // Stops before the kernel is called without a picture it relies on. A shader that does not use
  // video goes on with an empty one.
  if (shader->usesVideo && !video) return from;
  std::optional<KitTextAtlas::Atlas> atlas;
  // The atlas is made for the height of the frame being drawn, not for that of the scaled output.
  if (shader->usesText) atlas = KitTextAtlas::make(text, rect.height());
  const Picture out = shader->kernel ? shader->kernel(transitionCall(*shader, from, to, prev, video, rect, p, time,
                                                                     item.p, fromRecord, toRecord, settings, atlas))
                                     : Picture();
  return out.isEmpty() ? to : out.cropped(rect);
}

// Settings with the given values over the defaults: none in clips, the tool
// server's trial values in sheets.
std::vector<float> settingValues(const KitTransitionItem& item, const QJsonObject& values) {
  const KitSet set = KitSetting::shaderValues(item.settings, values);
  return std::vector<float>(set.begin(), set.end());
}

// Without a text setting the result is empty, and kernelFrame hands that on to the atlas maker as
// it is.
std::optional<KitTextAtlas::Request> sampleText(const KitTransitionItem& item, const char* name,
                                                const QJsonObject& values = QJsonObject()) {
  const auto value = KitSetting::textValue(item.settings, values);
  if (!value) return std::nullopt;
  return KitTextAtlas::Request{value->resolvedText(QString::fromUtf8(name)), value->font, value->size};
}

Picture picture(const QImage& image) { return Picture::fromImage(image); }

}  // namespace

KitMore KitPreview::pastFrames(const KitMore& record, const KitTransitionItem& item, const Picture& picture,
                               double localTime, const RectF& rect) {
  // Shaders that ask for no past get their record back untouched; for the others any past already
  // in the record is replaced.
  if (!item.shader || !item.shader->needsPast) return record;
  KitMore out = record;
  out.past.clear();
  const double cx = rect.x() + rect.width() / 2, cy = rect.y() + rect.height() / 2;
  for (const double v : item.pastValues(localTime)) {
    // Values this small would barely move the picture, so it is used as it stands and the
    // transform is saved.
    if (v <= 0.02) {
      out.past.emplace_back(picture);
      continue;
    }
    // Imitates an earlier camera picture by zooming about the centre and sliding right. On a 1920
    // wide frame v = 1 gives zoom 1.03 and a slide of 115.2, which puts the left edge at 86.4.
    const double zoom = 1 + 0.03 * v;
    const AffineTransform t = AffineTransform::translation(-cx, -cy)
                                  .then(AffineTransform::scale(zoom, zoom))
                                  .then(AffineTransform::translation(cx + 0.06 * v * rect.width(), cy));
    // Clamping comes before the transform so that the strip uncovered on the left is filled with
    // edge pixels instead of being empty.
    out.past.emplace_back(picture.clampedToExtent().transformed(t).cropped(rect));
  }
  return out;
}

std::optional<QImage> KitPreview::transitionFrame(const KitPreviews& previews, const KitTransitionFrame& f) {
  std::lock_guard guard(previewLock());
  // Written as !(fps > 0) so that a NaN rate is refused too, not just zero and negative ones.
  if (!f.item || !(f.fps > 0) || !f.rect.isFinite() || f.rect.isEmpty()) return std::nullopt;
  const KitTransitionItem& item = *f.item;
  // Keeps the division for the progress finite when the transition lasts zero seconds.
  const double seconds = std::max(item.seconds, 1e-6);
  const double t = f.index / f.fps;
  const double cycle = f.rest + item.seconds;
  const bool back = t >= cycle;
  // Seconds since the current transition began, negative during the rest before it. With rest 0.8,
  // a 1 s transition and 30 fps, frame 39 is at t = 1.3, so s = 0.5 and p = 0.5. Frame 60 is at t
  // = 2, past the 1.8 s cycle, so s = -0.6 and camera 2 rests.
  const double s = (back ? t - cycle : t) - f.rest;
  const double p0 = std::max(s / seconds, 0.0);
  const double p = std::min(p0, 1.0);
  // Without this the way back would start from the last picture of the way there.
  if (p <= 0 && f.last) f.last->image.reset();

  // Cameras and tracking both use this mapped time so that faces and hands match the picture,
  // while the kernel gets the seconds since its own start.
  const double u = f.standin ? f.standin(t) : t;
  const auto [camera1, camera2] = KitStandin::cameraPictures(previews, u);
  const Picture& from = back ? camera2 : camera1;
  const Picture& to = back ? camera1 : camera2;
  const double local = std::max(s, 0.0);

  KitMore fromRecord, toRecord;
  if (item.shader && item.shader->extended) {
    const KitMore record1 = trackedRecord(previews, *item.shader, 1, u);
    const KitMore record2 = trackedRecord(previews, *item.shader, 2, u);
    // The records swap with the cameras on the way back. Only the leaving side gets past pictures.
    fromRecord = pastFrames(back ? record2 : record1, item, from, local, f.rect);
    toRecord = back ? record1 : record2;
  }
  // On the first moving frame nothing is stored yet, so the leaving camera stands in as the
  // previous output.
  const Picture prev = f.last && f.last->image ? *f.last->image : from;
  const Picture chosen = kernelFrame(item, from, to, prev, f.rect, p, local, fromRecord, toRecord, f.settings,
                                     back ? f.textBack : f.textThere);
  const QImage drawn = bitmap(chosen, f.rect);
  if (drawn.isNull()) return std::nullopt;
  // The bitmap is moved back to the origin of the rectangle, so that as a previous output it lines
  // up with the cameras.
  const Picture frozen = picture(drawn).translated(f.rect.x(), f.rect.y());
  // Stores pixels rather than the unrendered picture, so the next frame does not drag along the
  // whole chain of earlier ones. Frames resting on a camera store nothing.
  if (p0 < 1 && p > 0 && item.shader && item.shader->feedback && f.last) f.last->image = frozen;

  if (f.scale == 1 && f.crop == f.rect) return drawn;
  // Clamping first lets the scaling filter read edge pixels beyond the border, where it would
  // otherwise blend in emptiness and darken the rim.
  const QImage out = bitmap(frozen.clampedToExtent().lanczosScaled(f.scale, 1).cropped(f.crop), f.crop);
  if (out.isNull()) return std::nullopt;
  return out;
}

// Returns the frames as functions and draws nothing yet. Each one refers to previews, which must
// outlive it, and all share one last picture, so a feedback transition comes out right only when
// they are called once each, from first to last.
std::vector<std::function<std::optional<QImage>()>> KitPreview::transitionFrames(
    const KitPreviews& previews, const KitTransitionItem& item, QSize size, double fps, double rest,
    std::function<double(double)> standin) {
  std::vector<std::function<std::optional<QImage>()>> out;
  if (!(fps > 0) || size.width() <= 0 || size.height() <= 0) return out;
  KitTransitionFrame base;
  base.fps = fps;
  base.rest = rest;
  base.item = std::make_shared<const KitTransitionItem>(item);
  base.last = std::make_shared<KitPreviewLast>();
  base.standin = std::move(standin);
  base.settings = settingValues(item, QJsonObject());
  base.textThere = sampleText(item, kSampleNameThere);
  base.textBack = sampleText(item, kSampleNameBack);
  // The width alone sets the scale, and the height only decides the crop: 1280 by 720 gives 2/3.
  base.scale = size.width() / 1920.0;
  base.crop = RectF{0, 0, double(size.width()), double(size.height())};
  const double n = std::round(2 * (rest + item.seconds) * fps);
  // Limited while still a double, because converting NaN or a huge value to int is undefined. A
  // rest of 0.8 s and a transition of 1 s at 30 fps give 2 * 1.8 * 30 = 108 frames.
  const int count = static_cast<int>(std::clamp(std::isnan(n) ? 0.0 : n, 0.0, 100'000.0));
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    KitTransitionFrame f = base;
    f.index = i;
    out.push_back([&previews, f] { return KitPreview::transitionFrame(previews, f); });
  }
  return out;
}

QString transitionTileCaption(int k, double seconds) {
  // The clamp protects the table lookup only; the printed number is still k + 1. For k = 2 and 1.5
  // s the caption reads progress 0.28 and t = 0.42 s.
  const double q = kTransitionSheetProgress[std::clamp(k, 0, 7)];
  return QString::asprintf("%d · progress %.2f · t = %.2f s", k + 1, q, seconds * q);
}

std::optional<QByteArray> KitPreview::transitionSheet(const KitPreviews& previews, const KitTransitionItem& item) {
  std::lock_guard guard(previewLock());
  // Unlike clips, the sheet uses the trial values in previews, for the shader settings and for the
  // text alike.
  const std::vector<float> settings = settingValues(item, previews.settings);
  const auto text = sampleText(item, kSampleNameThere, previews.settings);
  const KitTransition* shader = item.shader.get();
  const bool extended = shader && shader->extended;

  // Gives the leaving and arriving records for time t. They stay at their defaults unless the
  // shader is extended.
  auto records = [&](const Picture& from, double t) {
    std::pair<KitMore, KitMore> r;
    if (!extended) return r;
    r.first = pastFrames(trackedRecord(previews, *shader, 1, t), item, from, t, kFrame);
    r.second = trackedRecord(previews, *shader, 2, t);
    return r;
  };

  // A feedback transition is played from its start at 30 frames a second, so
  // each tile shows what a viewer would see at that progress.
  std::array<QImage, 8> kept;
  if (shader && shader->feedback) {
    const double steps = std::round(30 * item.seconds);
    // At least eight steps are played, so short transitions still have distinct pictures for the
    // tiles: 0.2 s would give 6 steps and is raised to 8, while 1 s gives 30. NaN also ends up at
    // 8.
    const int n = steps < 9 || std::isnan(steps) ? 8 : static_cast<int>(std::min(steps, 100'000.0));
    Picture c = KitStandin::cameraPictures(previews, 0).first;
    for (int i = 0; i <= n; ++i) {
      const double p = double(i) / n, t = item.seconds * p;
      const auto [a, b] = KitStandin::cameraPictures(previews, t);
      const auto [ra, rb] = records(a, t);
      const QImage drawn = bitmap(kernelFrame(item, a, b, c, kFrame, p, t, ra, rb, settings, text), kFrame);
      // A step that fails leaves c alone, so the next one continues from the last good picture.
      if (drawn.isNull()) continue;
      c = picture(drawn);
      // Each tile keeps the first picture no more than half a step short of its progress. With 30
      // steps, 0.14 accepts from 0.1233, so step 3 at 0.1 is passed over and step 4 at 0.1333 is
      // kept.
      for (size_t k = 0; k < kept.size(); ++k)
        if (kept[k].isNull() && p >= kTransitionSheetProgress[k] - 0.5 / n) kept[k] = drawn;
    }
  }

  std::vector<std::pair<QString, QImage>> tiles;
  for (size_t k = 0; k < 8; ++k) {
    const double q = kTransitionSheetProgress[k], t = item.seconds * q;
    QImage frame = kept[k];
    // Reached by transitions without feedback and by tiles the run above could not fill. Here the
    // leaving camera serves as the previous output.
    if (frame.isNull()) {
      const auto [a, b] = KitStandin::cameraPictures(previews, t);
      const auto [ra, rb] = records(a, t);
      frame = bitmap(kernelFrame(item, a, b, a, kFrame, q, t, ra, rb, settings, text), kFrame);
    }
    // A failed frame still takes its place as a null tile, so later tiles keep their cells.
    const QImage tile = frame.isNull() ? QImage() : stripTile(picture(frame));
    tiles.emplace_back(transitionTileCaption(int(k), item.seconds), tile);
  }
  return stripSheet(tiles);
}

Picture KitPreview::cameraBackdrop(const KitPreviews& previews, double width, double height, double time) {
  std::lock_guard guard(previewLock());
  const Picture camera = KitStandin::cameraPictures(previews, time).first;
  const RectF canvas{0, 0, width, height};
  const RectF extent = camera.extent();
  // A camera without a usable size would break the divisions below, so a black canvas replaces it.
  if (camera.isEmpty() || !extent.isFinite() || extent.width() <= 0 || extent.height() <= 0)
    return Picture::color(PictureColor::black()).cropped(canvas);
  const double w = extent.width(), h = extent.height();
  // The larger ratio makes the camera cover the canvas, with the excess cut evenly on both sides.
  // A 1920 by 1080 camera on a 1080 by 1920 canvas gets s = 1.778 and is about 3413 wide, so it is
  // shifted left by about 1167.
  const double s = std::max(width / w, height / h);
  return camera
      .transformed(AffineTransform::scale(s, s).then(AffineTransform::translation((width - s * w) / 2,
                                                                                  (height - s * h) / 2)))
      .cropped(canvas);
}

// A quarter of the 1920 by 1080 frame is exactly one 480 by 270 cell of stripSheet, so the two
// sizes must change together. Clamping before the scaling keeps the tile's border from fading.
QImage KitPreview::stripTile(const Picture& frame) {
  std::lock_guard guard(previewLock());
  const RectF tile{0, 0, 480, 270};
  return bitmap(frame.cropped(kFrame).clampedToExtent().lanczosScaled(0.25, 1).cropped(tile), tile);
}

// Lays tiles out four to a row in cells of 480 by 300, with 270 for the picture and 30 for the
// caption. Tile 5, counted from 0, lands at x = 480, y = 300. Tiles past the eighth are ignored.
std::optional<QByteArray> KitPreview::stripSheet(const std::vector<std::pair<QString, QImage>>& tiles) {
  QImage sheet(1920, 600, QImage::Format_RGBA8888_Premultiplied);
  if (sheet.isNull()) return std::nullopt;
  const int grey = static_cast<int>(std::lround(0.07 * 255));
  sheet.fill(QColor(grey, grey, grey));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(15, gfx::UiWeight::medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const int level = static_cast<int>(std::lround(0.86 * 255));
  painter.setPen(QColor(level, level, level));
  for (size_t j = 0; j < tiles.size() && j < 8; ++j) {
    const auto& [caption, image] = tiles[j];
    if (image.isNull()) continue;  // the cell stays grey and captionless
    const double x0 = 480.0 * double(j % 4), top = 300.0 * double(j / 4);
    painter.drawImage(QRectF(x0, top, 480, 270), image);
    // The text is aligned to the top of its box, so taking off the ascent puts the baseline 291
    // below the top of the cell whatever the font's metrics.
    gfx::drawDigitText(painter, QRectF(x0 + 10, top + 291 - metrics.ascent(), 460, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop, caption);
  }
  // Painting has to be finished before the image is encoded.
  painter.end();
  return encodeImage(sheet, 0.86);
}

// --- The registry.

std::optional<QJsonValue> kitItemDocument(const KitManifest::Item& item, const QString& folder) {
  // A manifest is outside input: its item paths stay inside the package.
  if (item.path.isEmpty() || QDir::isAbsolutePath(item.path) || item.path.split(u'/').contains(QStringLiteral("..")))
    return std::nullopt;
  QFile file(QDir(folder).filePath(item.path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

std::optional<QByteArray> kitItemSheet(const KitPreviews& previews, const KitManifest::Item& item,
                                       const QString& folder) {
  // A kind that draws its whole sheet itself comes first; otherwise its pictures go into a contact
  // sheet, cut to nine. An unregistered type, or a kind with neither function, gives nothing.
  const KitPreviewKind* kind = previews.kind(item.type);
  if (!kind) return std::nullopt;
  if (kind->sheetPicture) return kind->sheetPicture(item, folder);
  if (!kind->sheet) return std::nullopt;
  std::vector<CaptionedPicture> pictures = kind->sheet(item, folder);
  if (pictures.size() > 9) pictures.resize(9);
  return KitPreview::contactSheet(pictures);
}

namespace {

std::optional<KitTransitionItem> parseTransitionItem(const KitManifest::Item& item, const QString& folder,
                                                     const QString& id) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  // The folder is captured by value, so the lookup does not depend on the caller's string.
  const KitTransitionItem::AssetLookup lookup = [folder](const QString& name) {
    return KitLibrary::assetURL(folder, name);
  };
  const auto report = std::make_shared<KitReport>();
  auto parsed = KitTransitionItem::parse(*document, id, lookup, report, KitTransitionItem::Timing::untimed);
  // An item can come back even though the report holds errors, so both are checked.
  if (!parsed || !report->isValid()) return std::nullopt;
  return parsed;
}

// A triangle wave that climbs to half the period and falls back to 0: with period 4, t = 1 and t =
// 3 both give 1. Negative times wrap around. The period must be above zero, which the caller
// checks.
double pingPong(double t, double period) {
  double r = std::fmod(t, period);
  if (r < 0) r += period;
  return std::min(r, period - r);
}

}  // namespace

KitTransitionClipPlan KitPreview::transitionClipPlan(double seconds) {
  KitTransitionClipPlan plan;
  // Aims at a clip of 3 s while the rest stays between 0.35 and 0.7 s. A 1 s transition gets a
  // rest of 0.5 and a length of 3; one of 0.5 s hits the upper bound and ends at 2.4.
  plan.rest = std::clamp((3 - 2 * seconds) / 2, 0.35, 0.7);
  plan.seconds = seconds;
  // Longer clips are held to 5.8 s by shortening the transition, not the rest: 3 s with a rest of
  // 0.35 would make 6.7, so it becomes 2.55.
  if (2 * (seconds + plan.rest) > 5.8) plan.seconds = 2.9 - plan.rest;
  plan.length = 2 * (plan.seconds + plan.rest);
  return plan;
}

std::vector<QImage> KitPreview::transitionClip(const KitPreviews& previews, const KitTransitionItem& parsed, QSize size) {
  const KitTransitionClipPlan plan = transitionClipPlan(parsed.seconds);
  // The item itself is retimed when the plan shortened it, because the frames take their progress
  // from the item's seconds.
  const KitTransitionItem item =
      plan.seconds == parsed.seconds ? parsed : KitTransitionItem::withSeconds(parsed, plan.seconds);
  const double length = plan.length;
  // The placeholder cameras run forward for half the clip and then backward, so the end meets the
  // start when it loops. A length near zero holds them at time 0.
  const auto standin = [length](double t) { return length > 0.01 ? pingPong(t, length) : 0.0; };
  std::lock_guard guard(previewLock());
  std::vector<QImage> pictures;
  // Frames are called in order under one lock, as feedback needs. Those that fail are dropped, so
  // the clip can be shorter than planned.
  for (const auto& frame : transitionFrames(previews, item, size, 30, plan.rest, standin))
    if (auto picture = frame()) pictures.push_back(std::move(*picture));
  return pictures;
}

KitPreviewKind transitionPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheetPicture = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<QByteArray> {
    const auto manifest = KitManifest::read(folder);
    // A folder without a readable manifest goes by its own name in the item's id.
    const QString package = manifest ? manifest->id : QFileInfo(folder).fileName();
    const auto parsed = parseTransitionItem(item, folder, QStringLiteral("kit:onizleme/") + package);
    if (!parsed) return std::nullopt;
    return KitPreview::transitionSheet(previews, *parsed);
  };
  // There and back with a rest of 0.8 s on each camera; the frames share one
  // last-picture holder, so the writer draws them once each, in order.
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID, bool,
                           int width, int height, int fps) -> std::vector<ClipFrame> {
    std::vector<ClipFrame> out;
    const auto parsed = parseTransitionItem(item, folder, QStringLiteral("kit:promo/") + packageID);
    if (!parsed) return out;
    auto frames = KitPreview::transitionFrames(previews, *parsed, QSize(width, height), fps, 0.8);
    out.reserve(frames.size());
    // Shared by all the frames, this counts how many have been drawn, so a call out of turn can be
    // noticed.
    const auto drawn = std::make_shared<int>(0);
    for (size_t i = 0; i < frames.size(); ++i)
      out.push_back([frame = std::move(frames[i]), drawn, i](double) -> std::optional<QImage> {
        // Checked in debug builds only. The time argument is ignored because the frame's index
        // already fixes its moment.
        Q_ASSERT(*drawn == int(i));
        *drawn = int(i) + 1;
        return frame();
      });
    return out;
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID, int width,
                            int height) -> std::vector<QImage> {
    const auto parsed = parseTransitionItem(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    if (!parsed) return {};
    // This clip plans its own rest and may shorten the transition, whereas promo keeps the item's
    // length and the fixed rest.
    return KitPreview::transitionClip(previews, *parsed, QSize(width, height));
  };
  return kind;
}

}  // namespace pellavo
