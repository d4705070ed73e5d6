// One output frame of the page view: the page around the program, the
// program shrinking into the player, the badge, the widgets, the chat column
// and the cursor. Page points have y growing downwards; output pixels have
// their origin at the bottom left.
#include "live/pageview/PageViewScene.h"

#include "kits/overlays/pagekit/PageKit.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PictureTexts.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Geometry worked out once per frame by render and passed as const to the drawing helpers. They
// still append to stillParts, which is why that one is mutable.
struct PageScene::Frame {
  double W = 0, H = 0, t = 0;
  QRectF V;          // the page rectangle that fills the frame
  double s = 1;      // output pixels per page point
  double k = 1;      // cached page pictures to output size
  double scale = 1;  // pixels per page point of every cached page picture
  std::optional<QPointF> q;
  std::shared_ptr<PageScript> script;
  QString drawer;
  const TextsOfPictures* words = nullptr;  // the scene's
  // What the still layers under the program were drawn from, for flattening them.
  mutable std::vector<double> stillParts;

  // A picture drawn for page rectangle R (top row at R's top) placed in the
  // output; the words it holds are noted where they land.
  Picture place(const Picture& picture, const QRectF& R) const {
    // Turns the y axis over. With V at the origin, s = 2, k = 1 and H = 1080, a picture 80 high
    // for a rectangle at y = 100 is moved to 1080 - 200 - 80 = 800, so its top edge lands at 880,
    // which is 200 below the frame's top.
    const double e = picture.extent().height();
    const AffineTransform t =
        AffineTransform::scale(k, k).then(AffineTransform::translation((R.x() - V.x()) * s, H - (R.y() - V.y()) * s - e * k));
    // The words go through the same transform as the picture, and only when someone is collecting
    // them.
    if (pictureTextsKept()) notePictureTexts(words->of(picture.id()), [&t](const RectF& b) { return t.mapRect(b); }, 1);
    return picture.transformed(t);
  }
};

namespace {

// Holds the script's lock when it is free (always, for a synchronous scene):
// a frame never waits behind a queued drawing or a slow script.
struct ScriptTry {
  std::unique_lock<std::recursive_mutex> guard;
  ScriptTry(PageScript& script, bool wait)
      : guard(wait ? std::unique_lock<std::recursive_mutex>(script.lock)
                   : std::unique_lock<std::recursive_mutex>(script.lock, std::try_to_lock)) {}
  // To be asked before the script is touched: without waiting, the constructor may come back
  // empty-handed.
  bool owns() const { return guard.owns_lock(); }
};

std::vector<std::optional<QString>> addressList(const QStringList& list) {
  std::vector<std::optional<QString>> out;
  for (const QString& a : list) out.emplace_back(a);
  return out;
}

// A drawing comes back either as a picture or as a raster image; both become a Picture, and no
// drawing stays none.
std::optional<Picture> pictureOf(const std::optional<CanvasImage>& drawn) {
  if (!drawn) return std::nullopt;
  if (const auto* p = std::get_if<Picture>(&*drawn)) return *p;
  return Picture::fromImage(std::get<QImage>(*drawn));
}

// The picture of the script's last drawing, its words kept with it. The
// caller holds the script's lock.
std::optional<Picture> keptWithWords(std::optional<Picture> picture, const PageScript& script, TextsOfPictures& words) {
  // drawnTexts belongs to the latest drawing only, so this has to run before the script draws
  // anything else.
  if (picture) words.keep(picture->id(), script.drawnTexts);
  return picture;
}

// Without a cursor, or for a part the layout leaves null, nothing counts as hovered.
bool inside(const std::optional<QPointF>& q, const QRectF& r) { return q && !r.isNull() && r.contains(*q); }

// The overlay chain starts from an empty picture; the first layer is then returned as it is,
// without a pointless composite.
Picture overPicture(const Picture& top, const Picture& bottom) {
  return bottom.isEmpty() ? top : top.compositedOver(bottom);
}

Picture fadedPicture(const Picture& picture, double a) { return a < 1 ? picture.multipliedAlpha(a) : picture; }

}  // namespace

