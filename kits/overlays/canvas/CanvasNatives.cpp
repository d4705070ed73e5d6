// The shape, path, paint, state and gradient natives of `__n`, and its
// registration. Natives never raise: a wrong value draws nothing, takes a
// default or paints magenta.

#include "kits/overlays/canvas/CanvasNatives.h"

#include "kits/overlays/canvas/CanvasDrawing.h"
#include "engine/model/SvgPath.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <numbers>

namespace pellavo {

using namespace script;

namespace canvas {

namespace {

// Private data of one native function object. It is allocated in installDrawingAPI, belongs to
// that object and is freed by finalizeNative.
struct Binding {
  CanvasScript* script;  // the script owns the context, so it outlives every call
  Native fn;
};

// The one entry through which JavaScript reaches the natives. It takes the Binding from the
// function object, packs the arguments and calls `fn`; a native with nothing to give returns null,
// which becomes undefined here.
JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef values[],
                      JSValueRef*) {
  auto* binding = static_cast<Binding*>(JSObjectGetPrivate(function));
  if (!binding || !binding->script) return JSValueMakeUndefined(ctx);
  const Args args{*binding->script, ctx, count, values};
  JSValueRef result = binding->fn(args);
  return result ? result : JSValueMakeUndefined(ctx);
}

void finalizeNative(JSObjectRef object) { delete static_cast<Binding*>(JSObjectGetPrivate(object)); }

// The class is made on the first call and then reused for each function object.
JSClassRef nativeClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "NativeFunction";
    def.callAsFunction = callNative;
    def.finalize = finalizeNative;
    return JSClassCreate(&def);
  }();
  return cls;
}

void finalizePath(JSObjectRef object) { delete static_cast<QPainterPath*>(JSObjectGetPrivate(object)); }
void finalizeLine(JSObjectRef object) { delete static_cast<PageKit::Line*>(JSObjectGetPrivate(object)); }

// Has to give the same class on each call, because pathBox recognises a box by comparing against
// it.
JSClassRef pathClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "PathBox";
    def.finalize = finalizePath;
    return JSClassCreate(&def);
  }();
  return cls;
}

JSClassRef lineClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "LineBox";
    def.finalize = finalizeLine;
    return JSClassCreate(&def);
  }();
  return cls;
}

// Guards coordinates before they reach a path or the painter; one NaN or infinity among the values
// is enough to fail.
bool finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// May be null, so natives that touch the drawing test it first. Those that only build a path box
// do not need it.
CanvasDrawing* drawing(const Args& a) { return a.script.cg; }

// --- shapes -----------------------------------------------------------------

JSValueRef nRounded(const Args& a) {
  const double x = a.number(0), y = a.number(1), w = a.number(2), h = a.number(3);
  double r = a.number(4);
  QPainterPath p;
  // With a bad rectangle the path stays empty but is still boxed, so the script always gets an
  // object it can pass on.
  if (finite({x, y, w, h})) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(r >= 0)) r = 0;
    // Caps the radius at half the shorter side: 99 on a 40 by 10 rectangle becomes 5. A negative
    // side would make that cap negative, hence the outer max.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    if (r > 0)
      p.addRoundedRect(QRectF(x, y, w, h), r, r);
    else
      p.addRect(QRectF(x, y, w, h));
  }
  return makePathBox(a.ctx, p);
}

