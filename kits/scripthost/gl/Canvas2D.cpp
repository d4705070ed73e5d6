// The Canvas 2D primitives of `__gl`. The script side keeps the whole
// Canvas 2D state and hands each call a state block, a path block and a paint
// block (Float64Arrays); here they are drawn at once into a `PVCanvas`.
// Path blocks arrive in canvas pixels; text, picture, stroke and gradient
// geometry are in the script's user units and pass through the state's
// transform.

#include "kits/scripthost/gl/PVPictures.h"
#include "kits/scripthost/gl/ScriptFonts.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Turns the number blocks of a script call into a state, a path and a paint, and draws them with
// the canvas's own painter. A drawing call saves the painter, applies the state, lets withShadow
// run the drawing once for the shadow and once for itself, and restores the painter, so nothing
// but a clip outlasts the call. Blend modes that Qt lacks go through a separate layer that is
// mixed in pixel by pixel. Reading and writing image data bypasses the painter and converts
// between premultiplied and plain colours. Blocks are copied out as doubles, and leftover bytes
// that do not fill a double are dropped.
std::vector<double> readBlock(const GlArgs& a, size_t at) {
  const script::BytesView v = a.bytes(at);
  std::vector<double> out(v ? v.size / 8 : 0);
  if (!out.empty()) std::memcpy(out.data(), v.data, out.size() * 8);
  return out;
}

// The block is a stream of codes, each followed by its coordinates: 0 move (2 numbers), 1 line
// (2), 2 quadratic curve (4), 3 cubic curve (6), 4 close (none). For example 0,10,10,1,50,10,4
// moves to (10,10), draws to (50,10) and closes. An unknown code or missing coordinates end the
// reading, and the path read so far is still used.
QPainterPath readPath(const GlArgs& a, size_t at) {
  const std::vector<double> b = readBlock(a, at);
  QPainterPath p;
  // True until a first segment is read. A path that starts without a move then starts at the first
  // point given, and not at Qt's default origin.
  bool empty = true;
  size_t i = 0;
  // The index is already past the code here, so this asks whether n operands are left before they
  // are read.
  auto fits = [&](size_t n) { return i + n <= b.size(); };
  while (i < b.size()) {
    const double code = std::trunc(b[i]);
    ++i;
    if (code == 0 && fits(2)) {
      p.moveTo(b[i], b[i + 1]);
      i += 2;
    } else if (code == 1 && fits(2)) {
      if (empty) p.moveTo(b[i], b[i + 1]); else p.lineTo(b[i], b[i + 1]);
      i += 2;
    } else if (code == 2 && fits(4)) {
      if (empty) p.moveTo(b[i], b[i + 1]);
      p.quadTo(b[i], b[i + 1], b[i + 2], b[i + 3]);
      i += 4;
    } else if (code == 3 && fits(6)) {
      if (empty) p.moveTo(b[i], b[i + 1]);
      p.cubicTo(b[i], b[i + 1], b[i + 2], b[i + 3], b[i + 4], b[i + 5]);
      i += 6;
    } else if (code == 4) {
      if (!empty) p.closeSubpath();
      // Skips the line that clears empty, so a close before any segment does not count as a start.
      continue;
    } else {
      break;
    }
    empty = false;
  }
  return p;
}

// Components 0...1; anything that does not read draws magenta.
QColor colourOf(double r, double g, double b, double al) {
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || !std::isfinite(al)) return QColor(255, 0, 255);
  return QColor::fromRgbF(static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
                          static_cast<float>(std::clamp(b, 0.0, 1.0)), static_cast<float>(std::clamp(al, 0.0, 1.0)));
}

// The initial values apply when the state block is absent or too short.
struct C2DState {
  QTransform transform;
  double alpha = 1;
  int composite = 0;
  QColor shadowColour = QColor(0, 0, 0, 0);
  double shadowBlur = 0, shadowX = 0, shadowY = 0;
  double lineWidth = 1;
  int cap = 0, join = 0;
  double miterLimit = 10, dashOffset = 0;
  bool smoothing = true;
  std::vector<double> dashes;
};

// Cuts off the fraction, so 2.9 gives 2. Values that are not finite or reach 1e9 give -1, since
// converting a double that does not fit an int is undefined. The readers of codes treat -1 as
// unknown and use their default.
int wholeNumber(double d) { return std::isfinite(d) && std::abs(d) < 1e9 ? static_cast<int>(d) : -1; }