// Holds the scene's lock for the whole frame. Until a layout and a matching base picture exist,
// the program goes out unchanged, so a slow or failing script never blanks the output. After that
// the order is page, program, badge, rounded corners, overlays that reach into the player, and
// cursor.
Picture PageScene::render(const Picture& image, double W, double H, double t) {
  std::lock_guard guard(lock);
  if (!shown || !(W > 0) || !page) return image;
  const auto script = page->script();
  if (!script) return image;
  const QString drawer = script->key;

  // Layout, again only when data, size or script change.
  if (!layoutTried_ || layoutData != data || layoutSize != QSizeF(W, H) || layoutDrawer != drawer) {
    // While a queued drawing holds the script, the frame goes on with the
    // layout it has (or the plain program) and asks again on the next one.
    ScriptTry held(*script, synchronous);
    // With the script busy, a layout for older data may still serve, but not one for another size
    // or script.
    if (!held.owns() && (!layout || layoutSize != QSizeF(W, H) || layoutDrawer != drawer)) return image;
    if (held.owns()) {
      // A layout the script cannot give is not asked for again until data, size or script change.
      layout = script->layout(data, H / W);
      layoutTried_ = true;
      layoutData = data;
      layoutSize = QSizeF(W, H);
      layoutDrawer = drawer;
      // The like, subscribe and input caches compare only state and scale. Without this they would
      // go on showing the old data after a change.
      likeCache.reset();
      subCache.reset();
      inputCache.reset();
      badgeCache.reset();
    }
  }
  if (!layout) return image;
  const PageLayout l = *layout;

  Frame f;
  f.W = W;
  f.H = H;
  f.t = t;
  f.script = script;
  f.drawer = drawer;
  f.words = words.get();
  // Page pictures are drawn at output resolution: 1920 pixels for a page 1600 points wide give
  // 1.2, and 1.68 when closeUp asks for more detail.
  f.scale = W / l.size.width() * (closeUp ? 1.4 : 1);
  // Caps page pictures at 4096 pixels in width: 3840 output pixels with closeUp would need 5376.
  f.scale = std::min(f.scale, 4096 / l.size.width());

  int minutes = 1;
  // Whole minutes since the start, at least 1. They are part of the base key, so the page is
  // redrawn when the minute changes and not on every frame.
  if (data.started) minutes = std::max<qint64>(1, data.started->secsTo(QDateTime::currentDateTime()) / 60);
  {
    ScriptTry held(*script, synchronous);
    // Counts how many pictures the page asked for are ready. One arriving changes the key and so
    // brings a new drawing; a busy script leaves the last count standing.
    if (held.owns()) basePics_ = PageKit::readyPictureCount(addressList(script->asked(0)));
  }
  const BaseKey key{drawer, data, minutes, f.scale, l.size, basePics_};
  std::optional<BaseKey> drawn;
  // The job owns copies of all it needs, as it may run after this frame has ended. The key of the
  // picture actually returned comes back in drawn and can be older than the one asked for.
  const SlotRead base = slotGet<BaseKey>(
      baseSlot, key,
      [script, d = data, l, minutes, scale = f.scale, kept = words]() -> std::pair<std::optional<Picture>, double> {
        return {drawBase(script, d, l, minutes, scale, *kept), 0};
      },
      &drawn);
  // A base with older data, minutes or picture count is good enough for now; one with another
  // scale, size or script would not line up with the layout.
  if (!base.image || !drawn || drawn->scale != f.scale || drawn->size != l.size || drawn->drawer != drawer)
    return image;

  // The transition's clock starts with the first frame that has a page to show, so time spent
  // drawing doesn't eat into the movement.
  if (waiting) {
    waiting = false;
    pT0 = t;
  }
  const double p = progress(t);
  // The way out has arrived: the scene is cleared and the program is plain again.
  if (pTo == 0 && p <= 0.0005) {
    reset();
    return image;
  }

  const QRectF whole(QPointF(0, 0), l.size);
  const QRectF C = cameraRect(t, whole);
  const QRectF& P = l.player;
  // At p = 0 the view is the player itself, so the program fills the frame; at p = 1 it is the
  // camera's rectangle. With W = 1920, a player 800 wide and a camera 1600 wide, s falls from 2.4
  // to 1.2 and the program shrinks from 1920 to 960 pixels.
  f.V = lerpRect(P, C, p);
  if (!(f.V.width() > 0)) return image;
  f.s = W / f.V.width();
  f.k = f.s / f.scale;
  f.q = cursorPoint(t);

  const Picture placedBase = f.place(*base.image, whole);
  // Set before the helpers below run, since they append their own parts to it.
  f.stillParts = {double(base.image->id())};
  // Like, subscribe, chat column and input bar: over the program, or, when
  // none of them reaches into the player, drawn with the page under it and
  // flattened once while the view holds still.
  const Picture overlays = drawInput(drawList(drawWidgets(Picture(), f), f), f);
  // Both areas must be computed as in drawWidgets, or a widget reaching into the player would be
  // missed and end up beneath the program.
  const QRectF likeArea = l.like.isNull() ? QRectF() : l.likeArea.value_or(l.seg.adjusted(-30, -30, 30, 30));
  const QRectF subArea =
      l.subCanvas.value_or(l.subArea ? l.subArea->adjusted(-12, -12, 12, 12) : l.sub.united(l.subDone).adjusted(-12, -12, 12, 12));
  // A null rectangle intersects nothing, so parts missing from the layout don't prevent
  // flattening.
  const bool apart = !P.intersects(likeArea) && !P.intersects(subArea) && !P.intersects(l.list) && !P.intersects(l.inputBar);
  // The key has to name what the flattened picture holds: all still parts when the overlays are in
  // it, only the base's id when they are laid over the program later.
  const Picture under = apart ? flatBaseLayer(overPicture(overlays, placedBase), f.stillParts, f.V, W, H)
                              : flatBaseLayer(placedBase, {double(base.image->id())}, f.V, W, H);
  // The bottom edge in page points becomes the lower left corner in output pixels.
  const double Px = (P.x() - f.V.x()) * f.s, Py = H - (P.bottom() - f.V.y()) * f.s;
  Picture program = image.cropped(RectF(0, 0, W, H))
                        .transformed(AffineTransform::scale(P.width() * f.s / W, P.height() * f.s / H))
                        .translated(Px, Py);

  if (script->hasOverlay) {
    const BadgeKey badgeKey{data, f.scale};
    // A script that draws no badge is remembered too, as an empty entry, and not asked again until
    // data or scale change.
    if (!badgeCache || !(badgeCache->first == badgeKey)) {
      ScriptTry held(*script, synchronous);
      if (held.owns()) {
        std::optional<Picture> drawnBadge;
        if (auto img = script->overlay(data, l, f.scale)) drawnBadge = keptWithWords(Picture::fromImage(*img), *script, *words);
        badgeCache = std::make_pair(badgeKey, drawnBadge);
      }
    }
    // Fades in between p = 0.35 and p = 0.75, so p = 0.55 gives half strength.
    const double a = std::max(0.0, (p - 0.35) / 0.4);
    if (badgeCache && badgeCache->second && a > 0.01) {
      const size_t mark = pictureTextsNoted();
      program = fadedPicture(f.place(*badgeCache->second, P), std::min(a, 1.0)).compositedOver(program);
      // The badge's words are read once it has faded in, not on its way.
      if (a < 1) clipPictureTextsSince(mark, RectF());
    }
  }

  // The corners round off over the first quarter of the movement: at p = 0.125 the radius is half
  // of its final size, and at 0 the full frame program has square corners.
  const double r = l.playerRadius * f.s * std::min(4 * p, 1.0);
  const RectF playerBox(Px, Py, P.width() * f.s, P.height() * f.s);
  Picture pagePicture = program.compositedOver(under);
  const Picture mask = Picture::roundedRectangle(playerBox, float(r), PictureColor::white());
  if (r > 0.5 && !mask.isEmpty()) {
    // Only the four corners differ from the square player: the mask is
    // evaluated there alone, in whole-pixel squares, not over the frame.
    const double side = std::ceil(r) + 1;
    // A radius of 12.3 gives squares of 14, one at each corner of the player.
    for (const PointF corner : {PointF{playerBox.minX(), playerBox.minY()}, PointF{playerBox.maxX() - side, playerBox.minY()},
                                PointF{playerBox.minX(), playerBox.maxY() - side},
                                PointF{playerBox.maxX() - side, playerBox.maxY() - side}}) {
      // Rounded outwards with a pixel to spare: a corner at 100.4 with side 14 covers 99 to 116,
      // so the curve's soft edge is not cut off.
      const RectF box = RectF::fromEdges(std::floor(corner.x) - 1, std::floor(corner.y) - 1,
                                         std::ceil(corner.x + side) + 1, std::ceil(corner.y + side) + 1);
      // Inside a square the mask chooses the program within the curve and the page outside it;
      // this patch covers the square corner drawn before.
      pagePicture = program.cropped(box).blendedWithMask(mask.cropped(box), under.cropped(box)).compositedOver(pagePicture);
    }
  }
  // Only overlays left out of the flattened layer are added here; otherwise they would be drawn
  // twice.
  if (!apart) pagePicture = overPicture(overlays, pagePicture);
  // The cursor comes last, above everything, and is not part of the flattened layer because it
  // moves on its own. The crop below trims page pictures that reach past the frame.
  pagePicture = drawPointer(pagePicture, f);
  return pagePicture.cropped(RectF(0, 0, W, H));
}

