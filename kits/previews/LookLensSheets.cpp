/*
 * Renders looks and lenses on the placeholder people as captioned sheets, single pictures and
 * short clips. The tile functions build labelled pictures and gridSheet() lays them out and
 * encodes them; the picture functions compose one frame and encode it directly. lookClip() and
 * lensClip() render all their frames at once under the preview lock. lookShot() and lensShot()
 * return closures that render later and take the lock themselves; they keep a reference to the
 * previews, which must outlive them. Pictures have their origin at the bottom left, while painter
 * and face rectangles count from the top.
 */
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitSetting.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"
#include "platform/gfx/UiFont.h"
#include "vision/looks/Look.h"
#include "vision/looks/LookCubes.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace pellavo {

namespace {

constexpr RectF kFrame{0, 0, 1920, 1080};

// Any number other than 1 gives the second camera.
Picture camera(const KitPreviews& previews, int n, double time) {
  const auto pictures = KitStandin::cameraPictures(previews, time);
  return n == 1 ? pictures.first : pictures.second;
}

std::vector<float> defaultSettings(const std::vector<KitSetting>& settings) {
  // An empty object carries no chosen values, so the lens is shown as it comes.
  const KitSet set = KitSetting::shaderValues(settings, QJsonObject());
  return {set.begin(), set.end()};
}

// The tracked face of placeholder camera 1 at the start, when the tracker finds one.
std::optional<KitMore> standinFace(const KitPreviews& previews) {
  const auto& track = previews.services.bodyMore;
  if (!track) return std::nullopt;
  // Time 0 is also the moment lookCloseUp() and lookPicture() draw, so the face found here lies
  // where it is in their picture.
  const PixelBufferRef picture = KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), 0);
  if (!picture) return std::nullopt;
  return track(picture, {});
}

// A top-left rectangle of the 1920 × 1080 frame in picture coordinates (origin bottom left).
RectF pictureRect(const QRectF& r) { return RectF{r.x(), 1080 - r.y() - r.height(), r.width(), r.height()}; }

}  // namespace

