// The computations under the results views, and the caption style samples.

#include "shorts/panel/ShortsResults.h"

#include "editor/model/ShortInfo.h"
#include "shorts/captions/ShortCaptions.h"
#include "support/Localized.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::shorts {

QString twoDigits(int n) { return QString::asprintf("%02d", n); }

// The split framing is tried first and falls through to the single window when it does not apply
// or the scene has fewer than two layers. An empty 0 × 0 picture gives A = 0; the division further
// down then yields infinity, which the cap turns into d = 1, the whole width.
ThumbFraming thumbFraming(QSize picture, const std::optional<ShortInfo::FaceKey>& face) {
  ThumbFraming f;
  const double A = double(picture.width()) / double(std::max(1, picture.height()));
  // A face narrower than 8 % of the width in a picture clearly wider than tall would be tiny in
  // one 9:16 window, so the scene layout supplies two crops: layer 0 goes above, layer 1 below.
  if (face && face->w < 0.08 && A > 1.2) {
    const StudioScene scene = ShortMaker::layoutScene(*face, 0.0, A, 0.5625);
    if (scene.layers.size() >= 2) {
      f.split = true;
      f.top = scene.layers[0].crop;
      f.bottom = scene.layers[1].crop;
      return f;
    }
  }
  // A 16:9 picture has A ≈ 1.778, so d ≈ 0.316; a picture narrower than 9:16 is capped at its full
  // width.
  f.d = std::min(0.5625 / A, 1.0);
  const double c = f.d / 2;
  const double centre = face ? face->x : 0.5;
  // The centre is held between c and 1 - c so the window never leaves the picture. With d ≈ 0.316,
  // a face at 0.9 is pulled back to 0.842 and x0 becomes 0.684; a face at 0.1 gives x0 = 0.
  f.x0 = std::min(1 - c, std::max(c, centre)) - c;
  return f;
}

namespace {
// One piece of height `box.height()` showing the crop rectangle of the picture stretched over it.
void drawCrop(QPainter& p, const QRectF& box, const QImage& picture, const NRect& crop) {
  if (crop.w <= 0 || crop.h <= 0) return;
  const QRectF source(crop.x * picture.width(), crop.y * picture.height(), crop.w * picture.width(),
                      crop.h * picture.height());
  // The clip must be undone after each piece: the next one intersects with the clip in force, and
  // the two split boxes do not overlap, so the lower piece would vanish.
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.drawImage(box, picture, source);
  p.restore();
}
}  // namespace

void drawFramedThumb(QPainter& p, const QRectF& box, const QImage& picture, const ThumbFraming& f) {
  if (picture.isNull()) return;
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (f.split) {
    // The lower piece takes whatever height remains after the upper 60 %, so the two meet exactly
    // whatever the box's height.
    const double topH = box.height() * 0.6;
    drawCrop(p, QRectF(box.left(), box.top(), box.width(), topH), picture, f.top);
    drawCrop(p, QRectF(box.left(), box.top() + topH, box.width(), box.height() - topH), picture, f.bottom);
  } else {
    drawCrop(p, box, picture, NRect{f.x0, 0, f.d, 1});
  }
  p.restore();
}

QString shareText(const ShortFinder::Candidate& c) {
  QString text = c.postText;
  if (!c.hashtags.isEmpty()) {
    QStringList tags;
    for (const QString& h : c.hashtags) tags << QStringLiteral("#") + h;
    text += QStringLiteral("\n\n") + tags.join(QLatin1Char(' '));
  }
  return text;
}

QString reasonText(const ShortFinder::Candidate& c) {
  if (!c.why.isEmpty()) return c.why;
  const QStringList signals_ = c.signalSummary();
  if (!signals_.isEmpty()) return signals_.join(QStringLiteral(" · "));
  return localized("Konuşma ve ses sinyalleri");
}

QString presetTitle(EditorEdit::CaptionStyle::Preset preset) {
  using P = EditorEdit::CaptionStyle::Preset;
  switch (preset) {
    case P::classic:
      return localized("Klasik");
    case P::bold:
      return localized("Vurgulu");
    case P::clean:
      return localized("Sade");
    case P::box:
      return localized("Kutulu");
  }
  return {};
}

double mapSpan(double mapLength) { return mapLength > 1 ? mapLength : 1; }  // NaN fails the test too