// The order is fixed by the script side: six transform numbers, alpha, composite code, four shadow
// colour components, shadow blur and offset, line width, cap, join, miter limit, dash offset and
// smoothing. Whatever follows index 20 is the dash list.
C2DState readDrawState(const GlArgs& a, size_t at) {
  C2DState s;
  if (!a.has(at)) return s;
  const std::vector<double> b = readBlock(a, at);
  // A short block is ignored as a whole, so a state is never half default and half read.
  if (b.size() < 21) return s;
  s.transform = QTransform(b[0], b[1], b[2], b[3], b[4], b[5]);
  s.alpha = b[6];
  s.composite = wholeNumber(b[7]);
  s.shadowColour = colourOf(b[8], b[9], b[10], b[11]);
  s.shadowBlur = b[12];
  s.shadowX = b[13];
  s.shadowY = b[14];
  s.lineWidth = b[15];
  s.cap = wholeNumber(b[16]);
  s.join = wholeNumber(b[17]);
  s.miterLimit = b[18];
  s.dashOffset = b[19];
  s.smoothing = wholeNumber(b[20]) != 0;
  // At most 16 dash lengths are taken, and further ones are ignored.
  for (size_t i = 21; i < b.size() && s.dashes.size() < 16; ++i) s.dashes.push_back(b[i]);
  return s;
}

// The code is the position in this table, so the order must match the script's numbering: 8 is
// Plus, 11 is Multiply. Codes outside it draw as source-over.
QPainter::CompositionMode compositionFor(int code) {
  static const QPainter::CompositionMode modes[] = {
      QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceIn, QPainter::CompositionMode_SourceOut,
      QPainter::CompositionMode_SourceAtop, QPainter::CompositionMode_DestinationOver,
      QPainter::CompositionMode_DestinationIn, QPainter::CompositionMode_DestinationOut,
      QPainter::CompositionMode_DestinationAtop, QPainter::CompositionMode_Plus, QPainter::CompositionMode_Source,
      QPainter::CompositionMode_Xor, QPainter::CompositionMode_Multiply, QPainter::CompositionMode_Screen,
      QPainter::CompositionMode_Overlay, QPainter::CompositionMode_Darken, QPainter::CompositionMode_Lighten,
      QPainter::CompositionMode_ColorDodge, QPainter::CompositionMode_ColorBurn, QPainter::CompositionMode_HardLight,
      QPainter::CompositionMode_SoftLight, QPainter::CompositionMode_Difference, QPainter::CompositionMode_Exclusion};
  // hue, saturation, color and luminosity (22...25) have no raster mode: they
  // are drawn apart and blended by `blendNonSeparable`.
  if (code < 0 || code >= static_cast<int>(std::size(modes))) return QPainter::CompositionMode_SourceOver;
  return modes[code];
}

// Must equal the number of entries in the table of compositionFor, which ends at code 21.
constexpr int kFirstNonSeparable = 22;  // hue, saturation, color, luminosity
bool nonSeparable(int code) { return code >= kFirstNonSeparable && code < kFirstNonSeparable + 4; }

// The blend functions of the compositing standard over unpremultiplied
// colours in [0, 1].
struct Rgb {
  float c[3];
};
// The weights add up to 1, so adding the same amount to the three components changes the result by
// exactly that amount. setLum relies on this.
float lum(const Rgb& v) { return 0.3f * v.c[0] + 0.59f * v.c[1] + 0.11f * v.c[2]; }
// Pulls the components towards the luminosity until they fit, which leaves the luminosity
// unchanged. (1.2, 0.5, 0.5) has luminosity 0.71, so distances shrink by 0.29/0.49 and the result
// is about (1, 0.586, 0.586), still 0.71. The 1e-6 tests avoid dividing by almost nothing.
Rgb clipColour(Rgb v) {
  const float l = lum(v);
  const float n = std::min({v.c[0], v.c[1], v.c[2]}), x = std::max({v.c[0], v.c[1], v.c[2]});
  for (float& c : v.c) {
    if (n < 0 && l - n > 1e-6f) c = l + (c - l) * l / (l - n);
    if (x > 1 && x - l > 1e-6f) c = l + (c - l) * (1 - l) / (x - l);
  }
  return v;
}
// The shift can push components out of range, so the result has to pass through clipColour.
Rgb setLum(Rgb v, float l) {
  const float d = l - lum(v);
  for (float& c : v.c) c += d;
  return clipColour(v);
}
float sat(const Rgb& v) { return std::max({v.c[0], v.c[1], v.c[2]}) - std::min({v.c[0], v.c[1], v.c[2]}); }
// Stretches the spread between the smallest and largest component to s, keeping the middle one in
// proportion. (0.2, 0.5, 0.8) with s = 0.3 becomes (0, 0.15, 0.3). The luminosity changes too, so
// callers set it afterwards.
Rgb setSat(Rgb v, float s) {
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return v.c[a] < v.c[b]; });
  // These refer into the local copy v, so writing through them fills in the colour that is
  // returned.
  float& lo = v.c[order[0]];
  float& mid = v.c[order[1]];
  float& hi = v.c[order[2]];
  if (hi > lo) {
    // Must come before hi and lo are overwritten, because it needs their old values.
    mid = (mid - lo) * s / (hi - lo);
    hi = s;
  } else {
    // A grey has no spread to stretch, and dividing by it would be a division by zero.
    mid = hi = 0;
  }
  lo = 0;
  return v;
}
// The first three modes keep the backdrop's luminosity and differ in where hue and saturation come
// from. The last keeps the backdrop's colour and takes the source's luminosity.
Rgb blendOf(int code, const Rgb& backdrop, const Rgb& source) {
  switch (code - kFirstNonSeparable) {
    case 0: return setLum(setSat(source, sat(backdrop)), lum(backdrop));  // hue
    case 1: return setLum(setSat(backdrop, sat(source)), lum(backdrop));  // saturation
    case 2: return setLum(source, lum(backdrop));                         // color
    default: return setLum(backdrop, lum(source));                        // luminosity
  }
}