Picture PageScene::flatBaseLayer(const Picture& placed, const std::vector<double>& parts, const QRectF& view, double W,
                                 double H) {
  // The parts stand in for the content of the placed picture. A layer that can change or move
  // without changing the parts would stay frozen on screen.
  const FlatKey key{parts, view, W, H};
  if (flatBase_ && flatBase_->first == key) return flatBase_->second;
  // Flattened only once the view held still for two frames: during the show
  // and camera moves every frame differs and the copy would be wasted.
  const bool still = flatSeen_ && *flatSeen_ == key;
  // A new key is only noted on its first frame, rendered on its second and served from the copy
  // from the third on.
  flatSeen_ = key;
  if (!still) return placed;
  static const PictureRenderer flattener(WorkingSpace::srgb);
  const PixelBufferRef buffer = flattener.renderBuffer(placed, RectF(0, 0, W, H));
  // If rendering gives no buffer, the layered picture is used, and the next frame tries again.
  if (!buffer) return placed;
  flatBase_ = std::make_pair(key, Picture::fromBuffer(buffer));
  return flatBase_->second;
}

// Times count from the click, with -1 for none. The button looks pressed until 0.12 s, turns liked
// at 0.09 s and animates until 0.62 s. Then t goes back to -1, so the state stops changing and the
// cached picture can be kept.
PageLikeState PageScene::likeState(double t, const std::optional<QPointF>& q) const {
  const double d = likeAt ? t - *likeAt : -1;
  PageLikeState state;
  state.liked = d >= 0.09;
  state.t = d >= 0 && d < 0.62 ? d : -1;
  if (layout) state.hover = inside(q, layout->like) ? 1 : inside(q, layout->dislike) ? 2 : 0;
  state.press = d >= 0 && d < 0.12;
  return state;
}

