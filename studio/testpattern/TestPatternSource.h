#pragma once
// A simulated camera: about thirty animated test pictures a second, drawn on
// its own queue and stored in the frame store under its source identifier,
// like a real camera's.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class FrameStore;

class TestPatternSource : public std::enable_shared_from_this<TestPatternSource> {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr double kInterval = 0.033;

  static std::shared_ptr<TestPatternSource> create(QString id, QString title, QString subtitle, double hue,
                                                   FrameStore& store);
  ~TestPatternSource();

  const QString& id() const { return id_; }
  // Draws every 33 ms on absolute deadlines; a running source stays as it is.
  void start();
  // After it returns no picture of this source arrives in the store, and the
  // store holds none for it.
  void stop();
  bool running() const;
  // Timers made over the source's life (a second start of a running source makes none).
  int timersStarted() const;
  // Returns once the work queued so far on the source's queue has run.
  void drainForTesting() { queue_.sync([] {}); }
  // Runs on the queue between drawing a picture and storing it.
  void setBeforePutForTesting(std::function<void()> hook) { beforePut_ = std::move(hook); }

  // One picture at `t` seconds of animation showing `clock`, for the queue and for tests.
  void drawPicture(QImage& target, double t, const QString& clock);
  static QColor hsb(double hue, double saturation, double brightness);
  // The ground's second colour, whose hue wraps past 1.
  static QColor groundEnd(double hue);

 private:
  TestPatternSource(QString id, QString title, QString subtitle, double hue, FrameStore& store);
  void drawFrame();
  const QImage& badge();

  const QString id_;
  const QString title_;
  const QString subtitle_;
  const double hue_;
  FrameStore& store_;
  SerialQueue queue_;
  std::shared_ptr<PixelBufferPool> pool_;
  const double started_;
  QImage badge_;  // queue only
  std::function<void()> beforePut_;

  mutable std::mutex lock_;  // running_, timer_, timers_; held around each put
  bool running_ = false;
  std::optional<SerialQueue::TimerId> timer_;
  int timers_ = 0;
};

}  // namespace pellavo
