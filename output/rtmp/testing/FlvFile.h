#pragma once
// A tiny FLV reader for tests and benchmarks: the tags of a file made by the
// ffmpeg tool, to feed a publisher before the live encoder exists.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::testing {

struct FlvTag {
  uint8_t type = 0;  // 8 audio, 9 video, 18 script data
  uint32_t timestamp = 0;
  QByteArray body;

  bool isVideo() const { return type == 9; }
  bool isAudio() const { return type == 8; }
  // A coded AVC frame (not a sequence header or an end-of-sequence tag).
  bool isVideoFrame() const { return isVideo() && body.size() > 1 && body[1] == 1; }
  bool keyframe() const { return isVideo() && !body.isEmpty() && (uint8_t(body[0]) >> 4) == 1; }
  // AVC or AAC sequence header.
  bool sequenceHeader() const { return (isVideo() || isAudio()) && body.size() > 1 && body[1] == 0; }
  // Signed composition time of an AVC packet.
  int32_t compositionTime() const;
};

// The tags of an FLV file; empty when the file cannot be read.
std::vector<FlvTag> readFlv(const QString& path);
// The tags of FLV bytes (a recording still being written ends at the last whole tag).
std::vector<FlvTag> parseFlv(const QByteArray& bytes);
// The timestamp of the newest coded video frame a recording holds, in
// milliseconds; none before the first (or when the file cannot be read).
std::optional<uint32_t> lastVideoFrameTime(const QString& path);

}  // namespace pellavo::testing

#include "output/encoder/LiveSink.h"

namespace pellavo::testing {

// Hands the headers of `tags` to the sink, then every frame, paced at the
// tags' timestamps when `paced` (as fast as possible otherwise). Timestamps
// are shifted by `offsetMs`. Returns the number of video frames handed over.
int feedTags(LiveSink& sink, const std::vector<FlvTag>& tags, bool paced, uint32_t offsetMs = 0);
// The metadata body a publisher sends: "@setDataFrame" and the script tag's body.
QByteArray metadataBody(const std::vector<FlvTag>& tags);

}  // namespace pellavo::testing
