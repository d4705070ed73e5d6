#pragma once
// A sink that writes what it gets into an FLV file on its own queue, so the
// ffmpeg tools can read the stream back as a receiver would.

#include "output/encoder/LiveSink.h"

#include <QFile>
#include <QString>

#include <functional>

#include <memory>
#include <mutex>

namespace pellavo {

class SerialQueue;

class FlvFileSink final : public LiveSink {
 public:
  explicit FlvFileSink(const QString& path);
  ~FlvFileSink() override;

  void setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                  std::optional<QByteArray> metadata) override;
  void setFeedback(FeedbackHandler handler) override;
  void sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) override;
  void sendAudio(uint32_t timestamp, QByteArray packet) override;

  // Waits for the queued writes and closes the file.
  void close();
  int64_t bytesWritten() const;

 private:
  void post(std::function<void()> work);
  void writeTag(uint8_t type, uint32_t timestamp, const QByteArray& body);
  void writeHeadersIfNeeded(uint32_t timestamp);

  QFile file_;
  std::mutex queueLock_;
  std::unique_ptr<SerialQueue> queue_;
  std::optional<QByteArray> video_, audio_, metadata_;
  bool headersWritten_ = false;
  bool videoHeaderChanged_ = false;
  mutable std::mutex lock_;
  int64_t written_ = 0;
};

}  // namespace pellavo
