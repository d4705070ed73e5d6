/*
 * Builds new layers with preset looks and places, without touching the scene they will join.
 * Frames are fractions of the canvas, and the sizing sums assume a 16:9 one, so a square in pixels
 * needs a height fraction 16/9 times its width fraction. Most builders just fill in a content type
 * and a frame; the name tag, caption, capture and 3D builders compute the frame from texts, other
 * layers or pixel sizes. Text-bearing layers mostly share one style helper and differ in size,
 * weight, colour and alignment.
 */
#include "engine/sceneedits/NewLayers.h"

#include "engine/frames/SourceIds.h"
#include "engine/model/CaptionPlace.h"
#include "engine/model/ScreenFrame.h"
#include "engine/textfit/TextFit.h"
#include "support/Localized.h"

#include <QStringList>

#include <algorithm>

namespace pellavo::newlayers {

namespace {

// Callers choose what varies between layers; the rest is fixed here, so a change to the font, case
// or vertical alignment reaches each layer styled through this helper.
TextStyle style(double size, TextStyle::Weight weight, RGBA color, TextStyle::Align align, bool shadow) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  s.align = align;
  s.font = std::nullopt;
  s.shadow = shadow;
  s.uppercase = false;
  s.vertical = TextStyle::Align::center;
  s.fixedWidth = std::nullopt;
  return s;
}

constexpr RGBA kWhite{1, 1, 1, 1};

}  // namespace

TextKind textKind(int kind) {
  // The range test comes before the cast and relies on the enumerators running from 0 to 3 without
  // gaps; a new text kind needs the upper bound raised too.
  return kind >= 0 && kind <= 3 ? TextKind(kind) : TextKind::text;
}

ShapeKind shapeKind(int kind) {
  return kind == 0 || kind == 1 ? ShapeKind(kind) : ShapeKind::circle;
}

// The frame is centred on both axes: 0.25 + 0.5 / 2 and 0.42 + 0.16 / 2 are both 0.5.
Layer textLayer(const QString& name, const QString& text) {
  return Layer::make(name,
                     LayerKind::Text{text, style(72, TextStyle::Weight::bold, kWhite, TextStyle::Align::center, true)},
                     NRect{0.25, 0.42, 0.5, 0.16});
}

Layer title() { return textLayer(localized("Başlık"), localized("Başlık Yazısı")); }

Layer ticker() {
  TickerContent content;
  content.items = {localized("Canlı yayın devam ediyor"), localized("Hoş geldiniz")};
  content.separator = QStringLiteral("   \u2022   ");
  content.speed = 120;
  content.style = style(40, TextStyle::Weight::semibold, kWhite, TextStyle::Align::leading, false);
  content.background = RGBA{11.0 / 255, 11.0 / 255, 16.0 / 255, 0.85};
  // A band across the full width, flush with the bottom edge: 0.92 + 0.08 = 1.
  return Layer::make(localized("Kayan Yazı"), LayerKind::Ticker{content}, NRect{0, 0.92, 1, 0.08});
}

Layer clock() {
  // The frame ends at 0.96 of the width, and trailing alignment holds the time against that edge.
  return Layer::make(localized("Saat"),
                     LayerKind::Clock{QStringLiteral("HH:mm"),
                                      style(44, TextStyle::Weight::semibold, kWhite, TextStyle::Align::trailing, true)},
                     NRect{0.82, 0.04, 0.14, 0.08});
}

Layer shape(ShapeKind kind) {
  const ShapeStyle fill{RGBA{22.0 / 255, 25.0 / 255, 36.0 / 255, 0.92}, RGBA{35.0 / 255, 40.0 / 255, 56.0 / 255, 0.92}};
  Layer layer;
  // Box and rounded box share a frame and differ in the corner radius; the shadow is set after the
  // switch because the three kinds have it in common.
  switch (kind) {
    case ShapeKind::box:
      layer = Layer::make(localized("Kutu"), LayerKind::Shape{fill}, NRect{0.3, 0.38, 0.4, 0.24});
      break;
    case ShapeKind::roundedBox:
      layer = Layer::make(localized("Yuvarlak Kutu"), LayerKind::Shape{fill}, NRect{0.3, 0.38, 0.4, 0.24});
      layer.cornerRadius = 24;
      break;
    case ShapeKind::circle:
      // Square on the 16:9 canvas.
      layer = Layer::make(localized("Daire"), LayerKind::Shape{fill}, NRect{0.42, 0.36, 0.16, 0.16 * 16 / 9});
      layer.circle = true;
      break;
  }
  layer.shadow = true;
  return layer;
}

