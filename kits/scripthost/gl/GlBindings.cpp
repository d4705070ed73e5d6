/*
 * Connects script calls to the native GL functions. glHostInstallAPI puts one callable object per
 * table entry on a `__gl` global, each with a pointer to its entry as private data. A call lands
 * in callGlFunction, which finds the entry and the current host, wraps the raw arguments in GlArgs
 * and runs the entry, or answers with its default when no host is current. GlArgs converts
 * leniently, so bad input becomes zero, empty or nullopt, and the js helpers build the results.
 * Native objects reach scripts as handles that share ownership.
 */
#include "kits/scripthost/gl/GlBindings.h"

#include "platform/script/ScriptVM.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace pellavo::scripthost {

namespace {

// Casting an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and anything
// outside the 64-bit range becomes the minimum value. Exactly -2^63 is representable and passes
// through.
int64_t truncateToI64(double d) {
  if (!(d == d)) return 0;
  if (d >= 9.2233720368547758e18 || d < -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

std::string utf8Of(JSContextRef ctx, JSValueRef value) {
  JSStringRef s = JSValueToStringCopy(ctx, value, nullptr);
  if (!s) return {};
  std::string out(JSStringGetMaximumUTF8CStringSize(s), '\0');
  const size_t n = JSStringGetUTF8CString(s, out.data(), out.size());
  JSStringRelease(s);
  // The count returned by JavaScriptCore includes the terminating zero: "abc" gives 4 and is cut
  // to 3.
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

size_t lengthOf(JSContextRef ctx, JSObjectRef object, size_t limit) {
  const double n = JSValueToNumber(ctx, script::property(ctx, object, "length"), nullptr);
  // Written as a negated comparison so that NaN, from a missing length, is caught along with zero
  // and negative values.
  if (!(n > 0)) return 0;
  return n >= static_cast<double>(limit) ? limit : static_cast<size_t>(n);
}

JSValueRef callGlFunction(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef values[],
                          JSValueRef*) {
  const auto* entry = static_cast<const GlFunction*>(JSObjectGetPrivate(function));
  if (!entry) return JSValueMakeUndefined(ctx);
  GLHost* host = glHostCurrent();
  // Without a host the entry is not run, because its body may use the host pointer and needs a GL
  // context. Entries marked noHostNeeded go ahead with a null host.
  if (!host && entry->fallback != GlDefault::noHostNeeded) {
    switch (entry->fallback) {
      case GlDefault::zero: return JSValueMakeNumber(ctx, 0);
      case GlDefault::falseValue: return JSValueMakeBoolean(ctx, false);
      case GlDefault::emptyString: return jsStringFromUTF8(ctx, "");
      case GlDefault::nullValue: return JSValueMakeNull(ctx);
      case GlDefault::minusOne: return JSValueMakeNumber(ctx, -1);
      case GlDefault::invalidIndex: return JSValueMakeNumber(ctx, 4294967295.0);
      case GlDefault::waitFailed: return JSValueMakeNumber(ctx, GL_WAIT_FAILED);
      default: return JSValueMakeUndefined(ctx);
    }
  }
  const GlArgs args{ctx, count, values};
  JSValueRef result = entry->fn(host, args);
  // Entries with nothing to return give nullptr, which must not be passed on to the engine as a
  // value.
  return result ? result : JSValueMakeUndefined(ctx);
}

JSClassRef glFunctionClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "GlFunction";
    def.callAsFunction = callGlFunction;
    return JSClassCreate(&def);
  }();
  return cls;
}

// Deletes the heap-allocated shared_ptr made by jsWrapNative, which drops one reference; the
// native object lives on if others still hold it.
void finalizeHandle(JSObjectRef object) { delete static_cast<std::shared_ptr<NativeObject>*>(JSObjectGetPrivate(object)); }

JSClassRef nativeHandleClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "NativeHandle";
    def.finalize = finalizeHandle;
    return JSClassCreate(&def);
  }();
  return cls;
}

}  // namespace

JSValueRef GlArgs::at(size_t i) const { return i < count && values[i] ? values[i] : JSValueMakeUndefined(ctx); }

// Conversion errors are not reported to the script: a missing argument and NaN, such as from
// undefined, both read as 0.
double GlArgs::number(size_t i) const {
  if (i >= count) return 0;
  const double d = JSValueToNumber(ctx, values[i], nullptr);
  return d == d ? d : 0;
}

int64_t GlArgs::i64(size_t i) const { return truncateToI64(number(i)); }

// Goes through 64 bits so that values wrap modulo 2^32 instead of being undefined: -1 becomes
// 4294967295 and 4294967296 becomes 0.
uint32_t glUnsigned(double d) { return static_cast<uint32_t>(static_cast<uint64_t>(truncateToI64(d))); }

uint32_t GlArgs::u32(size_t i) const { return glUnsigned(number(i)); }

