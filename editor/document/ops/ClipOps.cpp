/*
 * Changes main-track clips, each a source range from `a` to `b` whose story length is that range
 * divided by its playing rate. A clip's place in the story follows from the order of the track, so
 * the operations that reorder, remove or insert clips also decide which transitions survive. A
 * transition is stored on the clip it leads into and is dropped when that clip gets another
 * predecessor. Lifting and lowering turn a clip into an overlay and back, taking its looks along.
 */
#include "editor/document/ops/ClipOps.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr NRect kFullFrame{0, 0, 1, 1};

// The pointer leads into `edit.clips` and is valid only until a clip is inserted or erased.
EditorEdit::Clip* findClip(EditorEdit& edit, const QUuid& id, size_t* index = nullptr) {
  for (size_t i = 0; i < edit.clips.size(); ++i)
    if (edit.clips[i].id == id) {
      if (index) *index = i;
      return &edit.clips[i];
    }
  return nullptr;
}

const EditorEdit::MediaItem* mediaOf(const EditorEdit& edit, const std::optional<QUuid>& id) {
  if (!id) return nullptr;
  for (const EditorEdit::MediaItem& m : edit.media)
    if (m.id == *id) return &m;
  return nullptr;
}

// A range from 2 to 10 at rate 2 lasts 4 s in the story.
double storyLength(const EditorEdit::Clip& c) { return (c.b - c.a) / playingRate(c.speed); }

// A transition fits inside both clips it joins, and is never shorter than 0.1 s.
void clampTransition(EditorEdit& edit, size_t i) {
  // Index 0 and an index past the end are ignored, so callers can pass `i + 1` without checking
  // it.
  if (i < 1 || i >= edit.clips.size() || !edit.clips[i].transition) return;
  double& d = edit.clips[i].transition->duration;
  d = std::max(std::min({d, storyLength(edit.clips[i - 1]), storyLength(edit.clips[i])}), 0.1);
}

double sourceLimit(const EditorEdit& edit, const EditorEdit::Clip& c, double recording) {
  const EditorEdit::MediaItem* m = mediaOf(edit, c.media);
  return m ? m->duration : recording;
}

}  // namespace

void setClipSpeedBody(EditorEdit& edit, const QUuid& id, double speed) {
  size_t i = 0;
  EditorEdit::Clip* clip = findClip(edit, id, &i);
  if (!clip) return;
  const EditorEdit::MediaItem* m = mediaOf(edit, clip->media);
  if (!m || m->image.value_or(false)) return;
  // 1.13 becomes 22.6, rounds to 23 and is stored as 1.15.
  double s = std::round(speed * 20) / 20;  // std::round takes halves away from zero
  if (std::isnan(s)) return;
  s = std::clamp(s, 0.25, 4.0);
  clip->speed = s == 1 ? std::nullopt : std::optional(s);
  // The new speed changes the clip's story length, which bounds both the transition into it and
  // the one into the next clip.
  clampTransition(edit, i);
  clampTransition(edit, i + 1);
}

void setClipCropBody(EditorEdit& edit, const QUuid& id, const NRect& crop) {
  if (EditorEdit::Clip* clip = findClip(edit, id)) clip->crop = crop == kFullFrame ? std::nullopt : std::optional(crop);
}

void setClipSceneBody(EditorEdit& edit, const QUuid& id, const std::optional<StudioScene>& scene) {
  if (EditorEdit::Clip* clip = findClip(edit, id)) clip->scene = scene;
}

void setTransitionBody(EditorEdit& edit, const QUuid& id, const std::optional<EditorEdit::Transition>& transition) {
  size_t i = 0;
  EditorEdit::Clip* clip = findClip(edit, id, &i);
  if (!clip || i == 0) return;
  if (!transition) {
    clip->transition.reset();
    return;
  }
  EditorEdit::Transition t = *transition;
  // Choosing the same kit transition again keeps the settings already made.
  if (clip->transition && !t.p && clip->transition->id == t.id) {
    t.p = clip->transition->p;
    t.settings = clip->transition->settings;
  }
  clip->transition = t;
  clampTransition(edit, i);
}

