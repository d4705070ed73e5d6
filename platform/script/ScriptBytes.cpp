/*
 * Moves raw bytes between C++ and JavaScriptCore. Reading a script value gives a view straight
 * into the engine's memory, without a copy; going the other way, a malloc'd block becomes the
 * backing store of a new script object, which frees it through a shared deallocator. Where a typed
 * array's bytes start depends on how the engine reports its pointer, so that is measured once per
 * process and the answer reused for each later view.
 */
#include "platform/script/ScriptBytes.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pellavo::script {

namespace {

// Zero marks a type with no bytes to view, plain objects included; bytesView turns it into an
// empty view.
size_t typedElementSize(JSTypedArrayType type) {
  switch (type) {
    case kJSTypedArrayTypeInt8Array:
    case kJSTypedArrayTypeUint8Array:
    case kJSTypedArrayTypeUint8ClampedArray:
    case kJSTypedArrayTypeArrayBuffer: return 1;
    case kJSTypedArrayTypeInt16Array:
    case kJSTypedArrayTypeUint16Array: return 2;
    case kJSTypedArrayTypeInt32Array:
    case kJSTypedArrayTypeUint32Array:
    case kJSTypedArrayTypeFloat32Array: return 4;
    case kJSTypedArrayTypeFloat64Array:
    case kJSTypedArrayTypeBigInt64Array:
    case kJSTypedArrayTypeBigUint64Array: return 8;
    default: return 0;
  }
}

void freeWithStd(void* bytes, void*) { std::free(bytes); }

bool probePointerBase() {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  if (!ctx) return true;
  // The view starts 16 bytes into the buffer, so equal pointers mean the engine leaves the offset
  // out, and different ones that it is already added.
  JSStringRef source = JSStringCreateWithUTF8CString("var __b = new ArrayBuffer(64); [__b, new Uint8Array(__b, 16, 8)]");
  JSValueRef result = JSEvaluateScript(ctx, source, nullptr, nullptr, 1, nullptr);
  JSStringRelease(source);
  // If the script yields no usable objects, the answer stays true, as when no context can be made.
  bool base = true;
  JSObjectRef list = result && JSValueIsObject(ctx, result) ? JSValueToObject(ctx, result, nullptr) : nullptr;
  if (list) {
    JSValueRef buffer = JSObjectGetPropertyAtIndex(ctx, list, 0, nullptr);
    JSValueRef view = JSObjectGetPropertyAtIndex(ctx, list, 1, nullptr);
    JSObjectRef b = JSValueToObject(ctx, buffer, nullptr);
    JSObjectRef v = JSValueToObject(ctx, view, nullptr);
    if (b && v) base = JSObjectGetArrayBufferBytesPtr(ctx, b, nullptr) == JSObjectGetTypedArrayBytesPtr(ctx, v, nullptr);
  }
  JSGlobalContextRelease(ctx);
  return base;
}

}  // namespace

bool typedArrayPointerIsBufferBase() {
  static const bool base = probePointerBase();
  return base;
}

BytesView bytesView(JSContextRef ctx, JSValueRef value) {
  BytesView view;
  if (!value || !JSValueIsObject(ctx, value)) return view;
  const JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, nullptr);
  const size_t element = typedElementSize(type);
  if (!element) return view;
  JSObjectRef object = JSValueToObject(ctx, value, nullptr);
  if (!object) return view;
  if (type == kJSTypedArrayTypeArrayBuffer) {
    view.data = static_cast<uint8_t*>(JSObjectGetArrayBufferBytesPtr(ctx, object, nullptr));
    view.size = JSObjectGetArrayBufferByteLength(ctx, object, nullptr);
  } else {
    view.data = static_cast<uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, nullptr));
    view.size = JSObjectGetTypedArrayByteLength(ctx, object, nullptr);
    // With a base pointer, a view made at offset 16 with length 8 needs 16 added here; its size is
    // already its own 8 bytes.
    if (view.data && typedArrayPointerIsBufferBase()) view.data += JSObjectGetTypedArrayByteOffset(ctx, object, nullptr);
  }
  // A detached buffer has no memory: it is no range at all.
  if (!view.data) return BytesView{};
  view.elementSize = element;
  return view;
}

// Takes over `bytes`, which must come from malloc: the caller gives them up even when null comes
// back.
JSObjectRef typedArrayOver(JSContextRef ctx, JSTypedArrayType type, void* bytes, size_t size) {
  JSObjectRef made = JSObjectMakeTypedArrayWithBytesNoCopy(ctx, type, bytes, size, freeWithStd, nullptr, nullptr);
  if (!made) std::free(bytes);
  return made;
}

JSObjectRef arrayBufferOver(JSContextRef ctx, void* bytes, size_t size) {
  JSObjectRef made = JSObjectMakeArrayBufferWithBytesNoCopy(ctx, bytes, size, freeWithStd, nullptr, nullptr);
  if (!made) std::free(bytes);
  return made;
}

JSObjectRef arrayBufferCopy(JSContextRef ctx, const void* bytes, size_t size) {
  // malloc(0) may return null, which would look like a failed allocation, so an empty copy still
  // asks for one byte.
  void* copy = std::malloc(size ? size : 1);
  if (!copy) return nullptr;
  if (size) std::memcpy(copy, bytes, size);
  return arrayBufferOver(ctx, copy, size);
}

}  // namespace pellavo::script
