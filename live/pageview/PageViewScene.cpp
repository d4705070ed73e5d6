// The page scene's state: show and hide, the cached slots, and the plans of
// the scripted actions (cursor path, clicks, typing, camera moves).
#include "live/pageview/PageViewScene.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Maps 0..1 to 0..1, slow at both ends: 0.25 gives 0.0625 and 0.75 gives 0.9375. The negated test
// also sends NaN to 0, which a plain x < 0 would let through.
double easeInOutCubic(double x) {
  if (!(x >= 0)) return 0;
  if (x >= 1) return 1;
  if (x < 0.5) return 4 * x * x * x;
  const double y = 2 - 2 * x;
  return 1 - y * y * y / 2;
}

double pageDistance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

// Splits at user-perceived characters, so an emoji built from several code points stays one entry
// and is typed by one key. Empty text gives an empty vector.
std::vector<QString> graphemes(const QString& text) {
  std::vector<QString> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    out.push_back(text.mid(start, end - start));
    start = end;
  }
  return out;
}

bool isPunctuation(const QString& ch) {
  if (ch.isEmpty()) return false;
  // Reads a whole code point, so a surrogate pair is not judged by half of itself; the rest of the
  // cluster is ignored.
  const char32_t c = ch.toUcs4().value(0);
  return QChar::isPunct(c);
}

}  // namespace

PageScene::PageScene()
    : queue(std::make_shared<SerialQueue>("page-scene")),
      baseSlot(std::make_shared<Slot<BaseKey>>()),
      listSlot(std::make_shared<Slot<ListKey>>()) {}

void PageScene::present(const PageItem& item, double t) {
  bool changed = false;
  {
    std::lock_guard guard(lock);
    changed = show(item, t);
  }
  // Called after the lock is released, so the callback does not hold up other users of the scene.
  // perform, in contrast, calls it with the lock held.
  if (changed && onRecord) onRecord(QStringLiteral("pageOpen"), item.id, t);
}

void PageScene::dismiss(double t) {
  bool changed = false;
  {
    std::lock_guard guard(lock);
    changed = hide(t);
  }
  if (changed && onRecord) onRecord(QStringLiteral("pageClose"), std::nullopt, t);
}

bool PageScene::show(const PageItem& item, double t) {
  if (shown) {
    // The same page caught while hiding turns back from where it stands, without a jump: at p =
    // 0.25 it takes 0.6 s, at p = 0.9 the 0.3 s floor. While one page is shown, a different one is
    // refused.
    if (page && page->id == item.id && pTo != 1) {
      const double p = progress(t);
      pFrom = p;
      pTo = 1;
      pT0 = t;
      pDur = std::max(0.3, (1 - p) * 0.8);
      return true;
    }
    return false;
  }
  reset();
  page = item;
  // pT0 is not set here: while waiting holds, progress returns 0 and the show clock does not run.
  shown = waiting = true;
  pFrom = 0;
  pTo = 1;
  pDur = 0.8;
  joined = QDateTime::currentDateTime();
  joinedT = t;
  return true;
}

bool PageScene::hide(double t) {
  if (!shown) return false;
  // A waiting page is still at progress 0, so it is dropped at once. Otherwise the hide runs back
  // from the present progress and shown stays true meanwhile.
  if (waiting) {
    reset();
    return true;
  }
  if (pTo != 0) {
    const double p = progress(t);
    pFrom = p;
    pTo = 0;
    pT0 = t;
    pDur = std::max(0.3, p * 0.7);
    return true;
  }
  return false;
}

void PageScene::showAt(const PageItem& item, double t) {
  reset();
  page = item;
  shown = true;
  waiting = false;
  pFrom = 0;
  pTo = 1;
  pT0 = t;
  pDur = 0.8;
  joined = QDateTime::currentDateTime();
  joinedT = t;
}

// Clears what belongs to one showing, above all the action plans and their times. The page item,
// data, feed and both slots' pictures stay, so a slot whose key still matches need not draw again.
void PageScene::reset() {
  shown = waiting = false;
  pFrom = pTo = 0;
  segs.clear();
  cams.clear();
  clicks.clear();
  keys.clear();
  typing.clear();
  sent.clear();
  mine_.clear();
  likeAt.reset();
  subAt.reset();
  focusAt.reset();
  sendAt.reset();
  hidden.reset();
  busyUntil = 0;
  likeCache.reset();
  subCache.reset();
  inputCache.reset();
  badgeCache.reset();
  listVersion = 0;
  listHeight = 0;
  scrollFrom = 0;
  layout.reset();
  layoutTried_ = false;
  flatSeen_.reset();
  flatBase_.reset();
}

