/*
 * Builds the exact bytes a release signature covers and checks an Ed25519 signature over them with
 * OpenSSL, accepting it as soon as one of the given keys matches.
 */
#include "app/updater/ReleaseSignature.h"

#include <openssl/evp.h>

#include <memory>

#ifndef PELLAVO_UPDATE_KEYS
#define PELLAVO_UPDATE_KEYS ""
#endif

namespace pellavo::updater {

QByteArray signedMessage(const QString& sha256, const QString& version, const QString& build) {
  // Each field ends in a newline, so version 1.2 with build 3 and version 1.23 without a build
  // give different bytes. A changed byte here invalidates existing signatures.
  return "pellavo-update-1\n" + sha256.toUtf8() + '\n' + version.toUtf8() + '\n' + build.toUtf8() + '\n';
}

namespace {

bool verifyWith(const QByteArray& key, const QByteArray& message, const QByteArray& signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                  static_cast<size_t>(key.size())),
      &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so no digest is named.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Errors may return a negative number, so only 1 counts as valid.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          static_cast<size_t>(signature.size()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<size_t>(message.size())) == 1;
}

}  // namespace

bool verifyReleaseSignature(const QByteArray& message, const QByteArray& signatureBase64, const QStringList& keys) {
  const auto signature = QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!signature || signature.decoded.size() != 64) return false;
  for (const QString& text : keys) {
    const auto key = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A key that does not decode to 32 bytes is passed over, and the rest of the list still
    // counts.
    if (key && key.decoded.size() == 32 && verifyWith(key.decoded, message, signature.decoded)) return true;
  }
  return false;
}

QStringList builtInReleaseKeys() {
  return QString::fromLatin1(PELLAVO_UPDATE_KEYS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

}  // namespace pellavo::updater
