#pragma once
// Reads the packets of a container file. Not thread-safe.

#include "platform/media/MediaTypes.h"
#include "support/Result.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct DemuxedPacket {
  int stream = -1;
  EncodedPacket packet;
};

class Demuxer {
 public:
  static Result<std::unique_ptr<Demuxer>> open(const QString& path);
  ~Demuxer();
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  const std::vector<StreamInfo>& streams() const { return streams_; }
  // The index of the main stream of that kind, or -1.
  int bestStream(MediaKind kind) const;
  // Seconds; negative when the container does not say.
  double duration() const;

  // The next packet of any stream; none at the end of the file.
  Result<std::optional<DemuxedPacket>> read();
  // To the keyframe at or before `seconds` of the given stream (or the file).
  Result<void> seek(double seconds, int stream = -1);
  // To the stream's sample at or before `dts` (stream ticks), keyframe or
  // not: where a reader that shares the demuxer left off.
  Result<void> seekToSample(int64_t dts, int stream);
  // Whether the container indexes every sample (the MP4 family), so that
  // `seekToSample` lands on the very sample.
  bool indexesEverySample() const;
  // Files opened so far by this process, for tests that bound the opens.
  static int openedSoFar();
  // Seconds of the stream's last keyframe at or before `seconds` as far as
  // the container's index knows; none without an index entry.
  std::optional<double> keyframeAtOrBefore(double seconds, int stream) const;
  // Whether the stream can be read as its container describes it, judged
  // from the container's index and the times of its first packets: a
  // failure when its pictures or sound lie past the end of the file (a file
  // cut short) or its times run backwards or outside the stream's span (a
  // damaged index, which no seek can be trusted on). In an MP4 or QuickTime
  // file its decoding times must also rise strictly (a time-to-sample table
  // that repeats a time), its first picture must be a keyframe (the sync
  // table), and no two samples of the file may share bytes (sizes, chunk
  // offsets or the sample-to-chunk map that put samples where others lie).
  // Reads packets: seek before reading on.
  Result<void> checkStream(int stream);
  // Whether a time of the stream (seconds) lies so far outside its span that
  // its tables must be damaged.
  bool outsideSpan(int stream, double seconds) const;
  // The failure of a stream whose times cannot be trusted, for its readers too.
  static Failure damagedTimes();
  // The failure of a file cut off before its end.
  static Failure incompleteFile();
  // The failure of a file whose sample tables put samples where none can be.
  static Failure damagedTables();

 private:
  struct Impl;
  Demuxer();

  std::vector<StreamInfo> streams_;
  std::unique_ptr<Impl> impl_;
  bool layoutChecked_ = false;  // the file's samples are checked once, with the first stream
};

}  // namespace pellavo
