#pragma once
// One store item's moving preview, laid over its still picture: a lead view
// plays the real video (muted, looping), any other view a frame strip of small
// pictures decoded once and stepped at 15 a second from one shared timer, so
// that twelve of them cost no decoder while they run. The view stays clear
// until its first picture is ready, then fades in; it takes no mouse events.
// It plays, pauses and stops only when the registry says so.

#include "store/views/media/StoreLive.h"
#include "store/views/media/StorePreviewMedia.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

namespace pellavo {

class LoopVideoView;

// The one timer behind every strip, carousel and wall: it runs only while one
// of them is subscribed, at the fastest rate asked for.
class StoreLiveClock : public QObject {
  Q_OBJECT
 public:
  // The registry's (StoreLive::clock()): one for every moving store view, so the pages animate in
  // step and stop together.
  explicit StoreLiveClock(QObject* parent = nullptr);
  void subscribe(QObject* who, int hertz, std::function<void()> tick);
  void unsubscribe(QObject* who);
  bool running() const;
  int interval() const;

 private:
  void retime();
  struct Entry {
    int hertz;
    std::function<void()> tick;
  };
  QHash<QObject*, Entry> entries_;
  class QTimer* timer_;
};

class StoreLiveView : public QWidget, public StoreLiveSurface {
  Q_OBJECT
 public:
  static constexpr int kStripRate = 15;
  static constexpr int kFadeMilliseconds = 350;

  StoreLiveView(StorePreviewCaches caches, bool lead, QWidget* parent = nullptr);
  ~StoreLiveView() override;

  // A different address stops the view and forgets its video file.
  void setAddress(const std::optional<QString>& address);
  const std::optional<QString>& address() const { return address_; }
  // The still picture's rounded corners, which the preview keeps.
  void setCornerRadius(double radius);

  bool lead() const override { return lead_; }
  bool playing() const override { return playing_; }
  void play() override;
  void pause() override;
  void stop() override;

  // address, "#", pixel width, "x", pixel height (scale 2 outside a shown window).
  QString stripKey() const;
  QSize pixelSize() const;
  // For observers and tests.
  bool loading() const { return loading_; }
  bool shown() const { return shown_; }
  const StoreFrames::StripRef& strip() const { return strip_; }
  const QString& shownKey() const { return shownKey_; }
  int pictureIndex() const;
  LoopVideoView* video() const { return video_; }
  const std::optional<QString>& file() const { return file_; }

 signals:
  void loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void playVideo();
  void playStrip();
  void showStrip(StoreFrames::StripRef strip, const QString& key);
  void reveal();
  void tick();
  qint64 stripMilliseconds() const;
  double opacity() const;

  const StorePreviewCaches caches_;
  const bool lead_;
  std::optional<QString> address_;
  std::optional<QString> file_;
  LoopVideoView* video_ = nullptr;
  StoreFrames::StripRef strip_;
  QString shownKey_;
  bool loading_ = false;
  bool playing_ = false;
  bool shown_ = false;
  double radius_ = 0;
  int lastIndex_ = -1;
  // The strip's own clock: what ran before the last pause, and the running stretch.
  qint64 stripBefore_ = 0;
  QElapsedTimer stripRun_;
  QElapsedTimer fade_;
};

// The view as the icons, media boxes and the item page place it: it fills
// its parent picture and follows its size.
class StoreLiveVideo : public QWidget {
  Q_OBJECT
 public:
  StoreLiveVideo(StorePreviewCaches caches, const std::optional<QString>& address, bool lead, QWidget* parent);
  ~StoreLiveVideo() override;
  void setAddress(const std::optional<QString>& address) { view_->setAddress(address); }
  StoreLiveView* view() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  StoreLiveView* view_;
};

}  // namespace pellavo
