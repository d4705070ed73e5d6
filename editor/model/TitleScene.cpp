/*
 * Lays a title out in output pixels and turns the result into scene layers. Text is measured
 * first, through a table shared by all threads under a lock; the layout adds padding and places
 * the box by its alignment, and the scene divides the rectangles by the picture size to get
 * fractions. The enter motion is attached as keyframes, which settling later evaluates at one
 * moment and bakes into frame and opacity.
 */
#include "editor/model/TitleScene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

struct Measure {
  double width = 0, span = 0, cap = 0, descent = 0;
};

QFont fontOf(const TextStyle& style, double size) {
  QFont font;
  if (style.font) font.setFamily(*style.font);
  font.setPixelSize(std::max(1, int(std::lround(size))));
  static const QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold, QFont::Black};
  font.setWeight(weights[size_t(style.weight)]);
  return font;
}

Measure measure(const QString& text, const TextStyle& style, double fs, double wrap) {
  static std::mutex lock;
  static QHash<QString, Measure> table;
  const QString key = text + QChar(0x1f) + QString::number(qHash(fontOf(style, fs).key())) + QChar(0x1f) +
                      QString::number(int(wrap)) + QChar(0x1f) + QString::number(fs);
  {
    // The lock covers only the lookup and later the insert, not the measuring. Two threads may
    // therefore measure the same text at once, and the second insert replaces an equal entry.
    std::lock_guard guard(lock);
    if (auto it = table.find(key); it != table.end()) return *it;
  }
  const double pad = 0.06 * fs;
  const double layoutWidth = std::max(wrap - 2 * pad, 1.0);
  const QFontMetricsF metrics(fontOf(style, fs));
  QString shown = style.uppercase ? text.toUpper() : text;
  // A zero-width space gives an empty text, or the empty line after a final newline, something to
  // measure, so that line still counts in the height.
  if (shown.isEmpty() || shown.endsWith(QLatin1Char('\n'))) shown += QChar(0x200B);
  const QRectF bound = metrics.boundingRect(QRectF(0, 0, layoutWidth, 1e6), Qt::TextWordWrap, shown);
  // From the line count comes the distance between the first and last baseline: three lines span
  // two line spacings, one line spans none.
  const int lines = std::max(1, int(std::lround(bound.height() / metrics.lineSpacing())));
  Measure m{bound.width(), (lines - 1) * metrics.lineSpacing(), metrics.capHeight(), metrics.descent()};
  std::lock_guard guard(lock);
  if (table.size() > 300) table.clear();
  table.insert(key, m);
  return m;
}

// Enter keys of a named enter preset; an unknown name gives none.
std::optional<LayerMotion> enterMotion(const QString& name, double duration) {
  // Without a positive duration both keys would not lie in order, so the title simply appears.
  if (duration <= 0) return std::nullopt;
  const double amount = name == QLatin1String("grow") ? 0.15 : 0.04;
  auto keys = [&](double from, double to) {
    return std::vector<LayerMotion::Key>{{0, from, QStringLiteral("easeOut")}, {duration, to, QStringLiteral("easeOut")}};
  };
  LayerMotion m;
  m.opacity = keys(0, 1);
  // Left empty on purpose of the opacity keys set above: fade needs nothing more, but must not
  // reach the last branch, which drops the motion.
  if (name == QLatin1String("fade")) {
  } else if (name == QLatin1String("grow")) {
    m.scale = keys(1 - amount, 1);
  } else if (name == QLatin1String("left")) {
    // Offsets are fractions of the picture and the name tells the side it comes from: left starts
    // 0.04 to the left and ends in place. The vertical names tell the direction of travel, so down
    // starts above.
    m.x = keys(-amount, 0);
  } else if (name == QLatin1String("right")) {
    m.x = keys(amount, 0);
  } else if (name == QLatin1String("down")) {
    m.y = keys(-amount, 0);
  } else if (name == QLatin1String("up") || name == QLatin1String("rise")) {
    m.y = keys(amount, 0);
  } else {
    return std::nullopt;
  }
  return m;
}

}  // namespace