// Lays `layer` (premultiplied RGBA, the canvas's size) over the canvas with
// one of the non-separable blend modes, composited source-over.
void blendNonSeparable(PVCanvas& canvas, const QImage& layer, int code) {
  for (int y = 0; y < canvas.height(); ++y) {
    uint8_t* dst = canvas.bytes() + y * canvas.bytesPerRow();
    const uint8_t* src = layer.constScanLine(y);
    for (int x = 0; x < canvas.width(); ++x, dst += 4, src += 4) {
      const float as = src[3] / 255.0f;
      // An empty layer pixel leaves the canvas as it is, and skipping it also avoids dividing by
      // zero alpha below.
      if (as <= 0) continue;
      const float ab = dst[3] / 255.0f;
      Rgb cs{}, cb{};
      for (int i = 0; i < 3; ++i) {
        // The blend functions expect plain colours, so the alpha is divided out of both sides
        // first. An empty backdrop counts as black, which has no effect since its share below is
        // zero.
        cs.c[i] = src[i] / 255.0f / as;
        cb.c[i] = ab > 0 ? dst[i] / 255.0f / ab : 0;
      }
      const Rgb mixed = blendOf(code, cb, cs);
      for (int i = 0; i < 3; ++i) {
        // Adds three shares: source where there is no backdrop, backdrop where there is no source,
        // and the mixed colour where they overlap. With as = 0.5 over an opaque canvas that is
        // half the old colour plus half the mixed one. The sum is premultiplied, as the canvas
        // stores it.
        const float out = src[i] / 255.0f * (1 - ab) + dst[i] / 255.0f * (1 - as) + as * ab * mixed.c[i];
        dst[i] = static_cast<uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255));
      }
      dst[3] = static_cast<uint8_t>(std::lround(std::clamp(as + ab * (1 - as), 0.0f, 1.0f) * 255));
    }
  }
}

// Starts as opaque black, which is what a paint block too short to read draws with.
struct C2DPaint {
  int kind = 0;  // 0 colour, 1 linear, 2 radial
  QColor colour = Qt::black;
  QBrush brush;  // the gradient, in user units
};

