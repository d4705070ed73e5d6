/*
 * Runs one canvas script in its own ScriptVM and serves what its drawing needs. create builds the
 * object and start fills the VM in a fixed order: natives, prelude, settings, extra prelude,
 * source. After that callIfDefined carries C++ values into the script's functions, while loadImage
 * and fontName resolve the pictures and fonts it names, keeping results in per-script tables.
 * Script exceptions do not stop the C++ side; the first one waits in lastError until takeError
 * collects it.
 */
#include "kits/overlays/canvas/CanvasScript.h"

#include "kits/overlays/canvas/CanvasDrawing.h"
#include "kits/overlays/pagekit/PagePics.h"
#include "support/KitLanguage.h"
#include "support/LogLine.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QRawFont>
#include <QRegularExpression>

#include <cmath>

namespace pellavo {

using namespace script;

namespace {

// Names are pasted into script text further down, so anything like a.b or f() is refused, as is a
// name over 128 characters.
bool isIdentifier(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]{0,127}$"));
  return pattern.match(name).hasMatch();
}

}  // namespace

CanvasScript::CanvasScript(const Setup& setup)
    : key(setup.key), source(setup.source), images(setup.images), fonts(setup.fonts) {}

CanvasScript::~CanvasScript() = default;

std::shared_ptr<CanvasScript> CanvasScript::create(const Setup& setup) {
  std::shared_ptr<CanvasScript> s(new CanvasScript(setup));
  if (!s->start(setup)) return nullptr;
  return s;
}

// Fails only when no VM can be made. A script that throws still counts as started, with its error
// in lastError.
bool CanvasScript::start(const Setup& setup) {
  vm_ = ScriptVM::create(setup.timeLimit, setup.logTag);
  if (!vm_) return false;
  // Set before the first evaluation so that errors in the preludes are caught as well.
  vm_->onException = [this](JSValueRef e) { recordError(e); };
  installDrawingAPI();
  vm_->evaluate(canvasPrelude());
  vm_->evaluate(QStringLiteral("K.roboto = %1; K.inter = %2; K.lang = \"%3\";")
                    .arg(robotoAvailable() ? QStringLiteral("true") : QStringLiteral("false"),
                         interFamily() ? QStringLiteral("true") : QStringLiteral("false"),
                         kitLanguage() == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("tr")));
  if (!setup.extraPrelude.isEmpty()) vm_->evaluate(setup.extraPrelude);
  // An error in either prelude keeps the source from running, so the first cause is what gets
  // reported.
  if (!lastError) vm_->evaluate(source);
  return true;
}

void CanvasScript::recordError(JSValueRef exception) {
  if (lastError) return;
  lastError = describeException(vm_->context(), exception);
}

std::optional<QString> CanvasScript::takeError() {
  std::lock_guard guard(lock);
  std::optional<QString> e = std::move(lastError);
  // A moved-from optional still counts as holding a value, so it has to be reset.
  lastError.reset();
  return e;
}

bool CanvasScript::hasFunction(const QString& name) {
  if (!vm_ || !isIdentifier(name)) return false;
  std::lock_guard guard(lock);
  // typeof does not throw on an undeclared name, so asking leaves no error behind.
  JSValueRef v = vm_->evaluate(QStringLiteral("typeof %1 === 'function'").arg(name));
  return v && JSValueIsBoolean(vm_->context(), v) && JSValueToBoolean(vm_->context(), v);
}

JSValueRef CanvasScript::toScriptValue(const QVariant& value) {
  JSContextRef ctx = context();
  switch (value.typeId()) {
    case QMetaType::Bool:
      return JSValueMakeBoolean(ctx, value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      // Script numbers are doubles, so 64-bit integers above 2^53 may be rounded.
      return JSValueMakeNumber(ctx, value.toDouble());
    case QMetaType::QString:
      return makeString(ctx, value.toString());
    case QMetaType::QVariantMap: {
      JSObjectRef obj = JSObjectMake(ctx, nullptr, nullptr);
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        JsString k(it.key());
        JSObjectSetProperty(ctx, obj, k.get(), toScriptValue(it.value()), kJSPropertyAttributeNone, nullptr);
      }
      return obj;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      const QVariantList list = value.toList();
      std::vector<JSValueRef> items;
      items.reserve(static_cast<size_t>(list.size()));
      for (const QVariant& v : list) items.push_back(toScriptValue(v));
      return JSObjectMakeArray(ctx, items.size(), items.data(), nullptr);
    }
    default:
      // Other types go over as their text, and an invalid or null value as null.
      if (!value.isValid() || value.isNull()) return JSValueMakeNull(ctx);
      return makeString(ctx, value.toString());
  }
}

