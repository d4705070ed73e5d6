#pragma once
// Writes the program as it goes on air into one MP4 file: the H.264 frames
// exactly as the live encoder produced them and the program sound, which the
// recorder encodes to AAC itself. The file is a fragmented movie with a new
// fragment at the first keyframe of every 10 seconds, so a run cut short
// still plays up to its last fragment.
//
// The calls come from the encoder's queue and never wait for the disk: a
// writer thread of the recorder's own does all file work, and a frame that
// finds the writer too far behind is dropped and counted.

#include "platform/media/Muxer.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// One encoded H.264 frame with its timing.
struct RecordedVideoFrame {
  QByteArray avcC;       // the stream's decoder configuration; a frame without one is ignored
  QByteArray data;       // NAL units with 4-byte big-endian lengths
  int64_t pts = 0;       // 90 kHz, counted from the encoder's start
  int64_t duration = 0;  // 90 kHz, nominal; the file takes the time to the next frame
  bool keyframe = false;
  int width = 0;
  int height = 0;
  int fps = 0;
};

// What becomes of a file already at a recording's path.
enum class ExistingFile { refuse, replace };

// The one place that creates a movie writer for a file.
Result<std::unique_ptr<Muxer>> makeAssetWriter(const QString& path, const QString& fileType, bool fragmented = false,
                                               ExistingFile existing = ExistingFile::refuse);

class LiveRecorder {
 public:
  using FailureHandler = std::function<void(const QString& text)>;
  using Completion = std::function<void(const Result<void>& status)>;

  static constexpr double kFragmentSeconds = 10.0;
  static constexpr int kAudioKbps = 192;
  // Work the writer may have waiting per track before new input is dropped
  // (about 6 and 8 seconds). A dropped video frame also drops the frames up to
  // the next keyframe, which would not decode without it.
  static constexpr int kVideoBacklog = 180;
  static constexpr int kAudioBacklog = 400;

  // Nothing is created on disk until the first frame. A file already at
  // `path` then fails the recording unless `existing` says to replace it.
  explicit LiveRecorder(QString path, ExistingFile existing = ExistingFile::refuse);
  // Finishes the file if that has not been asked for yet.
  ~LiveRecorder();
  LiveRecorder(const LiveRecorder&) = delete;
  LiveRecorder& operator=(const LiveRecorder&) = delete;

  // Set by the owner before writing starts. Called once, on whichever thread
  // found the failure, never while the recorder's lock is held.
  void setOnFailure(FailureHandler handler);

  void write(const RecordedVideoFrame& frame);
  // `frames` interleaved 48 kHz stereo frames at `position` (48 kHz frames
  // since the encoder's start).
  void writeAudio(const float* samples, int frames, int64_t position);
  // Ends the file. The completion runs on the writer thread once the file is
  // complete, with the writer's final status, or at once (success) when
  // nothing was written.
  void finish(Completion completion = {});

  const QString& path() const;
  bool failed() const;
  bool closed() const;

  // Input dropped because the writer was behind, per track; logged at finish.
  struct Dropped {
    int64_t video = 0;
    int64_t audio = 0;
    bool operator==(const Dropped&) const = default;
  };
  Dropped dropped() const;
  // Seconds on the encoder's timeline of the first frame written; none until
  // the file has begun.
  std::optional<double> firstPTS() const;
  // Pictures handed to the file; once the file is finished, the pictures it holds.
  int64_t videoFrames() const;
  // Frames and chunks waiting for the writer.
  int backlog() const;

 private:
  // Everything the recorder and its writer thread share; the thread keeps it
  // alive until the file is finished, whatever happens to this handle.
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace pellavo