// A colour is 0 followed by four components. A linear gradient is 1 followed by its start and end
// points. Other codes are read as radial: start circle x, y and radius, then the end circle.
// Gradient stops follow in fives, an offset and four components.
C2DPaint readPaint(const GlArgs& a, size_t at) {
  C2DPaint p;
  const std::vector<double> b = readBlock(a, at);
  if (b.size() < 5) return p;
  const int kind = wholeNumber(b[0]);
  if (kind == 0) {
    p.colour = colourOf(b[1], b[2], b[3], b[4]);
    return p;
  }
  size_t stops = 5;
  QGradient gradient;
  if (kind == 1) {
    gradient = QLinearGradient(b[1], b[2], b[3], b[4]);
  } else {
    // The kind is not set yet at this point, so a radial block that is too short falls back to
    // plain black.
    if (b.size() < 7) return p;
    // Qt takes the end circle first as centre and the start circle second as focal point, the
    // reverse of the block's order.
    gradient = QRadialGradient(QPointF(b[4], b[5]), b[6], QPointF(b[1], b[2]), b[3]);
    stops = 7;
  }
  p.kind = kind == 1 ? 1 : 2;
  gradient.setSpread(QGradient::PadSpread);
  QGradientStops list;
  // An incomplete group of numbers at the end is ignored.
  for (size_t i = stops; i + 5 <= b.size(); i += 5) {
    const double offset = std::isfinite(b[i]) ? std::clamp(b[i], 0.0, 1.0) : 0.0;
    list.append({offset, colourOf(b[i + 1], b[i + 2], b[i + 3], b[i + 4])});
  }
  // Qt keeps one stop per offset; equal offsets are nudged to keep their order.
  for (qsizetype i = 1; i < list.size(); ++i)
    if (list[i].first <= list[i - 1].first) list[i].first = std::min(1.0, list[i - 1].first + 1e-9);
  // Without stops Qt would fall back to a gradient from black to white, so two transparent ones
  // are set to draw nothing.
  if (list.isEmpty()) list = {{0, QColor(0, 0, 0, 0)}, {1, QColor(0, 0, 0, 0)}};
  gradient.setStops(list);
  p.brush = QBrush(gradient);
  return p;
}

// Changes the painter for good, so callers save it before and restore it after. The transform is
// left out on purpose: each drawing sets its own, because paths are in pixels and other shapes in
// user units. For the non-separable modes this sets source-over, which the shadow is then drawn
// with.
void applyDrawState(QPainter& painter, const C2DState& s) {
  painter.setOpacity(std::isfinite(s.alpha) ? std::clamp(s.alpha, 0.0, 1.0) : 1.0);
  painter.setCompositionMode(compositionFor(s.composite));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, s.smoothing);
  painter.setRenderHint(QPainter::Antialiasing, true);
}

QPen penFor(const C2DState& s, const QBrush& brush) {
  // Also the divisor for the dashes below, so it must not be zero. Widths that are zero, negative
  // or not finite become 1.
  const double width = std::isfinite(s.lineWidth) && s.lineWidth > 0 ? s.lineWidth : 1;
  QPen pen(brush, width);
  pen.setCapStyle(s.cap == 1 ? Qt::RoundCap : s.cap == 2 ? Qt::SquareCap : Qt::FlatCap);
  pen.setJoinStyle(s.join == 1 ? Qt::RoundJoin : s.join == 2 ? Qt::BevelJoin : Qt::MiterJoin);
  // Qt measures the miter from the join point, the canvas across the line.
  pen.setMiterLimit(std::isfinite(s.miterLimit) && s.miterLimit > 0 ? s.miterLimit / 2 : 5);
  std::vector<double> dashes;
  // Qt counts dashes in pen widths and the script in user units, so lengths 8 and 4 with a width
  // of 4 become 2 and 1. The dash offset is divided the same way.
  for (double d : s.dashes) dashes.push_back(std::isfinite(d) && d > 0 ? d / width : 0);
  // A list with nothing above zero gives a solid line.
  const bool any = std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
  if (any) {
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    QList<qreal> pattern(dashes.begin(), dashes.end());
    for (qreal& d : pattern) d = std::max<qreal>(d, 1e-3);
    pen.setDashPattern(pattern);
    pen.setDashOffset(std::isfinite(s.dashOffset) ? s.dashOffset / width : 0);
  }
  return pen;
}

// A visible colour alone is not enough: without blur or offset no shadow is drawn, which also
// saves the extra layer.
bool shadowOn(const C2DState& s) {
  return s.shadowColour.alpha() > 0 && (s.shadowBlur > 0 || s.shadowX != 0 || s.shadowY != 0);
}

