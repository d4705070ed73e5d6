/*
 * Draws the timeline as a row of cached images and scrolls, zooms and repaints them inside a
 * scroll area. Edits, theme changes and late thumbnails take tiles out of valid_, ensureTiles
 * redraws those near the visible range, and paint puts the cached images under the playhead and
 * the drag feedback. Geometry changes go through relayout, which sets the scroll range and offset
 * before choosing between stretching the old tiles and rendering new ones. Document signals are
 * gathered into one queued call, and the scroll view turns wheel, pinch and drop events into calls
 * on the canvas. The hashes and sets are touched on the main thread only.
 */
#include "editor/timeline/TimelineCanvas.h"

#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/TimelineDrops.h"
#include "editor/timeline/TimelineViewport.h"
#include "platform/MainThread.h"

#include <QGestureEvent>
#include <QImageReader>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo {

using namespace timeline;

TimelineCanvas::TimelineCanvas(EditorDocument& doc, EditorPlayer* player, TimelineViewport& viewport,
                               TimelineScrollView& view, EditorEffects& effects)
    : doc_(doc), player_(player), viewport_(viewport), view_(view), colors_(TimelineColors::make(true)) {
  clock_.start();
  drops_ = std::make_unique<TimelineDrops>(*this, doc, *view.viewport(), effects);
  // Starting from the document's current zoom and revision keeps the first relayout from being
  // taken for a zoom gesture.
  appliedZoom_ = doc.zoom();
  appliedRevision_ = doc.timelineRevision();
  settle_.setSingleShot(true);
  settle_.setInterval(90);
  connect(&settle_, &QTimer::timeout, this, &TimelineCanvas::renderCrisp);
  tick_.setTimerType(Qt::PreciseTimer);
  tick_.setInterval(16);
  connect(&tick_, &QTimer::timeout, this, &TimelineCanvas::frameTick);
  fade_.setDuration(200);
  fade_.setStartValue(1.0);
  fade_.setEndValue(0.0);
  fade_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { view_.viewport()->update(); });
  connect(&fade_, &QVariantAnimation::finished, this, [this] { fadeFrom_ = QPixmap(); });
  // The viewport object keeps these callbacks and may outlive the canvas, so they hold a guarded
  // pointer and do nothing once it is gone.
  QPointer<TimelineCanvas> self(this);
  viewport.scrollTo = [self](double x) {
    if (self) self->scrollTo(x);
  };
  viewport.fit = [self] {
    if (self) self->fit();
  };
  for (auto signal : {&EditorDocument::viewChanged, &EditorDocument::selectionChanged,
                      &EditorDocument::timelineRevisionChanged})
    connect(&doc, signal, this, &TimelineCanvas::scheduleDocumentChange);
}

TimelineCanvas::~TimelineCanvas() { *alive_ = false; }

double TimelineCanvas::now() const { return double(clock_.nsecsElapsed()) / 1e9; }

double TimelineCanvas::renderScale() const {
  const double r = view_.viewport()->devicePixelRatioF();
  return r > 0 ? r : 2;
}

double TimelineCanvas::visibleMinX() const { return view_.horizontalScrollBar()->value(); }
double TimelineCanvas::visibleWidth() const { return view_.viewport()->width(); }
double TimelineCanvas::timeAt(double x) const { return timeline::timeAt(x, doc_.zoom(), doc_.duration()); }
double TimelineCanvas::xAt(double t) const { return timeline::xAt(t, doc_.zoom()); }

// The width leaves empty room after the end: 40% of the view, but at least 60 points. A view 800
// wide gets a tail of 320, one 100 wide gets 60.
double TimelineCanvas::computeContentWidth() const {
  const double tail = std::max(0.4 * visibleWidth(), 60.0);
  return doc_.duration() * doc_.zoom() + kPad + tail;
}

