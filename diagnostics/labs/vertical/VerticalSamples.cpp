// The layout lab's sample layers and its eight cases: a camera with a name
// strip, a screen share with a camera bubble, two cameras side by side, a
// framed screen alone, a designed "starting soon" card, a camera with a lens
// and the first case again with hand placements in the tall layout.

#include "diagnostics/labs/vertical/VerticalLab.h"

#include <QUuid>

namespace pellavo::VerticalLab {

// A new layer's settings are the samples' plain ones (visible, opaque, square,
// no border, shadow, crop, group or placement), so Layer::make gives them.
namespace {

// Builds the scenes that the layout lab draws and its tests check. Small helpers turn plain
// numbers into colours, text styles, layers and scenes, with frames given as fractions of the
// canvas and colour channels as 0 to 255. One Samples object makes the reusable layers and holds
// the group id that ties three of them together, so a scene with the name strip has to take all
// three from the same object. sampleCases pairs the scenes with a layout style; its last case is
// an edited copy of the first, so a change to the first scene reaches both.
RGBA rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }


// Callers choose size, weight, colour and shadow. The other fields are set outright, so new
// defaults for them in TextStyle would not move the samples.
TextStyle text(double size, TextStyle::Weight weight, RGBA color = kOpaqueWhite, bool shadow = false) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  style.color = color;
  style.align = TextStyle::Align::leading;
  style.vertical = TextStyle::Align::center;
  style.font.reset();
  style.uppercase = false;
  style.fixedWidth.reset();
  style.shadow = shadow;
  return style;
}

// The box look at its defaults, two points larger.
CaptionBox captionBox() {
  CaptionBox box;
  box.size = 44;
  return box;
}

Layer source(const QString& name, const QString& id, NRect frame) {
  return Layer::make(name, LayerKind::Source{id}, frame);
}

Background gradient(RGBA from, RGBA to, double angle) {
  Background b;
  b.kind = Background::Kind::gradient;
  b.color = from;
  b.color2 = to;
  b.angle = angle;
  return b;
}

// Each call makes a new id, so two cases have the same id only when they use or copy one
// StudioScene.
StudioScene scene(const QString& name, std::vector<Layer> layers, Background background = {}) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  s.background = background;
  s.layers = std::move(layers);
  return s;
}

// The sample layers, each made afresh where a case asks for it.
struct Samples {
  // Made once per object: strip, name and title carry it, and the scene's LayerGroup must name the
  // same id.
  QUuid group = QUuid::createUuid();

