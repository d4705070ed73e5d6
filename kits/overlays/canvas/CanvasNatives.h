#pragma once
// What the natives of `__n` share: their arguments read by the engine's
// ordinary rules, and the opaque path and line objects only the engine makes.

#include "kits/overlays/canvas/CanvasScript.h"
#include "kits/overlays/pagekit/PageKit.h"

#include <QPainterPath>

#include <cmath>
#include <limits>

namespace pellavo::canvas {

struct Args {
  CanvasScript& script;
  JSContextRef ctx;
  size_t count;
  const JSValueRef* values;

  JSValueRef value(size_t i) const { return i < count ? values[i] : JSValueMakeUndefined(ctx); }
  // A missing or unreadable number is not-a-number.
  double number(size_t i) const {
    if (i >= count) return std::numeric_limits<double>::quiet_NaN();
    JSValueRef ignored = nullptr;
    const double d = JSValueToNumber(ctx, values[i], &ignored);
    return ignored ? std::numeric_limits<double>::quiet_NaN() : d;
  }
  QString text(size_t i) const { return i < count ? script::toQString(ctx, values[i]) : QString(); }
  bool flag(size_t i) const { return i < count && JSValueToBoolean(ctx, values[i]); }
  JSValueRef undefined() const { return JSValueMakeUndefined(ctx); }
};

using Native = JSValueRef (*)(const Args&);

// Opaque values: a path (rounded, ellipse, path) and a laid-out line (lines).
JSValueRef makePathBox(JSContextRef ctx, const QPainterPath& path);
const QPainterPath* pathBox(JSContextRef ctx, JSValueRef value);
JSValueRef makeLineBox(JSContextRef ctx, const PageKit::Line& line);
const PageKit::Line* lineBox(JSContextRef ctx, JSValueRef value);

// Colour arrays [r, g, b] or [r, g, b, a] (0…1, sRGB); anything else is magenta.
QColor jsColor(JSContextRef ctx, JSValueRef value);

// The text, icon and picture natives (CanvasTextNatives.cpp).
JSValueRef nWidth(const Args&);
JSValueRef nCount(const Args&);
JSValueRef nUpper(const Args&);
JSValueRef nLower(const Args&);
JSValueRef nBaseline(const Args&);
JSValueRef nLines(const Args&);
JSValueRef nText(const Args&);
JSValueRef nDrawLine(const Args&);
JSValueRef nPlatform(const Args&);
JSValueRef nSymbol(const Args&);
JSValueRef nIcon(const Args&);
JSValueRef nIconParts(const Args&);
JSValueRef nReady(const Args&);
JSValueRef nImage(const Args&);
JSValueRef nAvatar(const Args&);

}  // namespace pellavo::canvas
