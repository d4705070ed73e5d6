/*
 * Holds the inspector's decisions as plain functions over a Layer or a few values, with no widget
 * involved. layerSections() decides the column, the placement functions move and size the frame in
 * fractions of the canvas, and the look functions write a preset's fields or recognise them again.
 * The rest turns settings into localized text or matches tile ids. Functions that take a Layer by
 * reference change it in place, and the caller has to store the result.
 */
#include "studio/sceneeditor/inspector/layer/LayerRules.h"

#include "support/Localized.h"
#include "support/Slug.h"

#include <QLocale>

#include <cmath>

namespace pellavo {

bool takesBackdrop(const Layer& layer) {
  const auto* source = layer.kind.as<LayerKind::Source>();
  return source && !source->id.startsWith(QLatin1String("screen:"));
}

// The order of the pushes is the order on screen. A camera in the wide layout gets content,
// backdrop, lens, filter, placement, motion and look; a "screen:" source gets selfShare in place
// of backdrop and lens. A tall layout trades placement near the end for verticalPlacement at the
// top.
std::vector<LayerSection> layerSections(const Layer& layer, bool tall) {
  std::vector<LayerSection> out;
  if (tall) out.push_back(LayerSection::verticalPlacement);
  out.push_back(LayerSection::content);
  const auto* source = layer.kind.as<LayerKind::Source>();
  if (takesBackdrop(layer)) {
    out.push_back(LayerSection::backdrop);
    out.push_back(LayerSection::lens);
  }
  if (source && source->id.startsWith(QLatin1String("screen:"))) out.push_back(LayerSection::selfShare);
  if (source || layer.kind.is<LayerKind::Image>()) out.push_back(LayerSection::filter);
  if (!tall) out.push_back(LayerSection::placement);
  out.push_back(LayerSection::motion);
  out.push_back(LayerSection::look);
  return out;
}

namespace placement {

namespace {

// Corner presets bring a frame wider than 0.6 down to corner size; a frame of exactly 0.6 or less
// keeps the size the user gave it.
void shrinkIfLarge(Layer& layer, std::optional<QSize> picture) {
  if (!(layer.frame.w > 0.6)) return;
  layer.frame.w = 0.28;
  // Width and height are fractions of different sides, so a circle needs the 16/9 factor: on 1920
  // × 1080, 0.28 of the width and about 0.498 of the height are both 537.6 pixels. Other layers
  // take 0.28 for both and so get the canvas's own shape.
  layer.frame.h = layer.isCircle() ? 0.28 * 16 / 9 : 0.28;
  (void)layer.fitScreenAspect(picture);
}

}  // namespace

// f refers to layer.frame, so the calls on layer change f too. The corner cases shrink first
// because the position depends on the final size: with margins 0.04 and 0.06, a 0.28 × 0.28 frame
// at the bottom right lands at x 0.68, y 0.66.
void apply(Layer& layer, Preset preset, double mx, double my, std::optional<QSize> picture) {
  NRect& f = layer.frame;
  switch (preset) {
    case Preset::fullScreen:
      f = NRect{0, 0, 1, 1};
      layer.squareCircleFrame();
      (void)layer.fitScreenAspect(picture);
      // Comes last, since the turned frame has to be fitted from the size that the circle and
      // aspect steps leave behind.
      if (layer.rotation) f = fitRotatedFrame(f, *layer.rotation, 1920, 1080);
      break;
    case Preset::centre:
      f.x = (1 - f.w) / 2;
      f.y = (1 - f.h) / 2;
      break;
    case Preset::bottomLeft:
      shrinkIfLarge(layer, picture);
      f.x = mx;
      f.y = 1 - f.h - my;
      break;
    case Preset::bottomRight:
      shrinkIfLarge(layer, picture);
      f.x = 1 - f.w - mx;
      f.y = 1 - f.h - my;
      break;
  }
}

void setWidth(Layer& layer, double width) {
  NRect& f = layer.frame;
  if (!(f.w > 0)) return;
  const double h = f.h * width / f.w;
  f.x -= (width - f.w) / 2;
  f.y -= (h - f.h) / 2;
  f.w = width;
  f.h = h;
}

}  // namespace placement

// fmod leaves a value between −360 and 360, so one correction either way is enough: 170 + 90 = 260
// becomes −100, and −90 − 90 = −180 becomes 180. An angle that rounds to zero is returned as none,
// so an upright layer stores no rotation.
std::optional<double> turnedAngle(std::optional<double> angle, double step) {
  double a = std::fmod(angle.value_or(0) + step, 360.0);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  a = std::round(a * 10) / 10;
  if (std::abs(a) < 0.05) return std::nullopt;
  return a;
}

const std::vector<LookPreset>& allLookPresets() {
  static const std::vector<LookPreset> all{LookPreset::plain, LookPreset::rounded, LookPreset::circle,
                                           LookPreset::framed};
  return all;
}

QString lookPresetTitle(LookPreset preset) {
  switch (preset) {
    case LookPreset::plain: return localized("Düz");
    case LookPreset::rounded: return localized("Yumuşak");
    case LookPreset::circle: return localized("Yuvarlak");
    case LookPreset::framed: return localized("Çerçeveli");
  }
  return {};
}

// The circle flag is cleared first, so leaving the circle look needs no step in the other cases.
// The numbers here must stay equal to those in lookPresetMatches(), or a preset just applied would
// not show as chosen.
void applyLookPreset(Layer& layer, LookPreset preset) {
  layer.circle.reset();
  switch (preset) {
    case LookPreset::plain:
      layer.cornerRadius = 0;
      layer.borderWidth = 0;
      layer.shadow = false;
      break;
    case LookPreset::rounded:
      layer.cornerRadius = 28;
      layer.borderWidth = 0;
      layer.shadow = true;
      break;
    case LookPreset::circle:
      layer.circle = true;
      layer.cornerRadius = 0;
      layer.borderWidth = 0;
      layer.shadow = true;
      layer.squareCircleFrame();
      layer.fit = Layer::Fit::fill;
      break;
    case LookPreset::framed:
      layer.cornerRadius = 18;
      layer.borderWidth = 5;
      layer.borderColor = RGBA{1, 1, 1, 1};
      layer.shadow = true;
      break;
  }
}

// A circle matches the circle preset whatever its border or shadow. Other layers need exact
// values, so a corner radius of 27 matches no preset; the border's colour is not compared.
bool lookPresetMatches(const Layer& layer, LookPreset preset) {
  if (layer.isCircle()) return preset == LookPreset::circle;
  switch (preset) {
    case LookPreset::plain: return layer.cornerRadius == 0 && layer.borderWidth == 0 && !layer.shadow;
    case LookPreset::rounded: return layer.cornerRadius == 28 && layer.borderWidth == 0 && layer.shadow;
    case LookPreset::circle: return false;
    case LookPreset::framed: return layer.cornerRadius == 18 && layer.borderWidth == 5 && layer.shadow;
  }
  return false;
}

std::vector<std::pair<Layer::Backdrop, QString>> backdropModes() {
  return {{Layer::Backdrop::keep, localized("Olduğu gibi")},
          {Layer::Backdrop::blur, localized("Bulanık")},
          {Layer::Backdrop::remove, localized("Kaldır")}};
}

std::vector<std::pair<MatteSettings::Quality, QString>> matteQualities() {
  return {{MatteSettings::Quality::automatic, localized("Otomatik")},
          {MatteSettings::Quality::balanced, localized("Dengeli")},
          {MatteSettings::Quality::best, localized("En iyi")}};
}

// A backdrop stored on a layer that cannot take one is ignored here, not erased.
Layer::Backdrop effectiveBackdrop(const Layer& layer) {
  if (!takesBackdrop(layer)) return Layer::Backdrop::keep;
  return layer.backdrop.value_or(Layer::Backdrop::keep);
}

QString deskText(double desk) {
  if (desk < 0.005) return localized("Kapalı");
  return localized("Alttan %%%@", QString::asprintf("%.0f", desk * 100));
}

QString matteLevelLabel(MatteLevel level) {
  switch (level) {
    case MatteLevel::fast: return localized("Hızlı");
    case MatteLevel::balanced: return localized("Dengeli");
    case MatteLevel::best: return localized("En iyi");
  }
  return {};
}

// A wish for balanced never counts as degraded, even at the fast level; automatic does only at
// fast, and best at anything below best.
bool matteDegraded(MatteSettings::Quality wanted, MatteLevel actual) {
  if (wanted == MatteSettings::Quality::best) return actual != MatteLevel::best;
  if (wanted == MatteSettings::Quality::automatic) return actual == MatteLevel::fast;
  return false;
}

QString matteStatusText(MatteSettings::Quality wanted, MatteLevel actual, double ms) {
  const QString msText = QString::asprintf("%.0f", ms);
  if (!matteDegraded(wanted, actual)) return localized("%@ · kare başına %@ ms", matteLevelLabel(actual), msText);
  // Automatic is described as balanced quality, the level it falls short of when it drops to fast.
  const QString w = wanted == MatteSettings::Quality::best ? localized("en iyi kalite") : localized("dengeli kalite");
  // The level's name stands mid-sentence here, so it is lowered by the app locale's rules, which
  // matter for the Turkish dotted and dotless i.
  return localized("Bu sahnede %@ yayına yetişmiyor (%@ ms); akıcılık için %@ kullanılıyor.", w, msText,
                   appLocale().toLower(matteLevelLabel(actual)));
}

namespace content {

// Lines are not trimmed, so one holding only spaces stays an item; "a\n\nb" gives "a" and "b".
std::vector<QString> tickerItems(const QString& text) {
  std::vector<QString> out;
  for (const QString& piece : text.split(QLatin1Char('\n')))
    if (!piece.isEmpty()) out.push_back(piece);
  return out;
}

RGBA gradientColor() { return RGBA{122.0 / 255, 23.0 / 255, 18.0 / 255, 1}; }

std::vector<std::pair<QString, QString>> clockPatterns() {
  return {{QStringLiteral("HH:mm"), QStringLiteral("14:05")},
          {QStringLiteral("HH:mm:ss"), QStringLiteral("14:05:09")},
          {QStringLiteral("d MMMM"), localized("16 Kasım")}};
}

}  // namespace content

// The "/" makes the slug match the whole last part of the id: with the slug "warm", "kit/warm" is
// selected and "kit/lukewarm" is not.
bool referenceSelects(const QString& reference, const QString& tileID, const std::optional<QString>& legacyTitle) {
  if (reference == tileID) return true;
  if (legacyTitle) return tileID.endsWith(QLatin1Char('/') + kitSlug(*legacyTitle));
  return false;
}

// Rounds to a whole percent without clamping: 0.604 gives 60 and 1.25 gives 125.
QString percentText(double fraction) { return localized("%%%.0f", fraction * 100); }

}  // namespace pellavo