JSValueRef CanvasScript::callIfDefined(const QString& name, const std::vector<ScriptArg>& arguments) {
  if (!vm_ || !isIdentifier(name)) return nullptr;
  // Evaluated rather than read from the global object, so that functions declared with const or
  // let are found too.
  JSValueRef fn = vm_->evaluate(QStringLiteral("typeof %1 === 'function' ? %1 : undefined").arg(name));
  if (!fn || !JSValueIsObject(context(), fn)) return nullptr;
  std::vector<JSValueRef> args;
  args.reserve(arguments.size());
  for (const ScriptArg& a : arguments) {
    if (const JSValueRef* v = std::get_if<JSValueRef>(&a))
      args.push_back(*v ? *v : JSValueMakeUndefined(context()));
    else
      args.push_back(toScriptValue(std::get<QVariant>(a)));
  }
  return vm_->call(fn, args.data(), args.size());
}

void CanvasScript::setNativeValue(const char* name, JSValueRef value) {
  if (!vm_) return;
  JSValueRef n = property(context(), vm_->global(), "__n");
  if (!JSValueIsObject(context(), n)) return;
  setProperty(context(), JSValueToObject(context(), n, nullptr), name, value);
}

std::optional<QImage> CanvasScript::loadImage(const QString& reference, double side) {
  if (reference.isEmpty()) return std::nullopt;
  // Package pictures come first and ignore side. A failed read is not stored, so the next call
  // tries the file again.
  if (auto path = images.constFind(reference); path != images.constEnd()) {
    if (auto cached = localImages.constFind(reference); cached != localImages.constEnd()) return *cached;
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    localImages.insert(reference, converted);
    return converted;
  }
  if (!reference.startsWith(QLatin1String("https://"))) return std::nullopt;
  // An address must be listed in allowed or stand whole between quotes in the source; one joined
  // together at run time passes only through allowed.
  const bool permitted = allowed.contains(reference) ||
                         source.contains(QLatin1Char('"') + reference + QLatin1Char('"')) ||
                         source.contains(QLatin1Char('\'') + reference + QLatin1Char('\''));
  if (!permitted) return std::nullopt;
  // Noted before the lookup, so askedBy also lists pictures that are not there yet.
  asked.append(reference);
  return PagePics::image(reference, side);
}

std::optional<QString> CanvasScript::fontName(const QString& name) {
  // An empty family marks a name already looked up without success.
  if (auto it = families.constFind(name); it != families.constEnd())
    return it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
  std::optional<QString> result;
  if (auto path = fonts.constFind(name); path != fonts.constEnd()) {
    // A package font wins over an installed one of the same name, and if it fails there is no
    // fallback to the installed one.
    result = registerPackageFont(*path);
  } else if (name.size() <= 64 && !name.isEmpty()) {
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(name)) result = name;
  }
  families.insert(name, result.value_or(QString()));
  return result;
}

// The cache is shared by all scripts and keyed by path, so each file is registered at most once,
// and failures are remembered as empty names.
std::optional<QString> registerPackageFont(const QString& path) {
  static std::mutex lock;
  static QHash<QString, QString> cache;
  std::lock_guard guard(lock);
  if (auto it = cache.constFind(path); it != cache.constEnd())
    return it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
  const QFileInfo info(path);
  const QString ext = info.suffix().toLower();
  // Accepts 1 byte up to and including 2 MiB.
  if (!info.isFile() || info.size() < 1 || info.size() > 2'097'152 ||
      (ext != QLatin1String("ttf") && ext != QLatin1String("otf"))) {
    cache.insert(path, QString());
    return std::nullopt;
  }
  const QRawFont raw(path, 12);
  QString family = raw.isValid() ? raw.familyName() : QString();
  if (family.isEmpty()) {
    cache.insert(path, QString());
    return std::nullopt;
  }
  // If the database refuses the file, the name read from the font itself is still returned and
  // cached.
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0)
    logLine(QStringLiteral("[yazı tipi] kaydedilemedi: %1 %2").arg(info.fileName(), QStringLiteral("font database refused the file")));
  else if (const QStringList families = QFontDatabase::applicationFontFamilies(id); !families.isEmpty())
    family = families.first();
  cache.insert(path, family);
  return family;
}

std::optional<QRectF> jsRect(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObject(ctx, value)) return std::nullopt;
  const JSValueRef x = property(ctx, value, "x");
  const JSValueRef w = property(ctx, value, "width");
  // Only x and width must be real numbers. y and height are converted, so "5" passes, while a
  // missing one becomes not-a-number and is rejected by the loop.
  if (!JSValueIsNumber(ctx, x) || !JSValueIsNumber(ctx, w)) return std::nullopt;
  const double values[4] = {JSValueToNumber(ctx, x, nullptr),
                            JSValueToNumber(ctx, property(ctx, value, "y"), nullptr),
                            JSValueToNumber(ctx, w, nullptr),
                            JSValueToNumber(ctx, property(ctx, value, "height"), nullptr)};
  for (double v : values)
    if (!std::isfinite(v)) return std::nullopt;
  return QRectF(values[0], values[1], values[2], values[3]);
}

}  // namespace pellavo
