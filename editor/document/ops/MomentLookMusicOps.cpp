/*
 * Changes moments, looks, music and sound mixes directly in the given edit, finding the target by
 * id and leaving the edit alone when a move, trim or mix names an id that isn't there. Moments are
 * anchored through a story place, which supplies time, media and clip together. The mix functions
 * run the caller's change first and limit the values afterwards, so the callback may leave gains
 * and fades out of range. Lane mixes are edited as copies and then either stored or dropped.
 */
#include "editor/document/ops/MomentLookMusicOps.h"

#include "editor/document/EditorLibraries.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The result points into the list, so it holds only until the list grows or loses items.
template <class List, class Id>
typename List::value_type* firstWithId(List& list, const Id& id) {
  for (auto& x : list)
    if (x.id == id) return &x;
  return nullptr;
}

// NaN is caught first because std::clamp would let it through.
double gainLimit(double gain) { return std::isnan(gain) ? 0 : std::clamp(gain, -60.0, 12.0); }

// Fades fit in `length`, the fade-in first.
void fitFades(EditorEdit::AudioMix& m, double length) {
  // With a length of 5, a fade-in of 4 and a fade-out of 3 become 4 and 1.
  m.fadeIn = std::min(length, std::max(m.fadeIn, 0.0));
  m.fadeOut = std::min(length - m.fadeIn, std::max(m.fadeOut, 0.0));
}

bool onHost(const EditorEdit::LookItem& l, const LookHost& host) {
  return host.kind == LookHost::Kind::clip ? l.clip == host.id : l.overlay == host.id;
}

}  // namespace

void addMomentBody(EditorEdit& edit, const EditorLibraries& libraries, const QString& itemId, const QString& moment,
                   const EditorStory::Place& place) {
  EditorEdit::MomentItem m;
  m.id = itemId;
  m.moment = moment;
  m.start = place.time;
  m.media = place.media;
  m.clip = place.clip;
  const auto facts = libraries.momentFacts(moment);
  // Only a moment whose facts say it holds gets a length here; others keep the default.
  if (facts && facts->hold) m.length = 4.0;
  edit.moments.push_back(std::move(m));
}

void moveMomentBody(EditorEdit& edit, const QString& itemId, double t, const EditorStory& story, double fps) {
  EditorEdit::MomentItem* m = firstWithId(edit.moments, itemId);
  if (!m) return;
  // The inner maximum keeps the limit at 0 when the story is shorter than one frame.
  if (m->recorded) t = std::min(std::max(t, 0.0), std::max(story.end - oneFrame(fps), 0.0));
  const EditorStory::Place place = EditorStory::locate(story.spans, std::max(t, 0.0));
  m->start = place.time;
  m->media = place.media;
  m->clip = place.clip;
}

void applyLookBody(EditorEdit& edit, const std::vector<LookHost>& hosts, EditorEdit::LookItem::Kind kind,
                   const QString& effect, std::vector<QUuid>& reported) {
  using Kind = EditorEdit::LookItem::Kind;
  // A host listed twice would otherwise count twice; the order of first appearance is kept.
  std::vector<LookHost> distinct;
  for (const LookHost& h : hosts)
    if (std::find(distinct.begin(), distinct.end(), h) == distinct.end()) distinct.push_back(h);
  for (const LookHost& host : distinct) {
    EditorEdit::LookItem look;
    look.id = QUuid::createUuid();
    look.kind = kind;
    look.effect = effect;
    if (host.kind == LookHost::Kind::clip) {
      const EditorEdit::Clip* clip = firstWithId(edit.clips, host.id);
      if (!clip) continue;
      // A look on a clip copies the clip's current range and media, while one on an overlay stores
      // just the overlay's id.
      look.a = clip->a;
      look.b = clip->b;
      look.media = clip->media;
      look.clip = clip->id;
    } else {
      if (!firstWithId(edit.overlays, host.id)) continue;
      look.overlay = host.id;
    }
    if (kind == Kind::lens) {
      // The old lens goes before the new one is added below, so the host ends with one lens.
      std::erase_if(edit.looks, [&](const EditorEdit::LookItem& l) { return onHost(l, host) && l.kind == Kind::lens; });
    } else {
      const auto same = std::find_if(edit.looks.begin(), edit.looks.end(), [&](const EditorEdit::LookItem& l) {
        return onHost(l, host) && l.kind == Kind::look && l.effect == effect;
      });
      if (same != edit.looks.end()) {
        reported.push_back(same->id);
        continue;
      }
      const auto looks = std::count_if(edit.looks.begin(), edit.looks.end(), [&](const EditorEdit::LookItem& l) {
        return onHost(l, host) && l.kind == Kind::look;
      });
      // Lenses are not counted, and a host skipped here adds nothing to the reported ids.
      if (looks > 3) continue;
    }
    reported.push_back(look.id);
    edit.looks.push_back(std::move(look));
  }
}

