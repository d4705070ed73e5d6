// Font resolution, registration of fonts from script bytes, font metrics and
// single glyph outlines in the typeface format (font units of a 1000-unit
// em, y upward) that three.js's font loader reads.

#include "kits/scripthost/gl/ScriptFonts.h"

#include "kits/scripthost/gl/GlBindings.h"
#include "platform/script/ScriptVM.h"

#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo::scripthost {

namespace {

// `lock` guards every other member. `families` is a snapshot that counts as complete only while
// `familiesRead` is true.
struct FontState {
  std::mutex lock;
  QHash<QString, QFont> cache;
  QHash<QString, QString> aliases;                // lower-cased alias -> family
  QHash<QString, QString> families;               // lower-cased family -> family
  QHash<QByteArray, QString> registered;          // digest of font bytes -> family
  bool familiesRead = false;
};

// Process-wide: the fonts the kit scripts may use, loaded once and then read.
FontState& fontState() {
  static FontState* state = new FontState;  // lives for the process
  return *state;
}

const QString kSystemFamily = QStringLiteral("Inter");

// One point per pixel for layout, on each thread that lays out text.
QPaintDevice* layoutDevice() {
  // 2835 dots per metre is about 72 per inch, so a 30-point font from fontOf is laid out 30 pixels
  // high.
  thread_local QImage device = [] {
    QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return &device;
}

// Weights round down to a class: 650 gives DemiBold, and anything under 200, negative values
// included, gives Thin.
QFont::Weight weightClass(int weight) {
  if (weight >= 900) return QFont::Black;
  if (weight >= 800) return QFont::ExtraBold;
  if (weight >= 700) return QFont::Bold;
  if (weight >= 600) return QFont::DemiBold;
  if (weight >= 500) return QFont::Medium;
  if (weight >= 400) return QFont::Normal;
  if (weight >= 300) return QFont::Light;
  if (weight >= 200) return QFont::ExtraLight;
  return QFont::Thin;
}

QFont fontOf(const QString& family, QFont::Weight weight, double size) {
  QFont f(family);
  f.setWeight(weight);
  // The size is set in points, which equal pixels only on a device of 72 dots per inch such as
  // layoutDevice() or a PVCanvas image.
  f.setPointSizeF(size);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

// Installed families by their lower-cased names; read under the state lock.
QString installedFamily(FontState& s, const QString& lower) {
  // The caller must already hold the lock; taking it here again would deadlock, since std::mutex
  // is not recursive. An unknown name gives an empty string.
  if (!s.familiesRead) {
    for (const QString& f : QFontDatabase::families()) s.families.insert(f.toLower(), f);
    s.familiesRead = true;
  }
  return s.families.value(lower);
}

QString cacheKey(const QString& list, int weight, bool italic, double size) {
  // A key looks like "Inter|30.00|400|0". Sizes are rounded to two decimals, so 12.001 and 12.004
  // share an entry and the font made for the first of them.
  return QStringLiteral("%1|%2|%3|%4").arg(list, QString::number(size, 'f', 2)).arg(weight).arg(italic ? 1 : 0);
}

QRawFont rawAt1000(const QFont& font) {
  QRawFont raw = QRawFont::fromFont(font);
  // At 1000 pixels per em, the metrics and outlines read directly as units of a 1000-unit em.
  raw.setPixelSize(1000);
  return raw;
}

QString fontListArgument(const GlArgs& a, size_t at) {
  return a.text(at).value_or(QStringLiteral("sans-serif"));
}

QString outlineCommands(const QPainterPath& path) {
  QString o;
  auto num = [](double v) { return QString::asprintf("%.1f", v); };
  // `last` is the current pen position, which the quadratic test below needs as the start of the
  // curve.
  QPointF last;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      o += QStringLiteral("m %1 %2 ").arg(num(e.x), num(e.y));
      last = e;
    } else if (e.isLineTo()) {
      o += QStringLiteral("l %1 %2 ").arg(num(e.x), num(e.y));
      last = e;
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPointF c1 = path.elementAt(i), c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      // Qt hands quadratic outlines over as cubics; a cubic whose controls
      // both come from one quadratic control point is written as that.
      const QPointF q1 = (3 * c1 - last) / 2, q2 = (3 * c2 - end) / 2;
      // For example, start (0,0), control (30,60) and end (60,0) arrive as the cubic controls
      // (20,40) and (40,40). Both formulas give back (30,60), so "q 60.0 0.0 30.0 60.0" is
      // written, end point before control. The tolerance absorbs rounding.
      if (std::abs(q1.x() - q2.x()) < 0.05 && std::abs(q1.y() - q2.y()) < 0.05) {
        o += QStringLiteral("q %1 %2 %3 %4 ").arg(num(end.x()), num(end.y()), num(q1.x()), num(q1.y()));
      } else {
        o += QStringLiteral("b %1 %2 %3 %4 %5 %6 ")
                 .arg(num(end.x()), num(end.y()), num(c1.x()), num(c1.y()), num(c2.x()), num(c2.y()));
      }
      last = end;
      // A cubic takes three path elements; the loop's own increment steps over the third.
      i += 2;
    }
  }
  return o;
}

JSValueRef nFontMetrics(GLHost*, const GlArgs& a) {
  const QFont font = resolveFont(fontListArgument(a, 0), a.i32(1), a.boolean(2), 1000);
  const QRawFont raw = rawAt1000(font);
  // Qt measures the underline position downward from the baseline, so it is negated for y upward;
  // the descent stays positive.
  return jsNumberArray(a.ctx, {raw.ascent(), raw.descent(), -raw.underlinePosition(), raw.lineThickness()});
}

JSValueRef nGlyph(GLHost*, const GlArgs& a) {
  const QFont font = resolveFont(fontListArgument(a, 0), a.i32(1), a.boolean(2), 1000);
  const QString text = a.text(3).value_or(QString());
  if (text.isEmpty()) return jsNull(a.ctx);
  // A character outside the basic plane takes two UTF-16 units, and cutting between them would
  // leave half a character.
  const QString first = text.left(text.size() >= 2 && text.at(0).isHighSurrogate() ? 2 : 1);
  // The layout finds a fallback font for characters the font lacks.
  QTextLayout layout(first, font, layoutDevice());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty()) return jsNull(a.ctx);
  const quint32 index = runs.first().glyphIndexes().first();
  // Glyph 0 is the font's placeholder for a missing character, so the script gets null instead of
  // an empty box.
  if (index == 0) return jsNull(a.ctx);
  // The index belongs to the run's own font, which may be a fallback; used with `font` it could
  // pick another glyph.
  QRawFont raw = runs.first().rawFont();
  raw.setPixelSize(1000);
  const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{index});
  const double advance = advances.isEmpty() ? 0 : advances.first().x();
  const QPainterPath downward = raw.pathForGlyph(index);
  // Negating y turns Qt's downward axis upward: (10,-700) becomes (10,700).
  const QPainterPath path = QTransform(1, 0, 0, -1, 0, 0).map(downward);
  double xMin = 0, xMax = 0;
  if (path.elementCount() > 0) {
    const QRectF box = path.boundingRect();
    // A glyph without outline, such as a space, skips this block and keeps 0 for both. An outline
    // without width reports 0 and the advance.
    xMin = box.isEmpty() && box.width() <= 0 ? 0 : box.left();
    xMax = box.width() <= 0 ? advance : box.right();
  }
  JSObjectRef record = JSObjectMake(a.ctx, nullptr, nullptr);
  script::setProperty(a.ctx, record, "ha", jsNumber(a.ctx, advance));
  script::setProperty(a.ctx, record, "x_min", jsNumber(a.ctx, xMin));
  script::setProperty(a.ctx, record, "x_max", jsNumber(a.ctx, xMax));
  script::setProperty(a.ctx, record, "o", jsStringFromText(a.ctx, outlineCommands(path)));
  return record;
}

