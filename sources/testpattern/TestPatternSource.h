#pragma once
// A synthetic camera: an animated 1280×720 picture with the camera's name, a
// "simulation" line and a running clock, put into the frame store about 30
// times a second under the camera's source identifier while it runs. Draws on
// its own queue ("test." + id), timed by the media clock.

#include "platform/SerialQueue.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class FrameStore;
class PixelBufferPool;

class TestPatternSource {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr double kPeriod = 0.033;

  // `store`: where its pictures go, under `id`.
  TestPatternSource(QString id, QString title, QString subtitle, double hue, FrameStore& store);
  ~TestPatternSource();
  TestPatternSource(const TestPatternSource&) = delete;
  TestPatternSource& operator=(const TestPatternSource&) = delete;

  // Does nothing while running; otherwise draws at once and then every 33 ms
  // (or the period set last).
  void start();
  // Draws every `seconds` from now on (a running pattern at once again).
  void setPeriod(double seconds);
  // Stops drawing and takes the picture out of the frame store; start() may follow.
  void stop();
  bool running();

  const QString& id() const { return id_; }
  double hue() const { return hue_; }

  // HSV to RGB, each 0 to 1; the sector is the whole part of 6·hue, modulo 6.
  struct Rgb {
    double r, g, b;
  };
  static Rgb hsv(double hue, double saturation, double value);

 private:
  void drawOne();

  const QString id_;
  const QString title_;
  const QString subtitle_;
  const double hue_;
  FrameStore& store_;
  std::shared_ptr<PixelBufferPool> pool_;
  const double started_;
  double period_ = kPeriod;                    // on queue_ only
  std::optional<SerialQueue::TimerId> timer_;  // on queue_ only
  QImage badge_;                               // on queue_ only
  std::vector<QRect> badgeTiles_;              // of badge_, those holding a mark or a text
  QImage background_;                          // on queue_ only
  QImage lights_[3];                           // on queue_ only
  SerialQueue queue_;                          // last: ends before the fields its work uses
};

}  // namespace pellavo