  // Spans 0.04 to 0.34 across and 0.8 to 0.905 down. The frames of name and title lie inside it,
  // so move the three together.
  Layer strip() const {
    ShapeStyle shape;
    shape.fill = rgb(124, 58, 237);
    shape.fill2 = rgb(37, 99, 235);
    Layer l = Layer::make(QStringLiteral("şerit"), LayerKind::Shape{shape}, {0.04, 0.8, 0.3, 0.105});
    l.cornerRadius = 18;
    l.group = group;
    return l;
  }
  Layer name() const {
    Layer l = Layer::make(QStringLiteral("ad"),
                    LayerKind::Text{QStringLiteral("Yayıncı Adı"), text(46, TextStyle::Weight::bold)},
                    {0.055, 0.808, 0.27, 0.05});
    l.group = group;
    return l;
  }
  Layer title() const {
    Layer l = Layer::make(QStringLiteral("unvan"),
                    LayerKind::Text{QStringLiteral("Yazılım geliştirici"),
                                    text(28, TextStyle::Weight::medium, {1, 1, 1, 0.85})},
                    {0.055, 0.856, 0.27, 0.04});
    l.group = group;
    return l;
  }
  // The default frame ends at 0.12 + 0.56 = 0.68 across, just left of the chat box, which starts
  // at 0.705.
  Layer caption(NRect frame = {0.12, 0.66, 0.56, 0.12}) const {
    return Layer::make(QStringLiteral("altyazı"), LayerKind::Caption{captionBox()}, frame);
  }
  // Cards of every platform with events, as a new chat box has them.
  Layer chat() const { return Layer::make(QStringLiteral("sohbet"), LayerKind::Chat{ChatBox{}}, {0.705, 0.1, 0.27, 0.62}); }
  Layer clock() const {
    return Layer::make(QStringLiteral("saat"),
                 LayerKind::Clock{QStringLiteral("HH:mm"), text(40, TextStyle::Weight::semibold, kOpaqueWhite, true)},
                 {0.03, 0.035, 0.09, 0.06});
  }
  // Runs the full width along the bottom edge (0.935 + 0.065 = 1), so layers that should stay
  // clear of it must end above 0.935.
  Layer ticker() const {
    TickerContent content;
    content.items = {QStringLiteral("Pellavo ile canlı"), QStringLiteral("Dikey yayın aynı sahneden"),
                     QStringLiteral("Kick · YouTube · X · Twitch")};
    content.separator = QStringLiteral("   \u2022   ");
    content.speed = 120;
    content.style = text(40, TextStyle::Weight::semibold);
    content.background = rgb(11, 11, 16, 0.85);
    return Layer::make(QStringLiteral("kayan"), LayerKind::Ticker{content}, {0, 0.935, 1, 0.065});
  }
  // Static because it needs no group id; cases without a name strip can call it without an object.
  static Layer camera(NRect frame = kWholeCanvas) { return source(QStringLiteral("kamera"), QStringLiteral("lab-cam"), frame); }
};

}  // namespace

