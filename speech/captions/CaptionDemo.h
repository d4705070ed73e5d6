#pragma once
// Sample captions while a caption layer's inspector is open, so the layer can
// be judged before anybody speaks. Counts its viewers; yields to real
// captions that changed in the last 8 s.

#include "speech/captions/CaptionTasks.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace pellavo {

class CaptionFeed;

class CaptionDemo : public QObject {
  Q_OBJECT
 public:
  // The studio's is one of its models, over the studio's caption feed.
  explicit CaptionDemo(CaptionFeed& feed, QObject* parent = nullptr);
  ~CaptionDemo() override;

  void start();
  void stop();
  bool running() const { return running_; }
  int users() const { return users_; }

  // The three sentences of the interface language.
  static const QStringList& sentences();

  CaptionScheduler after;                 // none: Qt timers
  std::function<int()> jitterMs;          // none: 0…150 at random

 signals:
  void runningChanged();

 private:
  friend struct CaptionDemoRun;
  CaptionFeed& feed_;
  bool running_ = false;
  int users_ = 0;
  CaptionCancelRef cancel_;
};

}  // namespace pellavo