void TimelineCanvas::update(const std::vector<TimelineLane>& lanes, bool dark, std::shared_ptr<EditorThumbs> thumbs,
                            const TimelinePeaks& peaks) {
  bool changed = false;
  if (lanes != lanes_) {
    // A new lane set cross-fades from the picture of the old one; the first set simply appears.
    if (!lanes_.empty() && view_.isVisible() && view_.viewport()->width() > 0) {
      // The grab has to come before lanes_ is replaced, because it paints the viewport through
      // paint and must still show the old lanes.
      fadeFrom_ = view_.viewport()->grab();
      fade_.stop();
      fade_.start();
    }
    lanes_ = lanes;
    changed = true;
  }
  if (dark != colors_.dark) {
    colors_ = TimelineColors::make(dark);
    changed = true;
  }
  if (thumbs != thumbs_) {
    thumbs_ = std::move(thumbs);
    changed = true;
  }
  // Runs after lanes_ is replaced because the thumbnail size comes from the height of the scenes
  // lane.
  configureThumbs();
  // Peaks are compared by pointer, not by content, so a caller has to hand over a new vector for
  // changed samples to be noticed.
  bool peaksChanged = peaks.size() != peaks_.size();
  for (auto it = peaks.begin(); !peaksChanged && it != peaks.end(); ++it) {
    auto found = peaks_.constFind(it.key());
    peaksChanged = found == peaks_.constEnd() || found->get() != it->get();
  }
  if (peaksChanged) peaks_ = peaks;
  if (!peaksChanged && !changed) return;
  QStringList names;
  for (const EditorMomentClip& m : doc_.timeline().momentClips)
    if (!names.contains(m.symbol)) names << m.symbol;
  TimelineColors::prewarmSymbols(names, colors_);
  // Clearing valid_ leaves the old images in tiles_, so a tile that is not redrawn at once still
  // shows its last picture instead of a hole.
  valid_.clear();
  waitingThumbs_.clear();
  ensureTiles();
  view_.viewport()->update();
}

void TimelineCanvas::viewResized() {
  relayout();
}

void TimelineCanvas::viewScrolled() {
  ensureTiles();
  syncViewport();
  view_.viewport()->update();
}

// Brings scroll range, offset, tiles and playhead in line with the document's zoom and length and
// the view's size. An anchor set by the caller is used up here: its time lands at its view x again
// under the new zoom.
void TimelineCanvas::relayout() {
  const double vw = visibleWidth();
  const double W = std::max(computeContentWidth(), vw);
  const double zoom = doc_.zoom();
  // Only a pure zoom may stretch the old tiles. With a new revision, or a resize at the same zoom,
  // their content or height may be wrong, so they are rendered anew.
  const bool zoomOnly = zoom != appliedZoom_ && doc_.timelineRevision() == appliedRevision_;
  appliedZoom_ = zoom;
  appliedRevision_ = doc_.timelineRevision();
  const double t = now();
  bool stretch = false;
  if (zoomOnly) {
    // Zoom steps less than 90 ms apart count as one gesture, which gets a sharp render at most
    // about every 150 ms. Steps at 0, 60, 120 and 180 ms after a pause render sharp, stretch,
    // stretch, and render sharp again.
    if (renderedZoom_ > 0 && t - lastZoomChange_ < 0.09) stretch = t - lastCrisp_ < 0.15;
    lastZoomChange_ = t;
  }
  if (stretch) stretched_ = true;
  const bool widthChanged = W != contentW_;
  contentW_ = W;
  QScrollBar* bar = view_.horizontalScrollBar();
  {
    const QSignalBlocker block(bar);  // the anchor below decides the offset
    bar->setRange(0, int(std::ceil(std::max(W - vw, 0.0))));
    bar->setPageStep(int(vw));
    bar->setSingleStep(24);
  }
  // The range is set before this, since the bar would clamp the new value to the old range. The
  // offset must also be final before renderCrisp, which picks its tiles from it. With signals
  // blocked viewScrolled does not run, hence the explicit syncViewport and repaint at the end.
  if (anchor_) {
    const auto [at, viewX] = *anchor_;
    anchor_.reset();
    const double x = kPad + at * zoom;
    const QSignalBlocker block(bar);
    bar->setValue(int(std::lround(std::min(std::max(W - vw, 0.0), std::max(x - viewX, 0.0)))));
  }
  if (stretch) {
    // Each stretched step restarts the 90 ms timer, so the sharp render comes once the steps stop.
    settle_.start();
  } else {
    renderCrisp();
  }
  (void)widthChanged;
  updatePlayhead(true);
  syncViewport();
  view_.viewport()->update();
}

void TimelineCanvas::renderCrisp() {
  settle_.stop();
  stretched_ = false;
  renderedZoom_ = doc_.zoom();
  lastCrisp_ = now();
  // The images go as well as their valid marks: their positions belong to the previous zoom and
  // would be wrong beside new tiles.
  tiles_.clear();
  valid_.clear();
  waitingThumbs_.clear();
  ensureTiles();
  view_.viewport()->update();
}