PageSubState PageScene::subState(double t, const std::optional<QPointF>& q) const {
  const double e = subAt ? t - *subAt : -1;
  PageSubState state;
  // Held at 1.3 once the animation is over, so later frames compare equal and cause no redraw.
  state.t = e < 0 ? -1 : std::min(e, 1.3);
  // After the click the button may have another shape, so hovering is tested against its
  // subscribed rectangle.
  if (layout) state.hover = inside(q, subAt && t >= *subAt ? layout->subDone : layout->sub);
  state.press = e >= 0 && e < 0.12;
  return state;
}

PageInputState PageScene::inputState(double t, const std::optional<QPointF>& q) const {
  PageInputState state;
  state.focused = focusAt && t >= *focusAt;
  size_t n = 0;
  // keys must be ascending, and typing[i] appears at keys[i]: with keys at 1.0, 1.1 and 1.2, t =
  // 1.15 shows the first two pieces. Once sent, n stays 0 and the field is empty.
  if (!(sendAt && t >= *sendAt))
    while (n < keys.size() && keys[n] <= t) ++n;
  for (size_t i = 0; i < n && i < typing.size(); ++i) state.text += typing[i];
  // Starting from the focus time makes the caret visible as soon as the field is focused, before
  // any key.
  double lastKey = focusAt.value_or(0);
  for (double key : keys)
    if (key <= t) lastKey = key;
  // A 1.06 s blink, visible for its first half; every keystroke starts it again.
  state.caret = state.focused && std::fmod(t - lastKey, 1.06) < 0.53;
  if (layout) state.hover = inside(q, layout->send);
  state.press = sendAt && *sendAt <= t && t < *sendAt + 0.12;
  return state;
}

