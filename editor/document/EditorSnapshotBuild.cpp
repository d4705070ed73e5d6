/*
 * Copies the document's state into a new snapshot and hands it out as shared and const. Placed
 * times come from timeline_ and contents from edit_, joined by index for clips and by id for
 * overlays and titles, so timeline_ has to be derived from the present edit_ before a snapshot is
 * taken. Moments are turned into events on the take's clock, and the lists that need an order are
 * sorted before the snapshot is returned.
 */
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorSnapshot.h"
#include "output/takes/TakeReader.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const EditorAudioLane& EditorDocument::mediaLane() {
  static const EditorAudioLane lane{QStringLiteral("klip"), localized("Video sesi"), QStringLiteral("waveform"), {}, 0};
  return lane;
}

// The media lane is added once, after the take's own lanes, when some main-track clip uses a media
// item that has audio. A clip whose media is not in edit_.media does not count, and neither do
// overlays.
std::vector<EditorAudioLane> EditorDocument::audioLanes() const {
  std::vector<EditorAudioLane> lanes = takeLanes_;
  const bool mediaSound = std::any_of(timeline_.clips.begin(), timeline_.clips.end(), [&](const EditorClip& c) {
    if (!c.media) return false;
    return std::any_of(edit_.media.begin(), edit_.media.end(),
                       [&](const EditorEdit::MediaItem& m) { return m.id == *c.media && m.hasAudio; });
  });
  if (mediaSound) lanes.push_back(mediaLane());
  return lanes;
}