// Renders the invalid tiles from one tile before the visible range to one after it, and drops
// those further than two more tiles away. With 512-point tiles, an offset of 1000 and a width of
// 800, tiles 0 to 4 are drawn and up to 6 are kept, so small scrolls back and forth cost nothing.
void TimelineCanvas::ensureTiles() {
  const double w = contentW_, h = view_.viewport()->height();
  // While stretched, the cached tiles are in the old zoom's coordinates; one drawn now at the new
  // zoom would be scaled a second time by paint.
  if (w <= 0 || h <= 0 || visibleWidth() <= 0 || stretched_) return;
  const double minX = visibleMinX(), maxX = minX + visibleWidth();
  const int first = int(std::floor((minX - kTileW) / kTileW));
  const int last = int(std::floor((maxX + kTileW) / kTileW));
  const int lo = std::max(first, 0);
  // The minus one keeps a width that is an exact multiple of the tile width from adding an empty
  // last tile: 1024 points end at tile 1, not 2.
  const int end = int(std::floor(std::max(w - 1, 0.0) / kTileW));
  for (int i : tiles_.keys())
    if (i < lo - 2 || i > std::min(last + 2, end)) {
      tiles_.remove(i);
      valid_.remove(i);
      waitingThumbs_.remove(i);
    }
  bool drew = false;
  for (int i = lo; i <= std::min(last, end); ++i)
    if (!valid_.contains(i)) {
      renderTile(i);
      drew = true;
    }
  if (drew) view_.viewport()->update();
}

void TimelineCanvas::renderTile(int i) {
  const double t0 = now();
  const double x0 = kTileW * i;
  const double w = std::min(contentW_ - x0, kTileW), h = view_.viewport()->height();
  const auto count = [&] {
    const double ms = (now() - t0) * 1000;
    ++tileStats_.count;
    tileStats_.totalMs += ms;
    tileStats_.maxMs = std::max(tileStats_.maxMs, ms);
  };
  if (w <= 0 || h <= 0) return count();
  const double scale = renderScale();
  tilesScale_ = scale;
  QImage img(int(std::ceil(w * scale)), int(std::ceil(h * scale)), QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return count();  // stays invalid and is tried again
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  // Emptied before the drawing and read after it, so the keys found here belong to this tile
  // alone. They become its waitingThumbs_ entry, which later decides whether an arriving thumbnail
  // redraws it.
  missing_.clear();
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin so that drawTile can work in content coordinates whatever the tile.
    p.translate(-x0, 0);
    drawTile(p, QRectF(x0, 0, w, h));
  }
  tiles_.insert(i, img);
  valid_.insert(i);
  if (!missing_.isEmpty())
    waitingThumbs_.insert(i, missing_);
  else
    waitingThumbs_.remove(i);
  count();
}

// The ends may come in either order. Tiles outside the range ensureTiles draws just lose their
// valid mark and are redrawn when scrolled near.
void TimelineCanvas::invalidateRange(double x1, double x2) {
  const int a = int(std::floor(std::min(x1, x2) / kTileW)), b = int(std::floor(std::max(x1, x2) / kTileW));
  for (int i = a; i <= b; ++i) valid_.remove(i);
  ensureTiles();
}

void TimelineCanvas::markDirty(double x1, double x2) {
  // Ranges marked between two ticks merge into one that spans them all, gaps included, so a drag
  // that reports many moves costs one redraw per tick.
  if (pendingDirty_)
    pendingDirty_ = {std::min({pendingDirty_->first, x1, x2}), std::max({pendingDirty_->second, x1, x2})};
  else
    pendingDirty_ = {std::min(x1, x2), std::max(x1, x2)};
}

void TimelineCanvas::frameTick() {
  if (pendingDirty_) {
    const auto range = *pendingDirty_;
    pendingDirty_.reset();
    invalidateRange(range.first, range.second);
  }
  updatePlayhead(false);
  if (!player_ || player_->rate() == 0) return;
  const double px = kPad + doc_.playhead() * doc_.zoom();
  const double minX = visibleMinX();
  // During playback the view jumps rather than glides: once the playhead is within 40 points of
  // the right edge, or left of the view, it is put 60 points from the left edge. In a view 800
  // wide at offset 1000 that happens past x 1760.
  if (px > minX + visibleWidth() - 40 || px < minX) scrollTo(px - 60);
}

