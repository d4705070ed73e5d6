#pragma once
// Our signature over a release: Ed25519 over a short text that names the
// archive's digest, version and build, checked against the public keys the
// studio trusts (a list, so that keys can be rotated).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellavo::updater {

// "pellavo-update-1\n<sha256>\n<version>\n<build>\n"
QByteArray signedMessage(const QString& sha256, const QString& version, const QString& build);

// True when `signatureBase64` (surrounding white space allowed) is a valid
// signature of `message` by one of `publicKeysBase64` (raw 32-byte keys).
bool verifyReleaseSignature(const QByteArray& message, const QByteArray& signatureBase64, const QStringList& publicKeysBase64);

// The keys built into this program (empty in a build without release keys).
QStringList builtInReleaseKeys();

}  // namespace pellavo::updater