int32_t GlArgs::i32(size_t i) const {
  const double d = number(i);
  // The bounds sit just outside the 32-bit range because the cast drops the fraction: 2147483647.5
  // still gives 2147483647, while 2147483648 gives the minimum.
  if (d >= 2147483648.0 || d <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

bool GlArgs::boolean(size_t i) const { return i < count && JSValueToBoolean(ctx, values[i]); }

std::string GlArgs::utf8(size_t i) const { return i < count ? utf8Of(ctx, values[i]) : std::string(); }

// Keeps undefined and null apart from real text, unlike utf8, which would turn them into the words
// "undefined" and "null".
std::optional<QString> GlArgs::text(size_t i) const {
  if (i >= count || JSValueIsUndefined(ctx, values[i]) || JSValueIsNull(ctx, values[i])) return std::nullopt;
  JSValueRef exception = nullptr;
  JSStringRef s = JSValueToStringCopy(ctx, values[i], &exception);
  if (!s) return std::nullopt;
  return script::JsString::adopt(s).toQString();
}

script::BytesView GlArgs::bytes(size_t i) const { return i < count ? script::bytesView(ctx, values[i]) : script::BytesView{}; }

std::vector<double> GlArgs::numbers(size_t i, size_t limit) const {
  std::vector<double> out;
  if (i >= count || !JSValueIsObject(ctx, values[i])) return out;
  JSObjectRef object = JSValueToObject(ctx, values[i], nullptr);
  if (!object) return out;
  const size_t n = lengthOf(ctx, object, limit);
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const double d = JSValueToNumber(ctx, JSObjectGetPropertyAtIndex(ctx, object, static_cast<unsigned>(k), nullptr), nullptr);
    // NaN is stored as 0 rather than skipped, so later elements keep their positions.
    out.push_back(d == d ? d : 0);
  }
  return out;
}

// A non-object gives nullopt while an empty list gives an empty vector, so callers can tell the
// two apart. At most limit items are read.
std::optional<std::vector<std::string>> GlArgs::strings(size_t i, size_t limit) const {
  if (i >= count || !JSValueIsObject(ctx, values[i])) return std::nullopt;
  JSObjectRef object = JSValueToObject(ctx, values[i], nullptr);
  if (!object) return std::nullopt;
  std::vector<std::string> out;
  const size_t n = lengthOf(ctx, object, limit);
  for (size_t k = 0; k < n; ++k)
    out.push_back(utf8Of(ctx, JSObjectGetPropertyAtIndex(ctx, object, static_cast<unsigned>(k), nullptr)));
  return out;
}

JSValueRef jsNumber(JSContextRef ctx, double v) { return JSValueMakeNumber(ctx, v); }
JSValueRef jsBool(JSContextRef ctx, bool v) { return JSValueMakeBoolean(ctx, v); }
JSValueRef jsUndefined(JSContextRef ctx) { return JSValueMakeUndefined(ctx); }
JSValueRef jsNull(JSContextRef ctx) { return JSValueMakeNull(ctx); }

JSValueRef jsStringFromUTF8(JSContextRef ctx, const char* utf8) {
  JSStringRef s = JSStringCreateWithUTF8CString(utf8 ? utf8 : "");
  JSValueRef v = JSValueMakeString(ctx, s);
  JSStringRelease(s);
  return v;
}

JSValueRef jsStringFromText(JSContextRef ctx, const QString& text) { return script::makeString(ctx, text); }

JSValueRef jsArray(JSContextRef ctx, const std::vector<JSValueRef>& values) {
  return JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
}

JSValueRef jsNumberArray(JSContextRef ctx, const std::vector<double>& values) {
  std::vector<JSValueRef> list;
  list.reserve(values.size());
  for (double v : values) list.push_back(JSValueMakeNumber(ctx, v));
  return jsArray(ctx, list);
}

// The object owns a heap copy of the shared_ptr, which finalizeHandle deletes when the object is
// collected.
JSObjectRef jsWrapNative(JSContextRef ctx, std::shared_ptr<NativeObject> object) {
  return JSObjectMake(ctx, nativeHandleClass(), new std::shared_ptr<NativeObject>(std::move(object)));
}

// The class check must come before the cast, since other script objects can carry different
// private data. The result is a new reference, so it stays valid even if the handle is collected.
std::shared_ptr<NativeObject> jsUnwrapNative(JSContextRef ctx, JSValueRef value) {
  if (!value || !JSValueIsObjectOfClass(ctx, value, nativeHandleClass())) return nullptr;
  auto* held = static_cast<std::shared_ptr<NativeObject>*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
  return held ? *held : nullptr;
}

JSValueRef jsImageResult(JSContextRef ctx, std::shared_ptr<NativeObject> picture, int width, int height) {
  return jsArray(ctx, {jsWrapNative(ctx, std::move(picture)), JSValueMakeNumber(ctx, width), JSValueMakeNumber(ctx, height)});
}

// Built once and never changed afterwards. The function objects hold pointers to its elements, so
// adding entries later could move them and leave those pointers dangling.
const std::vector<GlFunction>& glFunctionTable() {
  static const std::vector<GlFunction> table = [] {
    std::vector<GlFunction> t;
    glCoreFunctions(t);
    glDataFunctions(t);
    glPixelFunctions(t);
    imageFunctions(t);
    canvasFunctions(t);
    return t;
  }();
  return table;
}

void glHostInstallAPI(GLHost*, JSGlobalContextRef ctx) {
  JSObjectRef gl = JSObjectMake(ctx, nullptr, nullptr);
  for (const GlFunction& f : glFunctionTable()) {
    JSObjectRef fn = JSObjectMake(ctx, glFunctionClass(), const_cast<GlFunction*>(&f));
    script::setProperty(ctx, gl, f.name, fn);
  }
  script::JsString name("__gl");
  // DontEnum keeps `__gl` out of listings of the global object's properties, though scripts can
  // still reach it by name.
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name.get(), gl, kJSPropertyAttributeDontEnum, nullptr);
}

}  // namespace pellavo::scripthost
