/*
 * Runs scripts through the JavaScriptCore C API and turns its strings, values and exceptions into
 * Qt types. ScriptVM::create hands out a machine only after setting its time limit, so evaluate
 * and call need no check of their own; both pass an exception to report, which calls onException,
 * and then return null. syntaxError works apart from this, in a short-lived context, and words its
 * result with describeException. JsString and ProtectedValue tie engine references to C++
 * lifetimes.
 */
#include "platform/script/ScriptVM.h"

#include "support/LogLine.h"

#include <dlfcn.h>

#include <cmath>
#include <mutex>

namespace pellavo::script {

namespace {

// Exported by the engine but missing from its installed headers.
using ShouldTerminate = bool (*)(JSContextRef, void*);
using SetTimeLimit = void (*)(JSContextGroupRef, double, ShouldTerminate, void*);

// The symbol is looked up by name at run time, so an engine without it gives null here instead of
// a failed link.
SetTimeLimit timeLimitFunction() {
  static const SetTimeLimit fn =
      reinterpret_cast<SetTimeLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupSetExecutionTimeLimit"));
  return fn;
}

// The engine asks this once a script has used up its time; true ends the run, while false would
// let it go on.
bool alwaysTerminate(JSContextRef, void*) { return true; }

}  // namespace

// QChar and JSChar are both 16-bit UTF-16 units, so the text needs no conversion. The explicit
// length keeps embedded zero characters.
JsString::JsString(const QString& text)
    : ref_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.constData()),
                                        static_cast<size_t>(text.size()))) {}

JsString::JsString(const char* latin1) : ref_(JSStringCreateWithUTF8CString(latin1)) {}

JsString JsString::adopt(JSStringRef ref) {
  JsString s;
  s.ref_ = ref;
  return s;
}

JsString& JsString::operator=(JsString&& other) noexcept {
  if (this != &other) {
    if (ref_) JSStringRelease(ref_);
    ref_ = other.ref_;
    other.ref_ = nullptr;
  }
  return *this;
}

JsString::~JsString() {
  if (ref_) JSStringRelease(ref_);
}

QString JsString::toQString() const {
  if (!ref_) return {};
  return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(ref_)),
                 static_cast<qsizetype>(JSStringGetLength(ref_)));
}

ProtectedValue::ProtectedValue(JSContextRef ctx, JSValueRef value)
    : ctx_(JSContextGetGlobalContext(ctx)), value_(value) {
  // Retaining the global context keeps it valid for the later unprotect, even if the ScriptVM goes
  // first. A null value takes no references, which is why the destructor tests value_ too.
  if (value_) {
    JSGlobalContextRetain(ctx_);
    JSValueProtect(ctx_, value_);
  }
}

ProtectedValue::ProtectedValue(ProtectedValue&& other) noexcept : ctx_(other.ctx_), value_(other.value_) {
  other.ctx_ = nullptr;
  other.value_ = nullptr;
}

ProtectedValue& ProtectedValue::operator=(ProtectedValue&& other) noexcept {
  if (this != &other) {
    this->~ProtectedValue();
    ctx_ = other.ctx_;
    value_ = other.value_;
    other.ctx_ = nullptr;
    other.value_ = nullptr;
  }
  return *this;
}

ProtectedValue::~ProtectedValue() {
  if (value_) {
    // Unprotect comes first, because the release may destroy the context it needs.
    JSValueUnprotect(ctx_, value_);
    JSGlobalContextRelease(ctx_);
  }
  value_ = nullptr;
  ctx_ = nullptr;
}

QString toQString(JSContextRef ctx, JSValueRef value) {
  if (!value) return {};
  JSValueRef ignored = nullptr;
  // Conversion can run the script's own toString and throw; the exception is dropped and a null
  // result becomes empty text.
  JSStringRef s = JSValueToStringCopy(ctx, value, &ignored);
  if (!s) return {};
  return JsString::adopt(s).toQString();
}

