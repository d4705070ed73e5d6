/*
 * Checks byte ranges against arrays made by script, then the other direction: native memory handed
 * to the engine and read back by script.
 */
#include "platform/script/ScriptBytes.h"
#include "platform/script/ScriptVM.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace pellavo::script;

TEST(ScriptBytes, ViewsAreReadFromTheirOwnFirstByte) {
  auto vm = ScriptVM::create(1, QStringLiteral("deneme"));
  ASSERT_TRUE(vm);
  JSContextRef ctx = vm->context();
  // Every byte of the buffer holds its own index, so the first byte of a view tells the offset it
  // was read from.
  JSValueRef list = vm->evaluate(QStringLiteral(
      "var b = new ArrayBuffer(32); var u = new Uint8Array(b); for (var i = 0; i < 32; ++i) u[i] = i;"
      "[new Uint16Array(b, 6, 3), b, new Float64Array(b, 8, 2), {length: 4}, 7]"));
  ASSERT_TRUE(list);
  JSObjectRef array = JSValueToObject(ctx, list, nullptr);
  struct Case {
    unsigned index;
    size_t size, element;
    int first;
  };
  // The Uint16Array starts at byte 6 with 3 elements of 2 bytes: size 6, first byte 6. A first of
  // -1 marks values without a range, whose data is not read.
  for (const Case& c : {Case{0, 6, 2, 6}, Case{1, 32, 1, 0}, Case{2, 16, 8, 8}, Case{3, 0, 0, -1}, Case{4, 0, 0, -1}}) {
    const BytesView v = bytesView(ctx, JSObjectGetPropertyAtIndex(ctx, array, c.index, nullptr));
    EXPECT_EQ(v.size, c.size) << c.index;
    EXPECT_EQ(v.elementSize, c.element) << c.index;
    if (c.first >= 0) {
      EXPECT_EQ(v.data[0], c.first) << c.index;
    }
  }
  EXPECT_TRUE(typedArrayPointerIsBufferBase());

  auto* bytes = static_cast<uint8_t*>(std::malloc(8));
  std::memset(bytes, 9, 8);
  JSObjectRef made = typedArrayOver(ctx, kJSTypedArrayTypeInt32Array, bytes, 8);
  ASSERT_TRUE(made);
  setProperty(ctx, vm->global(), "made", made);
  // Eight bytes make two Int32 elements, each 0x09090909, which is 151587081.
  EXPECT_EQ(toQString(ctx, vm->evaluate(QStringLiteral("made.length + ':' + made[1]"))), QStringLiteral("2:151587081"));
  JSObjectRef copy = arrayBufferCopy(ctx, nullptr, 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(bytesView(ctx, copy).size, 0u);
}