void TimelineCanvas::updatePlayhead(bool force) {
  const double x = kPad + doc_.playhead() * doc_.zoom();
  if (!force && std::abs(x - lastPlayheadX_) <= 0.1) return;
  const double old = lastPlayheadX_;
  lastPlayheadX_ = x;
  const double minX = visibleMinX(), h = view_.viewport()->height();
  // Repaints two strips, where the playhead was and where it is now. Each is 14 points wide to
  // cover the 11-point head, and the initial -1 is skipped because nothing was drawn there.
  for (double at : {old, x})
    if (at >= 0) view_.viewport()->update(QRectF(at - minX - 7, 0, 14, h).toAlignedRect());
}

void TimelineCanvas::syncViewport() {
  const double minX = visibleMinX(), w = visibleWidth();
  if (std::abs(viewport_.offset() - minX) > 0.5) viewport_.setOffset(minX);
  if (std::abs(viewport_.width() - w) > 0.5) viewport_.setWidth(w);
}

void TimelineCanvas::setZoom(double z) {
  z = std::clamp(z, kMinZoom, kMaxZoom);
  if (z != doc_.zoom()) {
    doc_.setZoom(z);
    relayout();
  } else {
    // At a zoom limit nothing is laid out, so the anchor has to be dropped here or a later,
    // unrelated relayout would jump to it.
    anchor_.reset();
  }
}

void TimelineCanvas::scrollTo(double x) {
  const double limit = std::max(contentW_ - visibleWidth(), 0.0);
  view_.horizontalScrollBar()->setValue(int(std::lround(std::min(std::max(x, 0.0), limit))));
}

// Picks the zoom that shows the whole duration with 60 points spare at the right. With 900 points
// available, 30 seconds give 30 points per second; anything under one second is treated as one
// second. The anchor puts time 0 back at the left pad, which means offset 0.
void TimelineCanvas::fit() {
  const double w = visibleWidth();
  if (w <= 0) return;
  const double available = w - kPad - 60;
  const double d = doc_.duration();
  const double zoom = d >= 1 ? available / d : available;
  anchor_ = std::make_pair(0.0, kPad);
  setZoom(std::max(zoom, kMinZoom));
}

// x is in content coordinates, and the time under it stays under the pointer. The exponential
// makes steps add up, so equal steps in and out cancel: one mouse notch is 0.125, a factor of
// about 1.13.
void TimelineCanvas::wheelZoom(double x, double steps) {
  const double zoom = doc_.zoom();
  const double t = std::clamp((x - kPad) / zoom, 0.0, doc_.duration());
  anchor_ = std::make_pair(t, x - visibleMinX());
  setZoom(std::exp(steps) * zoom);
}

void TimelineCanvas::pinchZoom(double x, double magnification) {
  const double zoom = doc_.zoom();
  const double t = std::clamp((x - kPad) / zoom, 0.0, doc_.duration());
  anchor_ = std::make_pair(t, x - visibleMinX());
  setZoom((1 + magnification) * zoom);
}

void TimelineCanvas::labZoomAtCentre(double factor) {
  const double zoom = doc_.zoom();
  const double mid = visibleMinX() + visibleWidth() / 2;
  anchor_ = std::make_pair(std::clamp((mid - kPad) / zoom, 0.0, doc_.duration()), visibleWidth() / 2);
  setZoom(factor * zoom);
}

// The first value is the shift paint applies to stretched tiles. The second sets the centre of the
// line, after snapping, against the playhead's exact x, so a part of up to half a point is plain
// rounding.
std::pair<double, double> TimelineCanvas::labProbe() const {
  const double s = stretched_ && renderedZoom_ > 0 ? doc_.zoom() / renderedZoom_ : 1;
  const double lineX = std::round(lastPlayheadX_ - 0.75) + 0.75;
  return {stretched_ ? (1 - s) * kPad : 0.0, lineX - (kPad + doc_.playhead() * doc_.zoom())};
}

void TimelineCanvas::scheduleDocumentChange() {
  if (changePending_) return;
  changePending_ = true;
  QPointer<TimelineCanvas> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        // Cleared before the work, so a signal raised while the change is applied queues another
        // pass instead of being lost.
        self->changePending_ = false;
        self->applyDocumentChange();
      },
      Qt::QueuedConnection);
}

