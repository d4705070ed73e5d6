#pragma once
// A small harness: a script from text, one drawing of a function body at a
// scale, and pixel probes in script units.

#include "kits/overlays/canvas/CanvasScript.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace pellavo::testing {

inline std::shared_ptr<CanvasScript> makeScript(const QString& source, QHash<QString, QString> images = {},
                                                QHash<QString, QString> fonts = {}, double limit = 0.25) {
  CanvasScript::Setup setup;
  setup.source = source;
  setup.key = QStringLiteral("test");
  setup.images = std::move(images);
  setup.fonts = std::move(fonts);
  setup.timeLimit = limit;
  setup.logTag = QStringLiteral("deneme");
  return CanvasScript::create(setup);
}

// Draws `body` (a function body with c, W, H in scope) into a W × H picture.
inline QImage drawBody(const QString& body, double w = 100, double h = 100, double scale = 1,
                       std::shared_ptr<CanvasScript>* keep = nullptr) {
  auto s = makeScript(QStringLiteral("function frame(c, W, H, s, t) {\n%1\n}").arg(body));
  if (!s) return {};
  std::lock_guard guard(s->lock);
  auto out = s->renderFrame(std::nullopt, false, QRectF(0, 0, w, h), scale, w, h, {}, 0);
  if (keep) *keep = s;
  if (!out) return {};
  return std::get<QImage>(*out);
}

inline QColor at(const QImage& image, double x, double y, double scale = 1) {
  return image.pixelColor(int(x * scale), int(y * scale));
}

inline bool near(const QColor& c, int r, int g, int b, int a = 255, int tolerance = 3) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance && std::abs(c.alpha() - a) <= tolerance;
}

inline std::string describe(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString();
}

// The script value of an expression, as text.
inline QString evalText(CanvasScript& s, const QString& expression) {
  std::lock_guard guard(s.lock);
  JSValueRef v = s.vm()->evaluate(expression);
  return v ? script::toQString(s.context(), v) : QStringLiteral("<error>");
}

}  // namespace pellavo::testing