// Three box blurs of the alpha-weighted picture come close to the Gaussian
// of a platform shadow whose blur radius is twice its deviation.
void blurImage(QImage& image, double blur) {
  // The box reaches half the blur to either side, so a blur of 10 gives a radius of 5 and a window
  // of 11 pixels. The radius stops at 64, so blurs beyond 128 look no softer.
  const int radius = std::clamp(static_cast<int>(std::lround(blur / 2)), 0, 64);
  if (radius == 0) return;
  const int w = image.width(), h = image.height();
  // Shared by rows and columns, so it is sized for the longer side, plus one for the leading zero.
  std::vector<uint32_t> sum(static_cast<size_t>(std::max(w, h)) + 1);
  auto pass = [&](bool horizontal) {
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<uint8_t> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < lines; ++l) {
      auto px = [&](int i) -> uint8_t* {
        return horizontal ? image.scanLine(l) + i * 4 : image.scanLine(i) + l * 4;
      };
      for (int c = 0; c < 4; ++c) {
        sum[0] = 0;
        // Running totals make the sum of any window a single subtraction, so the cost does not
        // grow with the radius.
        for (int i = 0; i < length; ++i) sum[static_cast<size_t>(i) + 1] = sum[static_cast<size_t>(i)] + px(i)[c];
        for (int i = 0; i < length; ++i) {
          // The window is cut at the image's edge but still divided by its full width, as if
          // transparent pixels lay beyond. With radius 5, pixel 0 adds up six values and divides
          // by 11.
          const int lo = std::max(0, i - radius), hi = std::min(length, i + radius + 1);
          line[static_cast<size_t>(i) * 4 + static_cast<size_t>(c)] = static_cast<uint8_t>(
              (sum[static_cast<size_t>(hi)] - sum[static_cast<size_t>(lo)]) / static_cast<uint32_t>(2 * radius + 1));
        }
      }
      for (int i = 0; i < length; ++i) std::memcpy(px(i), &line[static_cast<size_t>(i) * 4], 4);
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

// Draws `draw` with the state's shadow first, when there is one. `draw`
// paints in the colour given (none: its own paint).
template <typename Draw>
void withShadow(PVCanvas& canvas, const C2DState& s, Draw draw) {
  // The state must already be applied to the canvas's painter, since the shadow is laid down with
  // that painter's opacity, mode and clip. The drawing may run twice on different painters, so it
  // has to set its own transform each time.
  if (shadowOn(s)) {
    QImage layer(canvas.width(), canvas.height(), QImage::Format_RGBA8888_Premultiplied);
    layer.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the blur touches the layer's pixels.
      QPainter p(&layer);
      p.setRenderHint(QPainter::Antialiasing, true);
      draw(p, &s.shadowColour);
    }
    blurImage(layer, s.shadowBlur);
    QPainter& painter = canvas.painter();
    painter.save();
    // The shadow's offset is in canvas pixels and does not turn or scale with the drawing, so the
    // transform is cleared while the layer is placed.
    painter.setTransform(QTransform());
    painter.drawImage(QPointF(s.shadowX, s.shadowY), layer);
    painter.restore();
  }
  if (!nonSeparable(s.composite)) {
    draw(canvas.painter(), nullptr);
    return;
  }
  // Drawn apart with the canvas's opacity and clip, then blended by hand.
  QPainter& painter = canvas.painter();
  QImage layer(canvas.width(), canvas.height(), QImage::Format_RGBA8888_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    // A new painter starts with defaults, so the hints, opacity and clip are carried over by hand.
    // The blend step reads and writes pixels directly and would apply none of them.
    p.setRenderHints(painter.renderHints());
    p.setOpacity(painter.opacity());
    if (painter.hasClipping()) {
      // Qt returns the clip path in the painter's current coordinates. Clearing the transform
      // first gives it in canvas pixels, which is what the layer's painter uses.
      painter.save();
      painter.setTransform(QTransform());
      p.setClipPath(painter.clipPath());
      painter.restore();
    }
    draw(p, nullptr);
  }
  blendNonSeparable(canvas, layer, s.composite);
}

void fillOrStrokePath(PVCanvas& canvas, const C2DState& s, const C2DPaint& paint, const QPainterPath& canvasPath,
                      bool evenOdd, bool stroke) {
  QPainter& painter = canvas.painter();
  painter.save();
  applyDrawState(painter, s);
  QPainterPath path = canvasPath;
  path.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  const QBrush brush = paint.kind == 0 ? QBrush(paint.colour) : paint.brush;
  if (!stroke) {
    withShadow(canvas, s, [&](QPainter& p, const QColor* colour) {
      QBrush b = colour ? QBrush(*colour) : brush;
      // The path is in pixels but the gradient in user units, so the brush alone gets the
      // transform. A shadow is one flat colour and needs none.
      if (!colour && paint.kind != 0) b.setTransform(s.transform);
      p.setTransform(QTransform());
      p.fillPath(path, b);
    });
  } else {
    bool invertible = false;
    const QTransform inverse = s.transform.inverted(&invertible);
    // The pen must be scaled by the transform along with the shape, so the path goes back to user
    // units and is stroked under the transform. At scale 2, pixel (20,10) becomes (10,5) and lands
    // on (20,10) again, while a width of 3 covers 6 pixels. A transform without an inverse is
    // stroked in pixels with the plain width.
    const QPainterPath userPath = invertible ? inverse.map(path) : path;
    withShadow(canvas, s, [&](QPainter& p, const QColor* colour) {
      p.setTransform(invertible ? s.transform : QTransform());
      p.strokePath(userPath, penFor(s, colour ? QBrush(*colour) : brush));
    });
  }
  painter.restore();
}

// A pixel position far off any canvas stays far off, without overflowing.
int64_t offCanvasClamp(int64_t v) { return std::clamp<int64_t>(v, -(int64_t{1} << 40), int64_t{1} << 40); }

// Callers must hold keep for as long as they use the plain pointer, and must check that pointer
// for null.
PVCanvas* canvasArg(const GlArgs& a, std::shared_ptr<NativeObject>& keep) { return canvasFromHandle(a.ctx, a.at(0), &keep); }

JSValueRef nNew(GLHost*, const GlArgs& a) {
  auto canvas = std::make_shared<PVCanvas>(a.i32(0), a.i32(1));
  return jsWrapNative(a.ctx, std::move(canvas));
}

JSValueRef nResize(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  if (PVCanvas* c = canvasArg(a, keep)) c->resize(a.i32(1), a.i32(2));
  return nullptr;
}

JSValueRef nSave(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  if (PVCanvas* c = canvasArg(a, keep)) c->save();
  return nullptr;
}

JSValueRef nRestore(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  if (PVCanvas* c = canvasArg(a, keep)) c->restore();
  return nullptr;
}

// The arguments are canvas, state, path, paint and the even-odd flag. The path comes before the
// paint here, the reverse of fillOrStrokePath's parameters.
JSValueRef nFill(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  if (PVCanvas* c = canvasArg(a, keep))
    fillOrStrokePath(*c, readDrawState(a, 1), readPaint(a, 3), readPath(a, 2), a.boolean(4), false);
  return nullptr;
}

JSValueRef nStroke(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  if (PVCanvas* c = canvasArg(a, keep))
    fillOrStrokePath(*c, readDrawState(a, 1), readPaint(a, 3), readPath(a, 2), false, true);
  return nullptr;
}

JSValueRef nClip(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return nullptr;
  QPainter& p = c->painter();
  // Path and clip are in pixels, so the transform is cleared for a moment. It is put back by hand
  // because a save and restore pair would also undo the new clip.
  const QTransform remembered = p.transform();
  p.setTransform(QTransform());
  QPainterPath path = readPath(a, 1);
  path.setFillRule(a.boolean(2) ? Qt::OddEvenFill : Qt::WindingFill);
  p.setClipPath(path, Qt::IntersectClip);
  p.setTransform(remembered);
  return nullptr;
}

JSValueRef nClear(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return nullptr;
  QPainter& p = c->painter();
  p.save();
  p.setTransform(QTransform());
  // Clearing has to erase fully whatever the painter was left with: at half opacity it would only
  // erase in part. The clear mode ignores the brush, so the black below never shows. The clip
  // still applies.
  p.setOpacity(1);
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillPath(readPath(a, 1), Qt::black);
  p.restore();
  return nullptr;
}

// Reads four arguments in a row starting at the given one: family, size, and two more that are
// passed to resolveFont in swapped places with the size. nText starts at 6 and nMeasure at 1.
QFont textFont(const GlArgs& a, size_t at) {
  return resolveFont(a.text(at).value_or(QStringLiteral("sans-serif")), a.i32(at + 2), a.boolean(at + 3),
                     a.number(at + 1));
}

JSValueRef nText(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return nullptr;
  const C2DState s = readDrawState(a, 1);
  const QString text = a.text(2).value_or(QString());
  const double x = a.number(3), y = a.number(4), maxWidth = a.number(5);
  const QFont font = textFont(a, 6);
  const int align = a.i32(10), baseline = a.i32(11);
  const C2DPaint paint = a.has(12) ? readPaint(a, 12) : C2DPaint{};
  const bool stroke = a.boolean(13);
  const TextLine line = makeTextLine(text, font);
  // Align 1 centres the line on x, 2 ends it there, and other values start it there.
  const double xOffset = align == 1 ? -line.width / 2 : align == 2 ? -line.width : 0;
  double yOffset = 0;
  // Moves the baseline relative to y. With ascent 20 and descent 5 the shifts are 20 for code 1,
  // 7.5 for 2, -5 for 3 and 5, 16 for 4, and none otherwise.
  switch (baseline) {
    case 1: yOffset = line.ascent; break;
    case 2: yOffset = (line.ascent - line.descent) / 2; break;
    case 3: case 5: yOffset = -line.descent; break;
    case 4: yOffset = 0.8 * line.ascent; break;
    default: break;
  }
  const double squeeze = maxWidth > 0 && maxWidth < line.width ? maxWidth / line.width : 1;
  QTransform place;
  // The alignment offset shrinks with the text. The centred line above then starts at x - 50, not
  // x - 100.
  place.translate(x + xOffset * squeeze, y + yOffset);
  place.scale(squeeze, 1);
  QPainter& painter = c->painter();
  painter.save();
  applyDrawState(painter, s);
  withShadow(*c, s, [&](QPainter& p, const QColor* colour) {
    // Qt applies the left factor first: the line is placed in user units, then the state's
    // transform takes it to pixels.
    p.setTransform(place * s.transform);
    if (stroke) {
      const QColor strokeColour = colour ? *colour : paint.kind == 0 ? paint.colour : QColor(Qt::white);
      p.strokePath(line.path, penFor(s, QBrush(strokeColour)));
    } else if (colour || paint.kind == 0) {
      p.fillPath(line.path, colour ? *colour : paint.colour);
    } else {
      QBrush gradient = paint.brush;
      // The gradient is already in user units, so the placement that the painter adds is cancelled
      // for the brush. Otherwise it would move and narrow along with the text.
      gradient.setTransform(place.inverted());
      p.fillPath(line.path, gradient);
    }
  });
  painter.restore();
  return nullptr;
}

JSValueRef nMeasure(GLHost*, const GlArgs& a) {
  const TextLine line = makeTextLine(a.text(0).value_or(QString()), textFont(a, 1));
  // A line without outlines, such as one of spaces, has no ink box, so the font's own ascent,
  // descent and width stand in for it.
  const bool ink = !line.path.isEmpty();
  // The script reads this array by position. Top and left are negated because they are reported as
  // distances from the origin: ink that starts at -14 has an ascent of 14.
  return jsNumberArray(a.ctx, {line.width, ink ? -line.ink.top() : line.ascent, ink ? line.ink.bottom() : line.descent,
                               line.ascent, line.descent, ink ? -line.ink.left() : 0, ink ? line.ink.right() : line.width});
}

JSValueRef nImage(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return nullptr;
  const C2DState s = readDrawState(a, 1);
  const QImage picture = pictureFromHandle(a.ctx, a.at(2));
  if (picture.isNull()) return nullptr;
  const double sx = a.number(3), sy = a.number(4), sw = a.number(5), sh = a.number(6);
  double dx = a.number(7), dy = a.number(8), dw = a.number(9), dh = a.number(10);
  QRectF source(0, 0, picture.width(), picture.height());
  // When the source is not the whole picture, it is cut to the picture and the target shrinks by
  // the same share.
  if (!(sx == 0 && sy == 0 && sw == picture.width() && sh == picture.height())) {
    const QRectF asked = QRectF(sx, sy, sw, sh).normalized();
    const QRectF cut = asked.intersected(source);
    if (cut.isEmpty()) return nullptr;
    if (sw > 0 && sh > 0) {
      // With a picture 100 wide, sx = -50, sw = 100, dx = 0 and dw = 200, only 0 to 50 exists, so
      // dx becomes 100 and dw 100. The position must be worked out first, because it needs the old
      // dw and dh.
      dx += (cut.left() - sx) * dw / sw;
      dy += (cut.top() - sy) * dh / sh;
      dw = cut.width() * dw / sw;
      dh = cut.height() * dh / sh;
    }
    source = cut;
  }
  QPainter& painter = c->painter();
  painter.save();
  applyDrawState(painter, s);
  withShadow(*c, s, [&](QPainter& p, const QColor* colour) {
    p.setTransform(s.transform);
    if (!colour) {
      p.drawImage(QRectF(dx, dy, dw, dh), picture, source);
      return;
    }
    // The shadow of a picture is its silhouette. The cut is rounded outwards to whole pixels,
    // since copy takes an integer rectangle.
    QImage silhouette = picture.copy(source.toAlignedRect()).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QPainter tint(&silhouette);
    // Source-in keeps the picture's alpha and swaps its colour for the shadow's.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(silhouette.rect(), *colour);
    tint.end();
    p.drawImage(QRectF(dx, dy, dw, dh), silhouette);
  });
  painter.restore();
  return nullptr;
}

JSValueRef nGetImageData(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return jsNull(a.ctx);
  const int64_t x = offCanvasClamp(a.i64(1)), y = offCanvasClamp(a.i64(2));
  // The size is forced to between 1 and the largest canvas side, so the byte count below cannot
  // overflow.
  const int64_t w = std::clamp<int64_t>(a.i64(3), 1, PVCanvas::kMaxSide), h = std::clamp<int64_t>(a.i64(4), 1, PVCanvas::kMaxSide);
  const size_t size = static_cast<size_t>(w * h * 4);
  // Zeroed memory matters: pixels outside the canvas are never written and must read as
  // transparent black.
  auto* out = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!out) return jsNull(a.ctx);
  const PVCanvas& canvas = *c;
  // Starts at the first row that lies on the canvas: with y = -5, rows 0 to 4 of the result stay
  // empty and row 5 reads canvas row 0. Columns work the same way.
  for (int64_t i = std::max<int64_t>(0, -y); i < h && y + i < canvas.height(); ++i) {
    const uint8_t* row = canvas.bytes() + (y + i) * canvas.bytesPerRow();
    for (int64_t j = std::max<int64_t>(0, -x); j < w && x + j < canvas.width(); ++j) {
      const uint8_t* in = row + (x + j) * 4;
      uint8_t* o = out + (i * w + j) * 4;
      const unsigned al = in[3];
      if (al == 0) continue;
      // Undoes the premultiplication, rounded to nearest: 64 at alpha 128 gives 128. The cap
      // covers a colour value larger than its alpha.
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::min(255u, (255u * in[k] + al / 2) / al));
      o[3] = static_cast<uint8_t>(al);
    }
  }
  JSObjectRef array = script::typedArrayOver(a.ctx, kJSTypedArrayTypeUint8ClampedArray, out, size);
  return array ? array : jsNull(a.ctx);
}

