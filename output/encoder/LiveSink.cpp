/*
 * Turns feedback and rendition settings into text, and settings into a hash.
 */
#include "output/encoder/LiveSink.h"

#include <QHashFunctions>

namespace pellavo {

QString toString(LiveFeedback feedback) {
  switch (feedback) {
    case LiveFeedback::congested: return QStringLiteral("congested");
    case LiveFeedback::needKeyframe: return QStringLiteral("needKeyframe");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString LiveEncoderSettings::label() const {
  if (portrait()) return QStringLiteral("%1×%2").arg(width).arg(height);
  return QStringLiteral("%1p").arg(height);
}

size_t qHash(const LiveEncoderSettings& s, size_t seed) noexcept {
  // Covers the fields operator== compares, so equal settings hash alike.
  return qHashMulti(seed, s.width, s.height, s.fps, s.videoKbps, s.audioKbps);
}

}  // namespace pellavo
