#include "support/HexDigest.h"

#include <openssl/evp.h>

namespace pellavo {

QByteArray sha256(QByteArrayView data) {
  QByteArray out(32, '\0');
  unsigned int length = 0;
  // EVP_Digest only fails when the library cannot allocate; an empty digest
  // then never equals a real one.
  if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), reinterpret_cast<unsigned char*>(out.data()), &length,
                 EVP_sha256(), nullptr) != 1 ||
      length != 32)
    return {};
  return out;
}

QString hexDigest(QByteArrayView digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  QString out;
  out.reserve(digest.size() * 2);
  for (const char c : digest) {
    const auto b = static_cast<unsigned char>(c);
    out += QLatin1Char(kDigits[b >> 4]);
    out += QLatin1Char(kDigits[b & 15]);
  }
  return out;
}

QString sha256Hex(QByteArrayView data) { return hexDigest(sha256(data)); }

}  // namespace pellavo
