/*
 * Runs an interaction in a seeded replay and pictures it at set times: wide, framed as a store
 * cover, in portrait and after an action. One replay serves the whole sheet and moves forward in
 * time, so the order of the shots matters and each is copied to pixels before the next step. The
 * cover is made in two steps: one method works out a box around the interaction's place, another
 * draws and crops to it. A replay can also be built from a document alone, with the same seed and
 * no shots.
 */
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/library/KitLibrary.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

using interaction::InteractionItem;
using interaction::InteractionReplay;

namespace {

constexpr RectF kInteractionSheetFrame{0, 0, 1920, 1080};

// A copy in pixels, so that later ticks of the replay cannot change it.
Picture kept(const Picture& picture, const RectF& rect) {
  // A failed conversion gives an empty picture, so the shot keeps its caption and its position in
  // the run.
  const QImage image = KitPreview::bitmap(picture, rect);
  return image.isNull() ? Picture::empty() : Picture::fromImage(image);
}

// The backdrop as a picture, converted once rather than for every frame of a shot.
const Picture& backdropPicture() {
  static const Picture* picture = new Picture(Picture::fromImage(KitPreview::backdrop()));  // lives to the end of the process
  return *picture;
}

std::shared_ptr<InteractionReplay> previewReplay(const InteractionItem& item, const QString& source,
                                                 const QString& language) {
  // The same seeds on every run, so one item always gives the same frames.
  std::shared_ptr<InteractionReplay> replay =
      InteractionReplay::create(item, source, language, 42, InteractionItem::settingsValues(item.settings, {}),
                                true, InteractionReplay::kSimulatorState);
  return replay;
}

}  // namespace

// Returns a 16:9 box around the place, measured from the top left of a 1920 × 1080 canvas, or none
// when the whole frame should be shown instead.
std::optional<QRectF> KitSheets::interactionCoverBox(const InteractionPlace& place) {
  const QRect r = place.rect(1920, 1080);
  // A side of 8 pixels or less leaves nothing worth framing, and 1,762,560 is 85% of 1920 × 1080,
  // where a close-up would gain little.
  if (r.width() <= 8 || r.height() <= 8 || double(r.width()) * r.height() >= 1'762'560) return std::nullopt;
  // Take a 300 × 200 place: 12% of 300 is 36, so the margin is 40 and the box 380 × 280. That is
  // narrower than 16:9, so it widens to about 498 × 280, and the minimum below then makes it 640 ×
  // 360.
  const double margin = std::max(0.12 * std::max(r.width(), r.height()), 40.0);
  QRectF box = QRectF(r).adjusted(-margin, -margin, margin, margin);
  const QPointF centre = box.center();
  QSizeF size = box.size();
  if (size.width() / size.height() < 16.0 / 9) size.setWidth(size.height() * 16 / 9);
  else size.setHeight(size.width() * 9 / 16);
  if (size.width() < 640) size = QSizeF(640, 360);
  // Rebuilt around the old centre, since only the size was changed. The box may reach past the
  // canvas edge; it is not shifted back inside.
  box = QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
  if (box.width() > 1920) return QRectF(0, 0, 1920, 1080);
  return box;
}

// Without a box the interaction is composited over the given picture. With one, that picture is
// not used: the interaction is drawn on a clear canvas and laid over the backdrop.
Picture KitSheets::interactionFrame(InteractionReplay& replay, const Picture& picture,
                                    const std::optional<QRectF>& box) {
  std::lock_guard guard(previewLock());
  if (!box) {
    drawThreeShown(replay, 1920, 1080);
    return replay.composite(picture, false, 1920, 1080).cropped(kInteractionSheetFrame);
  }
  // Drawn larger first, so that a small place stays sharp on the whole cover.
  const double k = std::max(1920 / box->width(), 1.0);
  // A 640-wide box gives k = 3 and a 5760 × 3240 canvas. Rounding keeps the canvas size in whole
  // pixels.
  const double width = std::round(1920 * k), height = std::round(1080 * k);
  drawThreeShown(replay, width, height);
  const Picture blank = Picture::color(PictureColor::clear()).cropped(RectF{0, 0, width, height});
  const Picture drawn = replay.composite(blank, false, width, height);
  // The box counts y from the top and pictures count it from the bottom, hence 1080 minus the
  // box's bottom. With k = 3 and a box from 100 to 460, the crop starts at 3 × 620 = 1860.
  const RectF crop{k * box->left(), k * (1080 - box->bottom()), k * box->width(), k * box->height()};
  // This is 1 for boxes up to 1920 wide, where k has already done the enlarging, and below 1 for
  // wider ones. Only the width sets the scale, so the box must be 16:9 to fill the frame.
  const double s = 1920 / (k * box->width());
  const Picture cover = drawn.cropped(crop)
                            .translated(-crop.x(), -crop.y())
                            .transformed(AffineTransform::scale(s, s))
                            .compositedOver(backdropPicture());
  return cover.cropped(kInteractionSheetFrame);
}

