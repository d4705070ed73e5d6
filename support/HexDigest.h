#pragma once
// SHA-256 digests as the lower-case hexadecimal text that caches of compiled
// kit code are keyed on.

#include <QByteArray>
#include <QString>

namespace pellavo {

// The 32 bytes of a SHA-256 digest.
QByteArray sha256(const QByteArray& bytes);
// Each byte as two lower-case hexadecimal digits, in byte order, no separator.
QString hexDigest(const QByteArray& digest);

}  // namespace pellavo