// Sums up the selection, tool and in and out points as text, so that a signal which changed none
// of them leaves the tiles alone. Items are sorted so selection order does not matter, 17 digits
// tell any two doubles apart, and a dash keeps an unset point distinct from 0.
QString TimelineCanvas::drawnStateKey() const {
  QStringList items;
  for (const EditorItem& it : doc_.selection())
    items << QString::number(int(it.kind)) + it.id.toString() + it.text + QString::number(it.index);
  items.sort();
  const auto point = [](std::optional<double> t) { return t ? QString::number(*t, 'g', 17) : QStringLiteral("-"); };
  return items.join(QLatin1Char(',')) + QLatin1Char('|') + QString::number(int(doc_.tool())) + QLatin1Char('|') +
         point(doc_.inPoint()) + QLatin1Char('|') + point(doc_.outPoint());
}

void TimelineCanvas::applyDocumentChange() {
  const double zoom = doc_.zoom();
  const int rev = doc_.timelineRevision();
  if (rev != appliedRevision_) configureThumbs();
  if (zoom == appliedZoom_ && rev == appliedRevision_) {
    if (drawnStateKey() == drawnState_) return;
    valid_.clear();
    waitingThumbs_.clear();
    ensureTiles();
    return;
  }
  // The zoom was changed by someone other than the canvas's own zoom methods. What is on screen
  // still follows appliedZoom_, so positions are worked out with it: a visible playhead keeps its
  // place in the view, otherwise the time at the centre does.
  if (zoom != appliedZoom_ && !anchor_) {
    const double px = kPad + doc_.playhead() * appliedZoom_;
    const double minX = visibleMinX(), w = visibleWidth();
    if (px >= minX && px <= minX + w)
      anchor_ = std::make_pair(doc_.playhead(), px - minX);
    else
      anchor_ = std::make_pair(std::clamp((minX + w / 2 - kPad) / appliedZoom_, 0.0, doc_.duration()), w / 2);
  }
  relayout();
}

double TimelineCanvas::thumbAspect() const {
  const QSize out = doc_.output();
  const double r = out.height() >= 1 ? double(out.width()) / out.height() : double(out.width());
  return std::clamp(r, 0.5, 2.4);
}

// Asks for thumbnails in device pixels at the scenes lane's height. A lane of 40 points at scale 2
// with 16:9 output gives 142 × 80.
void TimelineCanvas::configureThumbs() {
  const auto scenes = laneIndex(lanes_, TimelineLane::Kind::scenes);
  if (!scenes) return;
  const double scale = renderScale();
  const int ph = int(std::lround(lanes_[size_t(*scenes)].height * scale));
  const int pw = int(std::lround(thumbAspect() * ph));
  if (thumbs_) thumbs_->configure(QStringLiteral("sRGB"), QSize(pw, ph));
  for (const auto& t : mediaThumbs_) t->configure(QStringLiteral("sRGB"), QSize(pw, ph));
}

// Creates the thumbnails of a media item on first use; the map owns them and the caller gets a
// bare pointer. A null answer is not stored, so the item is looked up again next time.
EditorThumbs* TimelineCanvas::thumbsFor(const QUuid& media) {
  if (auto found = mediaThumbs_.constFind(media); found != mediaThumbs_.constEnd()) return found->get();
  const auto item = doc_.mediaItem(media);
  if (!item || qEnvironmentVariableIsSet("PELLAVO_NOTHUMBS") || !item->hasVideo) return nullptr;
  // The number comes from the map's size, so removing entries would let two items share one.
  auto thumbs = std::make_shared<EditorThumbs>(item->path, int(mediaThumbs_.size()) + 1,
                                               double(item->width) / double(std::max<int64_t>(item->height, 1)));
  mediaThumbs_.insert(media, thumbs);
  if (const auto scenes = laneIndex(lanes_, TimelineLane::Kind::scenes)) {
    const double scale = renderScale();
    const int ph = int(std::lround(lanes_[size_t(*scenes)].height * scale));
    thumbs->configure(QStringLiteral("sRGB"), QSize(int(std::lround(thumbAspect() * ph)), ph));
  }
  return thumbs.get();
}

