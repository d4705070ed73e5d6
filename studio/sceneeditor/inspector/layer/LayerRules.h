#pragma once
// The value rules of the layer inspector's sections, apart from their views:
// which sections a layer gets, the placement presets and size, quarter turns,
// the four frame looks, the backdrop's texts, the content edits with a rule of
// their own, and which filter and lens tiles a layer's reference selects.

#include "engine/model/Layer.h"
#include "engine/model/values/MatteSettings.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

enum class LayerSection { verticalPlacement, content, backdrop, lens, selfShare, filter, placement, motion, look };
// In the order the inspector shows them; "screen:" is a case-sensitive prefix.
std::vector<LayerSection> layerSections(const Layer& layer, bool tall);
// A source layer that is no screen capture gets the backdrop and the lens.
bool takesBackdrop(const Layer& layer);

namespace placement {
enum class Preset { fullScreen, centre, bottomLeft, bottomRight };
// `picture`: the newest picture of a screen capture's source, for its aspect.
void apply(Layer& layer, Preset preset, double mx, double my, std::optional<QSize> picture);
// The size slider: the width becomes `width` about the centre, the aspect kept; nothing for a width of 0.
void setWidth(Layer& layer, double width);
}  // namespace placement

// A quarter turn of the bound angle alone: wrapped into (−180, 180], one decimal, none near 0.
std::optional<double> turnedAngle(std::optional<double> angle, double step);

enum class LookPreset { plain, rounded, circle, framed };
const std::vector<LookPreset>& allLookPresets();
QString lookPresetTitle(LookPreset preset);
void applyLookPreset(Layer& layer, LookPreset preset);
bool lookPresetMatches(const Layer& layer, LookPreset preset);

// The backdrop's choices in their order, with their texts.
std::vector<std::pair<Layer::Backdrop, QString>> backdropModes();
std::vector<std::pair<MatteSettings::Quality, QString>> matteQualities();
// `keep` for a layer without the backdrop section.
Layer::Backdrop effectiveBackdrop(const Layer& layer);
// The desk slider's text: "Kapalı" below 0.005, else "Alttan %12".
QString deskText(double desk);
enum class MatteLevel { fast, balanced, best };
QString matteLevelLabel(MatteLevel level);
bool matteDegraded(MatteSettings::Quality wanted, MatteLevel actual);
QString matteStatusText(MatteSettings::Quality wanted, MatteLevel actual, double ms);

namespace content {
// Lines split at each line break, empty ones dropped.
std::vector<QString> tickerItems(const QString& text);
// The second colour a box takes when its transition is turned on.
RGBA gradientColor();
// A clock's patterns with their sample labels.
std::vector<std::pair<QString, QString>> clockPatterns();
}  // namespace content

// Whether a tile's id is what a layer's reference names: the same id, or an
// older id whose replacement title's slug ends the tile's id after a "/".
bool referenceSelects(const QString& reference, const QString& tileID, const std::optional<QString>& legacyTitle);
// A percentage for sliders: "60%".
QString percentText(double fraction);

}  // namespace pellavo