double PageScene::progress(double t) const {
  if (waiting) return 0;
  // A zero duration counts as finished instead of dividing by zero. The easing clamps, so the
  // value rests at pTo once the time has run out.
  const double e = pDur <= 0 ? 1 : easeInOutCubic((t - pT0) / pDur);
  return pFrom + (pTo - pFrom) * e;
}

template <class Key>
PageScene::SlotRead PageScene::slotGet(const std::shared_ptr<Slot<Key>>& slot, const Key& key,
                                       std::function<std::pair<std::optional<Picture>, double>()> draw,
                                       std::optional<Key>* current) {
  std::unique_lock guard(slot->lock);
  // While a drawing is queued, a request with another key starts nothing and gets the old picture;
  // a later call with that key starts it. The caller compares `current` with its own key to see
  // whether the picture is up to date.
  if (!(slot->key && *slot->key == key) && !slot->busy) {
    if (synchronous) {
      auto [image, extra] = draw();
      slot->key = key;
      slot->image = std::move(image);
      slot->extra = extra;
      slot->version += 1;
    } else {
      slot->busy = true;
      // The task owns the slot through its shared pointer and draws before taking the slot lock,
      // so readers never wait for a drawing. The key is stored even when no picture came out, so a
      // failed drawing is not repeated until the key changes.
      queue->async([slot, key, draw = std::move(draw)] {
        auto [image, extra] = draw();
        std::lock_guard stored(slot->lock);
        slot->key = key;
        slot->image = std::move(image);
        slot->extra = extra;
        slot->version += 1;
        slot->busy = false;
      });
    }
  }
  if (current) *current = slot->key;
  return {slot->image, slot->version, slot->extra};
}

// The template's body is in this source file, so the two key types are instantiated here for
// callers in other files.
template PageScene::SlotRead PageScene::slotGet(const std::shared_ptr<Slot<BaseKey>>&, const BaseKey&,
                                                std::function<std::pair<std::optional<Picture>, double>()>,
                                                std::optional<BaseKey>*);
template PageScene::SlotRead PageScene::slotGet(const std::shared_ptr<Slot<ListKey>>&, const ListKey&,
                                                std::function<std::pair<std::optional<Picture>, double>()>,
                                                std::optional<ListKey>*);

std::optional<Picture> PageScene::drawBase(const std::shared_ptr<PageScript>& script, const PageData& d,
                                           const PageLayout& l, int minutes, double scale, TextsOfPictures& words) {
  if (!script) return std::nullopt;
  // Held to the end, so drawnTexts still belongs to this drawing when it is copied into words.
  std::lock_guard guard(script->lock);
  if (!l.token || !script->context()) return std::nullopt;
  const JSValueRef object = script->toScriptValue(script->dataObject(d, minutes));
  // Keeps the script object from being garbage collected while the drawing uses it.
  const script::ProtectedValue keep(script->context(), object);
  const auto drawn = script->render(QStringLiteral("base"), true, QRectF(QPointF(0, 0), l.size), scale,
                                    [&](CanvasScript&, double) { script->callBase(object, l.token->get()); });
  if (!drawn) return std::nullopt;
  const Picture picture = std::get<Picture>(*drawn);
  words.keep(picture.id(), script->drawnTexts);
  return picture;
}

QRectF PageScene::lerpRect(const QRectF& from, const QRectF& to, double k) {
  return QRectF(from.x() + (to.x() - from.x()) * k, from.y() + (to.y() - from.y()) * k,
                from.width() + (to.width() - from.width()) * k, from.height() + (to.height() - from.height()) * k);
}

// The last started move wins, even if an earlier one is unfinished, so cams must stay in time
// order. Each move takes 0.8 s and then holds its end.
QRectF PageScene::cameraRect(double t, const QRectF& fallback) const {
  const Cam* last = nullptr;
  for (const Cam& c : cams)
    if (c.t <= t) last = &c;
  if (!last) return fallback;
  return lerpRect(last->from, last->to, easeInOutCubic((t - last->t) / 0.8));
}

std::vector<PageMessage> PageScene::feedBefore(const std::vector<PageMessage>& all, double joinedAt) {
  std::vector<PageMessage> out;
  for (const PageMessage& m : all)
    if (m.at <= joinedAt) out.push_back(m);
  return out;
}

