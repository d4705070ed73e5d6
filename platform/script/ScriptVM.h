#pragma once
// The one owner of JavaScript contexts in the program. Each ScriptVM is a
// context group of its own with one global context; no two scripts share a
// machine. Every entry into it (an evaluation, a call) is bounded in CPU time:
// a machine is only made when the engine's time limit can be set, because no
// kit script may run without one. Time spent blocked inside our own native
// functions is not counted, so natives must never wait (fetches only start).
//
// Threads: a machine may be used from any thread, one at a time; the owner
// serialises use (a canvas script holds its recursive lock).

#include <JavaScriptCore/JavaScript.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::script {

// A JSStringRef owned by this object.
class JsString {
 public:
  explicit JsString(const QString& text);
  explicit JsString(const char* latin1);
  // Adopts a string the engine handed over with a reference of ours.
  static JsString adopt(JSStringRef ref);
  JsString(JsString&& other) noexcept : ref_(other.ref_) { other.ref_ = nullptr; }
  JsString& operator=(JsString&& other) noexcept;
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  ~JsString();

  JSStringRef get() const { return ref_; }
  QString toQString() const;

 private:
  JsString() = default;
  JSStringRef ref_ = nullptr;
};

// A value kept alive against the collector for as long as this object lives.
class ProtectedValue {
 public:
  ProtectedValue() = default;
  ProtectedValue(JSContextRef ctx, JSValueRef value);
  ProtectedValue(ProtectedValue&& other) noexcept;
  ProtectedValue& operator=(ProtectedValue&& other) noexcept;
  ProtectedValue(const ProtectedValue&) = delete;
  ProtectedValue& operator=(const ProtectedValue&) = delete;
  ~ProtectedValue();

  JSValueRef get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  JSGlobalContextRef ctx_ = nullptr;
  JSValueRef value_ = nullptr;
};

// The text of any script value (its String() form); empty for null pointers.
QString toQString(JSContextRef ctx, JSValueRef value);
// A property of an object value; undefined when the value is no object.
JSValueRef property(JSContextRef ctx, JSValueRef object, const char* name);
void setProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value);
JSValueRef makeString(JSContextRef ctx, const QString& text);

// An exception as the program reports it: "line N: text", N the exception's
// `line` member (0 without one), text its string form ("error" when empty).
QString describeException(JSContextRef ctx, JSValueRef exception);

// Whether the engine offers its execution time limit (looked up once).
bool executionTimeLimitAvailable();

// A syntax check without running anything: the first error as
// describeException words it, or none. Needs no time limit (nothing runs).
std::optional<QString> syntaxError(const QString& source);

class ScriptVM {
 public:
  // None when the machine or its context cannot be made, or when the time
  // limit cannot be set (then one log line "[<logTag>] JavaScript süre sınırı
  // kurulamadı; betik çalıştırılmadı").
  static std::unique_ptr<ScriptVM> create(double timeLimitSeconds, const QString& logTag);
  ~ScriptVM();
  ScriptVM(const ScriptVM&) = delete;
  ScriptVM& operator=(const ScriptVM&) = delete;

  JSGlobalContextRef context() const { return ctx_; }
  JSObjectRef global() const { return JSContextGetGlobalObject(ctx_); }

  // Called with every exception an evaluation or call raised (a run stopped
  // by the limit raises "JavaScript execution terminated.").
  std::function<void(JSValueRef exception)> onException;

  // The completion value, or null after an exception (reported first).
  JSValueRef evaluate(const QString& source, const QString& sourceName = {});
  // Calls `function` with `thisObject` (global when null); null after an
  // exception or when `function` is not callable.
  JSValueRef call(JSValueRef function, const JSValueRef* arguments, size_t count, JSObjectRef thisObject = nullptr);

  // Used by natives that want to raise nothing but must report what a
  // conversion threw.
  void report(JSValueRef exception);

 private:
  ScriptVM() = default;
  JSContextGroupRef group_ = nullptr;
  JSGlobalContextRef ctx_ = nullptr;
};

}  // namespace pellavo::script