JSValueRef property(JSContextRef ctx, JSValueRef object, const char* name) {
  if (!object || !JSValueIsObject(ctx, object)) return JSValueMakeUndefined(ctx);
  JSValueRef ignored = nullptr;
  JSObjectRef obj = JSValueToObject(ctx, object, &ignored);
  if (!obj) return JSValueMakeUndefined(ctx);
  JsString key(name);
  JSValueRef v = JSObjectGetProperty(ctx, obj, key.get(), &ignored);
  return v ? v : JSValueMakeUndefined(ctx);
}

void setProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value) {
  JsString key(name);
  JSObjectSetProperty(ctx, object, key.get(), value, kJSPropertyAttributeNone, nullptr);
}

JSValueRef makeString(JSContextRef ctx, const QString& text) {
  JsString s(text);
  return JSValueMakeString(ctx, s.get());
}

QString describeException(JSContextRef ctx, JSValueRef exception) {
  int64_t line = 0;
  const JSValueRef lineValue = property(ctx, exception, "line");
  if (JSValueIsNumber(ctx, lineValue)) {
    const double d = JSValueToNumber(ctx, lineValue, nullptr);
    // NaN and infinity have no integer value, so they leave the line at 0.
    if (std::isfinite(d)) line = static_cast<int64_t>(d);
  }
  QString text = toQString(ctx, exception);
  if (text.isEmpty()) text = QStringLiteral("error");
  return QStringLiteral("line %1: %2").arg(line).arg(text);
}

bool executionTimeLimitAvailable() { return timeLimitFunction() != nullptr; }

std::optional<QString> syntaxError(const QString& source) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  if (!ctx) return QStringLiteral("line 0: error");
  JsString text(source);
  JSValueRef exception = nullptr;
  std::optional<QString> result;
  if (!JSCheckScriptSyntax(ctx, text.get(), nullptr, 1, &exception))
    result = describeException(ctx, exception);
  // The result is a QString by now; the exception value must not be used once its context is
  // released.
  JSGlobalContextRelease(ctx);
  return result;
}

std::unique_ptr<ScriptVM> ScriptVM::create(double timeLimitSeconds, const QString& logTag) {
  std::unique_ptr<ScriptVM> vm(new ScriptVM);
  vm->group_ = JSContextGroupCreate();
  // Returning early destroys vm, whose destructor releases just the handles that were made.
  if (!vm->group_) return nullptr;
  vm->ctx_ = JSGlobalContextCreateInGroup(vm->group_, nullptr);
  if (!vm->ctx_) return nullptr;
  const SetTimeLimit setLimit = timeLimitFunction();
  if (!setLimit) {
    logLine(QStringLiteral("[%1] JavaScript süre sınırı kurulamadı; betik çalıştırılmadı").arg(logTag));
    return nullptr;
  }
  setLimit(vm->group_, timeLimitSeconds, alwaysTerminate, nullptr);
  return vm;
}

ScriptVM::~ScriptVM() {
  if (ctx_) JSGlobalContextRelease(ctx_);
  if (group_) JSContextGroupRelease(group_);
}

void ScriptVM::report(JSValueRef exception) {
  if (exception && onException) onException(exception);
}

JSValueRef ScriptVM::evaluate(const QString& source, const QString& sourceName) {
  JsString text(source);
  std::optional<JsString> name;
  if (!sourceName.isEmpty()) name.emplace(sourceName);
  JSValueRef exception = nullptr;
  JSValueRef result = JSEvaluateScript(ctx_, text.get(), nullptr, name ? name->get() : nullptr, 1, &exception);
  if (exception) {
    report(exception);
    return nullptr;
  }
  return result;
}

JSValueRef ScriptVM::call(JSValueRef function, const JSValueRef* arguments, size_t count, JSObjectRef thisObject) {
  // A value that cannot be called gives null without a report, so null alone does not prove that
  // an exception was raised.
  if (!function || !JSValueIsObject(ctx_, function)) return nullptr;
  JSObjectRef fn = JSValueToObject(ctx_, function, nullptr);
  if (!fn || !JSObjectIsFunction(ctx_, fn)) return nullptr;
  JSValueRef exception = nullptr;
  JSValueRef result = JSObjectCallAsFunction(ctx_, fn, thisObject, count, arguments, &exception);
  if (exception) {
    report(exception);
    return nullptr;
  }
  return result;
}

}  // namespace pellavo::script