// A message exactly at joinedAt belongs to feedBefore, so the two lists never share one.
std::vector<PageMessage> PageScene::feedSince(const std::vector<PageMessage>& all, double joinedAt, double t) {
  std::vector<PageMessage> out;
  for (const PageMessage& m : all)
    if (joinedAt < m.at && m.at <= t) out.push_back(m);
  return out;
}

// ---- Actions.

double PageScene::moveDuration(QPointF a, QPointF b) const {
  // A 300 point path takes 0.54 s; a very short one is raised to 0.5 s and a long one is cut to
  // 1.05 s.
  return std::clamp(pageDistance(a, b) / 1500 + 0.34, 0.5, 1.05);
}

// Continues from where the last planned path ends, so the cursor never jumps between actions. The
// first path enters from below the page's bottom edge. Needs a layout, which perform checks.
QPointF PageScene::moveStart(QPointF target, double dx) const {
  if (!segs.empty()) return segs.back().b;
  return QPointF(target.x() + dx, layout->size.height() + 36);
}

void PageScene::perform(Action action, double now) {
  std::lock_guard guard(lock);
  if (!shown || pTo != 1 || !layout) return;
  if (onRecord) onRecord(QStringLiteral("pageAct"), rawValue(action), now);
  // Starts after the show has ended and the previous action is done. With pT0 = 10, pDur = 0.8,
  // now = 10.1 and nothing busy, begin is 11.0. While waiting, pT0 is not yet valid, so now stands
  // in.
  const double begin = std::max({now + 0.05, (waiting ? now : pT0) + pDur + 0.2, busyUntil + 0.35});
  switch (action) {
    case Action::like: planLike(begin); break;
    case Action::subscribe: planSubscribe(begin); break;
    case Action::comment: planComment(begin, now); break;
  }
}

void PageScene::planLike(double begin) {
  const PageLayout& l = *layout;
  // likeAt stays set until reset, so a page is liked at most once per showing.
  if (likeAt || l.like.isNull()) return;
  const QPointF target(l.like.x() + 28, l.like.center().y() + 3);
  const QPointF start = moveStart(target, 170);
  const double m = moveDuration(start, target);
  segs.push_back({begin, begin + m, start, target, 0.07});
  // The click comes 0.32 s after the cursor arrives. With begin = 11 and m = 0.6 the click is at
  // 11.92, the cursor leaves at 12.77 and busyUntil is 13.42.
  const double at = begin + m + 0.32;
  likeAt = at;
  clicks.push_back(at);
  segs.push_back({at + 0.85, at + 1.4, target, target + QPointF(38, 52), -0.12});
  busyUntil = at + 1.5;
  addCloseUp(l.focusMeta, begin, busyUntil + 1.3, QRectF(QPointF(0, 0), l.size));
}

void PageScene::planSubscribe(double begin) {
  const PageLayout& l = *layout;
  if (subAt) return;
  const QPointF target(l.sub.center().x() + 6, l.sub.center().y() + 3);
  const QPointF start = moveStart(target, 220);
  const double m = moveDuration(start, target);
  segs.push_back({begin, begin + m, start, target, -0.07});
  const double at = begin + m + 0.32;
  subAt = at;
  clicks.push_back(at);
  // Moves clear of the wider of the button's two forms, but stays 20 inside the page's right edge.
  const QPointF away(std::min(std::max(l.sub.right(), l.subDone.right()) + 30, l.size.width() - 20),
                     l.sub.bottom() + 34);
  segs.push_back({at + 1.15, at + 1.7, target, away, 0.12});
  busyUntil = at + 1.8;
  addCloseUp(l.focusMeta, begin, busyUntil + 1.3, QRectF(QPointF(0, 0), l.size));
}

std::vector<double> PageScene::keyTimes(const QString& text, double start) {
  const std::vector<QString> chars = graphemes(text);
  std::vector<double> out;
  // Seeded by the character count alone, so a text gets the same rhythm on every run. The
  // arithmetic wraps on purpose; the top 31 bits divided by 2^31 give r in [0, 1). Spaces and
  // punctuation take longer than letters.
  uint64_t state = uint64_t(chars.size()) * 2654435761ULL + 12345ULL;
  double clock = start;
  for (const QString& ch : chars) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double r = double(state >> 33) / 2147483648.0;
    double delay = 0.055 + 0.08 * r;
    if (ch == QLatin1String(" ")) delay = 0.10 + 0.09 * r;
    else if (isPunctuation(ch)) delay = 0.12 + 0.10 * r;
    clock += delay;
    out.push_back(clock);
  }
  return out;
}