// Ranks follow the order of `results`, and a candidate gives one block per piece. The second piece
// of the third result gets rank 2 and k 1, an id ending in "-1" and the label "03·2".
std::vector<MapBlock> mapBlocks(const std::vector<ShortFinder::Candidate>& results) {
  std::vector<MapBlock> blocks;
  for (size_t i = 0; i < results.size(); ++i) {
    const auto pieces = results[i].pieceRanges();
    for (size_t j = 0; j < pieces.size(); ++j)
      blocks.push_back({results[i].id.toString(QUuid::WithoutBraces) + QStringLiteral("-") + QString::number(j), int(i),
                        results[i], int(j), pieces[j].first, pieces[j].second});
  }
  return blocks;
}

QString blockLabel(const MapBlock& block) {
  if (block.c.pieceRanges().size() < 2) return twoDigits(block.rank + 1);
  return twoDigits(block.rank + 1) + QStringLiteral("·") + QString::number(block.k + 1);
}

double rulerStep(double length) {
  for (double s : {15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
    if (length / s <= 8) return s;
  return 7200;
}

std::vector<double> tickTimes(double length) {
  std::vector<double> ticks;
  // The negated test also catches NaN, and an infinite length would keep the loop below from
  // ending; both get the single tick at 0.
  if (!(length >= 0) || !std::isfinite(length)) return {0};
  const double s = rulerStep(length);
  // Counted by index, so a length that is a multiple of the step gets its exact end.
  for (long i = 0; double(i) * s <= length; ++i) ticks.push_back(double(i) * s);
  return ticks;
}

// On a 1080 × 1920 view this is x 0 to 940 and y 288 to 1440.
QRectF safeRect(QSizeF size) {
  const double top = size.height() * 288 / 1920, bottom = size.height() * 480 / 1920, right = size.width() * 140 / 1080;
  return QRectF(0, top, size.width() - right, size.height() - top - bottom);
}

QRectF posterRect(QSizeF column, const ShortsPoster& poster) {
  const double H = column.height(), W = column.width();
  const double w = H * poster.aspect;
  // Puts the poster's point `cx` at the middle of the column, then clamps so no side is left bare:
  // with W 450 and w 1200, cx 0.5 gives -375, while cx 0.1 would give 105 and becomes 0. A poster
  // narrower than the column starts at its left edge.
  const double x = std::min(0.0, std::max(W / 2 - poster.cx * w, W - w));
  return QRectF(x, 0, w, H);
}

namespace {
// Process-wide: a counter the benches and checks read.
int& renders() {
  static int n = 0;
  return n;
}
}  // namespace

int captionPresetRenders() { return renders(); }

std::optional<QImage> captionPresetPreview(EditorEdit::CaptionStyle::Preset preset, const QString& language) {
  static std::map<std::pair<EditorEdit::CaptionStyle::Preset, QString>, QImage> cache;
  if (const auto it = cache.find({preset, language}); it != cache.end()) return it->second;
  std::vector<SilenceCut::Span> spans;
  int i = 0;
  for (const QString& word : localized("Bu an").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    SilenceCut::Span s;
    s.start = 0.4 * i;
    s.end = 0.4 * (i + 1);
    s.text = word;
    spans.push_back(s);
    ++i;
  }
  if (spans.empty()) return std::nullopt;
  EditorEdit::CaptionStyle style;
  style.hidden = false;
  style.y = 0.65;
  style.scale = 1.0;
  style.accent = EditorEdit::CaptionStyle::Accent::yellow;
  style.upper = preset != EditorEdit::CaptionStyle::Preset::clean;
  style.preset = preset;
  ShortCaptions captions(spans, language, style);
  // Counted before the result is known, so a drawing that yields no picture counts too, while a
  // cache hit does not.
  ++renders();
  // The moment is the middle of the last word: with two words of 0.4 s each it is 0.6, inside 0.4
  // to 0.8.
  const auto frame = captions.drawImage(double(spans.size() - 1) * 0.4 + 0.2, 520, 1920);
  if (!frame || frame->isNull()) return std::nullopt;
  // The band centred on the caption line: 577 up from the bottom edge, 190 high.
  const int fromBottom = int(std::lround((1 - style.y) * 1920 - 95));
  // In a frame 1920 high the band runs from 1153 to 1343, whose middle, 1248, is 0.65 of the
  // height.
  const QImage band = frame->copy(0, frame->height() - fromBottom - 190, 520, 190);
  if (band.isNull()) return std::nullopt;
  // Only a finished picture is kept, so a preset that failed to draw is tried again on the next
  // call.
  cache.emplace(std::pair(preset, language), band);
  return band;
}

}  // namespace pellavo::shorts