// Lays tiles out in rows across a 1920-wide sheet, with a 30-pixel caption strip under each row.
// Six tiles of 640 × 360 make 3 columns and 2 rows, a sheet of 1920 × 780. An empty list gives
// none; an empty tile keeps its cell, so the ones after it do not move up. tileWidth must be
// positive.
std::optional<QByteArray> KitSheets::gridSheet(const std::vector<std::optional<Tile>>& tiles, int tileWidth,
                                               int tileHeight, double quality) {
  std::lock_guard guard(previewLock());
  const int columns = std::max(1, 1920 / tileWidth);
  const int count = static_cast<int>(tiles.size());
  if (count == 0) return std::nullopt;
  // Rounds up, so a partly filled last row still gets its space: 7 tiles in 3 columns take 3 rows.
  const int rows = (count + columns - 1) / columns;
  const int rowHeight = tileHeight + 30;
  QImage sheet(1920, rowHeight * rows, QImage::Format_RGBA8888_Premultiplied);
  if (sheet.isNull()) return std::nullopt;
  const int grey = static_cast<int>(std::lround(0.07 * 255));
  sheet.fill(QColor(grey, grey, grey));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(15, gfx::UiWeight::medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const int level = static_cast<int>(std::lround(0.86 * 255));
  // Taken from the width alone, so a tile shows the whole frame when its height is 9/16 of its
  // width, as 640 × 360 does.
  const double scale = double(tileWidth) / 1920;
  for (int i = 0; i < count; ++i) {
    const auto& tile = tiles[static_cast<size_t>(i)];
    if (!tile) continue;
    // Cropped again after scaling, so the tile has its exact size whatever the resampling leaves
    // at the edges.
    const Picture scaled = tile->picture.cropped(kFrame).lanczosScaled(scale).cropped(
        RectF{0, 0, double(tileWidth), double(tileHeight)});
    const QImage image = KitPreview::bitmap(scaled, RectF{0, 0, double(tileWidth), double(tileHeight)});
    if (image.isNull()) continue;
    const int x = tileWidth * (i % columns);
    const int y = rowHeight * (i / columns);
    painter.drawImage(QPoint(x, y), image);
    // The text box starts one ascent above this line, which puts the letters' feet 21 pixels below
    // the picture. The box is far wider than a cell, so it does not limit the caption's length.
    const double baseline = y + tileHeight + 21;
    painter.setPen(QColor(level, level, level));
    gfx::drawDigitText(painter, QRectF(x + 10, baseline - metrics.ascent(), 4000, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop, tile->caption);
  }
  // Painting has to end before the sheet's pixels are encoded.
  painter.end();
  return KitPreview::encodeImage(sheet, quality);
}

// --- Lenses.

std::vector<KitSheets::Tile> KitSheets::lensTiles(const KitPreviews& previews, const KitLensItem& item) {
  // Six tiles that fill two rows of three in lensSheet(). Tiles 3, 5 and 6 share the moment 1.6 s
  // and the lens time 1801.6, so they differ just in amount and in what was tracked.
  std::lock_guard guard(previewLock());
  const LensTrack::Wants wants = item.wants();
  const std::vector<float> settings = defaultSettings(item.settings);
  // The camera moment and the lens's own clock advance together here, the clock starting from
  // 1800.
  auto lensed = [&](double moment, double amount) {
    const KitLensInput input = KitPreview::lensInput(previews, wants, moment);
    return item.apply(Picture::fromImage(input.camera), input.result, input.mask, settings, 1800 + moment, amount);
  };
  std::vector<Tile> tiles;
  tiles.push_back({QStringLiteral("original"), Picture::fromImage(KitPreview::lensInput(previews, wants, 0.4).camera)});
  tiles.push_back({QStringLiteral("amount 1 · t = 0.4 s"), lensed(0.4, 1)});
  tiles.push_back({QStringLiteral("amount 1 · t = 1.6 s"), lensed(1.6, 1)});
  tiles.push_back({QStringLiteral("amount 1 · t = 4.2 s · waving a hand"), lensed(4.2, 1)});
  tiles.push_back({QStringLiteral("amount 0.5 · t = 1.6 s"), lensed(1.6, 0.5)});
  // What the lens draws when the trackers find nothing: the resting record, no mask.
  const Picture still = Picture::fromImage(KitPreview::lensInput(previews, wants, 1.6).camera);
  tiles.push_back({QStringLiteral("nothing found (no face, hands or mask)"),
                   item.apply(still, LensTrack::Result{}, std::nullopt, settings, 1801.6, 1)});
  // Numbered once the list is complete, so the numbers follow the order on the sheet: "3 · amount
  // 1 · t = 1.6 s".
  for (size_t i = 0; i < tiles.size(); ++i) tiles[i].caption = QString::number(i + 1) + QStringLiteral(" · ") + tiles[i].caption;
  return tiles;
}

// Tiles are wrapped as optionals because gridSheet() accepts gaps; a lens sheet passes none.
std::optional<QByteArray> KitSheets::lensSheet(const KitPreviews& previews, const KitLensItem& item) {
  std::lock_guard guard(previewLock());
  std::vector<std::optional<Tile>> tiles;
  for (Tile& tile : lensTiles(previews, item)) tiles.emplace_back(std::move(tile));
  return gridSheet(tiles, 640, 360);
}

std::optional<QByteArray> KitSheets::lensPicture(const KitPreviews& previews, const KitLensItem& item) {
  std::lock_guard guard(previewLock());
  // The pose is that of the clip's first moment, but the lens clock is set to 1801.6, so an effect
  // that moves with time is shown under way.
  const KitLensInput input = KitPreview::lensInput(previews, item.wants(), 0);
  const Picture lensed = item.apply(Picture::fromImage(input.camera), input.result, input.mask,
                                    defaultSettings(item.settings), 1801.6, 1);
  return KitPreview::encodeImage(KitPreview::bitmap(lensed, kFrame), 0.9);
}

// --- Looks.

Picture KitSheets::testChart() {
  // Laid out from the top left: a gray ramp, three rows of twelve hues and a row of six skin
  // tones, each 1800 wide between margins of 60.
  QImage chart(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
  if (chart.isNull()) return Picture::empty();
  chart.fill(QColor::fromRgbF(0.18f, 0.18f, 0.18f));
  QPainter painter(&chart);
  // Eleven steps of about 163.6 pixels. The patches are drawn one pixel wider so that fractional
  // edges leave no gap; the rows below overlap by a pixel too.
  const double step = 1800.0 / 11;
  for (int k = 0; k <= 10; ++k) {
    const float v = float(k) / 10;
    painter.fillRect(QRectF(60 + k * step, 60, step + 1, 220), QColor::fromRgbF(v, v, v));
  }
  struct HueRow {
    double top, saturation, brightness;
  };
  for (const HueRow row : {HueRow{300, 0.3, 0.9}, HueRow{460, 0.6, 0.8}, HueRow{620, 0.95, 0.7}}) {
    for (int j = 0; j < 12; ++j) {
      // Hues run from 0 to 11/12 of the circle; a twelfth step would repeat the first colour.
      QColor color = QColor::fromHsvF(float(j) / 12, float(row.saturation), float(row.brightness));
      if (!color.isValid()) color = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
      painter.fillRect(QRectF(60 + 150 * j, row.top, 151, 160), color);
    }
  }
  const double skin[6][3] = {{0.95, 0.80, 0.72}, {0.86, 0.68, 0.58}, {0.76, 0.55, 0.42},
                             {0.62, 0.42, 0.31}, {0.42, 0.27, 0.20}, {0.26, 0.17, 0.13}};
  for (int i = 0; i < 6; ++i)
    painter.fillRect(QRectF(60 + 300 * i, 820, 301, 200),
                     QColor::fromRgbF(float(skin[i][0]), float(skin[i][1]), float(skin[i][2])));
  painter.end();
  return Picture::fromImage(chart);
}

// A strength of 0.125 is 12.5 percent and is written as 13%.
QString KitSheets::strengthCaption(const QString& title, double strength, const QString& label) {
  const long percent = std::lround(strength * 100);  // halves away from zero
  return title + QStringLiteral(" at ") + QString::number(percent) + QStringLiteral("% · ") + label;
}

// Originals come first and graded versions follow in the same order, so in a three-column sheet
// each graded tile sits right below its original.
std::vector<KitSheets::Tile> KitSheets::lookTiles(const KitPreviews& previews, const Look& look, double strength) {
  std::lock_guard guard(previewLock());
  const std::pair<QString, Picture> sources[3] = {
      {QStringLiteral("person 1"), camera(previews, 1, 0)},
      {QStringLiteral("person 2"), camera(previews, 2, 0)},
      {QStringLiteral("chart: gray ramp, hues, skin tones"), testChart()}};
  std::vector<Tile> tiles;
  for (const auto& [label, picture] : sources) tiles.push_back({QStringLiteral("original · ") + label, picture});
  for (const auto& [label, picture] : sources)
    tiles.push_back({strengthCaption(look.title, strength, label),
                     picture.isEmpty() ? picture : Look::apply(picture, look, false, strength, 1.3)});
  return tiles;
}

std::optional<QByteArray> KitSheets::lookSheet(const KitPreviews& previews, const Look& look, double strength) {
  std::lock_guard guard(previewLock());
  std::vector<std::optional<Tile>> tiles;
  for (Tile& tile : lookTiles(previews, look, strength)) {
    // A chart that could not be drawn leaves its place grey.
    if (tile.picture.isEmpty()) tiles.emplace_back(std::nullopt);
    else tiles.emplace_back(std::move(tile));
  }
  return gridSheet(tiles, 640, 360);
}

// A 4:3 box around the face in top-left pixels, half again as tall as the face and at least 480 ×
// 360. A face at (0.5, 0.4) with height 0.3 is 324 pixels tall, giving 648 × 486 from (636, 189).
// Without a face a fixed box is used.
QRectF KitSheets::closeUpRect(const std::optional<KitMore>& face) {
  if (!face || face->faceOn <= 0) return QRectF(600, 210, 720, 540);
  const double e = std::max(360.0, double(face->faceSize.y) * 1080 * 1.5);
  const double w = 4 * e / 3;
  const QRectF r(face->face.x * 1920 - w / 2, face->face.y * 1080 - e / 2, w, e);
  // Near an edge the box is cut rather than moved, so it can lose its 4:3 shape; a face outside
  // the frame leaves it empty, which lookCloseUp() checks.
  return r.intersected(QRectF(0, 0, 1920, 1080));
}

// How far to move the picture sideways to bring the face to the middle, positive to the right. A
// face at 0.45 moves 96 pixels; one at 0.3 would need 384 and is held to 160.
double KitSheets::pictureShift(const std::optional<KitMore>& face) {
  if (!face || face->faceOn <= 0) return 0;
  return std::clamp((0.5 - face->face.x) * 1920, -160.0, 160.0);
}

// Shows the face with the look on the right half and the untouched picture on the left.
std::optional<QByteArray> KitSheets::lookCloseUp(const KitPreviews& previews, const Look& look, double strength) {
  std::lock_guard guard(previewLock());
  const Picture original = camera(previews, 1, 0);
  // Graded over the full frame before cropping, so an effect that depends on the position in the
  // frame is not changed by the close-up.
  const Picture graded = Look::apply(original, look, false, strength, 1.3);
  const QRectF box = closeUpRect(standinFace(previews));
  if (box.isEmpty()) return std::nullopt;
  const RectF rect = pictureRect(box);
  const RectF right{rect.midX(), rect.y(), rect.width() / 2, rect.height()};
  // The graded half lies over the original at the same place, so the two sides meet without a
  // shift.
  const Picture split = graded.cropped(right).compositedOver(original).cropped(rect);
  return KitPreview::encodeImage(KitPreview::bitmap(split, rect), 0.92);
}

std::optional<QByteArray> KitSheets::lookPicture(const KitPreviews& previews, const Look& look) {
  std::lock_guard guard(previewLock());
  const double shift = pictureShift(standinFace(previews));
  // Edge pixels carry on past the frame, so a moved person never shows a black edge.
  const Picture shifted = camera(previews, 1, 0).clampedToExtent().translated(shift, 0).cropped(kFrame);
  // Graded after the move, so both halves show the same shifted person and meet exactly at x =
  // 960. The white line is 3 wide from 958.5, centred on that seam.
  const Picture graded = Look::apply(shifted, look, false, 1, 1.3);
  const Picture line = Picture::color(PictureColor::white()).multipliedAlpha(0.92).cropped(RectF{958.5, 0, 3, 1080});
  const Picture picture =
      line.compositedOver(graded.cropped(RectF{960, 0, 960, 1080}).compositedOver(shifted)).cropped(kFrame);
  return KitPreview::encodeImage(KitPreview::bitmap(picture, kFrame), 0.9);
}

// Draws the camera untouched left of x and graded right of it, with a nearly opaque white bar
// centred on the seam. The look's clock runs 1.3 ahead of the clip, so time 0 matches the still
// pictures.
Picture KitSheets::lookSplit(const Look& look, const Picture& camera, double time, double x, double bar) {
  const Picture graded = Look::apply(camera, look, false, 1, time + 1.3);
  // With x at or past the right edge the width becomes 0 and nothing graded is shown.
  const Picture right = graded.cropped(RectF{x, 0, std::max(1920 - x, 0.0), 1080});
  const Picture line = Picture::color(PictureColor{1, 1, 1, 0.92}).cropped(RectF{x - bar / 2, 0, bar, 1080});
  return line.compositedOver(right.compositedOver(camera)).cropped(kFrame);
}

// Prepares one closure per frame without rendering anything yet. At 30 fps that is 90 frames when
// several are shown and 150 otherwise; a frame rate of 0 or less gives an empty list.
std::vector<ClipFrame> KitSheets::lookShot(const KitPreviews& previews, const Look& look, bool several, int width,
                                           int height, int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0) return out;
  {
    std::lock_guard guard(LookCubes::shared().lock);
    LookCubes::shared().forget(look.id);  // an earlier render of the same identifier is not reused
  }
  const double length = several ? 3 : 5;
  // The small addition keeps a product that lands just under a whole number from losing its last
  // frame.
  const int count = int(std::floor(length * fps + 1e-9));
  // A copy shared by all the closures, so the caller's look may go away before they run.
  const auto shared = std::make_shared<const Look>(look);
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      std::lock_guard guard(previewLock());
      const double t = double(i) / fps;
      // The divider starts in the middle, goes left to 345.6, right to 1574.4 and back once over
      // the whole length, so the end leads into the beginning.
      const double x = (0.5 + 0.32 * std::sin(-2 * std::numbers::pi * t / length)) * 1920;
      return KitPreview::fitPicture(lookSplit(*shared, camera(previews, 1, t), t, x, 3), kFrame, width, height);
    });
  return out;
}