void PageScene::planComment(double begin, double now) {
  const PageLayout& l = *layout;
  // keys, typing and hidden hold one comment's plan, so a new comment is refused until 0.3 s after
  // the last one's send.
  if (sendAt && now < *sendAt + 0.3) return;
  std::vector<QString> chars = graphemes(data.comment.trimmed());
  if (chars.size() > 80) chars.resize(80);
  // Also guards keys.front() and keys.back() below, which need at least one key.
  if (chars.empty()) return;
  QString text;
  for (const QString& ch : chars) text += ch;
  const QPointF F(l.pill.x() + 78, l.pill.center().y() + 1);
  const QPointF start = moveStart(F, -140);
  const double m = moveDuration(start, F);
  segs.push_back({begin, begin + m, start, F, 0.06});
  const double focus = begin + m + 0.28;
  focusAt = focus;
  clicks.push_back(focus);
  keys = keyTimes(text, focus + 0.55);
  typing = chars;
  hidden = std::make_pair(keys.front() - 0.05, keys.back() + 0.25);
  const QPointF S(l.send.center().x() + 1, l.send.center().y() + 3);
  const double m2 = moveDuration(F, S);
  const double t0 = keys.back() + 0.4;
  segs.push_back({t0, t0 + m2, F, S, -0.08});
  const double send = t0 + m2 + 0.3;
  sendAt = send;
  clicks.push_back(send);
  sent.emplace_back(text, send);
  // Leaves downwards if 12 points stay free below, otherwise upwards: on a page 720 high, S.y =
  // 650 gives 576.
  const double y2 = S.y() + 66 < l.size.height() - 12 ? S.y() + 66 : S.y() - 74;
  segs.push_back({send + 0.9, send + 1.45, S, QPointF(S.x() - 76, y2), 0.1});
  busyUntil = send + 1.55;
  const QRectF whole(QPointF(0, 0), l.size);
  addCloseUp(l.focusChat, begin, busyUntil + 1.5, whole);
  // A short list filled from the top can end above the chat close-up. After the send the camera
  // then moves up until the rows' end sits 35% down the view: list top 100, listHeight 200 and a
  // view 400 high give top 160. The pull-out just added is replaced by one 0.5 s later that starts
  // from there.
  if (closeUp && l.listTop && l.list.height() > listHeight + 70 && l.focusChat.top() + 40 > l.list.top() + listHeight &&
      !cams.empty()) {
    const double tb = cams.back().t;
    cams.pop_back();
    QRectF moved = l.focusChat;
    moved.moveTop(std::max(0.0, l.list.top() + listHeight - 0.35 * l.focusChat.height()));
    cams.push_back({send + 0.2, l.focusChat, moved});
    cams.push_back({tb + 0.5, moved, whole});
    busyUntil += 0.5;
  }
}

void PageScene::addCloseUp(const QRectF& rect, double t0, double t1, const QRectF& whole) {
  if (!closeUp) return;
  // Drops a pull-out that has not begun, so actions in a row share one close-up: a like busy until
  // 13.42 pulls out at 14.72, but a subscribe beginning at 13.77 removes that and stays close.
  std::erase_if(cams, [&](const Cam& c) { return c.t >= t0 - 0.001; });
  const QRectF last = cams.empty() ? whole : cams.back().to;
  // Starts from the view at t0, which may be in the middle of a move, so the picture does not
  // jump.
  if (last != rect) cams.push_back({t0, cameraRect(t0, whole), rect});
  cams.push_back({t1, rect, whole});
}

// Nothing before the first path. Between paths u is clamped to 1, so the cursor rests at the last
// end point.
std::optional<QPointF> PageScene::cursorPoint(double t) const {
  if (segs.empty() || t < segs.front().t0) return std::nullopt;
  const Seg* seg = &segs.front();
  for (const Seg& s : segs)
    if (s.t0 <= t) seg = &s;
  const double span = seg->t1 - seg->t0;
  const double u = std::clamp(span < 0.01 ? (t - seg->t0) / 0.01 : (t - seg->t0) / span, 0.0, 1.0);
  const double s = u * u * u * (u * (6 * u - 15) + 10);
  const QPointF d = seg->b - seg->a;
  // Bows the path sideways by a share of its length, most at the middle and zero at both ends:
  // bend 0.07 over 300 points gives 21. The sign picks the side.
  const double o = seg->bend * std::sin(M_PI * s);
  return QPointF(seg->a.x() + s * d.x() - o * d.y(), seg->a.y() + s * d.y() + o * d.x());
}

}  // namespace pellavo
