#pragma once
// The texts of system and TLS errors, as the connections report them.

#include <QString>

#include <cstring>

namespace pellavo::rtmp {

inline QString errnoText(int err) {
  char buf[256];
  // GNU strerror_r returns the text (possibly a static one).
  return QString::fromLocal8Bit(strerror_r(err, buf, sizeof buf));
}

}  // namespace pellavo::rtmp
