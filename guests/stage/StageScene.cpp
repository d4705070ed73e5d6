/*
 * Builds a complete scene for the guest stage from its inputs alone, turning the pixel rectangles
 * of placeGuests and placeGuestsVertical into layers with fractional frames. Layers go in from
 * bottom to top: the shared screen, the host, the guests in order, people with their name cards,
 * and last the overlays copied from the base scene. For screen and people, the landscape rectangle
 * decides whether a layer exists at all, and the vertical one only places or hides it. Separate
 * helpers find the host's camera and screen in a base scene, and the comparison functions tell
 * whether a rebuilt scene differs from an earlier one.
 */
#include "guests/stage/StageScene.h"

#include "engine/textfit/TextFit.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

namespace {

constexpr double kFullWidth = 1919;  // a tile at least this wide fills the canvas: no corners, no border
// Narrower tiles get no name card. Six tiles in a `side` row are (1848 - 100) / 6 = 291 wide and
// go without, while five, at 353, have cards.
constexpr double kCardMinWidth = 300;
constexpr int kScreenSlot = 90;

NRect wideFrame(const QRectF& r) {
  return {r.x() / guestcanvas::kWidth, r.y() / guestcanvas::kHeight, r.width() / guestcanvas::kWidth,
          r.height() / guestcanvas::kHeight};
}

NRect tallFrame(const QRectF& r) {
  return {r.x() / guestcanvas::kTallWidth, r.y() / guestcanvas::kTallHeight, r.width() / guestcanvas::kTallWidth,
          r.height() / guestcanvas::kTallHeight};
}

bool sourceStartsWith(const Layer& layer, const char* prefix) {
  const auto* source = layer.kind.as<LayerKind::Source>();
  return source && source->id.startsWith(QLatin1String(prefix));
}

// The kind has to be tested first, because sourceStartsWith is also false for layers that are no
// source at all.
bool isCameraCandidate(const Layer& layer) {
  return layer.kind.is<LayerKind::Source>() && !sourceStartsWith(layer, "screen:") && !sourceStartsWith(layer, "guest:");
}

// A layer whose group names no group of the scene counts as in a visible group.
bool groupShown(const StudioScene& scene, const Layer& layer) {
  const LayerGroup* group = scene.groupWithID(layer.group);
  return !group || group->visible;
}

double area(const NRect& r) { return r.w * r.h; }

std::optional<QRectF> at(const std::vector<std::optional<QRectF>>& list, size_t i) {
  return i < list.size() ? list[i] : std::nullopt;
}

Background stageBackground(const std::optional<StudioScene>& base) {
  // Only a plain opaque black background counts as unset and gets the dark stage colour; anything
  // else carries over from the base scene.
  if (base && !(base->background.kind == Background::Kind::color && base->background.color == kOpaqueBlack))
    return base->background;
  Background b;
  b.kind = Background::Kind::color;
  b.color = {16.0 / 255, 17.0 / 255, 20.0 / 255, 1};
  b.color2 = {28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  b.angle = 90;
  return b;
}

// The fields every generated layer starts from (Layer::make's values).
Layer plainLayer(QString name, LayerKind kind) {
  return Layer::make(std::move(name), std::move(kind), kWholeCanvas);
}

// The host's camera and screen are copies from the base scene and may bring these along. They
// belong to the old placement, and the stage scene gets no groups that a group id could refer to.
void clearPlacementExtras(Layer& layer) {
  layer.group.reset();
  layer.rotation.reset();
  layer.motion.reset();
  layer.enter.reset();
}

// Filled by position in buildStageScene, so the order of the fields matters. Without `wide` the
// person is left out entirely; without `tall` they are only hidden in the vertical picture.
struct PersonOnStage {
  Layer layer;
  int slot = 0;
  std::optional<QRectF> wide;
  std::optional<QRectF> tall;
  QString name;
  QString handle;
  bool speaking = false;
  bool highlight = false;
};

void placeOnStage(const PersonOnStage& p, bool showNames, StudioScene& scene) {
  if (!p.wide) return;
  // Works on a copy, so settings not overwritten below, such as the lens, look and backdrop of the
  // host's camera, stay as they were.
  Layer layer = p.layer;
  layer.id = stageLayerID(p.slot);
  layer.frame = wideFrame(*p.wide);
  const double w = p.wide->width();
  layer.cornerRadius = w >= kFullWidth ? 0 : 20;
  layer.borderWidth = p.speaking && p.highlight && w < kFullWidth ? 6 : 0;
  layer.borderColor = kOpaqueWhite;
  layer.shadow = false;
  layer.visible = true;
  layer.opacity = 1;
  layer.circle.reset();
  layer.fit = Layer::Fit::fill;
  clearPlacementExtras(layer);
  layer.vertical = stageVerticalPlacement(p.tall);
  scene.layers.push_back(std::move(layer));
  if (showNames && w >= kCardMinWidth)
    for (Layer& card : nameCardLayers(p.name, p.handle, p.tall, p.slot + 10, *p.wide))
      scene.layers.push_back(std::move(card));
}

// The same style measures the text and draws it, so a card's width fits what it shows.
TextStyle cardStyle(double size, bool name) {
  TextStyle style;
  style.size = size;
  style.weight = name ? TextStyle::Weight::semibold : TextStyle::Weight::regular;
  style.color = name ? kOpaqueWhite : RGBA{1, 1, 1, 0.75};
  style.align = TextStyle::Align::leading;
  style.font.reset();
  style.shadow = false;
  style.uppercase = false;
  style.vertical = TextStyle::Align::center;
  style.fixedWidth = true;
  return style;
}

// One unwrapped line: far wider than any tile, small enough for the text layout's fixed-point widths.
constexpr double kOneLine = 100000;

double textWidth(const QString& text, const TextStyle& style) { return TextFit::measure(text, style, kOneLine).width; }

}  // namespace

const std::array<QUuid, 2>& stageSceneIDs() {
  static const std::array<QUuid, 2> ids{QUuid(QStringLiteral("6B0E5C1A-7F0B-4E0D-9C55-5A1E00000001")),
                                        QUuid(QStringLiteral("6B0E5C1A-7F0B-4E0D-9C55-5A1E00000002"))};
  return ids;
}

QUuid stageLayerID(int slot) {
  // Beyond two digits the text is no UUID (QUuid would read its first digits only).
  const QString text = QString::asprintf("6B0E5C1A-7F0B-4E0D-9C55-5A1E000001%02d", slot);
  const QUuid id(text);
  // Such a layer gets a new random id at each rebuild instead of keeping one for its position.
  return text.size() != 36 || id.isNull() ? QUuid::createUuid() : id;
}

VerticalPlacement stageVerticalPlacement(const std::optional<QRectF>& tall) {
  VerticalPlacement placement;
  if (tall) placement.frame = tallFrame(*tall);
  else placement.hidden = true;
  return placement;
}

std::optional<Layer> hostLayerIn(const StudioScene& base) {
  const Layer* best = nullptr;
  for (const Layer& layer : base.layers) {
    if (!layer.visible || !groupShown(base, layer) || !isCameraCandidate(layer)) continue;
    if (!best || area(layer.frame) > area(best->frame)) best = &layer;
  }
  if (!best) return std::nullopt;
  return *best;
}

Layer defaultHostLayer(const QString& source, const QString& hostName) {
  return plainLayer(hostName, LayerKind::Source{source});
}

std::optional<Layer> hostScreenLayerIn(const StudioScene& base) {
  const Layer* best = nullptr;
  for (const Layer& layer : base.layers) {
    // A guest's share has a source like "screen:guest3", which also begins with "screen:", so it
    // has to be ruled out separately.
    if (!layer.visible || !sourceStartsWith(layer, "screen:") || sourceStartsWith(layer, "screen:guest")) continue;
    if (!best || area(layer.frame) > area(best->frame)) best = &layer;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::vector<Layer> nameCardLayers(const QString& name, const QString& handle, const std::optional<QRectF>& tall,
                                  int base, const QRectF& tile) {
  std::vector<Layer> layers;
  if (name.isEmpty()) return layers;
  const double W = tile.width();
  const double F = W > 900 ? 30 : 25;
  const double S = 0.72 * F;
  const bool hasHandle = !handle.isEmpty() && handle.compare(name, Qt::CaseInsensitive) != 0;
  const TextStyle nameStyle = cardStyle(F, true);
  const TextStyle handleStyle = cardStyle(S, false);
  const double textW = std::max(textWidth(name, nameStyle), hasHandle ? textWidth(handle, handleStyle) : 0.0);
  // The text plus 0.65 * F of padding on either side, but at least 20 pixels from both edges of
  // the tile. At F = 25 a text 200 wide gives a card of 232.5; a tile 300 wide allows 260 at most.
  const double C = std::min(1.3 * F + textW, W - 40);
  const double H = hasHandle ? 2.5 * F : 1.75 * F;
  const double P = 0.65 * F;
  const QRectF card(tile.left() + 20, tile.bottom() - 20 - H, C, H);
  std::optional<QRectF> tallCard;
  // Keeps the text size and height chosen for the landscape tile and only narrows the card when
  // the vertical tile has less room.
  if (tall) tallCard = QRectF(tall->left() + 20, tall->bottom() - 20 - H, std::min(tall->width() - 40, C), H);

  // One card part: its landscape frame and the vertical one formed the same way from the tall card.
  const auto part = [&](QUuid id, QString partName, LayerKind kind, double corner, auto frameOf) {
    Layer layer = Layer::make(id, std::move(partName), std::move(kind), wideFrame(frameOf(card)));
    layer.cornerRadius = corner;
    layer.shadow = false;
    VerticalPlacement placement;
    if (tallCard) placement.frame = tallFrame(frameOf(*tallCard));
    else placement.hidden = true;
    layer.vertical = placement;
    layers.push_back(std::move(layer));
  };
  part(stageLayerID(base), localized("İsimlik Kutusu"),
       LayerKind::Shape{ShapeStyle{{11.0 / 255, 11.0 / 255, 14.0 / 255, 0.72}, std::nullopt}}, 10,
       [](const QRectF& c) { return c; });
  if (hasHandle) {
    // With two lines at F = 25 the card is 62.5 high: the name's box runs from 7 to 38.25 and the
    // handle's from 35.5 to 58.9. The boxes overlap slightly, but each text is centred in its own.
    part(stageLayerID(base + 10), name, LayerKind::Text{name, nameStyle}, 0,
         [&](const QRectF& c) { return QRectF(c.left() + P, c.top() + 0.28 * F, c.width() - P, 1.25 * F); });
    part(stageLayerID(base + 20), handle, LayerKind::Text{handle, handleStyle}, 0,
         [&](const QRectF& c) { return QRectF(c.left() + P, c.top() + 1.42 * F, c.width() - P, 1.3 * S); });
  } else {
    part(stageLayerID(base + 10), name, LayerKind::Text{name, nameStyle}, 0,
         [&](const QRectF& c) { return QRectF(c.left() + P, c.top(), c.width() - P, H); });
  }
  return layers;
}

StudioScene buildStageScene(const StageInputs& in) {
  const bool hasScreen = in.screenGuest.has_value() || in.hostScreen.has_value();
  const int count = static_cast<int>(in.live.size());
  GuestPlaced wide = placeGuests(in.layout, count, in.host.has_value(), hasScreen);
  GuestPlaced tall = placeGuestsVertical(in.layout, count, in.host.has_value(), hasScreen);
  if (in.layout == GuestLayout::speaker) {
    // One person on the whole canvas: the speaking guest, else the host, else the first guest.
    const auto speakerOn = [&](const QRectF& whole) {
      GuestPlaced placed;
      placed.guests.assign(in.live.size(), std::nullopt);
      // `stageSpeaker` holds a guest's own slot, or 0 for the host, so it must be turned into an
      // index in `live`; -1 matches nobody and falls through to the host.
      const auto it = std::find_if(in.live.begin(), in.live.end(),
                                   [&](const StageGuest& g) { return g.slot == in.stageSpeaker; });
      if (it != in.live.end()) placed.guests[size_t(it - in.live.begin())] = whole;
      else if (in.host) placed.host = whole;
      else if (!placed.guests.empty()) placed.guests.front() = whole;
      return placed;
    };
    wide = speakerOn(QRectF(0, 0, guestcanvas::kWidth, guestcanvas::kHeight));
    tall = speakerOn(QRectF(0, 0, guestcanvas::kTallWidth, guestcanvas::kTallHeight));
  }
  int visible = wide.host ? 1 : 0;
  for (const auto& r : wide.guests) visible += r ? 1 : 0;
  // With a single person on the landscape canvas there is nobody to tell the speaker from, so no
  // border is drawn.
  const bool highlight = in.highlightSpeaker && visible >= 2;

  StudioScene scene;
  scene.id = in.id;
  scene.name = localized("Konuklar");
  scene.background = stageBackground(in.base);

  if (wide.screen && hasScreen) {
    // A guest's share wins over the host's own screen. Since `hasScreen` is true, `hostScreen` has
    // a value whenever `screenGuest` has none.
    Layer screen = in.screenGuest
                       ? plainLayer(localized("Ekran"),
                                    LayerKind::Source{QStringLiteral("screen:guest") + QString::number(*in.screenGuest)})
                       : *in.hostScreen;
    screen.id = stageLayerID(kScreenSlot);
    screen.frame = wideFrame(*wide.screen);
    screen.cornerRadius = 12;
    screen.borderWidth = 0;
    screen.shadow = false;
    screen.visible = true;
    clearPlacementExtras(screen);
    screen.vertical = stageVerticalPlacement(tall.screen);
    scene.layers.push_back(std::move(screen));
  }

  if (in.host) {
    if (wide.host) {
      // Under the host's camera, with its frame: the name card shows where the picture is missing.
      Layer card = Layer::make(stageLayerID(0), localized("Ad kartı"), LayerKind::Source{QStringLiteral("guestcard:host")},
                               wideFrame(*wide.host));
      card.cornerRadius = wide.host->width() >= kFullWidth ? 0 : 20;
      card.vertical = stageVerticalPlacement(tall.host);
      scene.layers.push_back(std::move(card));
    }
    // `wide.host` may be empty here, as in `solo`; placeOnStage then adds nothing. The empty
    // handle gives the host a card with one line.
    placeOnStage({*in.host, 1, wide.host, tall.host, in.hostName, QString(), in.stageSpeaker == 0, highlight},
                 in.showNames, scene);
  }

  for (size_t i = 0; i < in.live.size(); ++i) {
    const StageGuest& g = in.live[i];
    // The source follows the guest and the layer id follows the position: a first guest with slot
    // 3 shows "guest:3" on stage slot 2. When someone leaves, those after them move down one stage
    // slot.
    Layer layer = plainLayer(g.name, LayerKind::Source{QStringLiteral("guest:") + QString::number(g.slot)});
    if (g.backdrop != Layer::Backdrop::keep) layer.backdrop = g.backdrop;
    const QString handle = g.handle.isEmpty() ? QString() : QStringLiteral("@") + g.handle;
    placeOnStage({std::move(layer), 2 + int(i), at(wide.guests, i), at(tall.guests, i), g.name, handle,
                  in.stageSpeaker == g.slot, highlight},
                 in.showNames, scene);
  }

  if (in.base)
    for (const Layer& layer : in.base->layers) {
      if (!layer.visible || !groupShown(*in.base, layer)) continue;
      // Frames are fractions of the canvas, so this means under 5% of its area: an image of 0.2 by
      // 0.2 (0.04) comes along, one of 0.25 by 0.25 (0.0625) does not. These copies lie on top,
      // where a large image would cover the tiles.
      const bool small = layer.kind.is<LayerKind::Image>() && area(layer.frame) < 0.05;
      if (!small && !layer.kind.is<LayerKind::Ticker>() && !layer.kind.is<LayerKind::Caption>()) continue;
      Layer copy = layer;
      copy.group.reset();
      scene.layers.push_back(std::move(copy));
    }
  return scene;
}

// Ids, names, corner radius and opacity are not compared, so a change in one of them alone does
// not count. Card texts are covered because they sit in the kind. The border width makes a new
// speaker count in layouts where nobody moves.
bool sameStageLayer(const Layer& a, const Layer& b) {
  return a.kind == b.kind && a.frame == b.frame && a.lens == b.lens && a.look == b.look && a.backdrop == b.backdrop &&
         a.vertical == b.vertical && a.borderWidth == b.borderWidth;
}

// Layers are compared index by index, so a different order counts as a change. The scene's own id
// is ignored, which lets scenes under the two alternating ids compare as equal.
bool sameStageScene(const StudioScene& a, const StudioScene& b) {
  if (a.layers.size() != b.layers.size() || !(a.background == b.background)) return false;
  for (size_t i = 0; i < a.layers.size(); ++i)
    if (!sameStageLayer(a.layers[i], b.layers[i])) return false;
  return true;
}

}  // namespace pellavo
