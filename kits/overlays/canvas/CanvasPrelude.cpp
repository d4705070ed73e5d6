/*
 * Builds the JavaScript text that gives a canvas script its shared names. A drawing call starts in
 * K or c, where rectangles are taken apart into plain numbers and missing arguments get defaults,
 * and ends in a native of __n. The c passed first to many K functions is not read, since the
 * natives draw on whatever target the C++ side has set. CanvasScript::start evaluates this text
 * after installing the drawing interface and before the script's own source, then overwrites
 * K.lang, K.roboto and K.inter, whose values here are placeholders.
 */
#include "kits/overlays/canvas/CanvasScript.h"

namespace pellavo {

// The globals every canvas script sees: Rect and rect, the toolkit K and the
// drawing object c, each forwarding to the natives of __n. Declared with var
// and function so that they are members of the global object.
const QString& canvasPrelude() {
  // K.color splits a hex number into parts of 0…1, so 0xFF8000 gives [1, 0.502, 0, 1]. K.ease
  // clamps first and is symmetric: 0.25 gives 0.0625 and 0.75 gives 0.9375. Rect.contains leaves
  // out the right and bottom edges, so a point on the border of two adjoining rectangles belongs
  // to one of them. K.rounded reads a missing third argument as one radius for four corners. A
  // side of 0 becomes 96 just as a missing one does. K.icon and K.iconParts number an icon object
  // once, in __k, from the shared __seq, so the same object keeps its number across frames.
  static const QString text = QStringLiteral(R"JS(
var Rect = class Rect {
  constructor(x, y, w, h) { this.x = x; this.y = y; this.width = w; this.height = h; }
  get minX() { return this.x; }
  get minY() { return this.y; }
  get maxX() { return this.x + this.width; }
  get maxY() { return this.y + this.height; }
  get midX() { return this.x + this.width / 2; }
  get midY() { return this.y + this.height / 2; }
  insetBy(dx, dy) { return new Rect(this.x + dx, this.y + dy, this.width - 2 * dx, this.height - 2 * dy); }
  offsetBy(dx, dy) { return new Rect(this.x + dx, this.y + dy, this.width, this.height); }
  union(o) {
    var x = Math.min(this.x, o.x), y = Math.min(this.y, o.y);
    return new Rect(x, y, Math.max(this.maxX, o.x + o.width) - x, Math.max(this.maxY, o.y + o.height) - y);
  }
  contains(px, py) { return this.x <= px && px < this.maxX && this.y <= py && py < this.maxY; }
};
function rect(x, y, w, h) { return new Rect(x, y, w, h); }
var __seq = 0;
var K = {
  color: function (hex, a) {
    return [((hex >> 16) & 255) / 255, ((hex >> 8) & 255) / 255, (hex & 255) / 255, a === undefined ? 1 : a];
  },
  white: function (a) { return [1, 1, 1, a === undefined ? 1 : a]; },
  gray: function (v, a) { return [v, v, v, a === undefined ? 1 : a]; },
  ease: function (x) {
    var t = Math.min(1, Math.max(0, x));
    return t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2;
  },
  easeOut: function (x) { var t = Math.min(1, Math.max(0, x)); return 1 - Math.pow(1 - t, 3); },
  ramp: function (t, a, b) { return Math.min(1, Math.max(0, (t - a) / (b - a))); },
  rounded: function (r, tl, tr, br, bl) {
    if (tr === undefined) return __n.rounded(r.x, r.y, r.width, r.height, tl);
    return __n.rounded4(r.x, r.y, r.width, r.height, tl, tr, br, bl);
  },
  ellipse: function (r) { return __n.ellipse(r.x, r.y, r.width, r.height); },
  path: function (d) { return __n.path(d); },
  width: function (s, st) { return __n.width(String(s), st); },
  count: function (s) { return __n.count(String(s)); },
  baseline: function (st, top) { return __n.baseline(st, top); },
  attributed: function (s, st) { return { text: String(s), st: st }; },
  lines: function (runs, first, rest, max) {
    return __n.lines(Array.isArray(runs) ? runs : [runs], first, rest, max);
  },
  text: function (c, s, st, x, top, maxWidth, alignRight) {
    return __n.text(String(s), st, x, top, (maxWidth === undefined || maxWidth === null) ? -1 : maxWidth, !!alignRight);
  },
  draw: function (c, line, x, baseline) { return __n.drawLine(line, x, baseline); },
  icon: function (c, ic, r, color) {
    if (!ic) return;
    if (!ic.__k) { __seq += 1; ic.__k = __seq; }
    return __n.icon(ic, r.x, r.y, r.width, r.height, color);
  },
  iconParts: function (c, ic, x, y, fallback) {
    if (!ic) return;
    if (!ic.__k) { __seq += 1; ic.__k = __seq; }
    return __n.iconParts(ic, x, y, fallback);
  },
  image: function (c, src, r, clip, side) {
    return __n.image(src ? String(src) : "", r.x, r.y, r.width, r.height, clip || null, side || 96);
  },
  avatar: function (c, src, name, r, side) {
    return __n.avatar(src ? String(src) : "", String(name), r.x, r.y, r.width, r.height, side || 96);
  },
  ready: function (src, side) { return __n.ready(src ? String(src) : "", side || 96); },
  upper: function (s) { return __n.upper(String(s)); },
  lower: function (s) { return __n.lower(String(s)); },
  lang: "tr",
  t: function (tr, en) { return K.lang === "en" ? en : tr; },
  platform: function (c, name, r, round) {
    return __n.platform(String(name || ""), r.x, r.y, r.width, r.height, !!round);
  },
  symbol: function (c, name, r, color) {
    return __n.symbol(String(name || ""), r.x, r.y, r.width, r.height, color || [1, 1, 1, 1]);
  },
  roboto: false,
  inter: false
};
var c = {
  setFillColor: function (v) { __n.setFill(v); },
  setStrokeColor: function (v) { __n.setStroke(v); },
  setLineWidth: function (w) { __n.lineWidth(w); },
  setLineCap: function (s) { __n.lineCap(s); },
  setLineJoin: function (s) { __n.lineJoin(s); },
  addPath: function (p) { __n.addPath(p); },
  fillPath: function (evenOdd) { __n.fillPath(!!evenOdd); },
  strokePath: function () { __n.strokePath(); },
  fill: function (r) { __n.fillRect(r.x, r.y, r.width, r.height); },
  clip: function (r) { if (r) __n.clipRect(r.x, r.y, r.width, r.height); else __n.clipPath(); },
  move: function (x, y) { __n.move(x, y); },
  addLine: function (x, y) { __n.addLine(x, y); },
  closePath: function () { __n.closePath(); },
  addArc: function (x, y, radius, a0, a1, clockwise) { __n.addArc(x, y, radius, a0, a1, !!clockwise); },
  addCurve: function (x1, y1, x2, y2, x, y) { __n.addCurve(x1, y1, x2, y2, x, y); },
  saveGState: function () { __n.save(); },
  restoreGState: function () { __n.restore(); },
  translateBy: function (x, y) { __n.translate(x, y); },
  scaleBy: function (x, y) { __n.scale(x, y); },
  rotate: function (a) { __n.rotate(a); },
  setAlpha: function (a) { __n.alpha(a); },
  setShadow: function (dx, dy, blur, color) { __n.shadow(dx || 0, dy || 0, blur || 0, color || [0, 0, 0, 0.5]); },
  clearShadow: function () { __n.shadow(0, 0, 0, [0, 0, 0, 0]); },
  drawLinearGradient: function (stops, x0, y0, x1, y1) { __n.gradient(stops, x0, y0, x1, y1); },
  drawRadialGradient: function (stops, x, y, r0, r1) { __n.radial(stops, x, y, r0, r1); }
};
)JS");
  // The text is built on the first call and the same string is returned after that, so the
  // reference stays valid for the rest of the program. Its contents are not per script: what
  // differs between scripts has to be set by a later evaluation, as start does for the language
  // and the two font flags. Each evaluation starts __seq at 0 again.
  return text;
}

}  // namespace pellavo
