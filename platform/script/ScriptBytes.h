#pragma once
// Bytes of typed arrays and array buffers, read in place, and arrays whose
// memory native code made and hands over without a copy.
//
// The engine's byte pointer of a typed array is the start of its buffer, not
// of the view (measured once per process by `typedArrayPointerIsBufferBase`),
// so a view's byte offset is added to it here and nowhere else.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

namespace pellavo::script {

struct BytesView {
  uint8_t* data = nullptr;
  size_t size = 0;         // bytes
  size_t elementSize = 0;  // 1, 2, 4 or 8; 0 when there is no range
  explicit operator bool() const { return elementSize != 0; }
  size_t elements() const { return elementSize ? size / elementSize : 0; }
};

// The range of a typed array or ArrayBuffer; none for any other value. Valid
// for the current native call only.
BytesView bytesView(JSContextRef ctx, JSValueRef value);

// Whether the engine's typed-array pointer is the buffer's start (so offsets
// must be added). Probed once per process in a throw-away context.
bool typedArrayPointerIsBufferBase();

// A typed array or ArrayBuffer over `bytes` (made with std::malloc), which the
// engine frees with std::free when the array is collected. On failure the
// bytes are freed and null is returned.
JSObjectRef typedArrayOver(JSContextRef ctx, JSTypedArrayType type, void* bytes, size_t size);
JSObjectRef arrayBufferOver(JSContextRef ctx, void* bytes, size_t size);
// A new ArrayBuffer with a copy of the bytes (at least one byte is allocated).
JSObjectRef arrayBufferCopy(JSContextRef ctx, const void* bytes, size_t size);

}  // namespace pellavo::script
