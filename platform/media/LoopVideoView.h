#pragma once
// A small view that plays one video file silently and endlessly: the hover
// previews of tiles. Calls are made on the main thread.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace pellavo {

class Player;

class LoopVideoView : public QWidget {
  Q_OBJECT

 public:
  enum class Gravity {
    resizeAspect,      // whole picture, bars where the shapes differ
    resizeAspectFill,  // covers the view, cropping the overflow
    resize,            // stretched to the view
  };

  explicit LoopVideoView(Gravity gravity, QWidget* parent = nullptr);
  ~LoopVideoView() override;

  // Plays `path` from its start; the same path again changes nothing, except
  // after pause(), when it resumes at the time of the picture on screen.
  void play(const QString& path);
  // Ends the player but keeps the path and the picture on screen. Harmless
  // when idle or paused.
  void pause();
  // Back to idle: no player, no path, no picture. Harmless when idle.
  void stop();
  bool paused() const { return paused_; }
  // Stream time of the picture on screen (0 before the first).
  double currentTime() const { return imageTime_; }

  const QString& path() const { return path_; }
  Gravity gravity() const { return gravity_; }
  // For observers and tests: the running player (none when idle), pictures shown so far.
  const Player* player() const { return player_.get(); }
  int64_t framesShown() const { return framesShown_; }
  const QImage& currentImage() const { return image_; }

 signals:
  void frameShown();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void present(uint64_t generation, QImage image, double time);
  void start(double startAt);

  const Gravity gravity_;
  std::unique_ptr<Player> player_;
  QString path_;
  QImage image_;
  uint64_t generation_ = 0;
  int64_t framesShown_ = 0;
  double imageTime_ = 0;
  bool paused_ = false;
};

}  // namespace pellavo
