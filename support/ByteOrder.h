#pragma once
// Big-endian (network order) integers as the media and streaming formats
// store them: lengths, sizes and timestamps of RTMP chunks, AMF0 values,
// FLV tags and H.264 configuration records. Readers take a pointer the caller
// has already checked for enough bytes.

#include <QByteArray>

#include <cstdint>

namespace pellavo::bigEndian {

inline uint32_t readU16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t readU24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
inline uint32_t readU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Write into bytes that are already there; only the low bits of `v` count.
inline void putU16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v);
}
inline void putU24(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 16);
  p[1] = static_cast<char>(v >> 8);
  p[2] = static_cast<char>(v);
}
inline void putU32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
}

inline void appendU16(QByteArray& out, uint32_t v) {
  char b[2];
  putU16(b, v);
  out.append(b, 2);
}
inline void appendU24(QByteArray& out, uint32_t v) {
  char b[3];
  putU24(b, v);
  out.append(b, 3);
}
inline void appendU32(QByteArray& out, uint32_t v) {
  char b[4];
  putU32(b, v);
  out.append(b, 4);
}

}  // namespace pellavo::bigEndian
