/*
 * Moves and updates overlays and titles, keeps page acts and motion keys in time order, and lays
 * media above the main track. Updates run the caller's change and then pull the result back into
 * range. For a keyed overlay the change sees the values shown at the key time, and the placement
 * is afterwards split off into a key while the overlay gets its own values back. Appending locates
 * a story place for each picture or video and moves the cursor past it.
 */
#include "editor/document/ops/OverlayTitleOps.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

template <class List, class Id>
typename List::value_type* firstWithId(List& list, const Id& id) {
  for (auto& x : list)
    if (x.id == id) return &x;
  return nullptr;
}

// NaN becomes the lower bound, as std::clamp would hand it back unchanged.
double clamped(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

constexpr NRect kFullFrame{0, 0, 1, 1};

}  // namespace

// A kind not listed below gets no sample text or detail, only the kind, platform and author.
EditorEdit::Card sampleCard(const QString& kind) {
  EditorEdit::Card c;
  c.kind = kind;
  c.platform = QStringLiteral("youtube");
  c.author = localized("izleyici");
  const QString amount = QStringLiteral("₺50,00");  // a sample amount, not translated
  if (kind == QLatin1String("chat")) c.text = localized("Harika yayın! 🔥");
  else if (kind == QLatin1String("superChat")) c.text = localized("Harika yayın! 🔥"), c.detail = amount;
  else if (kind == QLatin1String("tip")) c.detail = amount;
  else if (kind == QLatin1String("subscription")) c.detail = localized("3. ay");
  else if (kind == QLatin1String("member")) c.detail = localized("Yeni üye");
  else if (kind == QLatin1String("gift")) c.detail = localized("5 abonelik hediye etti");
  return c;
}

void moveOverlayBody(EditorEdit& edit, const QUuid& id, const EditorStory::Place& place, std::optional<int64_t> lane) {
  EditorEdit::Overlay* o = firstWithId(edit.overlays, id);
  if (!o) return;
  // Clip, media and time form one anchor and are replaced together, since the time belongs to that
  // place.
  o->clip = place.clip;
  o->anchor = place.media;
  o->at = place.time;
  if (lane) o->lane = lane;
}

void moveTitleBody(EditorEdit& edit, const QUuid& id, const EditorStory::Place& place, std::optional<int64_t> lane) {
  EditorEdit::TitleItem* x = firstWithId(edit.titles, id);
  if (!x) return;
  x->clip = place.clip;
  x->anchor = place.media;
  x->at = place.time;
  if (lane) x->lane = lane;
}

void writeMotionKey(std::vector<EditorEdit::MotionKey>& keys, double t, const NRect& frame, double opacity, double fps) {
  // A matching key keeps its own time and takes only the new values, so the order needs no repair.
  for (EditorEdit::MotionKey& k : keys)
    if (std::abs(k.t - t) <= halfFrame(fps)) {
      k.frame = frame;
      k.opacity = opacity;
      return;
    }
  keys.push_back({t, frame, opacity});
  std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.t < y.t; });
}

void updateOverlayBody(EditorEdit& edit, const QUuid& id, std::optional<double> keyTime, double fps,
                       const std::function<void(EditorEdit::Overlay&)>& change) {
  EditorEdit::Overlay* stored = firstWithId(edit.overlays, id);
  if (!stored) return;
  // The change runs on a copy that is stored at the end. It must not add or remove overlays,
  // because the stored pointer refers into that list.
  EditorEdit::Overlay o = *stored;
  // The overlay's own placement is saved here, before the sampled one covers it.
  const NRect baseFrame = o.frame;
  const double baseOpacity = o.opacity;
  if (keyTime && o.keys)
    if (const auto shown = sampleMotionKeys(*o.keys, *keyTime)) {
      o.frame = shown->frame;
      o.opacity = shown->opacity;
    }
  // Compared after the clamps to see whether the placement changed; otherwise editing, say, a fade
  // would also create a key.
  const NRect givenFrame = o.frame;
  const double givenOpacity = o.opacity;
  change(o);
  if (o.speed) {
    const double s = clamped(*o.speed, 0.25, 4);
    // Normal speed is stored as nothing, just as a full-frame crop is below.
    o.speed = s == 1 ? std::nullopt : std::optional(s);
  }
  if (o.crop && *o.crop == kFullFrame) o.crop.reset();
  o.opacity = clamped(o.opacity, 0, 1);
  o.frame.w = std::max(o.frame.w, 0.02);
  o.frame.h = std::max(o.frame.h, 0.02);
  if (o.keys) {
    if (keyTime && !o.keys->empty()) {
      if (!(o.frame == givenFrame) || o.opacity != givenOpacity) writeMotionKey(*o.keys, *keyTime, o.frame, o.opacity, fps);
      // The new placement now lives in the key, so the overlay's fixed values are restored.
      o.frame = baseFrame;
      o.opacity = baseOpacity;
    }
    if (o.keys->empty()) o.keys.reset();
  }
  // Fades are limited by playing time: a range of 10 at a playing rate of 2 gives 5, so a fade-in
  // of 4 leaves at most 1 for the fade-out. Picture and sound fades are fitted separately.
  const double length = (o.b - o.a) / playingRate(o.speed);
  o.fadeIn = std::min(std::max(o.fadeIn, 0.0), length);
  o.fadeOut = std::min(std::max(o.fadeOut, 0.0), length - o.fadeIn);
  o.mix.fadeIn = std::min(std::max(o.mix.fadeIn, 0.0), length);
  o.mix.fadeOut = std::min(std::max(o.mix.fadeOut, 0.0), length - o.mix.fadeIn);
  o.mix.gain = clamped(o.mix.gain, -60, 12);
  *stored = std::move(o);
}

