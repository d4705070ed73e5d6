/*
 * Draws a caption feed's layer again on every pass until the set duration is over, and turns each
 * drawing into one number, the mean alpha over its rectangle. The rules compare that number with
 * the one from the pass before and return the lines to print, so passes must come in time order.
 * Along the way some passes also save the caption as a PNG.
 */
#include "speech/captions/lab/CaptionFlicker.h"

#include "platform/picture/PictureRenderer.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"

#include <QImage>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellavo {

namespace {

// A fall below 60 % of the last coverage is a drop; below 0.004 the last
// coverage is too faint for a fall to be seen.
constexpr double kDropShare = 0.6;
constexpr double kDropFloor = 0.004;
// Coverage from here up to kDropFloor counts as a caption on screen, yet too faint to start a
// drop.
constexpr double kEmpty = 0.0005;
constexpr int kPictures = 14;

// The layer's frame (0.12, 0.74, 0.76, 0.22) in a 2560×1440 program, y up.
const RectF kProgram(307.2, 57.6, 1945.6, 316.8);
// Pixels per unit of a 1920 wide layout: 2560 / 1920 here, 384 / 1920 = 0.2 for the preview.
constexpr double kProgramScale = 1.333;
// The same frame in the 384×216 preview the studio draws beside it.
const RectF kThumbnail(46.08, 8.64, 291.84, 47.52);
constexpr double kThumbnailScale = 0.2;

CaptionBox flickerBox() {
  CaptionBox b;
  b.look = CaptionBox::Look::box;
  b.size = 42;
  b.lines = 2;
  b.align = CaptionBox::Align::center;
  // Longer than the 2 s in which text counts as recent, so the normal fade-out after the hold is
  // not taken for a drop.
  b.hold = 4;
  b.background = 0.72;
  b.accent = u"#FFD43B"_s;
  b.show = CaptionBox::Show::translation;
  return b;
}

}  // namespace

// Only neighbouring passes are compared: 0.10 to 0.05 is a drop (below 0.06), while 0.10, 0.07,
// 0.05 is a fade and passes.
QStringList CaptionFlickerRules::pass(double elapsed, double coverage, bool textRecent) {
  QStringList lines;
  if (textRecent) {
    ++frames_;
    if (prev_ > kDropFloor && coverage < kDropShare * prev_) {
      ++drops_;
      lines << QString::asprintf("ANİ DÜŞÜŞ %.2f sn: %.4f → %.4f", elapsed, prev_, coverage);
    }
  }
  if (coverage > kEmpty) {
    seen_ = true;
    if (emptySince_) {
      lines << QString::asprintf("BOŞ EKRAN %.1f → %.1f sn (%.1f sn)", *emptySince_, elapsed, elapsed - *emptySince_);
      emptySince_.reset();
    }
  } else if (seen_ && !emptySince_) {
    // A gap opens only after a caption was seen, and its line comes out when coverage returns.
    emptySince_ = elapsed;
  }
  // Kept even when text is not recent, so the next comparison never uses a stale value.
  prev_ = coverage;
  return lines;
}

QString CaptionFlickerRules::summary() const {
  return u"yanıp sönme denetimi: %1 kare, ani düşüş %2"_s.arg(frames_).arg(drops_);
}

double captionCoverage(const PictureRenderer& context, const std::optional<Picture>& picture, const RectF& rect) {
  if (!picture || picture->isEmpty()) return 0;
  const Picture average = picture->areaAverage(rect);
  const std::vector<float> pixel = context.renderFloats(average, RectF(average.extent().minX(), average.extent().minY(), 1, 1));
  return pixel.size() >= 4 ? double(pixel[3]) : 0;
}

CaptionFlickerCheck::CaptionFlickerCheck(CaptionFeed& feed, double t0, double duration, double interval, QString folder)
    : feed_(feed),
      t0_(t0),
      duration_(duration),
      interval_(interval),
      folder_(std::move(folder)),
      draw_(std::make_unique<CaptionLayerDrawing>(feed)),
      context_(std::make_unique<PictureRenderer>(WorkingSpace::srgb, 2)),
      background_(Picture::color({0.22, 0.26, 0.36, 1}).cropped(RectF(0, 0, 2560, 1440))) {}

// Defined here because the unique_ptr members need the complete types that the header only
// forward-declares.
CaptionFlickerCheck::~CaptionFlickerCheck() = default;

bool CaptionFlickerCheck::pass(double now) {
  if (done_) return false;
  const double elapsed = now - t0_;
  if (elapsed >= duration_) {
    // Later calls return at the top, so the summary is printed once.
    done_ = true;
    std::printf("%s\n", qPrintable(rules_.summary()));
    return false;
  }
  const CaptionBox box = flickerBox();
  // The studio's preview draws the same layer small between program frames;
  // the check does too, so state shared between the two sizes shows up here.
  if (now - lastThumbnail_ > 0.5) {
    (void)draw_->draw(layer_, box, true, std::nullopt, kThumbnail, kThumbnailScale, now);
    lastThumbnail_ = now;
  }
  const std::optional<Picture> caption = draw_->draw(layer_, box, false, std::nullopt, kProgram, kProgramScale, now);
  const double coverage = captionCoverage(*context_, caption, kProgram);
  const CaptionSnapshot s = feed_.snapshot();
  const bool text = !s.segments.isEmpty() || !s.live.isEmpty();
  for (const QString& line : rules_.pass(elapsed, coverage, text && now - s.updated < 2))
    std::printf("%s\n", qPrintable(line));

  if (caption && pictures_ < kPictures && elapsed > 4 && now - lastPicture_ > interval_) {
    ++pictures_;
    // The bottom 520 rows hold the whole caption frame, whose top is at 57.6 + 316.8 = 374.4.
    const QImage image = context_->renderImage(caption->compositedOver(background_).cropped(RectF(0, 0, 2560, 520)),
                                               RectF(0, 0, 2560, 520));
    if (!image.isNull())
      (void)image.save(folder_ + u"/ceviri-canli-%1.png"_s.arg(pictures_, 2, 10, QLatin1Char('0')), "PNG");
    std::printf("%5.2f sn  kare %d\n", elapsed, pictures_);
    lastPicture_ = now;
  }
  return true;
}

}  // namespace pellavo
