/*
 * Reads and edits the motion keys of clips and overlays, falling back on the host's fixed frame
 * and opacity where keys give no value. Toggling samples the existing keys before it writes a new
 * one, and clearing samples them before they are dropped. Overlays hold plain values, whereas
 * clips hold optional ones, so clip results go through a common store step.
 */
#include "editor/document/ops/MotionKeys.h"

#include "editor/document/ops/OverlayTitleOps.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr NRect kFullFrame{0, 0, 1, 1};

template <class List>
typename List::value_type* firstWithId(List& list, const QUuid& id) {
  for (auto& x : list)
    if (x.id == id) return &x;
  return nullptr;
}

// A clip stores the whole picture and full opacity as nothing.
void storeFixed(EditorEdit::Clip& c, const MotionSample& v) {
  c.frame = v.frame == kFullFrame ? std::nullopt : std::optional(v.frame);
  c.opacity = v.opacity == 1 ? std::nullopt : std::optional(v.opacity);
}

void toggle(std::optional<std::vector<EditorEdit::MotionKey>>& stored, double t, const MotionSample& own, double fps) {
  std::vector<EditorEdit::MotionKey> keys = stored.value_or(std::vector<EditorEdit::MotionKey>{});
  // The nearest-key test uses the same half-frame tolerance as the key writer, so a time that
  // finds no key here leads to a new key there.
  const auto near = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return std::abs(k.t - t) <= halfFrame(fps); });
  if (near != keys.end()) keys.erase(near);
  else {
    const MotionSample v = sampleMotionKeys(keys, t).value_or(own);
    writeMotionKey(keys, t, v.frame, v.opacity, fps);
  }
  // An empty list is stored as no list, so a host without keys has one form.
  stored = keys.empty() ? std::nullopt : std::optional(std::move(keys));
}

}  // namespace

MotionSample clipMotionAt(const EditorEdit::Clip& clip, std::optional<double> t) {
  if (t && clip.keys)
    if (const auto v = sampleMotionKeys(*clip.keys, *t)) return *v;
  return {clip.frame.value_or(kFullFrame), clip.opacity.value_or(1)};
}

void updateClipBody(EditorEdit& edit, const QUuid& id, std::optional<double> keyTime, double fps,
                    const std::function<void(NRect&, double&)>& change) {
  EditorEdit::Clip* c = firstWithId(edit.clips, id);
  if (!c) return;
  // The values before the change are kept, so an edit that alters nothing can be told apart below.
  const MotionSample given = clipMotionAt(*c, keyTime);
  MotionSample v = given;
  change(v.frame, v.opacity);
  v.opacity = std::isnan(v.opacity) ? 0 : std::clamp(v.opacity, 0.0, 1.0);
  v.frame.w = std::max(v.frame.w, 0.02);
  v.frame.h = std::max(v.frame.h, 0.02);
  if (c->keys && keyTime && !c->keys->empty()) {
    // Writing without a difference would add a key at a time where the user changed nothing.
    if (!(v == given)) writeMotionKey(*c->keys, *keyTime, v.frame, v.opacity, fps);
    return;
  }
  // Reached without keys or without a key time; existing keys stay as they are.
  storeFixed(*c, v);
}

void toggleKeyBody(EditorEdit& edit, const MotionHost& host, double t, double fps) {
  if (host.kind == MotionHost::Kind::overlay) {
    if (EditorEdit::Overlay* o = firstWithId(edit.overlays, host.id)) toggle(o->keys, t, {o->frame, o->opacity}, fps);
  } else if (EditorEdit::Clip* c = firstWithId(edit.clips, host.id)) {
    // Passing no time yields the clip's fixed values, used when the remaining keys give none.
    toggle(c->keys, t, clipMotionAt(*c, std::nullopt), fps);
  }
}

void clearKeysBody(EditorEdit& edit, const MotionHost& host, std::optional<double> t) {
  if (host.kind == MotionHost::Kind::overlay) {
    EditorEdit::Overlay* o = firstWithId(edit.overlays, host.id);
    if (!o) return;
    // The shown values must be copied into the overlay before the reset; without a time or keys
    // its own values stand.
    if (t && o->keys)
      if (const auto v = sampleMotionKeys(*o->keys, *t)) {
        o->frame = v->frame;
        o->opacity = v->opacity;
      }
    o->keys.reset();
    return;
  }
  EditorEdit::Clip* c = firstWithId(edit.clips, host.id);
  if (!c) return;
  // Sampled while the keys still exist, since the fixed values may differ from what they showed.
  const MotionSample v = clipMotionAt(*c, t);
  c->keys.reset();
  storeFixed(*c, v);
}

}  // namespace pellavo