// A 3-second loop of 90 frames at 30 per second. A frame that cannot be fitted is left out, so the
// result can be shorter.
std::vector<QImage> KitSheets::lookClip(const KitPreviews& previews, const Look& look, int width, int height) {
  std::lock_guard guard(previewLock());
  {
    // Taken while the preview lock is held; the order must stay preview lock first, then this one.
    // The inner scope releases it before rendering starts.
    std::lock_guard cubes(LookCubes::shared().lock);
    LookCubes::shared().forget(look.id);
  }
  std::vector<QImage> out;
  for (int i = 0; i < 90; ++i) {
    const double t = i / 30.0;
    const double r = std::fmod(t, 3.0);
    const double x = (0.5 + 0.32 * std::sin(-2 * std::numbers::pi * t / 3)) * 1920;
    // The camera plays forwards to 1.5 s and then back, so t = 2 shows moment 1 and the loop
    // closes without a jump. The look's clock keeps running forwards.
    const Picture frame = lookSplit(look, camera(previews, 1, std::min(r, 3 - r)), t, x, 8);
    if (auto fitted = KitPreview::fitPicture(frame, kFrame, width, height))
      out.push_back(std::move(*fitted));
  }
  return out;
}

namespace {

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// Placeholder camera 1 at a moment with the lens on it at that amount, at 1920 × 1080.
Picture lensedCamera(const KitPreviews& previews, const KitLensItem& item, const std::vector<float>& settings,
                     double moment, double lensTime, double amount) {
  const KitLensInput input = KitPreview::lensInput(previews, item.wants(), moment);
  const Picture camera = Picture::fromImage(input.camera);
  // At next to no strength the lens is not run at all and the plain camera is returned.
  if (amount < 0.004) return camera;
  return item.apply(camera, input.result, input.mask, settings, lensTime, amount);
}

}  // namespace