void setClipEdgeBody(EditorEdit& edit, const QUuid& id, bool start, double t, double limit, double fps) {
  EditorEdit::Clip* clip = findClip(edit, id);
  if (!clip) return;
  const double frame = 1.0 / fps;
  // Edges are in source seconds and at least one frame of source remains. At 25 fps, dragging the
  // start of a clip from 2 to 5 out to 7 stops at 4.96.
  if (start) clip->a = std::min(std::max(t, 0.0), clip->b - frame);
  else clip->b = std::max(clip->a + frame, std::min(t, sourceLimit(edit, *clip, limit)));
}

void rollCutBody(EditorEdit& edit, const QUuid& id, double d, double limit, double fps) {
  size_t i = 0;
  if (!findClip(edit, id, &i) || i == 0) return;
  EditorEdit::Clip& p = edit.clips[i - 1];
  EditorEdit::Clip& c = edit.clips[i];
  const double rp = playingRate(p.speed), rc = playingRate(c.speed);
  const double frame = 1.0 / fps;
  // To the left, the previous clip must keep one frame and this clip cannot start before source
  // time 0. To the right, this clip keeps a frame and the previous one ends within its source.
  d = std::max({d, frame - (p.b - p.a) / rp, -c.a / rc});
  d = std::min({d, (c.b - c.a) / rc - frame, (sourceLimit(edit, p, limit) - p.b) / rp});
  // One story distance becomes two source distances, so the clips' total length stays the same.
  // With rates 2 and 1, a `d` of 0.5 adds 1 s of source to the previous clip and takes 0.5 s from
  // this one.
  p.b += d * rp;
  c.a += d * rc;
}

void reorderClipsBody(EditorEdit& edit, const QSet<QUuid>& ids, int64_t target) {
  std::vector<EditorEdit::Clip> moving, rest;
  const int64_t n = int64_t(edit.clips.size());
  target = std::clamp<int64_t>(target, 0, n);
  int64_t k = 0;
  for (int64_t i = 0; i < n; ++i) {
    const EditorEdit::Clip& c = edit.clips[size_t(i)];
    if (ids.contains(c.id)) moving.push_back(c);
    else {
      rest.push_back(c);
      // `target` counts in the old order, so only staying clips before it count towards the insert
      // position. Moving B in A B C D to target 3 gives k = 2 and the order A C B D.
      if (i < target) ++k;
    }
  }
  if (moving.empty()) return;
  rest.insert(rest.begin() + std::min<ptrdiff_t>(k, ptrdiff_t(rest.size())), moving.begin(), moving.end());
  const auto idsOf = [](const std::vector<EditorEdit::Clip>& clips) {
    std::vector<QUuid> out;
    for (const auto& c : clips) out.push_back(c.id);
    return out;
  };
  const std::vector<QUuid> before = idsOf(edit.clips);
  // A drop that leaves the order as it was must not cost any transitions.
  if (idsOf(rest) == before) return;
  for (size_t i = 0; i < rest.size(); ++i) {
    const auto old = std::find(before.begin(), before.end(), rest[i].id);
    const std::optional<QUuid> oldPrev = old == before.begin() ? std::nullopt : std::optional(*(old - 1));
    const std::optional<QUuid> newPrev = i == 0 ? std::nullopt : std::optional(rest[i - 1].id);
    // A transition stays only if the clip still follows the same clip as before.
    if (oldPrev != newPrev) rest[i].transition.reset();
  }
  rest.front().transition.reset();
  edit.clips = std::move(rest);
}