// The y of 0 in both frames is a placeholder that stackNameTag replaces. The x of 0.061 is kept
// and must stay inside the box, which starts at 0.045.
NameTag nameTag(const QString& name, const QString& titleText) {
  Layer nameLayer = Layer::make(
      localized("İsim"), LayerKind::Text{name, style(44, TextStyle::Weight::bold, kWhite, TextStyle::Align::leading, false)},
      NRect{0.061, 0, 0.3, 0.05});
  Layer titleLayer = Layer::make(
      localized("Unvan"),
      LayerKind::Text{titleText,
                      style(28, TextStyle::Weight::medium, RGBA{1, 1, 1, 0.88}, TextStyle::Align::leading, false)},
      NRect{0.061, 0, 0.3, 0.04});
  // The texts decide the box: fit them first, then stack from the bottom.
  StudioScene fitted;
  // Fitting works on a scene, so a temporary one carries the two layers. Their order matters:
  // index 0 is read back as the name and index 1 as the title.
  fitted.layers = {nameLayer, titleLayer};
  (void)TextFit::fitScene(fitted);
  return stackNameTag(fitted.layers[0], fitted.layers[1]);
}

NameTag stackNameTag(Layer nameLayer, Layer titleLayer) {
  NameTag tag;
  tag.group = LayerGroup{QUuid::createUuid(), localized("İsimlik"), true, false};
  const NRect n = nameLayer.frame;
  const NRect t = titleLayer.frame;
  constexpr double pad = 0.024, gap = 0.004, bottom = 0.93;
  // Worked upwards from the fixed bottom. With heights 0.05 and 0.04 the box is 0.142 high and
  // starts at 0.788, the name at 0.812 and the title at 0.866; the title ends at 0.906, one pad
  // above 0.93.
  const double height = n.h + pad + gap + t.h + pad;
  const double top = bottom - height;
  nameLayer.frame.y = top + pad;
  titleLayer.frame.y = top + pad + n.h + gap;
  // The 0.032 is twice the 0.016 between the box's left edge and the texts, so the wider text has
  // equal space on both sides. Short texts still get a box 0.3 wide.
  const double width = std::max(0.3, std::max(n.w, t.w) + 0.032);
  // Opaque: what the tag stands over (a test pattern's label, say) must not show through its words.
  Layer box = Layer::make(localized("İsimlik Kutusu"),
                          LayerKind::Shape{ShapeStyle{RGBA{1, 59.0 / 255, 48.0 / 255, 1},
                                                      RGBA{184.0 / 255, 29.0 / 255, 21.0 / 255, 1}}},
                          NRect{0.045, top, width, height});
  box.cornerRadius = 14;
  box.shadow = true;
  for (Layer* l : {&box, &nameLayer, &titleLayer}) l->group = tag.group.id;
  // The box goes first so that it lies under the texts. All three carry the new group's id by now,
  // so the layers and the group have to be added to a scene together.
  tag.layers = {box, nameLayer, titleLayer};
  return tag;
}

// A 16:9 picture gets 0.5 by 0.5. One of 4:1 would need a width of 1.125, so it is held at 0.9 and
// its height drops to 0.4, keeping its shape.
NRect pictureFrame(QSize pictureSize, std::optional<double> top) {
  // An invalid QSize has −1 for both sides; the two max calls turn that into a ratio of 0 and
  // prevent a division by zero.
  const double r = double(std::max(0, pictureSize.width())) / std::max(1.0, double(pictureSize.height()));
  const double w = std::min(r * 0.5 * 9 / 16, 0.9);
  // A picture without width would give no size; it keeps the half-height square.
  const double h = r > 0 ? w / r * 16 / 9 : 0.5;
  // A given top is used as it is, with no check that the picture still ends inside the canvas.
  return NRect{(1 - w) / 2, top.value_or((1 - h) / 2), w, h};
}

Layer picture(const QString& name, const QString& path, QSize pictureSize, std::optional<double> top) {
  Layer layer = Layer::make(name, LayerKind::Image{path}, pictureFrame(pictureSize, top));
  layer.fit = Layer::Fit::fit;
  return layer;
}