void TimelineCanvas::thumbnailArrived(int64_t key) {
  arrived_.insert(key);
  if (thumbRedrawPending_) return;
  thumbRedrawPending_ = true;
  QPointer<TimelineCanvas> self(this);
  // The timer is not restarted by later arrivals, so a steady stream still shows up about every 60
  // ms instead of waiting for a pause.
  QTimer::singleShot(60, this, [self] {
    if (self) self->refreshArrivedThumbnails();
  });
}

void TimelineCanvas::refreshArrivedThumbnails() {
  thumbRedrawPending_ = false;
  const QSet<int64_t> keys = std::exchange(arrived_, {});
  bool any = false;
  for (auto it = waitingThumbs_.begin(); it != waitingThumbs_.end(); ++it)
    if (it->intersects(keys)) {
      valid_.remove(it.key());
      any = true;
    }
  // Must stay after the loop, because rendering changes waitingThumbs_ while the loop would be
  // walking it.
  if (any) ensureTiles();
}

// Gives the cached poster, or nothing while one is being loaded; photoLoading_ keeps repeated
// draws from starting a second load. The worker uses just its copies of id and path, and the
// canvas is reached again on the main thread if it still exists.
std::optional<QImage> TimelineCanvas::photoPoster(const QUuid& id, const QString& path) {
  if (auto found = photoPosters_.constFind(id); found != photoPosters_.constEnd()) return *found;
  if (photoLoading_.contains(id)) return std::nullopt;
  photoLoading_.insert(id);
  QPointer<TimelineCanvas> self(this);
  QThreadPool::globalInstance()->start([self, id, path] {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling is set before the read so that a large photo need not be kept at full size: 4000 ×
    // 3000 becomes 240 × 180. The box is square, so a rotation applied by the auto transform does
    // not change the limit.
    if (size.isValid() && std::max(size.width(), size.height()) > 240)
      reader.setScaledSize(size.scaled(240, 240, Qt::KeepAspectRatio));
    QImage image = reader.read();
    onMain([self, id, image = std::move(image)] {
      if (self) self->posterLoaded(id, image);
    });
  });
  return std::nullopt;
}

void TimelineCanvas::posterLoaded(const QUuid& id, const QImage& image) {
  photoLoading_.remove(id);
  if (image.isNull()) return;  // the next request tries again
  photoPosters_.insert(id, image);
  // Nothing records which tiles wait for a poster, so they all become invalid.
  valid_.clear();
  waitingThumbs_.clear();
  ensureTiles();
}

void TimelineCanvas::setTicking(bool on) {
  if (on)
    tick_.start();
  else
    tick_.stop();
}

void TimelineCanvas::paint(QPainter& p) {
  const double minX = visibleMinX();
  // A window moved to a screen of another pixel ratio: every tile again at the new one.
  if (!tiles_.isEmpty() && renderScale() != tilesScale_) {
    tilesScale_ = renderScale();
    configureThumbs();
    valid_.clear();
    waitingThumbs_.clear();
  }
  if (valid_.isEmpty() && !stretched_) ensureTiles();
  p.save();
  p.translate(-minX, 0);
  if (stretched_ && renderedZoom_ > 0) {
    const double s = doc_.zoom() / renderedZoom_;
    // Scales about the left pad, which does not grow with zoom. A time drawn at kPad + t × old
    // zoom lands at kPad + t × new zoom, while a plain scale would move the pad too.
    p.translate((1 - s) * kPad, 0);
    p.scale(s, 1);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  for (auto it = tiles_.constBegin(); it != tiles_.constEnd(); ++it)
    p.drawImage(QPointF(kTileW * it.key(), 0), *it);
  p.restore();
  if (!fadeFrom_.isNull() && fade_.state() == QAbstractAnimation::Running) {
    p.save();
    p.setOpacity(fade_.currentValue().toDouble());
    p.drawPixmap(0, 0, fadeFrom_);
    p.restore();
  }
  if (interaction_) interaction_->paintFeedback(p);
  // The playhead: a 1.5-point line and its 11 × 12 head, low in the ruler
  // among the ticks: higher, it hid the time written beside a tick it stood on.
  if (lastPlayheadX_ >= 0) {
    const double x = lastPlayheadX_ - minX;
    const double h = view_.viewport()->height();
    p.save();
    // The line's left edge is snapped to a whole content point so it does not shimmer while
    // moving: a playhead at 100 fills 99 to 100.5.
    p.fillRect(QRectF(std::nearbyint(lastPlayheadX_ - 0.75) - minX, 0, 1.5, h), colors_.ink);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors_.ink);
    p.drawRoundedRect(QRectF(x - 5.5, kRulerH - 12, 11, 12), 3, 3);
    p.restore();
  }
  drops_->paint(p, minX);
  if (interaction_) interaction_->paintOverPlayhead(p);
}