QUuid liftClipBody(EditorEdit& edit, size_t index, double ds, double length, const std::vector<EditorStory::Span>& spans,
                   double t) {
  const EditorEdit::Clip c = edit.clips.at(index);
  // Maps a story time to the track without the clip: earlier times stay, later ones move up by its
  // length, times inside fall on its start. With ds 4 and length 3, 9 becomes 6 and 5 becomes 4.
  const auto ripple = [&](double x) { return x <= ds ? x : x - length >= ds ? x - length : ds; };
  const auto span = EditorStory::span(c.id, spans);
  const auto storyOf = [&](double time) {
    const double x = span ? span->ds + (time - span->a) / span->rate : 0;
    return ripple(std::max(x, 0.0));
  };
  // Items pinned to the clip hold source times, which mean nothing once it is gone. They are
  // turned into story times and unpinned; recorded moments are left as they are.
  for (EditorEdit::Overlay& o : edit.overlays)
    if (o.clip == c.id) o.at = storyOf(o.at), o.clip.reset();
  for (EditorEdit::TitleItem& x : edit.titles)
    if (x.clip == c.id) x.at = storyOf(x.at), x.clip.reset();
  for (EditorEdit::MomentItem& m : edit.moments)
    if (m.clip == c.id && !m.recorded) m.start = storyOf(m.start), m.clip.reset();
  EditorEdit::Overlay o;
  o.id = QUuid::createUuid();
  o.media = c.media.value_or(QUuid());
  o.a = c.a;
  o.b = c.b;
  o.at = ripple(std::max(t, 0.0));
  o.speed = c.speed;
  o.crop = c.crop;
  // The overlay holds plain values where the clip has optional ones, so unset fields get their
  // defaults here.
  o.frame = c.frame.value_or(kFullFrame);
  o.opacity = c.opacity.value_or(1);
  o.keys = c.keys;
  o.mix = c.audio.value(kClipLane, EditorEdit::AudioMix{});
  for (EditorEdit::LookItem& l : edit.looks)
    if (l.clip == c.id) {
      l.clip.reset();
      l.overlay = o.id;
    }
  edit.clips.erase(edit.clips.begin() + ptrdiff_t(index));
  // The clip that moved up to `index` had its transition from the erased clip.
  if (index < edit.clips.size()) edit.clips[index].transition.reset();
  if (!edit.clips.empty()) edit.clips.front().transition.reset();
  edit.overlays.push_back(o);
  return o.id;
}

QUuid lowerOverlayBody(EditorEdit& edit, const EditorEdit::Overlay& o, int64_t index) {
  EditorEdit::Clip c;
  c.id = QUuid::createUuid();
  c.segment = -1;
  c.media = o.media;
  c.a = o.a;
  c.b = o.b;
  // Neutral sound, the full frame and opacity 1 are left unset, the counterpart of the defaults
  // filled in by liftClipBody.
  if (!o.mix.isNeutral()) c.audio.insert(kClipLane, o.mix);
  c.speed = o.speed;
  c.crop = o.crop;
  c.keys = o.keys;
  if (!(o.frame == kFullFrame)) c.frame = o.frame;
  if (o.opacity != 1) c.opacity = o.opacity;
  for (EditorEdit::LookItem& l : edit.looks)
    if (l.overlay == o.id) {
      l.overlay.reset();
      l.clip = c.id;
      // A look on a clip also carries the media and source range it covers, so it takes those of
      // the overlay.
      l.media = o.media;
      l.a = o.a;
      l.b = o.b;
    }
  std::erase_if(edit.overlays, [&](const EditorEdit::Overlay& x) { return x.id == o.id; });
  // A negative index puts the clip first, one past the end puts it last.
  const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(edit.clips.size())));
  edit.clips.insert(edit.clips.begin() + ptrdiff_t(at), c);
  // The next clip now follows the new one, so its old transition no longer applies.
  if (at + 1 < edit.clips.size()) edit.clips[at + 1].transition.reset();
  edit.clips.front().transition.reset();
  return c.id;
}

}  // namespace pellavo
