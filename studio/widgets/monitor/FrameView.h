#pragma once
// A live monitor: shows the newest picture the FrameStore holds for one source
// identifier, scaled to fill the view (cropping the overflow) over black.
// Monitors never subscribe to sources; they read the store on their own
// schedule:
// - pictures the frame engine makes itself ("__…", "scene:…") are refreshed in
//   the store's one shared main-thread pass that the engine asks for after
//   every tick (ViewPass.h);
// - every other source on the view's own refresh timer at the screen's rate
//   (10 per second when the view keeps the last picture).
// A picture older than 1.5 s counts as missing unless the view keeps the last
// one. Each new picture is scaled once (bilinear, straight from the pixel
// buffer) into a view-sized image; paints only copy that image, so a picture
// that does not change costs nothing to show again.

#include "engine/frames/ViewPass.h"
#include "platform/gfx/LookCheck.h"
#include "platform/picture/PictureTexts.h"
#include "platform/picture/PixelBuffer.h"

#include <QList>
#include <QPointF>
#include <QRegion>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace pellavo {

class FrameStore;

class FrameView : public QWidget, private ViewPass::View {
  Q_OBJECT

 public:
  static constexpr double kMaximumAge = 1.5;

  // `store` must outlive the view.
  FrameView(QWidget* parent, FrameStore& store);
  ~FrameView() override;

  const QString& sourceID() const { return sourceID_; }
  void setSourceID(const QString& id);
  bool keepsLast() const { return keepsLast_; }
  void setKeepsLast(bool keep);

  // The picture to show now: the store's newest for sourceID (none when
  // absent or blocked), and without keepsLast only while younger than 1.5 s.
  PixelBufferRef currentFrame() const;
  // Takes currentFrame and repaints when it is another buffer than the one
  // shown; clears to black when there is none. Main thread.
  void refresh();
  // Whether a picture is shown (false: black).
  bool showsPicture() const { return static_cast<bool>(shown_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refreshInPass() override;
  void attach();
  void detach();
  void updateTimerRate();
  void showBuffer(PixelBufferRef buffer);
  void scaleShown(const QSize& target, double ratio);
  // The part of the view that shows pixels where `next` differs from the
  // picture on screen, as its maker noted them; none when unknown.
  std::optional<QRegion> changedRegion(const PixelBuffer& next) const;
  // The places of the view where the shown picture is more than black, 0 to 1
  // across and down (the look check asks).
  QList<QPointF> litPlaces() const;
  // The texts drawn into the shown picture, where the view shows them (the
  // look check asks).
  QList<gfx::DrawnText> drawnTexts() const;

  FrameStore& store_;
  QString sourceID_;
  bool keepsLast_ = false;
  QTimer* link_ = nullptr;  // own refresh, only for external sources while shown
  bool registered_ = false;  // joined the store's shared pass

  // The buffer painted now and its checkout serial (serials, not addresses,
  // tell buffers apart: pools reuse memory). It stays held while it is on
  // screen, as a window system holds the surface it composites, so a repaint
  // after an expose or resize still has its pixels.
  PixelBufferRef shown_;
  uint64_t shownSerial_ = 0;
  // A 4:2:0 picture cannot be painted as it is: it is converted once here.
  QImage converted_;
  // The shown picture at the view's size in device pixels, for serial scaledSerial_.
  QImage scaled_;
  uint64_t scaledSerial_ = 0;
  QSize scaledSource_;  // the size of that picture and the part of it scaled
  QRectF scaledFrom_;
  // The texts drawn into the shown picture, in a look-check run only.
  PictureTextsRef shownTexts_;
};

}  // namespace pellavo