KitSheets::InteractionRun KitSheets::interactionSheet(const KitPreviews& previews, const InteractionItem& item,
                                                      const QString& source, const std::optional<QString>& language) {
  std::lock_guard guard(previewLock());
  const auto cameras = KitStandin::cameraFrames(previews, 0);
  // The tall version below scales by 16/9: a 1920 × 1080 frame becomes about 3413 × 1920, and half
  // of the 2333 surplus columns is the 1166.67 shift.
  const Picture wideBack = Picture::fromImage(cameras.first);
  // The middle of the camera filling a tall canvas.
  const Picture tallBack = wideBack.transformed(AffineTransform::scale(16.0 / 9, 16.0 / 9))
                               .translated(-1166.67, 0)
                               .cropped(RectF{0, 0, 1080, 1920});
  InteractionRun run;
  run.replay = previewReplay(item, source, language.value_or(appLanguage()));
  // Without a replay the caller gets a run with no pictures.
  if (!run.replay) return run;
  InteractionReplay& replay = *run.replay;
  // Both canvas sizes are passed at every step, so the same replay can serve the wide and the
  // portrait shots.
  auto advance = [&](double t) { replay.advance(t, QSize(1920, 1080), QSize(1080, 1920)); };
  auto wide = [&](const QString& caption) {
    drawThreeShown(replay, 1920, 1080);
    run.pictures.push_back({caption, kept(replay.composite(wideBack, false, 1920, 1080).cropped(kInteractionSheetFrame), kInteractionSheetFrame)});
  };
  advance(1.2);
  wide(QStringLiteral("1 s: just started"));
  advance(4);
  wide(QStringLiteral("4 s: the (simulated) chat is joining"));
  advance(8);
  wide(QStringLiteral("8 s"));
  InteractionPlace place;
  {
    // The place is copied under its own lock, which is released before the cover is drawn.
    std::lock_guard placeGuard(replay.placeLock);
    place = replay.place;
  }
  run.pictures.push_back({QStringLiteral("store cover at 8 s (framed on the interaction's place box)"),
                          kept(interactionFrame(replay, wideBack, interactionCoverBox(place)), kInteractionSheetFrame)});
  const RectF tallFrame{0, 0, 1080, 1920};
  run.pictures.push_back({QStringLiteral("portrait (9:16) output at 8 s"),
                          kept(replay.composite(tallBack, true, 1080, 1920).cropped(tallFrame), tallFrame)});
  // Only the first action is tried. It is called at 8 s and its effects are collected before time
  // moves to 9.5 s, which gives the 1.5 s in the caption.
  if (!item.actions.empty()) {
    const auto& action = item.actions.front();
    replay.script->call(QStringLiteral("action"), {action.id});
    replay.collect();
    advance(9.5);
    wide(QStringLiteral("1.5 s after the streamer pressed \"") + action.title + u'"');
  }
  advance(14);
  wide(QStringLiteral("14 s"));
  return run;
}

std::shared_ptr<InteractionReplay> KitSheets::interactionReplay(const QJsonValue& document, const QString& folder,
                                                                const QString& identifier) {
  std::lock_guard guard(previewLock());
  // The folder is captured by value. The lookup is passed to the parser by address, so it has to
  // be a named object that outlives the call.
  const InteractionItem::AssetPath assets = [folder](const QString& name) {
    return KitLibrary::assetURL(folder, name);
  };
  KitReport report;
  const auto parsed =
      InteractionItem::parse(document, QStringLiteral("kit:onizleme/") + identifier, &assets, report, true);
  // A document that does not parse gives null; the report stays local and is not passed on.
  if (!parsed) return nullptr;
  return previewReplay(parsed->first, parsed->second, appLanguage());
}

}  // namespace pellavo