std::shared_ptr<const EditorSnapshot> EditorDocument::snapshot() const {
  auto s = std::make_shared<EditorSnapshot>();
  s->folder = folder_;
  s->renderer = libraries_.renderer;
  s->takeFolder = takeFolder_;
  s->clockStart = clockStart_;
  s->length = length_;
  s->duration = timeline_.duration;
  s->storyEnd = timeline_.storyEnd;
  for (const EditorClip& row : timeline_.clips) {
    EditorSnapshot::Clip c;
    c.id = row.id;
    c.rate = row.rate;
    c.segment = row.segment;
    c.media = row.media;
    c.a = row.a;
    c.b = row.b;
    c.ds = row.ds;
    c.de = row.de;
    c.transition = row.transition;
    // A row whose index does not fit the edit keeps an empty item and no audio settings, but its
    // placement is still copied.
    if (row.index >= 0 && size_t(row.index) < edit_.clips.size()) {
      c.item = edit_.clips[size_t(row.index)];
      c.audio = c.item->audio;
    }
    if (row.segment >= 0 && size_t(row.segment) < segments_.size()) {
      const EditorSegment& seg = segments_[size_t(row.segment)];
      c.sceneID = seg.sceneID;
      c.firstState = seg.firstState;
      c.lastState = seg.lastState;
    } else {
      // Clips without a recorded segment each get a scene of their own, so no two of them look
      // like the same scene. The id is new in every snapshot and must not be compared between
      // snapshots.
      c.sceneID = QUuid::createUuid();
    }
    s->clips.push_back(std::move(c));
  }
  s->looks = edit_.looks;

  const EditorLibraries& libraries = libraries_;
  for (const EditorEdit::MomentItem& item : edit_.moments) {
    // A moment that came from the take starts from its recorded event, so fields not overwritten
    // below keep their recorded values.
    std::optional<MomentEngine::Event> base;
    if (item.recorded && *item.recorded >= 0 && size_t(*item.recorded) < baseMoments_.size())
      base = baseMoments_[size_t(*item.recorded)].event;
    const auto facts = libraries.momentFacts(item.moment);
    const bool hold = facts && facts->hold;
    const auto place = momentStoryTime(item, timeline_.story);
    // A moment with no place on the story gives no event at all.
    if (!place) continue;
    // Events run on the take's clock, not from zero: with clockStart_ 100, a moment 12.5 seconds
    // into the story fires at 112.5.
    const double t = clockStart_ + place->first;
    MomentEngine::Event e = base.value_or(MomentEngine::Event{QStringLiteral("fire"), item.moment, t, 0, false, false,
                                                              QStringLiteral("editor-") + item.id, {}, {}, {}});
    // Without hold facts, one event is enough. Kind, id and time are set again here because a
    // recorded base may carry others.
    if (!hold) {
      e.kind = QStringLiteral("fire");
      e.id = item.moment;
      e.time = t;
      s->events.push_back(e);
      continue;
    }
    e.kind = QStringLiteral("hold");
    e.on = true;
    e.time = t;
    // The on and off events share this source, made of the item's id and its clip index, which
    // pairs them and keeps them apart from other holds.
    e.source = QStringLiteral("editor-%1-%2").arg(item.id).arg(place->second);
    double end = t + item.length.value_or(3.0);
    // A recorded hold may not outlast the clip it sits in: starting at 10 with length 5 in a clip
    // that ends at 12, it is released at 12. Holds added in the editor run their full length, 3
    // seconds if none is set.
    if (item.recorded && place->second < timeline_.clips.size())
      end = std::min(end, clockStart_ + timeline_.clips[place->second].de);
    s->events.push_back(e);
    e.on = false;
    e.time = end;
    s->events.push_back(e);
  }
  // Stable, so events at the same time keep the order they were added in, and a hold of zero
  // length still goes on before it goes off.
  std::stable_sort(s->events.begin(), s->events.end(), [](const auto& x, const auto& y) { return x.time < y.time; });

  s->lanes = audioLanes();
  s->laneMix = edit_.lanes;
  s->music = edit_.music;
  s->media = edit_.media;
  s->output = QSizeF(output_);
  s->fps = fps_;
  if (short_) {
    s->vertical = short_->style == QLatin1String("camera") ? EditorSnapshot::Vertical::camera
                                                           : EditorSnapshot::Vertical::automatic;
    s->faces = short_->faces;
    // In a short the chat is hidden unless showChat was set to true; an unset value hides it.
    s->hideChat = !short_->showChat.value_or(false);
    s->captionLanguage = short_->language;
  }
  s->captionMedia = edit_.captionMedia;
  s->captions = edit_.captions.value_or(std::vector<SilenceCut::Span>{});
  s->captionStyle = edit_.captionStyle.value_or(EditorEdit::CaptionStyle{});
  // Has to follow the two lines that fill captions and style, since it hashes the snapshot's
  // copies.
  s->captionKey = captionKey(s->captions, s->captionStyle);
  s->ownCaptions = !s->captions.empty() && !s->captionStyle.hidden;

  // Rows carry only the placement, so the item is looked up by id; a row without its item is
  // skipped.
  for (const EditorAttached& row : timeline_.overlayClips) {
    const auto it = std::find_if(edit_.overlays.begin(), edit_.overlays.end(), [&](const auto& o) { return o.id == row.item; });
    if (it == edit_.overlays.end()) continue;
    s->overlays.push_back({*it, QStringLiteral("ov:") + row.identity(), row.start, row.end, row.row});
  }
  for (const EditorAttached& row : timeline_.titleClips) {
    const auto it = std::find_if(edit_.titles.begin(), edit_.titles.end(), [&](const auto& t) { return t.id == row.item; });
    if (it == edit_.titles.end()) continue;
    s->titles.push_back({*it, row.start, row.end, row.row});
  }
  // Lower rows first, then by start within a row. The overlay order also decides the order in
  // which renderKey and mixKey write them.
  const auto byRow = [](const auto& x, const auto& y) { return x.row != y.row ? x.row < y.row : x.ds < y.ds; };
  std::stable_sort(s->overlays.begin(), s->overlays.end(), byRow);
  std::stable_sort(s->titles.begin(), s->titles.end(), byRow);

  // The recorded configuration replays the take as it was; without one the
  // moments play as the user has set them now.
  if (reader_ && reader_->config()) s->momentConfig = MomentEngine::Config::fromJson(*reader_->config());
  if (!s->momentConfig) {
    // The live settings come through a callback that may be unset; then the default configuration
    // is used.
    const auto& live = libraries_.momentConfig;
    s->momentConfig = live ? live() : MomentEngine::Config{};
  }
  s->background = edit_.background;
  return s;
}

}  // namespace pellavo
