// The text, icon and picture natives of `__n`, and the readers of text
// style and icon objects.

#include "kits/overlays/canvas/CanvasDrawing.h"
#include "kits/overlays/canvas/CanvasNatives.h"
#include "platforms/chatmessage/PlatformBadge.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/color/ColorValues.h"
#include "engine/model/SvgPath.h"
#include "support/KitLanguage.h"
#include "support/Paths.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>

#include <map>
#include <mutex>

namespace pellavo {

using namespace script;

namespace {

// Takes real numbers only: text such as '12' is not converted but gives the fallback, and so do
// NaN and the infinities. Callers can therefore clamp, divide or cast the result without a check
// of their own.
double jsNumber(JSContextRef ctx, JSValueRef object, const char* name, double fallback) {
  const JSValueRef v = property(ctx, object, name);
  if (!JSValueIsNumber(ctx, v)) return fallback;
  const double d = JSValueToNumber(ctx, v, nullptr);
  return std::isfinite(d) ? d : fallback;
}

}  // namespace

// Anything but an object leaves the style as PageKit builds it, while an object with fields
// missing takes the defaults below. So `12` and `{}` differ: `{}` has a line of 19.6 and goes
// through `jsColor`, which gives a missing colour as magenta.
PageKit::Style CanvasScript::textStyle(JSValueRef st) {
  JSContextRef ctx = context();
  PageKit::Style style;
  if (!st || !JSValueIsObject(ctx, st)) return style;
  style.size = std::clamp(jsNumber(ctx, st, "size", 14), 1.0, 400.0);
  double weight = jsNumber(ctx, st, "weight", 400);
  // Limited before the fraction is dropped: 950.7 gives 950, 5000 gives 1000, and 0 or less gives
  // 1.
  weight = weight >= 1 ? std::min(weight, 1000.0) : 1;
  style.weight = static_cast<int>(weight);
  style.color = canvas::jsColor(ctx, property(ctx, st, "color"));
  style.line = jsNumber(ctx, st, "line", 1.4 * style.size);
  style.italic = JSValueToBoolean(ctx, property(ctx, st, "italic"));
  style.system = JSValueToBoolean(ctx, property(ctx, st, "system"));
  style.inter = JSValueToBoolean(ctx, property(ctx, st, "inter"));
  const JSValueRef font = property(ctx, st, "font");
  // Only a font that is present is looked up; undefined and null leave the family as it was.
  if (!JSValueIsUndefined(ctx, font) && !JSValueIsNull(ctx, font)) style.family = fontName(toQString(ctx, font));
  return style;
}

// Answers from two stores. An object carrying a `__k` number is found by that number without
// reading its parts, so it keeps its first reading even if the script changes it later. Otherwise
// the parts are read and looked up by content, and equal icons made as separate objects are parsed
// once.
std::optional<PageIcon> CanvasScript::readIcon(JSValueRef ic) {
  JSContextRef ctx = context();
  if (!ic || !JSValueIsObject(ctx, ic)) return std::nullopt;
  const double k = jsNumber(ctx, ic, "__k", 0);
  // Zero stands for "no number", and such an icon is only stored by content. The upper limit keeps
  // the cast within int; a fraction is dropped, so 7.9 counts as 7.
  const int seq = k >= 1 && k <= 2147483647.0 ? static_cast<int>(k) : 0;
  if (seq > 0)
    if (auto it = iconsBySeq.constFind(seq); it != iconsBySeq.constEnd()) return *it;
  const JSValueRef parts = property(ctx, ic, "parts");
  if (!JSValueIsArray(ctx, parts)) return std::nullopt;
  // A side of zero or less becomes 24 like a missing one, because `nIcon` divides by both sides.
  auto side = [&](const char* name) {
    const double v = jsNumber(ctx, ic, name, 24);
    return v > 0 ? v : 24.0;
  };
  const double w = side("w"), h = side("h");
  const bool evenOdd = JSValueToBoolean(ctx, property(ctx, ic, "evenOdd"));
  const double length = jsNumber(ctx, parts, "length", 0);
  // Parts after the 24th are ignored. An empty list is still an icon, one that paints nothing.
  const int count = static_cast<int>(std::clamp(length, 0.0, 24.0));
  JSObjectRef array = JSValueToObject(ctx, parts, nullptr);
  QStringList ds, fills;
  for (int i = 0; i < count; ++i) {
    JSValueRef part = JSObjectGetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), nullptr);
    const JSValueRef d = property(ctx, part, "d");
    const JSValueRef fill = property(ctx, part, "fill");
    // A part without a text path stays in as an empty one, so `ds` and `fills` keep the same
    // indexes. The cut at 20000 characters limits both the parsing and the length of the key.
    ds << (JSValueIsString(ctx, d) ? toQString(ctx, d).left(20000) : QString());
    fills << (JSValueIsString(ctx, fill) ? toQString(ctx, fill) : QString());
  }
  // Everything that shapes the icon must be in this key, or two different icons would share one
  // entry. The control characters keep the fields apart: path 'ab' without a fill and path 'a'
  // with fill 'b' would otherwise read the same.
  QString contentKey = QStringLiteral("%1|%2|%3").arg(w).arg(h).arg(evenOdd ? 1 : 0);
  for (int i = 0; i < ds.size(); ++i) contentKey += QChar(0x1F) + ds[i] + QChar(0x1E) + fills[i];
  if (auto it = icons.constFind(contentKey); it != icons.constEnd()) {
    // Filed under the number as well, so the next read of this object stops at the first lookup.
    if (seq > 0) iconsBySeq.insert(seq, *it);
    return *it;
  }
  PageIcon icon;
  icon.w = w;
  icon.h = h;
  icon.evenOdd = evenOdd;
  // The fill stays as text, since `nIconParts` turns it into a colour only when drawing and needs
  // to know when it is unreadable.
  for (int i = 0; i < ds.size(); ++i) icon.parts.push_back({toPainterPath(parseSVGPath(ds[i])), fills[i]});
  // The whole store is emptied once it holds more than 400 icons. That costs only parsing again:
  // callers and `iconsBySeq` hold their own copies.
  if (icons.size() > 400) icons.clear();
  icons.insert(contentKey, icon);
  if (seq > 0) {
    if (iconsBySeq.size() > 2000) iconsBySeq.clear();
    iconsBySeq.insert(seq, icon);
  }
  return icon;
}