Layer camera(const QString& name, const QString& sourceID) {
  // Equal width and height fractions keep the box 16:9 on a 16:9 canvas. It sits at the lower
  // right, ending at 0.96 across and 0.9 down.
  Layer layer = Layer::make(name, LayerKind::Source{sourceID}, NRect{0.66, 0.6, 0.3, 0.3});
  layer.cornerRadius = 24;
  layer.shadow = true;
  return layer;
}

Layer testPattern() {
  Layer layer = Layer::make(localized("Test Deseni"), LayerKind::Source{sourceid::layerPattern},
                            pictureFrame(QSize(16, 9), std::nullopt));
  layer.cornerRadius = 24;
  return layer;
}

Layer guest(int slot) {
  // The slot appears in both the name and the source id: slot 2 reads from "guest:2".
  Layer layer = Layer::make(localized("Konuk %lld", static_cast<long long>(slot)), LayerKind::Source{QStringLiteral("guest:%1").arg(slot)},
                            NRect{0.52, 0.18, 0.42, 0.42});
  layer.cornerRadius = 20;
  layer.shadow = false;
  return layer;
}

Layer chat() {
  ChatBox box;
  box.look = ChatBox::Look::cards;
  box.platforms = {};
  box.events = true;
  box.size = 30;
  box.alignRight = false;
  box.life = 0;
  box.icons = true;
  box.background = 0.8;
  // The frame ends at 0.24 + 0.68 = 0.92, exactly where the band of a new ticker begins.
  return Layer::make(localized("Sohbet"), LayerKind::Chat{box}, NRect{0.025, 0.24, 0.27, 0.68});
}

Layer caption() {
  CaptionBox box;
  box.look = CaptionBox::Look::box;
  box.size = 42;
  box.lines = 2;
  box.align = CaptionBox::Align::center;
  box.hold = 4;
  box.background = 0.72;
  box.accent = QStringLiteral("#FFD43B");
  box.show = CaptionBox::Show::both;
  return Layer::make(localized("Altyazı"), LayerKind::Caption{box}, NRect{0.12, 0.74, 0.76, 0.22});
}

Layer caption(const std::vector<Layer>& others) {
  // Starts from the default caption and changes just its frame. The temporary scene holds the
  // other layers alone, so the new caption is not treated as an obstacle to itself.
  Layer layer = caption();
  StudioScene scene;
  scene.layers = others;
  layer.frame = captionClearFrame(layer.frame, scene);
  return layer;
}

Layer screen(const QString& id, const QString& name, std::optional<QSizeF> content, std::optional<QSizeF> display) {
  // Used when a size is missing or not positive. The display's height is not tested because the
  // sum below never uses it.
  NRect frame{0.04, 0.06, 0.72, 0.648};
  if (content && display && content->width() > 0 && content->height() > 0 && display->width() > 0) {
    // The capture takes the same share of the canvas width as its content has of the display: 960
    // on a display 1920 wide gives 0.5. The limits keep a tiny window at 0.3 and a full-width one
    // at 0.92.
    const double share = std::clamp(content->width() / display->width(), 0.3, 0.92);
    frame = fittedScreenFrame(content->width() / content->height(), share, 0.92);
  }
  Layer layer = Layer::make(name, LayerKind::Source{id}, frame);
  layer.cornerRadius = 16;
  layer.shadow = true;
  layer.fit = Layer::Fit::fit;
  return layer;
}

Layer three(const QString& itemID, const QString& title, const InteractionPlace& place,
            const std::optional<QString>& folder) {
  // Placed in pixels on a 1920 × 1080 canvas, then divided back into fractions. "bottom right"
  // with w 0.25, h 0.5 and margin 0.125 gives x 1305, y 405, 480 × 540, so the frame is about
  // 0.68, 0.375, 0.25, 0.5.
  const QRect box = place.rect(1920, 1080);
  const NRect frame{box.x() / 1920.0, box.y() / 1080.0, box.width() / 1920.0, box.height() / 1080.0};
  return Layer::make(title, LayerKind::Three{ThreeBox{itemID, folder, std::nullopt}}, frame);
}

QString dataPathLabel(const QString& path) {
  const QStringList pieces = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  // "a.b..c" gives "c"; a path of dots alone has no pieces and comes back unchanged, so a label is
  // empty just when the path is.
  return pieces.isEmpty() ? path : pieces.last();
}