JSValueRef nRegisterFont(GLHost*, const GlArgs& a) {
  const script::BytesView v = a.bytes(0);
  if (!v || v.size < 1 || v.size > 4'194'304) return jsNull(a.ctx);
  const QByteArray bytes(reinterpret_cast<const char*>(v.data), static_cast<qsizetype>(v.size));
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  FontState& s = fontState();
  QString family;
  {
    std::lock_guard lock(s.lock);
    // Bytes registered before are recognised by their digest and not added to Qt a second time,
    // yet a new alias for them is still recorded below.
    family = s.registered.value(digest);
  }
  if (family.isEmpty()) {
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // Bytes that Qt rejects give id -1 and end here, before any table has changed.
    if (families.isEmpty()) return jsNull(a.ctx);
    family = families.first();
  }
  const QString alias = a.text(1).value_or(QString());
  {
    std::lock_guard lock(s.lock);
    s.registered.insert(digest, family);
    if (!alias.isEmpty()) s.aliases.insert(alias.toLower(), family);
    // Names that fell back to another font may now resolve to this one, so cached results and the
    // family snapshot are both dropped.
    s.cache.clear();
    s.familiesRead = false;
    s.families.clear();
  }
  return jsStringFromText(a.ctx, family);
}

}  // namespace

QFont resolveFont(const QString& list, int weight, bool italic, double size) {
  // NaN differs from itself and becomes 1; std::clamp alone would let it through.
  size = std::clamp(size == size ? size : 1.0, 1.0, 1000.0);
  const QString key = cacheKey(list, weight, italic, size);
  FontState& s = fontState();
  {
    // The lock is taken in short scopes and released between them, because the loop below locks
    // again for its own lookups.
    std::lock_guard lock(s.lock);
    auto found = s.cache.constFind(key);
    if (found != s.cache.constEnd()) return *found;
  }
  const QFont::Weight w = weightClass(weight);
  std::optional<QFont> chosen;
  // Entries are tried in order and the first that resolves wins: "Missing", serif skips the
  // unknown name and goes on to the serif branch.
  for (QString entry : list.split(QLatin1Char(','))) {
    entry = entry.trimmed();
    while (!entry.isEmpty() && (entry.front() == QLatin1Char('"') || entry.front() == QLatin1Char('\'')))
      entry.remove(0, 1);
    while (!entry.isEmpty() && (entry.back() == QLatin1Char('"') || entry.back() == QLatin1Char('\''))) entry.chop(1);
    if (entry.isEmpty()) continue;
    const QString lower = entry.toLower();
    if (lower == QLatin1String("sans-serif") || lower == QLatin1String("system-ui") ||
        lower == QLatin1String("-apple-system") || lower == QLatin1String("ui-sans-serif")) {
      chosen = fontOf(kSystemFamily, w, size);
      break;
    }
    if (lower == QLatin1String("monospace") || lower == QLatin1String("ui-monospace")) {
      chosen = fontOf(QStringLiteral("DejaVu Sans Mono"), w, size);
      break;
    }
    if (lower == QLatin1String("serif") || lower == QLatin1String("ui-serif")) {
      std::lock_guard lock(s.lock);
      for (const char* name : {"dejavu serif", "times new roman"}) {
        const QString family = installedFamily(s, QLatin1String(name));
        if (!family.isEmpty()) {
          chosen = fontOf(family, w, size);
          break;
        }
      }
      // A generic name ends the search even when neither family is installed; `chosen` is then
      // empty and Inter is used.
      break;
    }
    if (lower == QLatin1String("rounded") || lower == QLatin1String("ui-rounded")) continue;  // no rounded design here
    std::lock_guard lock(s.lock);
    // An alias comes before an installed family of the same name. Its target is looked up too, so
    // a family that is gone counts as not found and the next entry is tried.
    const QString family = s.aliases.value(lower, entry);
    const QString installed = installedFamily(s, family.toLower());
    if (!installed.isEmpty()) {
      chosen = fontOf(installed, w, size);
      break;
    }
  }
  QFont font = chosen.value_or(fontOf(kSystemFamily, w, size));
  if (italic) font.setItalic(true);
  std::lock_guard lock(s.lock);
  // The size is tested before inserting, so the table can reach 257 entries before the next
  // insertion empties it.
  if (s.cache.size() > 256) s.cache.clear();
  s.cache.insert(key, font);
  return font;
}

TextLine makeTextLine(const QString& text, const QFont& font) {
  TextLine line;
  const QFontMetricsF metrics(font, layoutDevice());
  line.ascent = metrics.ascent();
  line.descent = metrics.descent();
  QTextLayout layout(text, font, layoutDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine l = layout.createLine();
  layout.endLayout();
  if (!l.isValid()) return line;
  line.width = l.naturalTextWidth();
  // Glyph positions count from the top of the layout. The line's own ascent is used rather than
  // the font's because a fallback font can make the line taller.
  const double baseline = l.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // Runs can come from different fonts, and glyph indexes are valid only with the raw font of
    // their run.
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
      glyph.translate(positions[i].x(), positions[i].y() - baseline);
      line.path.addPath(glyph);
    }
  }
  line.ink = line.path.boundingRect();
  return line;
}

void fontFunctions(std::vector<GlFunction>& out) {
  out.push_back({"glyph", nGlyph, GlDefault::noHostNeeded});
  out.push_back({"fontMetrics", nFontMetrics, GlDefault::noHostNeeded});
  out.push_back({"registerFont", nRegisterFont, GlDefault::noHostNeeded});
}

}  // namespace pellavo::scripthost
