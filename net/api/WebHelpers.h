#pragma once
// Small text and byte helpers of the web calls: form bodies, lenient UTF-8,
// byte copies and random verifiers for OAuth and nonces.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

namespace pellavo {

// "key=value&…"; values percent-encoded byte by byte (all but A–Z a–z 0–9 - . _ ~),
// keys written as they are.
QString formEncode(const QMap<QString, QString>& fields);

// UTF-8 with every invalid sequence replaced by U+FFFD; never fails.
QString utf8String(const QByteArray& bytes);

// A plain copy of the bytes.
std::vector<uint8_t> dataBytes(const QByteArray& bytes);

// `length` characters drawn uniformly from the 66 unreserved URI characters,
// from the kernel's secure random source.
QString makeCodeVerifier(int length);

}  // namespace pellavo