TitleLayout titleLayout(const EditorEdit::TitleItem& item, double W, double H) {
  // Sizes are given for a picture whose shorter side is 1080: size 110 is 110 pixels at 1920×1080
  // and at 1080×1920, and 220 at 3840×2160.
  const double scale = std::min(W, H) / 1080.0;
  const double fs = item.style.size * scale;
  const double wrap = std::max(item.width * W, 20.0);
  const Measure m = measure(item.text, item.style, fs, wrap);
  const double hpad = item.background ? 0.5 * fs : 0, vpad = item.background ? 0.3 * fs : 0;
  // The 0.12 em gives back the two side pads of 0.06 that measuring took off the wrap width.
  // Background padding comes after the limit, so a box may be wider than the wrap.
  const double bw = std::min(std::ceil(m.width) + 0.12 * fs + 2, wrap) + 2 * hpad;
  // One descent lies above the capitals and one below the last baseline, which keeps the letters
  // centred in the box.
  const double bh = std::ceil(2 * m.descent + m.span + m.cap) + 2 + 2 * vpad;
  // The item's x is the left edge, centre or right edge of the box, by alignment; y is its centre
  // in all three.
  double bx = item.x * W;
  if (item.style.align == TextStyle::Align::center) bx -= bw / 2;
  else if (item.style.align == TextStyle::Align::trailing) bx -= bw;
  const QRectF box(bx, item.y * H - bh / 2, bw, bh);
  return {box, box.adjusted(hpad, vpad, -hpad, -vpad)};
}

StudioScene titleScene(const EditorEdit::TitleItem& item, const QUuid& sceneID, double W, double H) {
  const TitleLayout l = titleLayout(item, W, H);
  StudioScene scene;
  scene.id = sceneID;
  scene.background.color = RGBA{0, 0, 0, 0};
  const std::optional<LayerMotion> enter = enterMotion(item.motion, item.motionTime);
  auto layer = [&](LayerKind kind, const QRectF& r) {
    Layer out;
    out.id = QUuid::createUuid();
    out.kind = std::move(kind);
    out.frame = NRect{r.x() / W, r.y() / H, r.width() / W, r.height() / H};
    out.enter = enter;
    return out;
  };
  if (item.background) {
    Layer box = layer(LayerKind::Shape{ShapeStyle{*item.background, std::nullopt}}, l.box);
    // Measured in the style's own size units, like the text layer's style, not in output pixels:
    // size 46 gives 10.12.
    box.cornerRadius = item.style.size * 0.22;
    scene.layers.push_back(box);
  }
  scene.layers.push_back(layer(LayerKind::Text{item.text, item.style}, l.text));
  return scene;
}

StudioScene settledTitleScene(StudioScene scene, double t) {
  for (Layer& layer : scene.layers) {
    if (!layer.enter) continue;
    const LayerMotion& m = *layer.enter;
    const double x = keyframeValue(m.x, t, 0), y = keyframeValue(m.y, t, 0);
    const double s = keyframeValue(m.scale, t, 1), o = keyframeValue(m.opacity, t, 1);
    NRect f = layer.frame;
    // The offset moves the centre and the scale then works around it. At the start of grow, a
    // layer at x 0.3 with width 0.4 becomes 0.34 wide at x 0.33, its centre still 0.5.
    const double cx = f.x + f.w / 2 + x, cy = f.y + f.h / 2 + y;
    f.w *= s;
    f.h *= s;
    f.x = cx - f.w / 2;
    f.y = cy - f.h / 2;
    layer.frame = f;
    layer.opacity *= std::clamp(o, 0.0, 1.0);
    layer.enter.reset();
  }
  return scene;
}

}  // namespace pellavo