namespace canvas {

namespace {

// Null outside a drawing, so each native that paints must test it first.
CanvasDrawing* drawing(const Args& a) { return a.script.cg; }

double baselineOf(const PageKit::Style& style, double top) {
  const QFontMetricsF m(style.font(), textDevice());
  return top + (style.line - (m.ascent() + m.descent())) / 2 + m.ascent();
}

// The line's words for the look check, where they land in the image, as
// faint as the painter draws them.
void noteLine(CanvasDrawing& d, const PageKit::Line& line, double x, double baseline) {
  const QTransform& t = d.painter.worldTransform();
  // The determinant is the factor by which areas grow, so its root is the zoom of a length: scale
  // 2 on both axes gives 4, then 2. The absolute value covers a mirrored y axis, where the
  // determinant is negative.
  const double zoom = std::sqrt(std::abs(t.determinant()));
  const double opacity = d.painter.opacity();
  for (const PageKit::Line::Piece& piece : line.pieces()) {
    const QRectF user(x + piece.left, baseline - line.ascent(), piece.right - piece.left,
                      line.ascent() + line.descent());
    d.texts.push_back(pictureTextRun(piece.run.text, t.mapRect(user), piece.run.color, opacity, piece.run.font, zoom));
  }
}

// The bounds are taller than the line, from one and a half ascents above the baseline to one
// below. With ascent 10 and baseline 50 they run from 35 to 60.
void drawLineAt(CanvasDrawing& d, const PageKit::Line& line, double x, double baseline) {
  const QRectF bounds(x, baseline - line.ascent() * 1.5, line.width(), line.ascent() * 2.5);
  // The look check's planted fault: the words a fifth as strong as drawn.
  if (d.faintWords) {
    d.painter.save();
    // Multiplied, not set, so an alpha already chosen by the script still counts: 0.5 becomes 0.1.
    d.painter.setOpacity(d.painter.opacity() * 0.2);
  }
  d.draw([&](QPainter& painter) { line.draw(painter, x, baseline); }, bounds);
  // Must come before the restore, since `noteLine` reads the painter's opacity and has to see the
  // lowered one.
  if (pictureTextsKept()) noteLine(d, line, x, baseline);
  if (d.faintWords) d.painter.restore();
}

// The aspect (width / height) of a symbol's picture; cached by name.
double symbolAspect(const QString& file) {
  // The store is shared by all scripts of the process, while a script's `lock` covers that script
  // alone; hence a mutex of its own.
  static std::mutex lock;
  static std::map<QString, double> aspects;
  std::lock_guard guard(lock);
  if (auto it = aspects.find(file); it != aspects.end()) return it->second;
  QSvgRenderer renderer(Paths::resourcesDir() + QStringLiteral("/symbols/") + file);
  const QSizeF size = renderer.defaultSize();
  // A file without a positive width counts as square, and that answer is cached too.
  const double aspect = size.width() > 0 ? size.width() / std::max(size.height(), 1.0) : 1.0;
  aspects.emplace(file, aspect);
  return aspect;
}

}  // namespace

// Measures one unbroken line built by the same steps as in `nText`, so a script can lay out with
// this width and get the same one when drawing.
JSValueRef nWidth(const Args& a) {
  const QString s = a.text(0);
  if (s.isEmpty()) return JSValueMakeNumber(a.ctx, 0);
  const PageKit::Style style = a.script.textStyle(a.value(1));
  return JSValueMakeNumber(a.ctx, PageKit::Line(PageKit::attributedText(s, style)).width());
}

JSValueRef nCount(const Args& a) {
  const QString s = a.text(0);
  // Counts what a reader sees as characters: a flag made of two code points is one. At the end the
  // finder gives -1, which stops the loop, and an empty text counts 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return JSValueMakeNumber(a.ctx, count);
}

// Each language but English uses the Turkish rules, where 'i' becomes 'İ' and not 'I'. The
// language is read at each call, so a change shows at once in scripts already running.
JSValueRef nUpper(const Args& a) {
  static const QLocale english(QStringLiteral("en_US"));
  static const QLocale turkish(QStringLiteral("tr_TR"));
  const QLocale& locale = kitLanguage() == QLatin1String("en") ? english : turkish;
  return makeString(a.ctx, locale.toUpper(a.text(0)));
}

// Uses no locale, unlike `nUpper`, so 'I' becomes 'i' in both languages. Under Turkish 'ı' goes up
// to 'I' and comes back as 'i'.
JSValueRef nLower(const Args& a) { return makeString(a.ctx, a.text(0).toLower()); }

// The same reckoning as in `nText`, so a broken line drawn at this baseline sits level with text
// drawn from the same top.
JSValueRef nBaseline(const Args& a) {
  return JSValueMakeNumber(a.ctx, baselineOf(a.script.textStyle(a.value(0)), a.number(1)));
}

// Each object returned carries the line's width and, in `_l`, the line itself. `nDrawLine` takes
// it from there, so a paragraph is broken once and drawn without measuring again. A value that is
// no list is handled as an empty one.
JSValueRef nLines(const Args& a) {
  JSContextRef ctx = a.ctx;
  const JSValueRef runs = a.value(0);
  PageKit::AttributedText text;
  if (JSValueIsArray(ctx, runs)) {
    JSObjectRef array = JSValueToObject(ctx, runs, nullptr);
    const double length = JSValueToNumber(ctx, property(ctx, runs, "length"), nullptr);
    const int count = std::isfinite(length) ? static_cast<int>(std::clamp(length, 0.0, 32.0)) : 0;
    for (int i = 0; i < count; ++i) {
      JSValueRef run = JSObjectGetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), nullptr);
      const QString s = toQString(ctx, property(ctx, run, "text")).left(4000);
      const PageKit::Style style = a.script.textStyle(property(ctx, run, "st"));
      if (!s.isEmpty()) text.push_back(PageKit::Run{s, style.font(), style.color});
    }
  }
  const double max = a.number(3);
  // The finite test comes first because NaN passes through a clamp and cannot be cast to int. A
  // limit of 0 gives 1 line, 100 gives 40, and infinity gives 1.
  const int lines = std::isfinite(max) ? static_cast<int>(std::clamp(max, 1.0, 40.0)) : 1;
  std::vector<JSValueRef> items;
  for (const PageKit::Line& line : PageKit::breakLines(text, lines, a.number(1), a.number(2))) {
    JSObjectRef obj = JSObjectMake(ctx, nullptr, nullptr);
    setProperty(ctx, obj, "width", JSValueMakeNumber(ctx, line.width()));
    setProperty(ctx, obj, "_l", makeLineBox(ctx, line));
    items.push_back(obj);
  }
  return JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
}

