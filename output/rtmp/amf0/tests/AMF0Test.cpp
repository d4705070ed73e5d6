#include "output/rtmp/amf0/AMF0.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using AMF0::Value;

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

TEST(AMF0, EncodesByteVectors) {
  struct Case {
    const char* name;
    std::vector<Value> values;
    QByteArray bytes;
  };
  const std::vector<Case> cases = {
      {"connect command",
       {"connect", 1, Value::object({{"app", "live"}})},
       hex("020007") + "connect" + hex("003FF0000000000000") + hex("030003") + "app" + hex("020004") + "live" +
           hex("000009")},
      {"true", {true}, hex("0101")},
      {"false", {false}, hex("0100")},
      {"null", {Value::null()}, hex("05")},
      {"undefined", {Value::undefined()}, hex("06")},
      {"empty array", {Value::array({})}, hex("0A00000000")},
      {"empty object", {Value::object({})}, hex("03000009")},
      {"array of two", {Value::array({1, "a"})}, hex("0A00000002") + hex("003FF0000000000000") + hex("020001") + "a"},
      {"empty list", {}, QByteArray()},
      {"utf-8 string", {QString::fromUtf8("ş")}, hex("020002C59F")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AMF0::encode(c.values).toHex(), c.bytes.toHex());
    // Everything the encoder writes reads back whole.
    EXPECT_EQ(AMF0::decode(c.bytes), c.values);
  }
}

TEST(AMF0, DecodesWhatPeersSend) {
  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<Value> values;
  };
  const std::vector<Case> cases = {
      {"declared length longer than the data", hex("020005") + "ab", {}},
      {"date marker ends the list", hex("020001") + "a" + hex("0B") + QByteArray(10, '\0'), {"a"}},
      {"ECMA array ignores its count",
       hex("0800000002") + hex("0001") + "a" + hex("003FF0000000000000") + hex("0001") + "b" + hex("0101") +
           hex("000009"),
       {Value::object({{"a", 1}, {"b", true}})}},
      {"ECMA array with a false count",
       hex("08FFFFFFFF") + hex("0001") + "a" + hex("05") + hex("000009"),
       {Value::object({{"a", Value::null()}})}},
      {"object without its end marker", hex("03") + hex("0001") + "k" + hex("020001") + "v", {Value::object({{"k", "v"}})}},
      {"object cut inside a key", hex("03") + hex("0005") + "ke", {}},
      {"repeated keys stay in order",
       hex("03") + hex("0001") + "k" + hex("05") + hex("0001") + "k" + hex("06") + hex("000009"),
       {Value::object({{"k", Value::null()}, {"k", Value::undefined()}})}},
      {"two zero bytes then no end marker read as an empty key",
       hex("03") + hex("0000") + hex("05") + hex("000009"),
       {Value::object({{"", Value::null()}})}},
      {"invalid UTF-8 gets replacement characters", hex("020002FF61"), {QString::fromUtf8("\xEF\xBF\xBD" "a")}},
      {"array with a missing element is none", hex("0A00000002") + hex("05"), {}},
      {"array count far beyond the bytes", hex("02000178") + hex("0AFFFFFFFF") + hex("05"), {"x"}},
      {"short number", hex("003FF000"), {}},
      {"short boolean", hex("01"), {}},
      {"unknown marker 0x0D", hex("0D"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AMF0::decode(c.bytes), c.values);
  }
}

QByteArray nestedObjects(int levels) {
  QByteArray b;
  for (int i = 0; i < levels; ++i) b += hex("03") + hex("0001") + "n";
  b += hex("05");
  for (int i = 0; i < levels; ++i) b += hex("000009");
  return b;
}

TEST(AMF0, NestingStopsAt32Levels) {
  // 32 nested objects hold a null at depth 32: none, so the outer value is none.
  EXPECT_TRUE(AMF0::decode(nestedObjects(32)).empty());
  EXPECT_TRUE(AMF0::decode(nestedObjects(33)).empty());
  // 31 nested objects put the null at depth 31, which is still read.
  const auto values = AMF0::decode(nestedObjects(31));
  ASSERT_EQ(values.size(), 1u);
  const Value* v = &values[0];
  for (int i = 0; i < 31; ++i) {
    ASSERT_NE(v->asObject(), nullptr);
    v = &v->asObject()->at(0).second;
  }
  EXPECT_TRUE(v->isNull());
}

TEST(AMF0, OverlongTextIsCutAtACharacterBoundary) {
  const QString text(32768, QChar(u'ş'));  // 65,536 UTF-8 bytes, the last character straddling the limit
  const QByteArray bytes = AMF0::encodeValue(text);
  ASSERT_EQ(bytes.size(), 3 + 65534);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[2]), 0xFE);
  const auto back = AMF0::decode(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(*back[0].string(), QString(32767, QChar(u'ş')));
}

TEST(AMF0, StatusFieldsComeFromTheFirstObject) {
  const auto values = AMF0::decode(AMF0::encode(
      {"onStatus", 0, Value::null(),
       Value::object({{"level", "error"}, {"code", "NetStream.Publish.BadName"}, {"description", 5}})}));
  const AMF0::Object* info = AMF0::firstObject(values, 2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(AMF0::stringField(*info, "code"), "NetStream.Publish.BadName");
  EXPECT_EQ(AMF0::stringField(*info, "description"), "");  // not a string
  EXPECT_EQ(AMF0::firstObject(values, 4), nullptr);
}

}  // namespace
}  // namespace pellavo
