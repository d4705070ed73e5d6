#pragma once
// Media files that move (animated GIFs, short MP4/MOV/M4V clips) as pictures
// for a moment, for image layers and backgrounds. One process-wide object;
// every call may come from any thread. Failures give no picture and are not
// reported: the renderer then shows a GIF as a still and a video as nothing.

#include "platform/SerialQueue.h"
#include "platform/picture/Picture.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class LiveVideo;
class ExactVideo;

class AnimatedMedia {
 public:
  struct GIF {
    std::vector<Picture> frames;
    std::vector<double> ends;  // end of each frame from the loop's start, increasing
    double total = 0;
    int64_t bytes = 0;
    // The first frame whose end lies after `time` within the loop.
    std::optional<Picture> frameAt(double time) const;
  };
  struct VideoInfo {
    double duration = 0;
    int width = 0;  // upright
    int height = 0;
  };
  // The GIF cache is emptied on a miss while it holds more than this many
  // entries, and before an entry that would take it past kGifBytes.
  static constexpr int kGifEntries = 24;
  static constexpr int64_t kGifBytes = int64_t(1) << 30;
  static constexpr int64_t kGifFramePixels = 48'000'000;
  // A live video unused this long is paused; beyond kPausedVideos paused
  // ones, the longest unused are closed. An exact one unused this long is dropped.
  static constexpr double kUnusedSeconds = 6;
  static constexpr int kPausedVideos = 4;

  // Process-wide: a cache of decoded moving pictures, read from any render thread, since a file is decoded once whichever layer shows it.
  static AnimatedMedia& shared();
  explicit AnimatedMedia(int64_t gifByteLimit = kGifBytes);
  ~AnimatedMedia();
  AnimatedMedia(const AnimatedMedia&) = delete;
  AnimatedMedia& operator=(const AnimatedMedia&) = delete;

  // By the lower-cased extension: mp4, mov and m4v are videos, gif a GIF,
  // anything else gives nothing. Live requests never wait for decoding; a
  // live video's `position` receives the shown picture's time in the file.
  std::optional<Picture> frame(const QString& path, bool exact, double time, double* position = nullptr);
  // The first frame of a video fitted within 1280 × 1280; nothing until the
  // background load has finished.
  std::optional<Picture> poster(const QString& path);
  static std::optional<VideoInfo> videoInfo(const QString& path);
  // The lower-case extensions played as videos.
  static const QStringList& videoSuffixes();
  static bool isVideoFile(const QString& path);

  static std::optional<GIF> decodeGIF(const QString& path);
  // The GIF timing rules on declared delays (seconds, none when missing):
  // which pictures are kept and how long each lasts.
  struct GifPlan {
    std::vector<int> kept;
    std::vector<double> durations;
  };
  static GifPlan planGIF(int width, int height, const std::vector<std::optional<double>>& delays);

  // Waits until the loader's queued work has run (tests, benchmarks).
  void settle();
  int gifDecodes() const;
  int gifCount() const;
  std::shared_ptr<LiveVideo> liveVideo(const QString& path) const;
  int videoCount() const;

 private:
  enum class GifState { ready, loading, still };
  struct GifEntry {
    GifState state = GifState::loading;
    std::shared_ptr<const GIF> gif;
  };
  void storeGIF(const QString& path, std::optional<GIF> gif);
  std::optional<Picture> videoFrame(const QString& path, bool exact, double time, double* position);

  mutable std::mutex lock_;
  QHash<QString, GifEntry> gifs_;
  const int64_t gifByteLimit_;
  int64_t gifBytes_ = 0;
  int gifDecodes_ = 0;
  QHash<QString, std::shared_ptr<LiveVideo>> live_;
  QHash<QString, std::shared_ptr<ExactVideo>> exact_;
  QHash<QString, std::optional<Picture>> posters_;
  SerialQueue loader_;
};

}  // namespace pellavo