// Outside a drawing this only measures and returns the full width, with no regard to the limit. In
// a drawing it returns the width the text takes up, so a script can place the next item after it.
JSValueRef nText(const Args& a) {
  const QString s = a.text(0);
  const PageKit::Style style = a.script.textStyle(a.value(1));
  CanvasDrawing* d = drawing(a);
  if (!d) {
    if (s.isEmpty()) return JSValueMakeNumber(a.ctx, 0);
    return JSValueMakeNumber(a.ctx, PageKit::Line(PageKit::attributedText(s, style)).width());
  }
  if (s.isEmpty()) return JSValueMakeNumber(a.ctx, 0);
  const PageKit::AttributedText text = PageKit::attributedText(s, style);
  PageKit::Line line(text);
  double width = line.width();
  const double maxWidth = a.number(4);
  // A negative limit or NaN means no limit, but 0 is a real one. A cut text reports the limit, not
  // the width of what is left: 180 units cut at 50 report 50.
  if (maxWidth >= 0 && width > maxWidth) {
    if (std::optional<PageKit::AttributedText> cut = PageKit::truncateEnd(text, maxWidth)) line = PageKit::Line(*cut);
    width = maxWidth;
  }
  double x = a.number(2);
  // With the flag set, x is the right edge: x 200 and width 50 start the line at 150. For a cut
  // text the limit is subtracted, so a shorter remainder starts there too.
  if (a.flag(5)) x -= width;
  const double baseline = baselineOf(style, a.number(3));
  if (std::isfinite(x) && std::isfinite(baseline)) drawLineAt(*d, line, x, baseline);
  return JSValueMakeNumber(a.ctx, width);
}