JSValueRef nPutImageData(GLHost*, const GlArgs& a) {
  std::shared_ptr<NativeObject> keep;
  PVCanvas* c = canvasArg(a, keep);
  if (!c) return nullptr;
  const script::BytesView v = a.bytes(1);
  const int64_t w = a.i64(2), h = a.i64(3), x = offCanvasClamp(a.i64(4)), y = offCanvasClamp(a.i64(5));
  // The product is compared as doubles, because two large sizes from the script could overflow 64
  // bits and pass as small.
  if (!v || w <= 0 || h <= 0 || static_cast<double>(w) * static_cast<double>(h) * 4 > static_cast<double>(v.size))
    return nullptr;
  for (int64_t i = std::max<int64_t>(0, -y); i < h && y + i < c->height(); ++i) {
    // Pixels are replaced outright without the painter, so clip, opacity and blend mode have no
    // say here.
    uint8_t* row = c->bytes() + (y + i) * c->bytesPerRow();
    for (int64_t j = std::max<int64_t>(0, -x); j < w && x + j < c->width(); ++j) {
      const uint8_t* in = v.data + (i * w + j) * 4;
      uint8_t* o = row + (x + j) * 4;
      const unsigned al = in[3];
      // The canvas holds premultiplied colour, and adding 127 rounds to nearest: 200 at alpha 128
      // gives 100.
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((in[k] * al + 127) / 255);
      o[3] = static_cast<uint8_t>(al);
    }
  }
  return nullptr;
}

}  // namespace

// The names are what the script side calls, so a change here needs one there too. The canvas
// handlers take a GLHost but leave it unnamed, which is why they can be listed as needing no host.
void canvasFunctions(std::vector<GlFunction>& out) {
  const GlDefault any = GlDefault::noHostNeeded;
  out.push_back({"utf8Decode", utf8DecodeNative, any});
  out.push_back({"utf8Encode", utf8EncodeNative, any});
  out.push_back({"c2dNew", nNew, any});
  out.push_back({"c2dResize", nResize, any});
  out.push_back({"c2dSave", nSave, any});
  out.push_back({"c2dRestore", nRestore, any});
  out.push_back({"c2dFill", nFill, any});
  out.push_back({"c2dStroke", nStroke, any});
  out.push_back({"c2dClip", nClip, any});
  out.push_back({"c2dClear", nClear, any});
  out.push_back({"c2dText", nText, any});
  out.push_back({"c2dMeasure", nMeasure, any});
  out.push_back({"c2dImage", nImage, any});
  out.push_back({"c2dGetImageData", nGetImageData, any});
  out.push_back({"c2dPutImageData", nPutImageData, any});
  fontFunctions(out);
}

}  // namespace pellavo::scripthost