// One closure per frame, as in lookShot(): at 30 fps 90 frames when several are shown, otherwise
// 165.
std::vector<ClipFrame> KitSheets::lensShot(const KitPreviews& previews, const KitLensItem& item, bool several, int width,
                                           int height, int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0) return out;
  const auto shared = std::make_shared<const KitLensItem>(item);
  // Worked out once and shared, so the closures do not repeat it for each frame.
  const auto settings = std::make_shared<const std::vector<float>>(defaultSettings(item.settings));
  const int count = int(std::floor((several ? 3 : 5.5) * fps + 1e-9));
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      std::lock_guard guard(previewLock());
      const double t = double(i) / fps;
      // The plain camera shows for the first half second, then the lens fades in: half strength at
      // 0.8 s and full from 1.1 s on.
      const Picture frame = lensedCamera(previews, *shared, *settings, t, t + 1800, smoothstep((t - 0.5) / 0.6));
      return KitPreview::fitPicture(frame.cropped(kFrame), kFrame, width, height);
    });
  return out;
}

// A 3.2-second loop of 96 frames at 30 per second, leaving out frames that cannot be fitted.
std::vector<QImage> KitSheets::lensClip(const KitPreviews& previews, const KitLensItem& item, int width, int height) {
  std::lock_guard guard(previewLock());
  const std::vector<float> settings = defaultSettings(item.settings);
  std::vector<QImage> out;
  for (int i = 0; i < 96; ++i) {
    const double t = i / 30.0;
    const double r = std::fmod(t, 3.2);
    // The smaller of two ramps: up between 0.25 and 0.75 s, down between 2.25 and 2.75 s, so 0.5 s
    // and 2.5 s are both at half strength. The first and last frames show no lens, which hides the
    // jump in its clock when the loop restarts.
    const double amount = smoothstep(std::min(std::clamp(2 * (t - 0.25), 0.0, 1.0), std::clamp(2 * (2.75 - t), 0.0, 1.0)));
    // The camera turns back at 1.6 s while the lens clock runs on, so the effect itself never
    // plays backwards.
    const Picture frame = lensedCamera(previews, item, settings, std::min(r, 3.2 - r), t + 1800, amount);
    if (auto fitted = KitPreview::fitPicture(frame.cropped(kFrame), kFrame, width, height))
      out.push_back(std::move(*fitted));
  }
  return out;
}

}  // namespace pellavo