// Gives 1 over something that can be clicked, 2 over the text field and 0 elsewhere. The send
// button counts only when the layout needs no text or some is typed, and the like and subscribe
// areas win over the field.
int PageScene::cursorKind(double t, const QPointF& q, const QString& typed) const {
  if (!layout) return 0;
  const PageLayout& l = *layout;
  const bool subscribed = subAt && t >= *subAt;
  const bool sendEnabled = !l.sendNeedsText || !typed.isEmpty();
  if (inside(q, l.like) || inside(q, l.dislike) || inside(q, subscribed ? l.subDone : l.sub) ||
      (inside(q, l.send) && sendEnabled))
    return 1;
  return inside(q, l.pill) ? 2 : 0;
}

double PageScene::cursorOpacity(double t) const {
  if (segs.empty()) return 0;
  double a = std::clamp((t - segs.front().t0) / 0.2, 0.0, 1.0);
  // The pair holds when the cursor starts to vanish and when it starts to return. For 10 and 12,
  // the opacity is half at 10.06, zero from 10.12 to 12, and half again at 12.075.
  if (hidden) {
    const double gone = t >= hidden->first ? std::clamp((t - hidden->first) / 0.12, 0.0, 1.0) : 0;
    const double back = t >= hidden->second ? 1 - std::clamp((t - hidden->second) / 0.15, 0.0, 1.0) : 1;
    a *= 1 - gone * back;
  }
  return a;
}

// Each widget is redrawn only when its state or scale changes and the script is free. Until then
// the previous picture stays in use, provided its scale still fits.
Picture PageScene::drawWidgets(Picture out, const Frame& f) {
  const PageLayout& l = *layout;
  const double t = f.t;
  PageScript& script = *f.script;

  // Like and dislike.
  if (!l.like.isNull()) {
    const PageLikeState state = likeState(t, f.q);
    if (!likeCache || !(likeCache->state == state) || likeCache->scale != f.scale) {
      ScriptTry held(script, synchronous);
      if (held.owns()) {
        std::optional<Picture> drawn;
        if (auto img = script.like(data, l, state, f.scale)) drawn = keptWithWords(Picture::fromImage(*img), script, *words);
        likeCache = WidgetCache<PageLikeState>{state, f.scale, drawn};
      }
    }
    if (likeCache && likeCache->image && likeCache->scale == f.scale) {
      out = overPicture(f.place(*likeCache->image, l.likeArea.value_or(l.seg.adjusted(-30, -30, 30, 30))), out);
      // The id changes with each redraw, which is what makes the flattened layer notice.
      f.stillParts.push_back(double(likeCache->image->id()));
    }
  }

  // Subscribe.
  {
    const PageSubState state = subState(t, f.q);
    const QRectF area =
        l.subCanvas.value_or(l.subArea ? l.subArea->adjusted(-12, -12, 12, 12) : l.sub.united(l.subDone).adjusted(-12, -12, 12, 12));
    if (!subCache || !(subCache->state == state) || subCache->scale != f.scale) {
      ScriptTry held(script, synchronous);
      if (held.owns()) {
        std::optional<Picture> drawn;
        if (l.token && script.context()) {
          const JSValueRef d = script.toScriptValue(script.dataObject(data, 1));
          // Protects the data object from garbage collection while the drawing runs script code.
          const script::ProtectedValue keep(script.context(), d);
          drawn = keptWithWords(pictureOf(script.render(std::nullopt, true, area, f.scale,
                                                        [&](CanvasScript&, double) { script.callSub(l.token->get(), state, d); })),
                                script, *words);
        }
        subCache = WidgetCache<PageSubState>{state, f.scale, drawn};
      }
    }
    if (subCache && subCache->image && subCache->scale == f.scale) {
      out = overPicture(f.place(*subCache->image, area), out);
      f.stillParts.push_back(double(subCache->image->id()));
    }
  }
  return out;
}