Layer dataLayer(const DataPick& pick, const std::optional<QString>& textField, const std::optional<QString>& imageField) {
  const QString label = dataPathLabel(pick.path);
  // The placeholder form of the path: "a.b" becomes "{{a.b}}". The value and image cases store it
  // where a fixed text or file path would otherwise go.
  const QString token = QStringLiteral("{{") + pick.path + QStringLiteral("}}");
  switch (pick.kind) {
    case DataPick::Kind::value: {
      // A format other than plain is put after a bar inside the braces, so it travels in the text
      // itself and not in a separate field.
      const QString text = pick.format == DataFormat::plain
                               ? token
                               : QStringLiteral("{{") + pick.path + QLatin1Char('|') + toString(pick.format) +
                                     QStringLiteral("}}");
      return Layer::make(label, LayerKind::Text{text, style(64, TextStyle::Weight::bold, kWhite, TextStyle::Align::center, true)},
                         NRect{0.3, 0.44, 0.4, 0.12});
    }
    case DataPick::Kind::metric: {
      Metric metric;
      metric.path = pick.path;
      metric.format = QString();
      metric.label = label;
      metric.prefix = QString();
      metric.suffix = QString();
      metric.display = pick.display;
      metric.goal = 1000;
      metric.countUp = true;
      metric.pulse = true;
      metric.arrow = false;
      metric.bubble = true;
      const bool bar = pick.display == Metric::Display::bar;
      metric.style = style(bar ? 90 : 96, TextStyle::Weight::bold, kWhite, TextStyle::Align::center, true);
      metric.accent = RGBA{48.0 / 255, 209.0 / 255, 88.0 / 255, 1};
      metric.track = RGBA{1, 1, 1, 0.16};
      // The default frame is centred. The ring's is square in pixels, 0.2 × 1920 = 384 and 0.3556
      // × 1080 ≈ 384, while the bar gets a wide, low strip.
      NRect frame{0.35, 0.36, 0.3, 0.28};
      if (bar) frame = NRect{0.2, 0.74, 0.6, 0.12};
      if (pick.display == Metric::Display::ring) frame = NRect{0.4, 0.32, 0.2, 0.3556};
      return Layer::make(label, LayerKind::Metric{metric}, frame);
    }
    case DataPick::Kind::image: {
      Layer layer = Layer::make(label, LayerKind::Image{token}, NRect{0.42, 0.36, 0.16, 0.2844});
      // A guess from the path's wording: any of the three words anywhere in it, in any case,
      // selects the portrait look, so "users.logo" counts as well.
      const QString lower = pick.path.toLower();
      if (lower.contains(QLatin1String("profile")) || lower.contains(QLatin1String("avatar")) ||
          lower.contains(QLatin1String("user"))) {
        // Half the side of the box, 153.6 of about 307 pixels, which rounds the square into a
        // circle. It has to change along with the 0.16 in the frame.
        layer.cornerRadius = 0.16 * 1920 / 2;  // a round portrait
        layer.shadow = true;
      } else {
        layer.cornerRadius = 18;
        layer.fit = Layer::Fit::fit;
      }
      return layer;
    }
    case DataPick::Kind::list: {
      DataList list;
      list.source = pick.path;
      // A known text field gives each row a template such as "{{name}}"; without one the rows fall
      // back to "{{#}}".
      list.templateText = textField ? QStringLiteral("{{") + *textField + QStringLiteral("}}") : QStringLiteral("{{#}}");
      list.imageField = imageField;
      list.layout = DataList::Layout::vertical;
      list.limit = 8;
      list.columns = 2;
      list.spacing = 14;
      list.style = style(40, TextStyle::Weight::semibold, kWhite, TextStyle::Align::leading, false);
      list.rowBackground = RGBA{0, 0, 0, 0.5};
      list.interval = 4;
      list.speed = 110;
      return Layer::make(label, LayerKind::List{list}, NRect{0.05, 0.12, 0.36, 0.62});
    }
  }
  // Each case above returns, so this is reached just for a kind outside the enumerators; it still
  // gives a usable text layer.
  return Layer::make(label, LayerKind::Text{token, TextStyle{}}, NRect{0.3, 0.44, 0.4, 0.12});
}

}  // namespace pellavo::newlayers
