#pragma once
// The plain RTMP handshake (no digest scheme). Neither side checks what the
// other sends: the version byte, the echo and the times are all ignored.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace pellavo::rtmp {

inline constexpr size_t kHandshakeSize = 1536;
inline constexpr uint8_t kRtmpVersion = 3;

// C0 and C1 in one write: the version, then the time in milliseconds, four
// zero bytes and random bytes.
QByteArray makeC0C1(uint32_t timeMs);
// S0, S1 and S2 in one write; S2 echoes C1.
QByteArray makeS0S1S2(const uint8_t* c1);

}  // namespace pellavo::rtmp
