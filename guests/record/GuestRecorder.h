#pragma once
// One separate recording of a guest show: a live guest's picture and voice
// (QuickTime movie, AAC then H.264) or the host's voice alone (MPEG-4
// audio). The file is created at the first usable sample, written in 10 s
// fragments so that a crash loses little, and finished on stop. All writing
// runs on the recorder's own queue "guest-recorder"; the taps only copy.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class AudioEncoder;
class AudioInput;
class GuestVideoSink;
class Muxer;
class VideoEncoder;

class GuestRecorder : public std::enable_shared_from_this<GuestRecorder> {
 public:
  static constexpr int kRate = 48000;
  static constexpr double kMinPictureGap = 0.02;  // at most 50 pictures a second
  static constexpr double kFragment = 10;

  // `fallbackFolder` is used when `folder` is not a folder.
  static std::shared_ptr<GuestRecorder> make(const QString& name, const QString& folder, bool audioOnly,
                                             const QString& fallbackFolder);
  // The free file name the recording takes, at `now` (local time).
  static QString choosePath(const QString& name, const QString& folder, bool audioOnly, const QDateTime& now,
                            const QString& fallbackFolder);
  static QString cleanName(const QString& name);
  ~GuestRecorder();

  // Both taps hold the recorder weakly; handlers already there are replaced.
  void attach(GuestVideoSink& sink, AudioInput& input);
  void attachAudio(AudioInput& input);
  // Finishes the file on the queue and returns at once.
  void stop();
  // Waits until everything queued so far is done (quit, tests).
  void waitIdle();

  const QString& path() const { return path_; }
  bool audioOnly() const { return audioOnly_; }

  // What the taps hand over (any thread).
  void pushVideo(const PixelBufferRef& picture, double time);
  void pushAudio(const float* samples, int64_t frames);

 private:
  GuestRecorder(QString path, bool audioOnly);
  bool prepare(int width, int height);
  void appendVideo(const PixelBufferRef& picture, double time);
  void appendAudio(std::vector<float> samples, double time);
  void encodeAudio(bool last);
  void fail(const QString& why);
  void finish();

  const QString path_;
  const bool audioOnly_;
  SerialQueue queue_{"guest-recorder"};
  // Queue only.
  std::unique_ptr<Muxer> muxer_;
  std::unique_ptr<VideoEncoder> video_;
  std::unique_ptr<AudioEncoder> audio_;
  int videoTrack_ = -1;
  int audioTrack_ = -1;
  int width_ = 0;
  int height_ = 0;
  double t0_ = 0;
  int64_t audioFrames_ = 0;             // frames handed to the file so far
  std::optional<int64_t> audioStart_;   // file position of the first block, in frames
  std::vector<float> pending_;          // frames waiting for a whole encoder block
  int64_t encodedFrames_ = 0;
  double lastVideo_ = 0;
  double lastFragment_ = 0;             // file seconds where the current fragment began
  bool done_ = false;
};

}  // namespace pellavo
