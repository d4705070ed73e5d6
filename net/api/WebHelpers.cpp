/*
 * Builds form bodies, converts bytes and draws random verifiers; makeCodeVerifier takes raw bytes
 * from fillRandom in blocks and keeps those that map evenly onto its alphabet.
 */
#include "net/api/WebHelpers.h"

#include <QtGlobal>

#include <sys/random.h>

#include <cerrno>
#include <string_view>

namespace pellavo {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void fillRandom(unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    // getrandom may return fewer bytes than asked, so each pass asks for the rest, starting at
    // `done`.
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without a secure source no verifier may be made at all.
      qFatal("getrandom failed: %d", errno);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

QString formEncode(const QMap<QString, QString>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QString out;
  // QMap iterates in key order, so the body does not depend on the order of insertion.
  for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
    if (!out.isEmpty()) out += QLatin1Char('&');
    out += it.key();
    out += QLatin1Char('=');
    for (const char byte : it.value().toUtf8()) {
      // Unsigned, so that the shift below gives 0 to 15 rather than a negative index: "ş" is C5 9F
      // and becomes %C5%9F.
      const auto c = static_cast<unsigned char>(byte);
      if (isUnreserved(c)) {
        out += QLatin1Char(static_cast<char>(c));
      } else {
        out += QLatin1Char('%');
        out += QLatin1Char(kHex[c >> 4]);
        out += QLatin1Char(kHex[c & 0x0F]);
      }
    }
  }
  return out;
}

QString utf8String(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

std::vector<uint8_t> dataBytes(const QByteArray& bytes) {
  return std::vector<uint8_t>(bytes.cbegin(), bytes.cend());
}

QString makeCodeVerifier(int length) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  static_assert(kAlphabet.size() == 66);
  // Bytes at or above 3 × 66 = 198 are thrown away so that every character
  // is equally likely (a plain modulo would favour the first 58).
  constexpr unsigned kAccept = 256 / kAlphabet.size() * kAlphabet.size();
  QString out;
  if (length <= 0) return out;
  out.reserve(length);
  unsigned char buffer[256];
  while (out.size() < length) {
    fillRandom(buffer, sizeof buffer);
    for (const unsigned char b : buffer) {
      // Bytes 0, 66 and 132 all give 'A' and 197 gives '~', while 198 is skipped; a block can
      // therefore fall short, and the outer loop draws another.
      if (b >= kAccept) continue;
      out += QLatin1Char(kAlphabet[b % kAlphabet.size()]);
      if (out.size() == length) break;
    }
  }
  return out;
}

}  // namespace pellavo
