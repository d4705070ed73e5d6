#pragma once
// Decodes a network camera's H.264 or HEVC access units (Annex B) and puts
// each picture, BGRA, into the frame store under the camera's source
// identifier. Keeps the newest parameter sets and opens a new codec session
// when they are first complete and whenever they change; logs each new
// failure status once. decode() and reset() may come from any thread.

#include "platform/media/FeedCodec.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class Decoder;
class FrameStore;

class VideoDecoder {
 public:
  using Codec = FeedCodec;
  struct Size {
    int width = 0;
    int height = 0;
  };

  // `threads` is the codec's decoding threads.
  VideoDecoder(QString outputID, FrameStore& store, int threads = 2);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // One access unit: NAL units each after a 00 00 01 or 00 00 00 01 start
  // code. `pts` is on the 90 kHz time base.
  void decode(const QByteArray& accessUnit, std::optional<int64_t> pts, Codec codec);
  // Drops the session and the parameter-set key; the sets and counters stay.
  void reset();

  // Set before the first decode(); runs on the decoding thread after each stored picture.
  std::function<void()> onFrame;

  int64_t frameCount() const { return frameCount_; }
  int64_t errorCount() const { return errorCount_; }
  int64_t submitted() const { return submitted_; }
  int lastErr() const { return lastErr_; }
  // How many sessions were opened so far.
  int sessionsMade() const { return sessionsMade_; }
  Size size() const;
  Codec codec() const;

  // Splits an Annex B byte stream into NAL units (without start codes). Bytes
  // before the first start code are dropped; two adjacent start codes give an
  // empty unit; one zero byte before a start code belongs to the start code.
  static std::vector<QByteArray> nalUnits(const QByteArray& bytes);

 private:
  bool prepareSession();
  void resetLocked();
  void fail(int status, const char* what);
  std::vector<int> keyOrder() const;

  const QString outputID_;
  FrameStore& store_;
  const int threads_;

  mutable std::recursive_mutex gate_;
  Codec codec_ = Codec::hevc;
  std::unique_ptr<Decoder> session_;
  bool sessionFresh_ = false;  // the parameter sets still have to go to the new session
  std::map<int, QByteArray> paramSets_;
  QByteArray paramKey_;
  int decoderErrorsSeen_ = 0;

  std::atomic<int64_t> frameCount_{0};
  std::atomic<int64_t> errorCount_{0};
  std::atomic<int64_t> submitted_{0};
  std::atomic<int> lastErr_{0};
  std::atomic<int> sessionsMade_{0};
  mutable std::mutex sizeLock_;
  Size size_;
};

}  // namespace pellavo
