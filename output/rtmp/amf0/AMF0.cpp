#include "output/rtmp/amf0/AMF0.h"

#include "support/ByteOrder.h"

#include <cstring>

namespace pellavo::AMF0 {
namespace {

enum Marker : uint8_t {
  kNumber = 0x00,
  kBoolean = 0x01,
  kString = 0x02,
  kObject = 0x03,
  kNull = 0x05,
  kUndefined = 0x06,
  kEcmaArray = 0x08,
  kObjectEnd = 0x09,
  kStrictArray = 0x0A,
};

constexpr size_t kMaxShortString = 0xFFFF;

using bigEndian::appendU16;
using bigEndian::appendU32;
using bigEndian::readU16;
using bigEndian::readU32;

// The 2-byte length cannot describe more than 65,535 bytes; a longer text is
// cut at a character boundary rather than written with a wrapped length that
// would make the peer misread everything after it.
void appendShortString(QByteArray& out, const QString& text) {
  QByteArray utf8 = text.toUtf8();
  if (static_cast<size_t>(utf8.size()) > kMaxShortString) {
    qsizetype cut = static_cast<qsizetype>(kMaxShortString);
    while (cut > 0 && (static_cast<uint8_t>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.truncate(cut);
  }
  appendU16(out, static_cast<uint32_t>(utf8.size()));
  out.append(utf8);
}

std::optional<QString> readShortString(const uint8_t* data, size_t size, size_t& pos) {
  if (size - pos < 2) return std::nullopt;
  const size_t len = readU16(data + pos);
  if (size - pos - 2 < len) return std::nullopt;
  QString s = QString::fromUtf8(reinterpret_cast<const char*>(data + pos + 2), static_cast<qsizetype>(len));
  pos += 2 + len;
  return s;
}

std::optional<Value> readProperties(const uint8_t* data, size_t size, size_t& pos, int depth) {
  Object pairs;
  for (;;) {
    // An object cut off at the end of the bytes is taken as it stands.
    if (size - pos < 3) break;
    if (data[pos] == 0 && data[pos + 1] == 0 && data[pos + 2] == kObjectEnd) {
      pos += 3;
      break;
    }
    auto key = readShortString(data, size, pos);
    if (!key) return std::nullopt;
    auto value = decodeValue(data, size, pos, depth + 1);
    if (!value) return std::nullopt;
    pairs.emplace_back(std::move(*key), std::move(*value));
  }
  return Value::object(std::move(pairs));
}

}  // namespace

void appendValue(QByteArray& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) {
          out.append(static_cast<char>(kNumber));
          uint64_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          for (int shift = 56; shift >= 0; shift -= 8) out.append(static_cast<char>((bits >> shift) & 0xFF));
        } else if constexpr (std::is_same_v<T, bool>) {
          out.append(static_cast<char>(kBoolean));
          out.append(static_cast<char>(v ? 1 : 0));
        } else if constexpr (std::is_same_v<T, QString>) {
          out.append(static_cast<char>(kString));
          appendShortString(out, v);
        } else if constexpr (std::is_same_v<T, Object>) {
          out.append(static_cast<char>(kObject));
          for (const auto& [key, item] : v) {
            appendShortString(out, key);
            appendValue(out, item);
          }
          out.append('\0');
          out.append('\0');
          out.append(static_cast<char>(kObjectEnd));
        } else if constexpr (std::is_same_v<T, Array>) {
          out.append(static_cast<char>(kStrictArray));
          appendU32(out, static_cast<uint32_t>(v.size()));
          for (const Value& item : v) appendValue(out, item);
        } else if constexpr (std::is_same_v<T, NullMarker>) {
          out.append(static_cast<char>(kNull));
        } else {
          out.append(static_cast<char>(kUndefined));
        }
      },
      value.v);
}

QByteArray encodeValue(const Value& value) {
  QByteArray out;
  appendValue(out, value);
  return out;
}

QByteArray encode(const std::vector<Value>& values) {
  QByteArray out;
  for (const Value& v : values) appendValue(out, v);
  return out;
}

std::optional<Value> decodeValue(const uint8_t* data, size_t size, size_t& pos, int depth) {
  if (pos >= size || depth >= kMaxDepth) return std::nullopt;
  const uint8_t marker = data[pos++];
  switch (marker) {
    case kNumber: {
      if (size - pos < 8) return std::nullopt;
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | data[pos + i];
      pos += 8;
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return Value(d);
    }
    case kBoolean:
      if (size - pos < 1) return std::nullopt;
      return Value(data[pos++] != 0);
    case kString: {
      auto s = readShortString(data, size, pos);
      if (!s) return std::nullopt;
      return Value(std::move(*s));
    }
    case kObject:
      return readProperties(data, size, pos, depth);
    case kNull:
      return Value::null();
    case kUndefined:
      return Value::undefined();
    case kEcmaArray:
      // The declared count is not trusted: the properties end at the end marker.
      if (size - pos < 4) return std::nullopt;
      pos += 4;
      return readProperties(data, size, pos, depth);
    case kStrictArray: {
      if (size - pos < 4) return std::nullopt;
      const uint32_t count = readU32(data + pos);
      pos += 4;
      // Element by element, never reserving from the count: each element needs
      // at least one byte, so a false count ends at the end of the bytes.
      Array items;
      for (uint32_t i = 0; i < count; ++i) {
        auto item = decodeValue(data, size, pos, depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
      return Value::array(std::move(items));
    }
    default:
      return std::nullopt;
  }
}

std::vector<Value> decode(const uint8_t* data, size_t size) {
  std::vector<Value> values;
  size_t pos = 0;
  while (pos < size) {
    auto v = decodeValue(data, size, pos, 0);
    if (!v) break;
    values.push_back(std::move(*v));
  }
  return values;
}

std::vector<Value> decode(const QByteArray& bytes) {
  return decode(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

const Object* firstObject(const std::vector<Value>& values, size_t from) {
  for (size_t i = from; i < values.size(); ++i)
    if (const Object* o = values[i].asObject()) return o;
  return nullptr;
}

QString stringField(const Object& object, const QString& key) {
  for (const auto& [k, v] : object)
    if (k == key) return v.string() ? *v.string() : QString();
  return {};
}

}  // namespace pellavo::AMF0