void setLookAmountBody(EditorEdit& edit, const QUuid& id, double amount) {
  if (EditorEdit::LookItem* l = firstWithId(edit.looks, id)) l->amount = std::isnan(amount) ? 0 : std::clamp(amount, 0.0, 1.0);
}

void moveMusicBody(EditorEdit& edit, const QUuid& id, double start) {
  if (EditorEdit::MusicItem* m = firstWithId(edit.music, id)) m->start = std::max(start, 0.0);
}

void trimMusicBody(EditorEdit& edit, const QUuid& id, bool startEdge, double t, double fileDuration, double fps) {
  EditorEdit::MusicItem* m = firstWithId(edit.music, id);
  if (!m) return;
  const double f = oneFrame(fps);
  if (startEdge) {
    // The file's beginning would fall at start minus offset, so the edge can't go further left.
    // With start 10, offset 3 and length 8, a drag to 5 stops at 7 and gives offset 0 and length
    // 11; the end stays at 18.
    double s = std::max(t, m->start - m->offset);
    s = std::min(s, m->start + m->length - f);
    const double delta = s - m->start;
    m->offset += delta;
    m->length -= delta;
    m->start = s;
  } else {
    // With a file of 20 and an offset of 3, the length can reach 17 at most.
    m->length = std::max(std::min(t - m->start, fileDuration - m->offset), f);
  }
  // A shorter item may no longer hold its fades, so the fade-in is cut first and the fade-out gets
  // what remains.
  m->mix.fadeIn = std::min(m->length, m->mix.fadeIn);
  m->mix.fadeOut = std::min(m->length - m->mix.fadeIn, m->mix.fadeOut);
}

void updateMusicMixBody(EditorEdit& edit, const QUuid& id, const std::function<void(EditorEdit::AudioMix&)>& change) {
  EditorEdit::MusicItem* m = firstWithId(edit.music, id);
  if (!m) return;
  change(m->mix);
  fitFades(m->mix, m->length);
  m->mix.gain = gainLimit(m->mix.gain);
}

void updateLaneMixBody(EditorEdit& edit, const QString& lane, const std::function<void(EditorEdit::LaneMix&)>& change) {
  EditorEdit::LaneMix m = edit.lanes.value(lane, EditorEdit::LaneMix{});
  change(m);
  m.gain = gainLimit(m.gain);
  // The gain is limited before this test, so a NaN gain has become 0 and counts as unity.
  if (!m.muted && m.gain == 0) edit.lanes.remove(lane);
  else edit.lanes.insert(lane, m);
}

void updateClipLaneMixBody(EditorEdit& edit, const QUuid& clip, const QString& lane,
                           const std::function<void(EditorEdit::AudioMix&)>& change) {
  EditorEdit::Clip* c = firstWithId(edit.clips, clip);
  if (!c) return;
  EditorEdit::AudioMix m = c->audio.value(lane, EditorEdit::AudioMix{});
  change(m);
  m.gain = gainLimit(m.gain);
  // Fades are measured in playing time, not source time: a range of 10 at a playing rate of 2
  // leaves 5 for both fades.
  fitFades(m, (c->b - c->a) / playingRate(c->speed));
  // A mix that equals no change at all is removed, so a missing entry and a neutral one mean the
  // same.
  if (m.gain == 0 && m.fadeIn == 0 && m.fadeOut == 0 && !m.muted) c->audio.remove(lane);
  else c->audio.insert(lane, m);
}

}  // namespace pellavo