// Takes a baseline where `nText` takes a top. An object without a line box in `_l` draws nothing.
JSValueRef nDrawLine(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const PageKit::Line* line = lineBox(a.ctx, property(a.ctx, a.value(0), "_l"));
  const double x = a.number(1), baseline = a.number(2);
  if (line && std::isfinite(x) && std::isfinite(baseline)) drawLineAt(*d, *line, x, baseline);
  return nullptr;
}

JSValueRef nPlatform(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const std::optional<Platform> platform = platformFromString(a.text(0));
  const QRectF r(a.number(1), a.number(2), a.number(3), a.number(4));
  // Written as "not within the range" so that NaN is refused too, since every comparison with NaN
  // is false. The limit itself is outside: a side of 4000 draws nothing.
  if (!platform || !std::isfinite(r.x()) || !std::isfinite(r.y()) || !(r.width() > 0 && r.width() < 4000) ||
      !(r.height() > 0 && r.height() < 4000))
    return nullptr;
  const bool round = a.flag(5);
  d->draw([&](QPainter& painter) { drawPlatformBadge(painter, *platform, round, r); }, r);
  return nullptr;
}

JSValueRef nSymbol(const Args& a) {
  CanvasDrawing* d = drawing(a);
  const QString name = a.text(0);
  double x = a.number(1), y = a.number(2), w = a.number(3), h = a.number(4);
  if (!d || name.size() > 80 || !(w > 0 && w < 2000) || !(h > 0 && h < 2000) || !std::isfinite(x) ||
      !std::isfinite(y))
    return JSValueMakeBoolean(a.ctx, false);
  const QString file = gfx::symbolFile(name);  // quiet: scripts draw every frame
  if (file.isEmpty()) return JSValueMakeBoolean(a.ctx, false);
  const double aspect = symbolAspect(file);
  // Fits the symbol whole inside the box and centres it. A square symbol in 40 × 20 gets width 20
  // and moves 10 to the right; in 10 × 40 it gets height 10 and moves 15 down.
  if (w / h > aspect) {
    const double fitted = h * aspect;
    x += (w - fitted) / 2;
    w = fitted;
  } else {
    const double fitted = w / aspect;
    y += (h - fitted) / 2;
    h = fitted;
  }
  const QRectF box(x, y, w, h);
  const QColor color = jsColor(a.ctx, a.value(5));
  bool drawn = false;
  // `drawSymbol` stands before the `||` so that it paints on each run of the routine; the other
  // way round, a first success would skip it on a second run.
  d->draw([&](QPainter& painter) { drawn = gfx::drawSymbol(painter, box, name, color, gfx::UiWeight::semibold) || drawn; },
          box);
  return JSValueMakeBoolean(a.ctx, drawn);
}