void TimelineCanvas::redrawAll() {
  valid_.clear();
  waitingThumbs_.clear();
  ensureTiles();
  view_.viewport()->update();
}

double TimelineCanvas::viewHeight() const { return view_.viewport()->height(); }

// The scroll view.

TimelineScrollView::TimelineScrollView(EditorDocument& doc, EditorPlayer* player, TimelineViewport& shared,
                                       EditorEffects& effects, QWidget* parent)
    : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  viewport()->setMouseTracking(true);
  viewport()->grabGesture(Qt::PinchGesture);
  viewport()->setAcceptDrops(true);
  // Made last, since the canvas reads the viewport at once. Events can arrive before this, which
  // is why several handlers check canvas_ first.
  canvas_ = std::make_unique<TimelineCanvas>(doc, player, shared, *this, effects);
}

TimelineScrollView::~TimelineScrollView() = default;

void TimelineScrollView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  canvas_->paint(p);
}

void TimelineScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (canvas_) canvas_->viewResized();
}

void TimelineScrollView::scrollContentsBy(int, int) {
  if (canvas_) canvas_->viewScrolled();
}

void TimelineScrollView::wheelEvent(QWheelEvent* event) {
  const bool precise = !event->pixelDelta().isNull();
  const double dx = precise ? event->pixelDelta().x() : event->angleDelta().x() / 120.0;
  const double dy = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
  const double x = event->position().x() + canvas_->visibleMinX();
  // With a modifier the wheel zooms. Touchpad pixels and wheel notches are brought to one scale,
  // so 15 pixels equal one notch of 0.125.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    // Alt turns a wheel's delta sideways in Qt; take whichever axis carries it.
    const double d = std::abs(dy) >= std::abs(dx) ? dy : dx;
    canvas_->wheelZoom(x, precise ? d / 120 : d * 0.125);
    event->accept();
    return;
  }
  // The timeline has no vertical scrolling, so a mostly vertical wheel moves it sideways, 24
  // points per notch. Other movement goes to the base class.
  if (std::abs(dy) > 1.2 * std::abs(dx)) {
    canvas_->scrollTo(canvas_->visibleMinX() - dy * (precise ? 1 : 24));
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

bool TimelineScrollView::viewportEvent(QEvent* event) {
  if (!canvas_) return QAbstractScrollArea::viewportEvent(event);  // events while the view is being made
  // The interaction sees events first and can consume them; paint events are kept from it so that
  // it cannot stop the canvas from drawing.
  if (event->type() != QEvent::Paint && canvas_->interaction() && canvas_->interaction()->viewportEvent(event))
    return true;
  if (event->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(event);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      canvas_->pinchZoom(g->position().x() + canvas_->visibleMinX(), g->value());
      return true;
    }
  }
  if (event->type() == QEvent::Gesture) {
    auto* g = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
      const QPointF at = viewport()->mapFromGlobal(pinch->centerPoint().toPoint());
      // pinchZoom takes the change, not the factor: a scale of 1.1 is passed as 0.1.
      canvas_->pinchZoom(at.x() + canvas_->visibleMinX(), pinch->scaleFactor() - 1);
      g->accept(pinch);
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TimelineScrollView::dragEnterEvent(QDragEnterEvent* event) { canvas_->drops().dragEnter(*event); }
void TimelineScrollView::dragMoveEvent(QDragMoveEvent* event) { canvas_->drops().dragMove(*event); }
void TimelineScrollView::dragLeaveEvent(QDragLeaveEvent*) { canvas_->drops().dragLeave(); }
void TimelineScrollView::dropEvent(QDropEvent* event) { canvas_->drops().drop(*event); }

void TimelineScrollView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // The 16 ms tick runs just while the view is shown. Range marks made while hidden wait in
  // pendingDirty_, and the relayout here catches up with the current geometry.
  canvas_->setTicking(true);
  canvas_->relayout();
}

void TimelineScrollView::hideEvent(QHideEvent* event) {
  QAbstractScrollArea::hideEvent(event);
  canvas_->setTicking(false);
}

}  // namespace pellavo
