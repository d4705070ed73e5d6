#pragma once
// SHA-256 digests and their lower-case hexadecimal text: the script cache keys,
// kit integrity lists, item revisions and download checks all use this one form.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pellavo {

// The 32-byte SHA-256 digest of `bytes`.
QByteArray sha256(QByteArrayView bytes);
// Two lower-case hexadecimal digits per byte, in order ("%02x"); 64 characters
// for a SHA-256 digest.
QString hexDigest(QByteArrayView digest);
// hexDigest(sha256(UTF-8 of text)).
QString sha256Hex(const QString& text);

}  // namespace pellavo
