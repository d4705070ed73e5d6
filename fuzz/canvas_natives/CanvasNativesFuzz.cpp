// The natives of a canvas script are called by kit scripts with any values.
// The bytes are read as a list of calls (which native, then each argument as
// a number, text, colour array, object, path or icon) that a small script
// makes inside one drawing at a scale the bytes choose. Nothing may crash,
// raise a script error or leave the drawing state unbalanced.

#include "kits/overlays/canvas/CanvasScript.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The table is indexed by a byte modulo its size, 44, so byte 44 picks "rounded" again. Adding or
// reordering names changes which calls a stored input makes.
const char* const kNatives[] = {
    "rounded", "rounded4", "ellipse", "path", "width", "count", "upper", "lower", "baseline", "lines", "text",
    "drawLine", "setFill", "setStroke", "lineWidth", "lineCap", "lineJoin", "addPath", "fillPath", "strokePath",
    "fillRect", "clipRect", "clipPath", "move", "addLine", "closePath", "addArc", "addCurve", "save", "restore",
    "translate", "scale", "rotate", "alpha", "shadow", "platform", "symbol", "gradient", "radial", "icon",
    "iconParts", "ready", "image", "avatar"};

// Cursor over the fuzzer's bytes, which it borrows. Past the end byte() gives 0 without moving, so
// callers can decode a value from a cut-off input without checking more().
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // Half of the selector values take raw bits; the rest force NaN, infinity, a huge negative or a
  // small integer from -128 to 127. An exhausted reader gives NaN.
  double number() {
    switch (byte() % 8) {
      case 0: return std::nan("");
      case 1: return INFINITY;
      case 2: return -1e300;
      case 3: return byte() - 128;
      default: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Keeps finite values below a million in magnitude with their sign; NaN and infinities
        // from the raw bits pass through.
        return std::isfinite(d) ? std::fmod(d, 1e6) : d;
      }
    }
  }
  QString text() {
    const int n = byte() % 24;
    QString s;
    for (int i = 0; i < n; ++i) s.append(QChar(0x20 + byte() % 0x60));
    if (byte() % 4 == 0) s.append(QStringLiteral("🇹🇷\u202E\u0301"));
    return s;
  }
};

// Qt would print "nan" and "inf", which a script reads as unknown names, so these get their script
// spelling. 17 significant digits bring back the same double.
QString literal(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  return QString::number(d, 'g', 17);
}

// The text is wrapped in a one-element array to borrow JSON's escaping of quotes and backslashes,
// then the brackets are cut off: ["a"] becomes "a".
QString quoted(const QString& s) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QString argument(Reader& r, int depth = 0) {
  switch (r.byte() % 12) {
    case 0: return literal(r.number());
    case 1: return quoted(r.text());
    case 2: return QStringLiteral("[%1, %2, %3]").arg(literal(r.number()), literal(r.number()), literal(r.number()));
    case 3: return QStringLiteral("[%1, %2, %3, %4]").arg(literal(r.number()), literal(r.number()),
                                                           literal(r.number()), literal(r.number()));
    case 4: return QStringLiteral("null");
    case 5: return QStringLiteral("undefined");
    case 6: return QStringLiteral("P");
    // The texts may hold a percent sign and a digit. The multi-argument arg() fills all places in
    // one pass, so such a text is not taken for a place marker.
    case 7: return QStringLiteral("{parts: [{d: %1, fill: %2}], w: %3, evenOdd: true}")
        .arg(quoted(r.text()), quoted(r.text()), literal(r.number()));
    case 8: return QStringLiteral("{size: %1, weight: %2, color: [1,1,1], line: %3}")
        .arg(literal(r.number()), literal(r.number()), literal(r.number()));
    case 9: return QStringLiteral("L");
    case 10:
      // Arrays nest at most two levels below the outermost one; at depth 2 an empty array ends the
      // recursion.
      if (depth < 2) return QStringLiteral("[%1, %2]").arg(argument(r, depth + 1), argument(r, depth + 1));
      return QStringLiteral("[]");
    default: return QStringLiteral("{text: %1, st: {size: 12}}").arg(quoted(r.text()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QGuiApplication* app = [] {
    // Must be set before the application is constructed, as the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_canvas_natives";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  Reader r{data, size};
  const double scale = 0.5 + (r.byte() % 6) * 0.5;
  // Declares the P and L that argument() refers to, so natives also receive a real path and a real
  // line.
  QString body = QStringLiteral("var P = K.rounded(rect(0, 0, 20, 10), 3);\nvar L = K.lines(K.attributed('iki kelime', {}), 30, 30, 2)[0];\n");
  int calls = 0;
  // Each round uses at least one byte, and the cap of 64 bounds the script's length.
  while (r.more() && calls < 64) {
    const char* name = kNatives[r.byte() % std::size(kNatives)];
    const int count = r.byte() % 9;
    QStringList args;
    for (int i = 0; i < count; ++i) args << argument(r);
    body += QStringLiteral("__n.%1(%2);\n").arg(QString::fromLatin1(name), args.join(QStringLiteral(", ")));
    ++calls;
  }
  pellavo::CanvasScript::Setup setup;
  setup.source = QStringLiteral("function frame(c, W, H, s, t) {\n%1}\n").arg(body);
  setup.timeLimit = 2;
  setup.logTag = QStringLiteral("fuzz");
  auto script = pellavo::CanvasScript::create(setup);
  if (!script) std::abort();
  std::lock_guard guard(script->lock);
  // The generated calls sit inside frame(), which has not run yet, so an error here comes from
  // loading the script.
  if (script->lastError) std::abort();
  script->renderFrame(QStringLiteral("k"), false, QRectF(-4, -4, 64, 48), scale, 56, 40, {}, 0);
  if (script->lastError && !script->lastError->contains(QStringLiteral("terminated"))) std::abort();
  // Must hold even if the calls saved more often than they restored, or an error ended the frame
  // early.
  if (script->depth != 0 || script->cg) std::abort();
  return 0;
}
