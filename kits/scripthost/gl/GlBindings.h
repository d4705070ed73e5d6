#pragma once
// How the host's native functions meet scripts: arguments read by position
// (a missing one reads as 0, false, "" or no value), results made, native
// pictures carried in "NativeHandle" objects. No native raises a script
// exception; a call on a thread without a current host returns its stated
// default without touching GL.

#include "kits/scripthost/gl/GLHost.h"
#include "platform/script/ScriptBytes.h"

#include <JavaScriptCore/JavaScript.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellavo::scripthost {

// A script number as a GL enum or name: the low 32 bits of it truncated
// toward zero; NaN, infinities and numbers past 64 bits give 0.
uint32_t glUnsigned(double d);

struct GlArgs {
  JSContextRef ctx;
  size_t count;
  const JSValueRef* values;

  bool has(size_t i) const { return i < count; }
  JSValueRef at(size_t i) const;                 // undefined when missing
  double number(size_t i) const;                 // NaN and non-numbers give 0
  int64_t i64(size_t i) const;                   // truncated toward zero
  uint32_t u32(size_t i) const;                  // enums, names, masks: low 32 bits
  int32_t i32(size_t i) const;                   // out of range gives INT32_MIN
  float f32(size_t i) const { return static_cast<float>(number(i)); }
  bool boolean(size_t i) const;                  // truthiness
  std::string utf8(size_t i) const;              // "" when missing
  std::optional<QString> text(size_t i) const;   // none for missing, undefined or null
  script::BytesView bytes(size_t i) const;
  // An array-like's elements as numbers, at most `limit`; empty for a non-object.
  std::vector<double> numbers(size_t i, size_t limit) const;
  // An array-like's elements as UTF-8 strings; none when the value has no length.
  std::optional<std::vector<std::string>> strings(size_t i, size_t limit) const;
};

enum class GlDefault : uint8_t {
  undefinedValue,
  zero,
  falseValue,
  emptyString,
  nullValue,
  minusOne,
  invalidIndex,  // 4,294,967,295
  waitFailed,    // GL_WAIT_FAILED
  noHostNeeded,  // pictures, fonts and Canvas 2D work without a host
};

using GlNative = JSValueRef (*)(GLHost* host, const GlArgs& a);

struct GlFunction {
  const char* name;
  GlNative fn;
  GlDefault fallback;
};

// Every member of `__gl`, in the order they are added.
const std::vector<GlFunction>& glFunctionTable();
void glCoreFunctions(std::vector<GlFunction>& out);     // bindings, state, objects, programs, uniforms
void glDataFunctions(std::vector<GlFunction>& out);     // buffers, drawing, framebuffers, queries, fences
void glPixelFunctions(std::vector<GlFunction>& out);    // pixel store, uploads, read-back
void imageFunctions(std::vector<GlFunction>& out);      // decodeImage, imageFromPixels, imageCopy
void canvasFunctions(std::vector<GlFunction>& out);     // utf8 codecs, c2d..., then fontFunctions
void fontFunctions(std::vector<GlFunction>& out);       // glyph, fontMetrics, registerFont

// Result helpers.
JSValueRef jsNumber(JSContextRef ctx, double v);
JSValueRef jsBool(JSContextRef ctx, bool v);
JSValueRef jsUndefined(JSContextRef ctx);
JSValueRef jsNull(JSContextRef ctx);
JSValueRef jsStringFromUTF8(JSContextRef ctx, const char* utf8);
JSValueRef jsStringFromText(JSContextRef ctx, const QString& text);
JSValueRef jsArray(JSContextRef ctx, const std::vector<JSValueRef>& values);
JSValueRef jsNumberArray(JSContextRef ctx, const std::vector<double>& values);

// Native objects scripts hold: a picture or a canvas. The handle keeps its
// object alive; the object goes when the handle is collected and nothing
// else holds it.
struct NativeObject {
  virtual ~NativeObject() = default;
};
JSObjectRef jsWrapNative(JSContextRef ctx, std::shared_ptr<NativeObject> object);
std::shared_ptr<NativeObject> jsUnwrapNative(JSContextRef ctx, JSValueRef value);
// [handle, width, height]
JSValueRef jsImageResult(JSContextRef ctx, std::shared_ptr<NativeObject> picture, int width, int height);

}  // namespace pellavo::scripthost