PageMessage PageScene::plainMine(const QString& text, int index) const {
  PageMessage m;
  m.id = QStringLiteral("sayfa-") + QString::number(index);
  m.author = data.viewer;
  m.text = text;
  m.time = QDateTime::currentDateTime();
  return m;
}

// Puts together at most 24 messages from before joining, the welcome row if the layout has one,
// and the last 30 of what came later, the viewer's own comments included.
std::vector<PageRow> PageScene::chatRows(double t) {
  std::vector<PageRow> rows;
  std::vector<PageMessage> before = feedBefore(feed, joinedT);
  if (before.size() > 24) before.erase(before.begin(), before.end() - 24);
  for (const PageMessage& m : before) rows.emplace_back(m);
  if (layout && layout->joinedRow) rows.emplace_back(PageWelcome{});
  std::vector<std::pair<double, PageMessage>> later;
  for (const PageMessage& m : feedSince(feed, joinedT, t)) later.emplace_back(m.at, m);
  for (size_t i = 0; i < sent.size(); ++i) {
    // Comments whose time has not come are skipped, but the index goes on, so mine_[i] always
    // belongs to sent[i].
    if (sent[i].second > t) continue;
    while (mine_.size() <= i) mine_.push_back(std::nullopt);
    const auto script = page ? page->script() : nullptr;
    // The script words each comment once; the stored message is reused in later frames.
    if (!mine_[i] && script) {
      ScriptTry held(*script, synchronous);
      if (held.owns()) mine_[i] = script->mine(data, sent[i].first, int(i));
    }
    if (!mine_[i] && !script) mine_[i] = plainMine(sent[i].first, int(i));
    // While a queued drawing holds the script, this frame words the comment plainly.
    later.emplace_back(sent[i].second, mine_[i] ? *mine_[i] : plainMine(sent[i].first, int(i)));
  }
  // Feed messages were added first, so with a stable sort they stay ahead of an own comment of the
  // same time.
  std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (later.size() > 30) later.erase(later.begin(), later.end() - 30);
  for (auto& entry : later) rows.emplace_back(std::move(entry.second));
  return rows;
}

Picture PageScene::drawList(Picture out, const Frame& f) {
  const PageLayout& l = *layout;
  const double t = f.t;
  const auto script = f.script;
  {
    ScriptTry held(*script, synchronous);
    // The number given to asked separates the parts: 0 for the base, 1 for the chat list and 2 for
    // the input bar.
    if (held.owns()) listPics_ = PageKit::readyPictureCount(addressList(script->asked(1)));
  }
  const ListKey key{f.drawer, chatRows(t), f.scale, l.list.width(), listPics_};
  std::optional<ListKey> drawn;
  const SlotRead list = slotGet<ListKey>(
      listSlot, key,
      [script, rows = key.rows, width = key.width, scale = f.scale,
       kept = words]() -> std::pair<std::optional<Picture>, double> {
        // The job waits for the script, unlike the frame, which only tries the lock unless the
        // scene is synchronous.
        std::lock_guard guard(script->lock);
        const PageScript::ListPicture made = script->list(rows, width, scale);
        std::optional<Picture> picture;
        if (made.picture) picture = keptWithWords(Picture::fromImage(*made.picture), *script, *kept);
        return {picture, made.height};
      },
      &drawn);
  const double h = list.extra;
  // A new version means a new picture. Growing from 500 to 560 starts a scroll of 60 points, 120
  // at most; the first picture appears without one, as does a list that starts at the top and
  // still fits.
  if (list.version != listVersion) {
    const bool fits = l.listTop && h <= l.list.height();
    if (listVersion != 0 && h > listHeight && !fits) {
      scrollFrom = std::min(120.0, h - listHeight);
      scrollAt = t;
    }
    listVersion = list.version;
    listHeight = h;
  }
  if (!list.image || !drawn || drawn->scale != f.scale || drawn->drawer != f.drawer) return out;
  // The offset dies away over 0.22 s along a cubic: halfway, 60 points are down to 60 × 0.125 =
  // 7.5.
  const double u = (t - scrollAt) / 0.22;
  const double e = u >= 0 ? std::pow(1 - std::min(u, 1.0), 3) : 1;
  // A list that outgrows its area hangs from the bottom. With the bottom at 900 and a height of
  // 560 it settles at 340, but starts at 400, where the 500 high list stood, so the old rows don't
  // jump.
  const double y = l.listTop && l.list.height() >= listHeight ? l.list.top()
                                                              : l.list.bottom() - listHeight + scrollFrom * e;
  const RectF crop((l.list.x() - f.V.x()) * f.s, f.H - (l.list.bottom() - f.V.y()) * f.s, l.list.width() * f.s,
                   l.list.height() * f.s);
  f.stillParts.push_back(double(list.image->id()));
  // While scrolling the picture keeps its id and only y moves, so y has to be among the parts as
  // well.
  f.stillParts.push_back(y);
  // Taken before placing, so the clip below touches the list's words only and drops those scrolled
  // out of view.
  const size_t mark = pictureTextsNoted();
  const Picture placed = f.place(*list.image, QRectF(l.list.x(), y, l.list.width(), listHeight)).cropped(crop);
  clipPictureTextsSince(mark, crop);
  return overPicture(placed, out);
}

