#include "support/HexDigest.h"

#include <openssl/sha.h>

namespace pellavo {

QByteArray sha256(const QByteArray& bytes) {
  QByteArray digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

QString hexDigest(const QByteArray& digest) {
  static const char digits[] = "0123456789abcdef";
  QString text;
  text.reserve(digest.size() * 2);
  for (char byte : digest) {
    const auto b = static_cast<unsigned char>(byte);
    text += QLatin1Char(digits[b >> 4]);
    text += QLatin1Char(digits[b & 15]);
  }
  return text;
}

}  // namespace pellavo