// Joins the parts into one path in one colour, ignoring their own fills, and stretches each axis
// by itself to fill the box. `nIconParts` is the one that keeps colours and size.
JSValueRef nIcon(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const std::optional<PageIcon> icon = a.script.readIcon(a.value(0));
  const double x = a.number(1), y = a.number(2), w = a.number(3), h = a.number(4);
  if (!icon || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return nullptr;
  QPainterPath all;
  for (const PageIcon::Part& p : icon->parts) all.addPath(p.path);
  all.setFillRule(icon->evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  QTransform t;
  // Points are scaled first and moved after, though the calls read the other way. In a 24 × 24
  // icon placed at x 5 with width 48, the point 12 lands on 5 + 24 = 29.
  t.translate(x, y);
  t.scale(w / icon->w, h / icon->h);
  const QPainterPath placed = t.map(all);
  const QColor color = jsColor(a.ctx, a.value(5));
  d->draw([&](QPainter& painter) { painter.fillPath(placed, color); }, placed.boundingRect());
  return nullptr;
}

// Paints each part separately in list order, later ones on top, at the icon's own size. The icon's
// `evenOdd` has no effect here.
JSValueRef nIconParts(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const std::optional<PageIcon> icon = a.script.readIcon(a.value(0));
  const double x = a.number(1), y = a.number(2);
  if (!icon || !std::isfinite(x) || !std::isfinite(y)) return nullptr;
  const QColor fallback = jsColor(a.ctx, a.value(3));
  for (const PageIcon::Part& part : icon->parts) {
    QColor color = fallback;
    // A fill that is no readable hex colour leaves the fallback in place.
    if (const std::optional<RGBA> rgba = fromHex(part.fill))
      color = QColor::fromRgbF(float(rgba->r), float(rgba->g), float(rgba->b), float(rgba->a));
    QPainterPath p = part.path.translated(x, y);
    p.setFillRule(Qt::WindingFill);
    d->draw([&](QPainter& painter) { painter.fillPath(p, color); }, p.boundingRect());
  }
  return nullptr;
}

// Needs no drawing, so a script can ask for a picture ahead of the frame that shows it.
JSValueRef nReady(const Args& a) {
  return JSValueMakeBoolean(a.ctx, a.script.loadImage(a.text(0), a.number(1)).has_value());
}

JSValueRef nImage(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return JSValueMakeBoolean(a.ctx, false);
  const QRectF r(a.number(1), a.number(2), a.number(3), a.number(4));
  if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
    return JSValueMakeBoolean(a.ctx, false);
  // Asked for only after the checks above, so a call outside a drawing or with a broken rectangle
  // requests nothing.
  const std::optional<QImage> picture = a.script.loadImage(a.text(0), a.number(6));
  if (!picture || picture->width() <= 0 || picture->height() <= 0) return JSValueMakeBoolean(a.ctx, false);
  QPainterPath clip;
  if (const QPainterPath* p = pathBox(a.ctx, a.value(5)))
    clip = *p;
  else
    clip.addRect(r);
  clip.setFillRule(Qt::WindingFill);
  // The larger ratio makes the picture cover the rectangle. A 100 × 50 picture in 20 × 20 has
  // ratios 0.2 and 0.4, becomes 40 × 20, and the clip removes 10 on each side.
  const double s = std::max(r.width() / picture->width(), r.height() / picture->height());
  const QSizeF size(picture->width() * s, picture->height() * s);
  const QRectF target(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
  d->draw(
      [&](QPainter& painter) {
        painter.save();
        // Intersecting keeps a clip the script has set itself, and the save and restore around it
        // end this one with the picture.
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(target, *picture);
        painter.restore();
      },
      clip.boundingRect() & target);
  return JSValueMakeBoolean(a.ctx, true);
}

JSValueRef nAvatar(const Args& a) {
  CanvasDrawing* d = drawing(a);
  if (!d) return nullptr;
  const QRectF r(a.number(2), a.number(3), a.number(4), a.number(5));
  // Infinity passes the test for above zero, so the sizes need the finite test as well.
  if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !(r.width() > 0) || !(r.height() > 0) ||
      !std::isfinite(r.width()) || !std::isfinite(r.height()))
    return nullptr;
  // A missing picture does not end the call: the empty value goes on to `drawAvatar` with the
  // name, and a disc is drawn instead.
  const std::optional<QImage> picture = a.script.loadImage(a.text(0), a.number(6));
  const QString name = a.text(1);
  d->draw([&](QPainter& painter) { PageKit::drawAvatar(painter, picture, name, r); }, r);
  return nullptr;
}

}  // namespace canvas

}  // namespace pellavo
