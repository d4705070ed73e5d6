#pragma once
// The caption lab's flicker check: while the whole caption chain runs on a
// file, the caption is drawn as on air every 33 ms and the share of its
// rectangle it covers is watched. A sudden fall while speech is fresh, or a
// stretch with no caption at all after one was seen, is what a viewer sees
// as flicker; both are printed as they happen.

#include "platform/picture/Geometry.h"
#include "platform/picture/Picture.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo {

class CaptionFeed;
class CaptionLayerDrawing;
class PictureRenderer;

// The rules alone, fed one pass at a time; every pass returns the lines to print.
class CaptionFlickerRules {
 public:
  // `textRecent`: the feed holds text updated less than 2 s ago.
  QStringList pass(double elapsed, double coverage, bool textRecent);
  // "yanıp sönme denetimi: ..." at the end of the check.
  QString summary() const;

  int64_t frames() const { return frames_; }
  int64_t drops() const { return drops_; }

 private:
  double prev_ = 0;
  int64_t frames_ = 0;
  int64_t drops_ = 0;
  bool seen_ = false;
  std::optional<double> emptySince_;
};

// Mean alpha of `picture` over `rect` (y up); 0 for no picture or an empty one.
double captionCoverage(const PictureRenderer& context, const std::optional<Picture>& picture, const RectF& rect);

// One flicker check of the audio run, its passes driven by the caller's timer
// on the main thread.
class CaptionFlickerCheck {
 public:
  // Draws and reads `feed`, which outlives the check.
  CaptionFlickerCheck(CaptionFeed& feed, double t0, double duration, double interval, QString folder);
  ~CaptionFlickerCheck();

  // False once the check has run for its duration (the summary is then printed).
  bool pass(double now);

 private:
  CaptionFeed& feed_;
  double t0_;
  double duration_;
  double interval_;
  QString folder_;
  std::unique_ptr<CaptionLayerDrawing> draw_;
  std::unique_ptr<PictureRenderer> context_;
  QUuid layer_ = QUuid::createUuid();
  Picture background_;
  CaptionFlickerRules rules_;
  double lastThumbnail_ = 0;
  int pictures_ = 0;
  double lastPicture_ = 0;
  bool done_ = false;
};

}  // namespace pellavo