JSValueRef nRounded4(const Args& a) {
  const double x = a.number(0), y = a.number(1), w = a.number(2), h = a.number(3);
  auto radius = [&](size_t i) {
    const double r = a.number(i);
    // An infinite radius gives a square corner here, whereas nRounded caps it to the largest that
    // fits.
    return std::isfinite(r) && r > 0 ? r : 0.0;
  };
  const double tl = radius(4), tr = radius(5), br = radius(6), bl = radius(7);
  QPainterPath p;
  if (finite({x, y, w, h})) {
    const double minX = x, minY = y, maxX = x + w, maxY = y + h;
    p.moveTo(minX + tl, minY);
    p.lineTo(maxX - tr, minY);
    // The outline runs clockwise from the top left. Each arc uses a box of side 2r set into its
    // corner and starts where the line before it ended, here at 90 degrees (top), turning to 0
    // (right).
    if (tr > 0) p.arcTo(QRectF(maxX - 2 * tr, minY, 2 * tr, 2 * tr), 90, -90);
    p.lineTo(maxX, maxY - br);
    if (br > 0) p.arcTo(QRectF(maxX - 2 * br, maxY - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(minX + bl, maxY);
    if (bl > 0) p.arcTo(QRectF(minX, maxY - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(minX, minY + tl);
    if (tl > 0) p.arcTo(QRectF(minX, minY, 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
  }
  return makePathBox(a.ctx, p);
}

JSValueRef nEllipse(const Args& a) {
  const double x = a.number(0), y = a.number(1), w = a.number(2), h = a.number(3);
  QPainterPath p;
  if (finite({x, y, w, h})) p.addEllipse(QRectF(x, y, w, h));
  return makePathBox(a.ctx, p);
}

JSValueRef nPath(const Args& a) {
  // Cut before parsing, so the length of the text bounds the work.
  const QString d = a.text(0).left(20000);
  return makePathBox(a.ctx, toPainterPath(parseSVGPath(d)));
}

// --- paint ------------------------------------------------------------------

JSValueRef nSetFill(const Args& a) {
  if (CanvasDrawing* d = drawing(a)) d->paint.fill = jsColor(a.ctx, a.value(0));
  return nullptr;
}

JSValueRef nSetStroke(const Args& a) {
  if (CanvasDrawing* d = drawing(a)) d->paint.stroke = jsColor(a.ctx, a.value(0));
  return nullptr;
}

JSValueRef nLineWidth(const Args& a) {
  const double w = a.number(0);
  // Zero and negative widths are stored as they are; nStrokePath is where they lead to no line.
  if (CanvasDrawing* d = drawing(a); d && std::isfinite(w)) d->paint.lineWidth = w;
  return nullptr;
}

JSValueRef nLineCap(const Args& a) {
  if (CanvasDrawing* d = drawing(a)) {
    const QString s = a.text(0);
    // Any other text falls to the flat cap, so a misspelt name resets the cap instead of keeping
    // the last one. nLineJoin does the same with the miter join.
    d->paint.cap = s == QLatin1String("round")    ? Qt::RoundCap
                   : s == QLatin1String("square") ? Qt::SquareCap
                                                  : Qt::FlatCap;
  }
  return nullptr;
}

JSValueRef nLineJoin(const Args& a) {
  if (CanvasDrawing* d = drawing(a)) {
    const QString s = a.text(0);
    d->paint.join = s == QLatin1String("round")   ? Qt::RoundJoin
                    : s == QLatin1String("bevel") ? Qt::BevelJoin
                                                  : Qt::MiterJoin;
  }
  return nullptr;
}

// --- the current path ---------------------------------------------------------

JSValueRef nAddPath(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  if (const QPainterPath* p = pathBox(a.ctx, a.value(0))) d->addUserPath(*p);
  return nullptr;
}

JSValueRef nFillPath(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  QPainterPath p = d->userPath();
  // Filling uses up the current path, so it is cleared once the copy in script space has been
  // taken. Stroking and clipping do the same.
  d->path = QPainterPath();
  // With the even-odd rule a shape inside another leaves a hole; with the winding rule the result
  // depends on the directions they run in.
  p.setFillRule(a.flag(0) ? Qt::OddEvenFill : Qt::WindingFill);
  const QColor color = d->paint.fill;
  d->draw([&](QPainter& painter) { painter.fillPath(p, color); }, p.boundingRect());
  return nullptr;
}

JSValueRef nStrokePath(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const QPainterPath p = d->userPath();
  d->path = QPainterPath();
  const CanvasPaint paint = d->paint;
  // Qt draws a pen of width 0 as a line one pixel wide, so it has to be stopped here. The path has
  // been cleared by then all the same.
  if (!(paint.lineWidth > 0)) return nullptr;
  QPen pen(paint.stroke, paint.lineWidth, Qt::SolidLine, paint.cap, paint.join);
  // Miter joins reach past half the line width, so the bounds grow by four widths, 8 on each side
  // for width 2. This also gives a level line a height; bounds without one would count as
  // "anywhere" in draw.
  const double m = paint.lineWidth * 4;
  d->draw([&](QPainter& painter) { painter.strokePath(p, pen); }, p.boundingRect().adjusted(-m, -m, m, m));
  return nullptr;
}

JSValueRef nFillRect(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const QRectF r(a.number(0), a.number(1), a.number(2), a.number(3));
  if (!d || !finite({r.x(), r.y(), r.width(), r.height()})) return nullptr;
  const QColor color = d->paint.fill;
  // A width of -5 from x 10 covers 5 to 10. Left as it is, such a rectangle counts as empty, which
  // draw takes to mean the whole picture.
  d->draw([&](QPainter& painter) { painter.fillRect(r, color); }, r.normalized());
  return nullptr;
}

JSValueRef nClipRect(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const QRectF r(a.number(0), a.number(1), a.number(2), a.number(3));
  if (!d || !finite({r.x(), r.y(), r.width(), r.height()})) return nullptr;
  // Intersecting means a clip can only shrink; the wider one comes back with the restore that
  // matches an earlier save.
  d->painter.setClipRect(r.normalized(), Qt::IntersectClip);
  return nullptr;
}

JSValueRef nClipPath(const Args& a) {
  CanvasDrawing* d = drawing(a);
  // Without a path the call is ignored, as clipping to an empty one would hide everything drawn
  // afterwards.
  if (!d || d->path.elementCount() == 0) return nullptr;
  QPainterPath p = d->userPath();
  d->path = QPainterPath();
  p.setFillRule(Qt::WindingFill);
  d->painter.setClipPath(p, Qt::IntersectClip);
  return nullptr;
}

JSValueRef nMove(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(0), y = a.number(1);
  if (d && finite({x, y})) d->path.moveTo(d->painter.worldTransform().map(QPointF(x, y)));
  return nullptr;
}

JSValueRef nAddLine(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(0), y = a.number(1);
  // A line needs a point to start from. QPainterPath would otherwise begin at pixel (0, 0), so the
  // call is dropped until something has started the path.
  if (d && d->path.elementCount() > 0 && finite({x, y})) d->path.lineTo(d->painter.worldTransform().map(QPointF(x, y)));
  return nullptr;
}

JSValueRef nClosePath(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (d && d->path.elementCount() > 0) d->path.closeSubpath();
  return nullptr;
}

JSValueRef nAddArc(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(0), y = a.number(1), a0 = a.number(3), a1 = a.number(4);
  double r = a.number(2);
  if (!d || !finite({x, y, r, a0, a1})) return nullptr;
  r = std::max(0.0, r);
  constexpr double kTurn = 2 * std::numbers::pi;
  // Angles grow from +x towards +y of the script's (y-down) space; clockwise
  // runs against that, as in a y-up space.
  double sweep = a.flag(5) ? a0 - a1 : a1 - a0;
  // `sweep` is now the angle to travel in the chosen direction, and it is brought into one turn.
  // From 0 to a quarter turn against the direction is -90 degrees, which becomes 270. A full turn
  // or more stays one whole circle.
  if (sweep >= kTurn) {
    sweep = kTurn;
  } else if (sweep < 0) {
    sweep = std::fmod(sweep, kTurn);
    if (sweep < 0) sweep += kTurn;
  }
  // The direction was taken out above so both cases share the same arithmetic; here it returns as
  // the sign.
  if (a.flag(5)) sweep = -sweep;
  const QPointF start(x + r * std::cos(a0), y + r * std::sin(a0));
  QPainterPath arc;
  arc.moveTo(start);
  // QPainterPath measures angles in degrees, counter-clockwise in a y-down space.
  arc.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), -a0 * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
  // The arc is built in script space and mapped as a whole, so uneven scaling turns it into an
  // ellipse.
  const QPainterPath mapped = d->painter.worldTransform().map(arc);
  // On an existing path, connectPath adds a straight line from the current point to the arc's
  // start; addPath would leave the two apart.
  if (d->path.elementCount() == 0)
    d->path.addPath(mapped);
  else
    d->path.connectPath(mapped);
  return nullptr;
}

JSValueRef nAddCurve(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x1 = a.number(0), y1 = a.number(1), x2 = a.number(2), y2 = a.number(3), x = a.number(4),
               y = a.number(5);
  // As with nAddLine, a curve needs a current point to start from.
  if (!d || d->path.elementCount() == 0 || !finite({x1, y1, x2, y2, x, y})) return nullptr;
  const QTransform& t = d->painter.worldTransform();
  d->path.cubicTo(t.map(QPointF(x1, y1)), t.map(QPointF(x2, y2)), t.map(QPointF(x, y)));
  return nullptr;
}

// --- state --------------------------------------------------------------------

JSValueRef nSave(const Args& a) {
  // Counted even when nothing is being drawn, so that saves and restores still pair up.
  a.script.depth += 1;
  if (CanvasDrawing* d = drawing(a)) d->save();
  return nullptr;
}

JSValueRef nRestore(const Args& a) {
  // A restore without a matching save stops here and never reaches the drawing's own stack.
  if (a.script.depth == 0) return nullptr;
  a.script.depth -= 1;
  if (CanvasDrawing* d = drawing(a)) d->restore();
  return nullptr;
}

JSValueRef nTranslate(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(0), y = a.number(1);
  if (d && finite({x, y})) d->painter.translate(x, y);
  return nullptr;
}

JSValueRef nScale(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(0), y = a.number(1);
  // A factor of 0 is let through. The transform then has no inverse, so userPath is empty and path
  // fills paint nothing until an earlier state is restored.
  if (d && finite({x, y})) d->painter.scale(x, y);
  return nullptr;
}

JSValueRef nRotate(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double r = a.number(0);
  // Scripts give radians and QPainter takes degrees: pi / 2 becomes 90.
  if (d && std::isfinite(r)) d->painter.rotate(r * 180 / std::numbers::pi);
  return nullptr;
}

JSValueRef nAlpha(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double v = a.number(0);
  // Replaces the opacity rather than multiplying it. Infinities clamp to 0 or 1; only NaN is
  // turned away, since clamp would pass it on.
  if (d && !std::isnan(v)) d->painter.setOpacity(std::clamp(v, 0.0, 1.0));
  return nullptr;
}

JSValueRef nShadow(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double dx = a.number(0), dy = a.number(1), blur = a.number(2);
  if (!d || !finite({dx, dy, blur})) return nullptr;
  // Offsets and blur are limited first and then scaled to pixels by drawScale, not by the current
  // transform. An offset of 500 at scale 2 is stored as 800, and rotating the canvas does not turn
  // the shadow.
  const double s = a.script.drawScale;
  d->paint.shadow = CanvasShadow{std::clamp(dx, -400.0, 400.0) * s, std::clamp(dy, -400.0, 400.0) * s,
                                 std::clamp(blur, 0.0, 200.0) * s, jsColor(a.ctx, a.value(3))};
  return nullptr;
}

// --- gradients ----------------------------------------------------------------

std::optional<QGradientStops> jsGradient(JSContextRef ctx, JSValueRef stops) {
  const double length = JSValueToNumber(ctx, property(ctx, stops, "length"), nullptr);
  // Clamped before the cast, because converting a double that does not fit an int is undefined. At
  // most 16 stops are read.
  const int count = std::isfinite(length) ? static_cast<int>(std::clamp(length, 0.0, 16.0)) : 0;
  if (!JSValueIsObject(ctx, stops)) return std::nullopt;
  JSObjectRef obj = JSValueToObject(ctx, stops, nullptr);
  QGradientStops out;
  for (int i = 0; i < count; ++i) {
    JSValueRef stop = JSObjectGetPropertyAtIndex(ctx, obj, static_cast<unsigned>(i), nullptr);
    JSValueRef color = JSValueMakeUndefined(ctx);
    // Stands for "no location" and becomes 0 below, so a malformed stop still counts, as magenta
    // at the start.
    double location = std::numeric_limits<double>::quiet_NaN();
    if (stop && JSValueIsObject(ctx, stop)) {
      JSObjectRef pair = JSValueToObject(ctx, stop, nullptr);
      color = JSObjectGetPropertyAtIndex(ctx, pair, 0, nullptr);
      location = JSValueToNumber(ctx, JSObjectGetPropertyAtIndex(ctx, pair, 1, nullptr), nullptr);
    }
    out.append({std::isfinite(location) ? std::clamp(location, 0.0, 1.0) : 0.0, jsColor(ctx, color)});
  }
  if (out.size() < 2) return std::nullopt;
  // Qt expects stops in rising order. The stable sort keeps stops at the same location in the
  // order the script gave them.
  std::stable_sort(out.begin(), out.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  return out;
}

// The script-space rectangle the whole picture covers now.
QRectF userCanvas(CanvasDrawing& d) {
  bool ok = false;
  const QTransform inverse = d.painter.worldTransform().inverted(&ok);
  if (!ok) return {};
  return inverse.mapRect(QRectF(0, 0, d.image.width(), d.image.height()));
}

JSValueRef nGradient(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x0 = a.number(1), y0 = a.number(2), x1 = a.number(3), y1 = a.number(4);
  if (!d || !finite({x0, y0, x1, y1})) return nullptr;
  const std::optional<QGradientStops> stops = jsGradient(a.ctx, a.value(0));
  const QPointF p0(x0, y0), p1(x1, y1);
  const QPointF dir = p1 - p0;
  const double len = std::hypot(dir.x(), dir.y());
  const QRectF canvasArea = userCanvas(*d);
  // Two equal points give no direction, and the division by `len` below would fail.
  if (!stops || !(len > 0) || canvasArea.isEmpty()) return nullptr;
  // Nothing before the start or after the end: only the band between the two
  // lines through p0 and p1 across the direction is painted.
  const QPointF mid = canvasArea.center();
  // Long enough to cross the picture from p0 at any angle. On a 300 by 400 canvas with p0 in the
  // middle and a length of 100, it is 500 + 0 + 100 = 600.
  const double reach = std::hypot(canvasArea.width(), canvasArea.height()) +
                       std::hypot(p0.x() - mid.x(), p0.y() - mid.y()) + len;
  // The direction turned by a quarter and stretched to `reach`: for a gradient running along x it
  // is (0, 600), which makes the band a tall strip from p0 to p1.
  const QPointF n(-dir.y() / len * reach, dir.x() / len * reach);
  QPainterPath band;
  band.addPolygon(QPolygonF{p0 + n, p1 + n, p1 - n, p0 - n});
  band.closeSubpath();
  QLinearGradient g(p0, p1);
  g.setStops(*stops);
  const QBrush brush(g);
  d->draw([&](QPainter& painter) { painter.fillPath(band, brush); }, band.boundingRect() & canvasArea);
  return nullptr;
}

JSValueRef nRadial(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const double x = a.number(1), y = a.number(2), r0 = a.number(3), r1 = a.number(4);
  if (!d || !finite({x, y, r0, r1})) return nullptr;
  const std::optional<QGradientStops> stops = jsGradient(a.ctx, a.value(0));
  // The radii may come in either order; the ring needs the smaller and the larger, and negative
  // ones count as 0.
  const double inner = std::max(0.0, std::min(r0, r1));
  const double outer = std::max(0.0, std::max(r0, r1));
  if (!stops || !(outer > inner)) return nullptr;
  const QPointF c(x, y);
  QPainterPath ring;
  // Even-odd filling keeps the inner circle open, so nothing is painted inside the smaller radius.
  ring.setFillRule(Qt::OddEvenFill);
  ring.addEllipse(c, outer, outer);
  if (inner > 0) ring.addEllipse(c, inner, inner);
  // Qt puts stop 0 on the focal circle and stop 1 on the outer one, so r0 goes last. With r0 10
  // and r1 50, a point 30 from the centre takes the colour at 0.5.
  QRadialGradient g(c, std::max(0.0, r1), c, std::max(0.0, r0));
  g.setStops(*stops);
  const QBrush brush(g);
  d->draw([&](QPainter& painter) { painter.fillPath(ring, brush); }, ring.boundingRect());
  return nullptr;
}

}  // namespace

// The box holds its own copy of the path, which finalizePath deletes when the JavaScript object is
// collected.
JSValueRef makePathBox(JSContextRef ctx, const QPainterPath& path) {
  return JSObjectMake(ctx, pathClass(), new QPainterPath(path));
}

// The class test must come before the cast, because other objects keep different private data. The
// pointer still belongs to the box and is good only as long as that value lives.
const QPainterPath* pathBox(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObjectOfClass(ctx, value, pathClass())) return nullptr;
  return static_cast<const QPainterPath*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
}

// Works like makePathBox: the copy belongs to the JavaScript object and goes with it, through
// finalizeLine.
JSValueRef makeLineBox(JSContextRef ctx, const PageKit::Line& line) {
  return JSObjectMake(ctx, lineClass(), new PageKit::Line(line));
}

// Gives null for anything that is not a line box, a path box included; the result is borrowed from
// the box.
const PageKit::Line* lineBox(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObjectOfClass(ctx, value, lineClass())) return nullptr;
  return static_cast<const PageKit::Line*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
}

QColor jsColor(JSContextRef ctx, JSValueRef value) {
  static const QColor magenta = colorFromRGBInt(0xFF00FF);
  if (!value || !JSValueIsArray(ctx, value)) return magenta;
  JSObjectRef array = JSValueToObject(ctx, value, nullptr);
  const double length = JSValueToNumber(ctx, property(ctx, value, "length"), nullptr);
  // The negated test also catches a NaN length, and the upper limit keeps a huge array from
  // holding up the loop.
  if (!(length >= 3) || length > 1024) return magenta;
  // Alpha starts at 1, so [1, 0, 0] is opaque red.
  double c[4] = {0, 0, 0, 1};
  for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
    JSValueRef v = JSObjectGetPropertyAtIndex(ctx, array, i, nullptr);
    // One entry that is no number spoils the whole colour, even past the fourth, where values are
    // checked but not used.
    if (!v || !JSValueIsNumber(ctx, v)) return magenta;
    if (i < 4) c[i] = JSValueToNumber(ctx, v, nullptr);
  }
  for (double v : c)
    if (!std::isfinite(v)) return magenta;
  // Values out of range are clamped, not refused: [2, -1, 0.5] becomes full red, no green and half
  // blue.
  return QColor::fromRgbF(static_cast<float>(std::clamp(c[0], 0.0, 1.0)), static_cast<float>(std::clamp(c[1], 0.0, 1.0)),
                          static_cast<float>(std::clamp(c[2], 0.0, 1.0)), static_cast<float>(std::clamp(c[3], 0.0, 1.0)));
}

}  // namespace canvas

void CanvasScript::installDrawingAPI() {
  JSContextRef ctx = context();
  JSObjectRef n = JSObjectMake(ctx, nullptr, nullptr);
  // Attached to the global object before the loop allocates the functions, so the garbage
  // collector can reach it throughout.
  setProperty(ctx, vm()->global(), "__n", n);
  using namespace canvas;
  static constexpr std::pair<const char*, Native> kNatives[] = {
      {"rounded", nRounded},     {"rounded4", nRounded4},   {"ellipse", nEllipse},     {"path", nPath},
      {"width", nWidth},         {"count", nCount},         {"upper", nUpper},         {"lower", nLower},
      {"baseline", nBaseline},   {"lines", nLines},         {"text", nText},           {"drawLine", nDrawLine},
      {"setFill", nSetFill},     {"setStroke", nSetStroke}, {"lineWidth", nLineWidth}, {"lineCap", nLineCap},
      {"lineJoin", nLineJoin},   {"addPath", nAddPath},     {"fillPath", nFillPath},   {"strokePath", nStrokePath},
      {"fillRect", nFillRect},   {"clipRect", nClipRect},   {"clipPath", nClipPath},   {"move", nMove},
      {"addLine", nAddLine},     {"closePath", nClosePath}, {"addArc", nAddArc},       {"addCurve", nAddCurve},
      {"save", nSave},           {"restore", nRestore},     {"translate", nTranslate}, {"scale", nScale},
      {"rotate", nRotate},       {"alpha", nAlpha},         {"shadow", nShadow},       {"platform", nPlatform},
      {"symbol", nSymbol},       {"gradient", nGradient},   {"radial", nRadial},       {"icon", nIcon},
      {"iconParts", nIconParts}, {"ready", nReady},         {"image", nImage},         {"avatar", nAvatar},
  };
  // Adding or removing a native means changing this number too, or the build stops.
  static_assert(std::size(kNatives) == 44);
  // Each function object gets a Binding of its own, since its finalizer deletes it; sharing one
  // would free it twice.
  for (const auto& [name, fn] : kNatives)
    setNativeValue(name, JSObjectMake(ctx, nativeClass(), new Binding{this, fn}));
}

}  // namespace pellavo