std::vector<Case> sampleCases() {
  const Samples s;
  std::vector<Case> cases;

  StudioScene first = scene(QStringLiteral("kamera"), {Samples::camera(), s.clock(), s.strip(), s.name(), s.title(),
                                                       s.caption(), s.chat()});
  // Ties the scene's group to the id that the three strip layers already carry.
  first.groups = {LayerGroup{s.group, QStringLiteral("isim"), true, false}};
  cases.push_back({QStringLiteral("1-kamera"), first, VerticalLayout::Style::automatic});

  // The two fractions differ because the canvas is 16:9: on 1920 × 1080, 0.16875 and 0.3 both come
  // to 324 pixels, so the circle is cut from a square.
  Layer bubble = Samples::camera({0.800625, 0.62, 0.16875, 0.3});
  bubble.circle = true;
  bubble.borderWidth = 6;
  bubble.shadow = true;
  // One object for two cases, so they differ in style alone and keep the same scene id.
  const StudioScene screenCamera = scene(
      QStringLiteral("ekran-kamera"),
      {source(QStringLiteral("ekran"), QStringLiteral("screen:lab"), {0.02, 0.03, 0.96, 0.885}), bubble, s.ticker(),
       s.caption({0.14, 0.76, 0.6, 0.12})},
      gradient(rgb(17, 24, 39), rgb(31, 41, 55), 90));
  cases.push_back({QStringLiteral("2-ekran-kamera"), screenCamera, VerticalLayout::Style::automatic});
  cases.push_back({QStringLiteral("3-ekran-kamera-yalniz-kamera"), screenCamera, VerticalLayout::Style::camera});

  cases.push_back({QStringLiteral("4-iki-kamera"),
                   scene(QStringLiteral("iki-kamera"),
                         {source(QStringLiteral("sol"), QStringLiteral("lab-cam"), {0, 0, 0.5, 1}),
                          source(QStringLiteral("sağ"), QStringLiteral("lab-cam2"), {0.5, 0, 0.5, 1}), s.caption()}),
                   VerticalLayout::Style::automatic});

  // Starts at 0.12 down, below the title, whose box ends at 0.03 + 0.07 = 0.1.
  Layer framed = source(QStringLiteral("ekran"), QStringLiteral("screen:lab"), {0.06, 0.12, 0.88, 0.8});
  framed.cornerRadius = 24;
  framed.shadow = true;
  cases.push_back(
      {QStringLiteral("5-yalniz-ekran"),
       scene(QStringLiteral("yalnız-ekran"),
             {framed, Layer::make(QStringLiteral("başlık"),
                            LayerKind::Text{QStringLiteral("Canlı kodlama: dikey çıkış"),
                                            text(52, TextStyle::Weight::bold, kOpaqueWhite, true)},
                            {0.06, 0.03, 0.6, 0.07})},
             gradient(rgb(15, 23, 42), rgb(49, 46, 129), 90)),
       VerticalLayout::Style::automatic});

  // Also square in pixels: 0.2 × 1920 and 0.3556 × 1080 are both 384. The top is chosen so that
  // the centre falls at half the height, 0.3222 + 0.1778 = 0.5.
  Layer circle = Samples::camera({0.08, 0.3222222222222222, 0.2, 0.35555555555555557});
  circle.circle = true;
  circle.borderWidth = 8;
  cases.push_back(
      {QStringLiteral("6-tasarim"),
       scene(QStringLiteral("tasarım"),
             {circle,
              Layer::make(QStringLiteral("başlık"),
                    LayerKind::Text{QStringLiteral("Birazdan başlıyoruz"),
                                    text(120, TextStyle::Weight::heavy, kOpaqueWhite, true)},
                    {0.34, 0.36, 0.62, 0.16}),
              Layer::make(QStringLiteral("alt"),
                    LayerKind::Text{QStringLiteral("Yayın 21:00'de · sohbet açık"),
                                    text(48, TextStyle::Weight::medium, {1, 1, 1, 0.9}, true)},
                    {0.34, 0.53, 0.62, 0.08}),
              s.ticker()},
             gradient(rgb(124, 58, 237), rgb(14, 165, 233), 35)),
       VerticalLayout::Style::automatic});

  Layer lensed = Samples::camera();
  lensed.lens = LensSettings{QStringLiteral("ascii"), 1};
  cases.push_back({QStringLiteral("7-mercek"), scene(QStringLiteral("mercek"), {lensed, s.clock()}),
                   VerticalLayout::Style::automatic});

  // A copy, so the scene id and the wide frames stay those of case 1, which was already stored and
  // does not see the edits below.
  StudioScene placed = first;
  placed.background = gradient(rgb(17, 24, 39), rgb(49, 46, 129), 90);
  for (Layer& layer : placed.layers) {
    // Sets a frame for the tall layout only; layer.frame, the wide one, is left alone. It is made
    // inside the loop because it captures the current layer by reference.
    const auto at = [&](NRect frame) { layer.vertical = VerticalPlacement{frame, std::nullopt}; };
    // Layers are found by name, so renaming a sample means changing it here too. Names with
    // letters outside Latin-1, such as the strip's, need QStringLiteral to match.
    if (layer.name == QLatin1String("kamera")) {
      // On a 1080 × 1920 picture this is 54,307 and 972 × 960, the numbers the run test looks for
      // in the report.
      at({0.05, 0.16, 0.9, 0.5});
      layer.cornerRadius = 40;
    } else if (layer.name == QStringLiteral("şerit")) {
      // Covers 0.06 to 0.66 across and 0.075 to 0.137 down; the two text frames below stay inside
      // it, as in the wide scene.
      at({0.06, 0.075, 0.6, 0.062});
    } else if (layer.name == QLatin1String("ad")) {
      at({0.085, 0.079, 0.54, 0.03});
    } else if (layer.name == QLatin1String("unvan")) {
      at({0.085, 0.108, 0.54, 0.024});
    } else if (layer.name == QLatin1String("sohbet")) {
      // Carries no frame, so chat does not count among the four layers placed by hand. The clock
      // and the caption get no placement at all.
      layer.vertical = VerticalPlacement{std::nullopt, true};
    }
  }
  cases.push_back({QStringLiteral("8-elle-yerlesim"), placed, VerticalLayout::Style::automatic});
  return cases;
}

}  // namespace pellavo::VerticalLab