void updateTitleBody(EditorEdit& edit, const QUuid& id, const std::function<void(EditorEdit::TitleItem&)>& change) {
  EditorEdit::TitleItem* x = firstWithId(edit.titles, id);
  if (!x) return;
  // The title is changed in place, and the limits that follow repair out-of-range values, with NaN
  // falling to the lower bound.
  change(*x);
  x->width = clamped(x->width, 0.08, 1);
  x->style.size = clamped(x->style.size, 8, 400);
  x->motionTime = clamped(x->motionTime, 0.05, 3);
  if (x->amount) x->amount = clamped(*x->amount, 0, 1);
}

void addPageActBody(EditorEdit& edit, const QUuid& id, double t, const QString& kind) {
  EditorEdit::TitleItem* x = firstWithId(edit.titles, id);
  if (!x) return;
  std::vector<EditorEdit::PageAct> acts = x->acts.value_or(std::vector<EditorEdit::PageAct>{});
  acts.push_back({t, kind});
  std::stable_sort(acts.begin(), acts.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  x->acts = std::move(acts);
  // The title grows to leave 5 after the act: an act at 8 stretches a length of 10 to 13. Removing
  // the act later doesn't shorten it again.
  x->length = std::max(x->length, t + 5);
}

void removePageActBody(EditorEdit& edit, const QUuid& id, int64_t index) {
  EditorEdit::TitleItem* x = firstWithId(edit.titles, id);
  // An index outside the list, or a title without acts, changes nothing.
  if (!x || !x->acts || index < 0 || size_t(index) >= x->acts->size()) return;
  x->acts->erase(x->acts->begin() + ptrdiff_t(index));
  if (x->acts->empty()) x->acts.reset();
}

NRect pictureInPictureFrame(int64_t width, int64_t height, QSize output) {
  const double aspect = double(output.width()) / std::max(output.height(), 1);
  // A height below 2 counts as 1, which avoids division by zero, and the lower limit keeps the
  // next division finite for a width of 0.
  const double media = std::max(double(width) / double(height >= 2 ? height : 1), 0.05);
  const double q = aspect / media;
  // Width times height comes to 0.1156 of the output whatever the media's shape. Media with the
  // output's own shape gives q = 1 and a box of 0.34 by 0.34.
  double w = std::sqrt(0.1156 / q);
  double h = q * w;
  if (w > 0.92) {
    h = h * 0.92 / w;
    w = 0.92;
  }
  // The margin is 0.04 of the output's width on every side. Multiplying by the aspect turns it
  // into a share of the height, so both limits leave that margin and scale the other side to keep
  // the shape.
  const double tallest = 1 - 0.08 * aspect;
  if (h > tallest) {
    w = w * tallest / h;
    h = tallest;
  }
  return NRect{0.96 - w, 1 - 0.04 * aspect - h, w, h};
}

void appendMediaBody(EditorEdit& edit, const std::vector<QUuid>& ids, bool pictureInPicture, double& cursor,
                     std::vector<EditorItem>& added, const std::vector<EditorStory::Span>& spans, QSize output) {
  for (const QUuid& id : ids) {
    const EditorEdit::MediaItem* item = firstWithId(edit.media, id);
    if (!item) continue;
    if (item->hasVideo || item->image.value_or(false)) {
      // A still takes 4, as it does on the main track.
      const double length = item->image.value_or(false) ? 4 : item->duration;
      const EditorStory::Place place = EditorStory::locate(spans, cursor);
      EditorEdit::Overlay o;
      o.id = QUuid::createUuid();
      o.media = item->id;
      o.a = 0;
      o.b = length;
      o.clip = place.clip;
      o.anchor = place.media;
      o.at = place.time;
      o.frame = kFullFrame;
      if (pictureInPicture) {
        o.frame = pictureInPictureFrame(item->width, item->height, output);
        o.radius = 18;
      }
      added.push_back(EditorItem::overlay(o.id));
      edit.overlays.push_back(std::move(o));
      // Only pictures and videos advance the cursor: two stills from 10 start at 10 and 14, and
      // sounds after them start at 18 together.
      cursor += length;
    } else {
      EditorEdit::MusicItem m;
      m.id = QUuid::createUuid();
      m.file = item->path;
      m.title = item->name;
      m.start = cursor;
      m.length = item->duration;
      added.push_back(EditorItem::music(m.id));
      edit.music.push_back(std::move(m));
    }
  }
}

}  // namespace pellavo
