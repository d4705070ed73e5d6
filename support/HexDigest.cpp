#include "support/HexDigest.h"

#include <openssl/evp.h>

namespace pellavo {

QByteArray sha256(QByteArrayView bytes) {
  QByteArray out(32, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), reinterpret_cast<unsigned char*>(out.data()),
                 &length, EVP_sha256(), nullptr) != 1 ||
      length != 32)
    return {};
  return out;
}

QString hexDigest(QByteArrayView digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  QString text;
  text.reserve(digest.size() * 2);
  for (char c : digest) {
    const auto b = static_cast<unsigned char>(c);
    text.append(QLatin1Char(kDigits[b >> 4]));
    text.append(QLatin1Char(kDigits[b & 15]));
  }
  return text;
}

QString sha256Hex(const QString& text) { return hexDigest(sha256(text.toUtf8())); }

}  // namespace pellavo
