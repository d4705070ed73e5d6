// Sheets and frames of three.js backgrounds: a replay of the background's 3D
// script over its base colour, hearing the simulated music, its sound going
// quiet at a chosen moment.
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/previews/KitSheets.h"
#include "support/Localized.h"

#include <QJsonObject>

#include <limits>

namespace pellavo {

using interaction::InteractionItem;
using interaction::InteractionReplay;

namespace {

// Plays a three.js background through an InteractionReplay and turns moments of it into pictures,
// either captioned stills for a sheet or a function from time to picture. Both ways describe the
// background as an InteractionItem, create a replay with the base and accent colours written into
// its settings, attach the simulated audio, then repeat advance and draw. A replay carries its
// state from one moment to the next, so times must rise within a run, and another base colour
// takes a fresh replay.
constexpr RGBA kLightThreeBase{242.0 / 255, 240.0 / 255, 234.0 / 255, 1};

// The alpha of c is dropped, so the backing is opaque whatever the colour carries.
Picture baseColour(const RGBA& c, double width, double height) {
  return Picture::color(PictureColor{c.r, c.g, c.b, 1}).cropped(RectF{0, 0, width, height});
}

// The two colours are inserted after the stored values are merged in, so they win over a stored
// value under the same key. The result can be null, and callers test it before use.
std::shared_ptr<InteractionReplay> backgroundReplay(const InteractionItem& item, const QString& source,
                                                    const RGBA& base, const RGBA& accent,
                                                    const QJsonObject& stored = {}) {
  QVariantMap settings = InteractionItem::settingsValues(item.settings, stored);
  settings.insert(QStringLiteral("base"), KitSheets::hexColor(base.r, base.g, base.b));
  settings.insert(QStringLiteral("accent"), KitSheets::hexColor(accent.r, accent.g, accent.b));
  return InteractionReplay::create(item, source, appLanguage(), 42, settings, true, InteractionReplay::kSimulatorState);
}

// One picture of the replay at its current time over the base colour.
Picture drawn(InteractionReplay& replay, const RGBA& base, double width, double height) {
  // The 3D layer must be drawn before composite lays it over the colour, with the same width and
  // height. Moving the time on is left to the caller.
  KitSheets::drawThreeShown(replay, width, height);
  return replay.composite(baseColour(base, width, height), false, width, height).cropped(RectF{0, 0, width, height});
}

}  // namespace

void KitSheets::drawThreeShown(InteractionReplay& replay, double width, double height) {
  replay.drawThree(1000000, width, height, 1, std::numeric_limits<double>::infinity(), kThreeLeadIn);
}

// Only the description is carried over; the script source and the two colours travel separately to
// backgroundReplay.
InteractionItem KitSheets::threeBackgroundItem(const KitBackgroundThree& three) {
  InteractionItem item;
  item.id = three.id;
  item.title = three.title;
  item.note = three.note;
  item.symbol = three.symbol;
  item.settings = three.settings;
  item.three = true;
  for (auto it = three.files.constBegin(); it != three.files.constEnd(); ++it) item.files.insert(it.key(), it.value());
  // A background fills the whole picture.
  item.place = InteractionPlace{QStringLiteral("center"), 1, 1, 0};
  return item;
}

// One replay serves all rows, so they must be listed in rising time. It is returned beside the
// pictures for the caller to read its error and cost; when it is null there are no pictures
// either.
KitSheets::ThreeRun KitSheets::threeFrames(const KitPreviews& previews, const std::vector<ThreeRow>& rows,
                                           double silence, bool alwaysPlaying, const InteractionItem& item,
                                           const QString& source, const RGBA& base, const RGBA& accent) {
  ThreeRun run;
  // The settings an author is trying out reach the sheet's script as stored values.
  run.replay = backgroundReplay(item, source, base, accent, previews.settings);
  if (!run.replay) return run;
  InteractionReplay& replay = *run.replay;
  // Set before the first advance, so the script hears the music from the start. With silence at 7,
  // a row at 6 s has music and one at 8 s has none; alwaysPlaying makes silence irrelevant.
  replay.audio = [silence, alwaysPlaying](double t) { return simulatedBands(alwaysPlaying || t < silence, t); };
  for (const ThreeRow& row : rows) {
    const double width = row.tall ? 1080 : 1920, height = row.tall ? 1920 : 1080;
    // The size given here stays landscape even for a tall row; only the drawing below takes the
    // row's own shape.
    replay.advance(row.time, QSize(1920, 1080), std::nullopt);
    const RectF frame{0, 0, width, height};
    const QImage image = KitPreview::bitmap(drawn(replay, base, width, height), frame);
    // A frame that fails to draw is left out together with its caption, so the list can be shorter
    // than rows.
    if (!image.isNull()) run.pictures.push_back({row.caption, Picture::fromImage(image)});
  }
  return run;
}

KitSheets::ThreePreview KitSheets::threeSheet(const KitPreviews& previews, const KitBackgroundItem& item) {
  std::lock_guard guard(previewLock());
  ThreePreview out;
  if (!item.three || !item.threeSource) {
    out.error = QStringLiteral("not a 3D background");
    return out;
  }
  const InteractionItem three = threeBackgroundItem(*item.three);
  const std::vector<ThreeRow> first{
      {QStringLiteral("1 s, music playing"), 1, false},
      {QStringLiteral("3 s"), 3, false},
      {QStringLiteral("6 s"), 6, false},
      {QStringLiteral("8 s, silence"), 8, false},
      {QStringLiteral("portrait (9:16) at 8 s"), 8.05, true},
  };
  // Silence from 7 s leaves the first three rows with music and the last two without. The portrait
  // row asks for 8.05 s because the replay has already reached 8.
  ThreeRun run = threeFrames(previews, first, 7, false, three, *item.threeSource, item.base, item.accent);
  out.pictures = std::move(run.pictures);
  const std::vector<ThreeRow> light{{QStringLiteral("a light base color picked by the user, 3 s"), 3, false}};
  // A second replay starts over with the light base, which is why 3 s can be asked for again.
  ThreeRun second = threeFrames(previews, light, 0, true, three, *item.threeSource, kLightThreeBase, item.accent);
  for (CaptionedPicture& p : second.pictures) out.pictures.push_back(std::move(p));
  // Error and cost are read from the first run alone; noCost is cleared only when an average was
  // measured.
  if (run.replay) {
    out.error = run.replay->error;
    if (const auto cost = run.replay->averageCost()) {
      out.cost.cpu = cost->cpu;
      out.cost.gpu = cost->gpu;
      out.noCost = false;
    }
  }
  return out;
}

std::optional<std::function<Picture(double)>> KitSheets::threeBackgroundSource(const KitBackgroundItem& item, int width,
                                                                                 int height) {
  if (!item.three || !item.threeSource) return std::nullopt;
  // No stored values are passed, so trial settings do not reach this picture source.
  std::shared_ptr<InteractionReplay> replay =
      backgroundReplay(threeBackgroundItem(*item.three), *item.threeSource, item.base, item.accent);
  if (!replay) return std::nullopt;
  replay->audio = [](double t) { return simulatedBands(true, t); };
  // The returned function owns what it needs: a copy of the colour and a share of the replay.
  // Copies of the function advance that same replay.
  const RGBA base = item.base;
  // Replays only go forward: each call must ask for a later time.
  return [replay, base, width, height](double t) {
    replay->advance(t, QSize(1920, 1080), std::nullopt);
    return drawn(*replay, base, width, height);
  };
}

}  // namespace pellavo