Picture PageScene::drawInput(Picture out, const Frame& f) {
  const PageLayout& l = *layout;
  const double t = f.t;
  PageScript& script = *f.script;
  PageInputState state = inputState(t, f.q);
  {
    ScriptTry held(script, synchronous);
    // The ready pictures are counted into the state so that one arriving redraws the bar. With the
    // script busy the cached count is repeated, which avoids a false change.
    state.extra = held.owns() ? PageKit::readyPictureCount(addressList(script.asked(2)))
                              : (inputCache ? inputCache->state.extra : 0);
  }
  if (!inputCache || !(inputCache->state == state) || inputCache->scale != f.scale) {
    ScriptTry held(script, synchronous);
    if (held.owns()) {
      std::optional<Picture> drawn;
      if (l.token && script.context()) {
        const JSValueRef d = script.toScriptValue(script.dataObject(data, 1));
        const script::ProtectedValue keep(script.context(), d);
        drawn = keptWithWords(pictureOf(script.render(QStringLiteral("input"), true, l.inputBar, f.scale,
                                                      [&](CanvasScript&, double) { script.callInput(l.token->get(), state, d); })),
                              script, *words);
      }
      inputCache = WidgetCache<PageInputState>{state, f.scale, drawn};
    }
  }
  // Holds an older state while the script is busy; a picture at another scale is left out, as it
  // would be placed at the wrong size.
  if (inputCache && inputCache->image && inputCache->scale == f.scale) {
    out = overPicture(f.place(*inputCache->image, l.inputBar), out);
    f.stillParts.push_back(double(inputCache->image->id()));
  }
  return out;
}

Picture PageScene::drawPointer(Picture out, const Frame& f) {
  const PageLayout& l = *layout;
  const double t = f.t;
  if (!f.q || segs.empty()) return out;
  const QPointF q = *f.q;
  const double a = cursorOpacity(t);
  const auto cursor = PageCursor::image(cursorKind(t, q, inputState(t, q).text));
  if (!(a > 0.01) || !cursor || cursor->pixelWidth <= 0) return out;
  // The cursor shrinks to 0.88 for 0.11 s after each click.
  double pulse = 1;
  for (double c : clicks)
    if (t >= c && t < c + 0.11) pulse = 0.88;
  // Sized relative to the page: on one 1695 points wide, a cursor 20 wide covers 30 points, times
  // s in pixels. Dividing by its pixel width gives the factor for the picture.
  const double w = l.size.width() / 1695 * 1.5 * cursor->size.width() * pulse * f.s;
  const double m = w / cursor->pixelWidth;
  // Finds the hot spot within the scaled picture, measured from the lower left: a hot y of 5 in a
  // height of 20 lies at 0.75 of the height. Subtracting it puts the tip exactly on q, also while
  // the click shrinks the cursor.
  const double hx = cursor->pixelWidth * (cursor->hot.x() / cursor->size.width()) * m;
  const double hy = cursor->pixelHeight * (1 - cursor->hot.y() / cursor->size.height()) * m;
  const Picture placed = cursor->image.transformed(AffineTransform::scale(m, m))
                             .translated((q.x() - f.V.x()) * f.s - hx, f.H - (q.y() - f.V.y()) * f.s - hy);
  return fadedPicture(placed, a).compositedOver(out);
}

}  // namespace pellavo
