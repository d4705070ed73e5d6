#pragma once
// SHA-256 of bytes as 64 lower-case hex digits: package integrity, archive
// digests and item revisions all compare these texts.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pellavo {

// The 32 raw bytes of the SHA-256 of `data`.
QByteArray sha256(QByteArrayView data);
// Two lower-case hex digits per byte of `digest`, without separators.
QString hexDigest(QByteArrayView digest);
// hexDigest(sha256(data)).
QString sha256Hex(QByteArrayView data);

}  // namespace pellavo
