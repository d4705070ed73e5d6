#pragma once
// The codec of a network camera feed's access units (Annex B byte streams),
// shared by every path that carries them: the transport-stream demuxer, the
// RTMP ingest and the feed decoder.

#include <QString>

namespace pellavo {

enum class FeedCodec { h264, hevc };

// "h264" or "hevc": the text used in log lines, also the codec library's name.
inline QString feedCodecName(FeedCodec codec) {
  return codec == FeedCodec::hevc ? QStringLiteral("hevc") : QStringLiteral("h264");
}

}  // namespace pellavo
