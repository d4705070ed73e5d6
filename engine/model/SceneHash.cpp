/*
 * Feeds a JSON tree depth first into one running digest and returns its leading eight bytes as a
 * number. Every value opens with a one-byte type tag, and strings, arrays and objects also state
 * their length, so neighbouring values cannot run together into the same bytes. Changing a tag, a
 * length or the order of these writes changes the resulting hashes.
 */
#include "engine/model/SceneHash.h"

#include <QCborValue>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace pellavo {
namespace {

void addTag(QCryptographicHash& h, char tag) { h.addData(QByteArrayView(&tag, 1)); }

void addWord(QCryptographicHash& h, uint64_t word) {
  unsigned char bytes[8];
  // Shifting puts the low byte first whatever the machine's own byte order.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(word >> (8 * i));
  h.addData(QByteArrayView(reinterpret_cast<const char*>(bytes), 8));
}

// The length counts UTF-16 units, hence twice as many bytes. Without it, a key and the text after
// it could trade characters unnoticed.
void addString(QCryptographicHash& h, const QString& s) {
  addWord(h, static_cast<uint64_t>(s.size()));
  h.addData(QByteArrayView(reinterpret_cast<const char*>(s.utf16()), s.size() * 2));
}

void addValue(QCryptographicHash& h, const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null: return addTag(h, 'n');
    case QJsonValue::Undefined: return addTag(h, 'u');
    case QJsonValue::Bool: return addTag(h, v.toBool() ? 't' : 'f');
    case QJsonValue::Double: {
      // Whole numbers go by their exact integer value (a whole-number field may
      // hold more digits than a double keeps), every other number by its bits.
      const QCborValue cbor = QCborValue::fromJsonValue(v);
      // Integers have their own tag, so an integer and a double with the same 64 bits stay apart.
      if (cbor.isInteger()) {
        addTag(h, 'i');
        return addWord(h, static_cast<uint64_t>(cbor.toInteger()));
      }
      double d = v.toDouble();
      if (d == 0) d = 0;  // equal values hash alike: -0 == 0
      // NaN has many bit patterns; one stands for all.
      if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
      addTag(h, 'd');
      return addWord(h, std::bit_cast<uint64_t>(d));
    }
    case QJsonValue::String:
      addTag(h, 's');
      return addString(h, v.toString());
    case QJsonValue::Array: {
      const QJsonArray a = v.toArray();
      addTag(h, 'a');
      // Without the count, [[1],2] and [[1,2]] would give the same bytes.
      addWord(h, static_cast<uint64_t>(a.size()));
      for (const QJsonValue& item : a) addValue(h, item);
      return;
    }
    case QJsonValue::Object: {
      const QJsonObject o = v.toObject();  // iterates in key order
      addTag(h, 'o');
      addWord(h, static_cast<uint64_t>(o.size()));
      for (auto it = o.begin(); it != o.end(); ++it) {
        addString(h, it.key());
        addValue(h, it.value());
      }
      return;
    }
  }
}

}  // namespace

uint64_t strongHashOfJson(const QJsonValue& tree) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  addValue(h, tree);
  const QByteArray digest = h.result();
  uint64_t out = 0;
  // The first digest byte ends up as the highest byte of the result.
  for (int i = 0; i < 8; ++i) out = (out << 8) | static_cast<unsigned char>(digest.at(i));
  return out;
}

}  // namespace pellavo
