/*
 * Lays an edit snapshot out as tracks on story time, together with the volumes for its sounds and
 * a list of time spans saying which video tracks are needed when. Tracks grow only at their end: a
 * stretch is appended, then optionally rescaled before the next one follows. build() places the
 * video tracks first, hands the same composition to buildAudioMix() for the sounds, and settles
 * the duration before it cuts the spans, since these run to the final end. Volumes refer to tracks
 * by id, which is also how retargetMix() can move a newly made mix onto a composition that is
 * already playing.
 */
#include "editor/playback/EditorComposition.h"

#include "editor/render/EditorRendererServices.h"
#include "platform/media/Demuxer.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace pellavo {

// Appends only. With a track ending at 2, placing 3 seconds from second 5 of a file at 4 adds a
// gap over 2–4 and then the stretch over 4–7. A start before the track's end adds no gap and moves
// nothing, so callers keep the order. The stretch goes in at normal speed, its duration equal to
// its length.
void CompositionTrack::place(const QString& file, double source, double length, double at) {
  const double e = end();
  if (e < at - 1e-9) segments.push_back(CompositionSegment{QString(), 0, at - e, e, at - e});
  segments.push_back(CompositionSegment{file, source, length, at, length});
}

// Must follow place() directly and come before the next one, because it changes the track's end: 3
// seconds of file at speed 2 then cover 1.5 seconds. A speed of zero, a negative one or NaN leaves
// the stretch as it was.
void CompositionTrack::scaleLast(double speed) {
  if (segments.empty() || !(speed > 0)) return;
  segments.back().duration = segments.back().length / speed;
}

namespace {
// Settings stay ordered by their start; of equal starts the later one holds.
void insertStep(std::vector<TrackVolume::Step>& steps, const TrackVolume::Step& step) {
  const auto at = std::upper_bound(steps.begin(), steps.end(), step.start,
                                   [](double t, const TrackVolume::Step& s) { return t < s.start; });
  steps.insert(at, step);
}
}  // namespace

// A step without extent, for which at() returns the end value at once.
void TrackVolume::setVolume(float volume, double at) { insertStep(steps, Step{at, at, volume, volume}); }

void TrackVolume::setRamp(float from, float to, double start, double end) {
  // An end before the start is pulled up to it, which turns the ramp into a jump to its end value.
  insertStep(steps, Step{start, std::max(start, end), from, to});
}

float TrackVolume::at(double t) const {
  // The setting that began last at or before t holds: a ramp runs over its
  // range and keeps its end value after it.
  const auto after = std::upper_bound(steps.begin(), steps.end(), t, [](double v, const Step& s) { return v < s.start; });
  if (after == steps.begin()) return 1.0f;
  const Step& current = *std::prev(after);
  // Also catches steps without extent, so the division below never meets a zero range. A ramp from
  // 0 to 1 over 2–4 gives 0.5 at 3 and stays at 1 from 4 on.
  if (t >= current.end || current.end <= current.start) return current.to;
  const double k = (t - current.start) / (current.end - current.start);
  return float(current.from + (current.to - current.from) * k);
}

// The reference points into a vector and holds only until the next track is added. Code that needs
// a track for longer keeps its id and looks it up again.
CompositionTrack& EditorComposition::addTrack(CompositionTrack::Kind kind, const QString& label) {
  CompositionTrack track;
  track.id = nextID_++;
  track.kind = kind;
  track.label = label;
  tracks.push_back(track);
  return tracks.back();
}

const CompositionTrack* EditorComposition::track(int id) const {
  for (const auto& t : tracks)
    if (t.id == id) return &t;
  return nullptr;
}

// Pointers into `tracks`, in the order the tracks were added; they go stale when a track is added.
// retargetMix() relies on this order.
std::vector<const CompositionTrack*> EditorComposition::audioTracks() const {
  std::vector<const CompositionTrack*> out;
  for (const auto& t : tracks)
    if (t.kind == CompositionTrack::Kind::audio) out.push_back(&t);
  return out;
}

std::vector<const CompositionTrack*> EditorComposition::videoTracks() const {
  std::vector<const CompositionTrack*> out;
  for (const auto& t : tracks)
    if (t.kind == CompositionTrack::Kind::video) out.push_back(&t);
  return out;
}

// Replaces the duration rather than raising it, so it belongs after the last track has been
// filled.
void EditorComposition::settleDuration() {
  double longest = 0;
  for (const auto& t : tracks) longest = std::max(longest, t.end());
  duration = longest;
}

namespace EditorPlayback {

namespace {

struct SourceCache {
  std::mutex lock;
  QHash<QString, SourceFacts> audio, video;
};

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
SourceCache& sourceCache() {
  static SourceCache cache;
  return cache;
}

// Answers from the table for the kind asked for, or opens the file and measures it.
SourceFacts lookUp(const QString& path, MediaKind kind) {
  SourceCache& cache = sourceCache();
  QHash<QString, SourceFacts>& table = kind == MediaKind::audio ? cache.audio : cache.video;
  {
    std::lock_guard guard(cache.lock);
    // The facts are copied out while the lock is held, as another thread may empty or grow the
    // table right after.
    if (const auto it = table.constFind(path); it != table.constEnd()) return *it;
  }
  // Opened outside the lock; two threads that miss at once both open it.
  SourceFacts facts;
  if (auto demuxer = Demuxer::open(path)) {
    const int index = (*demuxer)->bestStream(kind);
    facts.hasTrack = index >= 0;
    // The container's length stands in when the stream does not state a positive length of its
    // own.
    facts.duration = std::max(0.0, (*demuxer)->duration());
    if (index >= 0) {
      const double own = (*demuxer)->streams()[size_t(index)].duration;
      if (own > 0) facts.duration = own;
    }
  }
  // Only a hit is remembered. A file that could not be opened or lacks the stream is tried again
  // on the next call, so one that turns up later is found.
  if (facts.hasTrack) {
    std::lock_guard guard(cache.lock);
    if (table.size() > 64) table.clear();
    table.insert(path, facts);
  }
  return facts;
}

// In seconds: the shortest fade at a cut that is not seamless, the tolerance within which two
// clips count as joined, and the length at or below which a piece is left out.
constexpr double kDeclick = 0.008;
constexpr double kSeamless = 0.002;
constexpr double kShortest = 0.001;

// Decibels to an amplitude factor: 0 gives 1, 20 gives 10, -20 gives 0.1.
float gainVolume(double db) { return float(std::pow(10.0, db / 20.0)); }

}  // namespace

SourceFacts audioSource(const QString& path) { return lookUp(path, MediaKind::audio); }
SourceFacts videoSource(const QString& path) { return lookUp(path, MediaKind::video); }

// Adds tracks in a fixed order (recorded lanes, clip sound, overlay rows, held moments, fired
// moments, music), and the pairing by position in retargetMix() depends on it. Each track gets a
// TrackVolume with its id except those of fired sounds, which play at the default of 1.
EditorAudioMix buildAudioMix(EditorComposition& comp, const EditorSnapshot& snap) {
  EditorAudioMix params;
  const auto& clips = snap.clips;
  std::vector<bool> cutBefore(clips.size(), false), cutAfter(clips.size(), false);
  for (size_t i = 1; i < clips.size(); ++i) {
    const auto& p = clips[i - 1];
    const auto& c = clips[i];
    // Joined means the same source going on without a jump, both in the file and in the story: a
    // clip ending at 5.000 followed by one starting at 5.001 needs no fade between them. The start
    // of the first clip and the end of the last are never marked as cuts.
    const bool seamless = p.media == c.media && std::abs(p.b - c.a) < kSeamless && std::abs(p.de - c.ds) < kSeamless;
    if (!seamless) cutAfter[i - 1] = cutBefore[i] = true;
  }
  auto laneMix = [&](const QString& id) { return snap.laneMix.value(id, EditorEdit::LaneMix{}); };

  // The take's recorded lanes, cut to the recording clips.
  for (const EditorAudioLane& lane : snap.lanes) {
    // Clip sound gets a track of its own further down under this same id.
    if (lane.id == QLatin1String("klip")) continue;
    const QString path = QDir(snap.takeFolder).filePath(lane.file);
    const SourceFacts facts = audioSource(path);
    if (!facts.hasTrack) continue;
    // Added before it is known whether a clip yields a piece, so the number of tracks does not
    // change when clips are trimmed away from a lane.
    CompositionTrack& track = comp.addTrack(CompositionTrack::Kind::audio, lane.title.isEmpty() ? lane.id : lane.title);
    TrackVolume volume;
    volume.track = track.id;
    const EditorEdit::LaneMix lm = laneMix(lane.id);
    for (size_t i = 0; i < clips.size(); ++i) {
      const auto& c = clips[i];
      if (c.media) continue;
      // Clip times counted from the start of the lane's file. With clockStart 10, lane.clock 10.5
      // and a clip over 0–4, s is -0.5 and e is 3.5: the lane began half a second late, so its
      // sound is taken from 0 and placed half a second after the clip's start.
      const double s = snap.clockStart + c.a - lane.clock, e = snap.clockStart + c.b - lane.clock;
      const double from = std::max(s, 0.0), to = std::min(e, facts.duration);
      if (to - from <= kShortest) continue;
      track.place(path, from, to - from, s < 0 ? c.ds - s : c.ds);
      const EditorEdit::AudioMix cm = c.audio.value(lane.id, EditorEdit::AudioMix{});
      // Gains add up in decibels, which multiplies their factors; a mute on either the lane or the
      // clip silences the piece.
      const float v = lm.muted || cm.muted ? 0.0f : gainVolume(cm.gain + lm.gain);
      // The fades follow the clip's full extent, even where the file covers less of it. At a hard
      // cut a shorter fade, or none, is raised to kDeclick so that the jump in the waveform does
      // not click.
      EditorAudioRender::applyFades(volume, c.ds, c.de, v, std::max(cm.fadeIn, cutBefore[i] ? kDeclick : 0.0),
                                    std::max(cm.fadeOut, cutAfter[i] ? kDeclick : 0.0));
    }
    params.push_back(volume);
  }

  // The own sound of imported media clips, all on one track with the voice effect.
  bool anyClipSound = false;
  // Looks ahead so that an edit without any clip sound gets no empty track.
  for (const auto& c : clips) {
    if (!c.media) continue;
    const auto item = snap.mediaItem(*c.media);
    if (item && item->hasAudio) {
      anyClipSound = true;
      break;
    }
  }
  if (anyClipSound) {
    CompositionTrack& track = comp.addTrack(CompositionTrack::Kind::audio, QStringLiteral("klip"));
    TrackVolume volume;
    volume.track = track.id;
    volume.voice = EditorVoiceTap::windows(snap);
    const EditorEdit::LaneMix lm = laneMix(QStringLiteral("klip"));
    for (size_t i = 0; i < clips.size(); ++i) {
      const auto& c = clips[i];
      if (!c.media) continue;
      const auto item = snap.mediaItem(*c.media);
      if (!item || !item->hasAudio) continue;
      const SourceFacts facts = audioSource(item->path);
      if (!facts.hasTrack) continue;
      // The file may be shorter than the clip asks for.
      const double end = std::min(facts.duration, c.b);
      if (end - c.a <= kShortest) continue;
      track.place(item->path, c.a, end - c.a, c.ds);
      const double rate = c.rate > 0 ? c.rate : 1;
      if (rate != 1) {
        track.scaleLast(rate);
        // Set for the whole track as soon as one clip on it is played at another speed.
        volume.keepsPitch = true;
      }
      const EditorEdit::AudioMix cm = c.audio.value(QStringLiteral("klip"), EditorEdit::AudioMix{});
      const float v = lm.muted || cm.muted ? 0.0f : gainVolume(lm.gain + cm.gain);
      // Ends where the sound itself ends, not at the clip's end: 4 seconds of file at rate 2 fade
      // out towards 2 seconds after the clip's start.
      EditorAudioRender::applyFades(volume, c.ds, c.ds + (end - c.a) / rate, v,
                                    std::max(cm.fadeIn, cutBefore[i] ? kDeclick : 0.0),
                                    std::max(cm.fadeOut, cutAfter[i] ? kDeclick : 0.0));
    }
    params.push_back(volume);
  }

  // Sound of picture overlays, one track per row.
  std::map<int64_t, std::pair<int, TrackVolume>> rows;
  for (const auto& show : snap.overlays) {
    const auto item = snap.mediaItem(show.item.media);
    if (!item || !item->hasAudio) continue;
    const SourceFacts facts = audioSource(item->path);
    if (!facts.hasTrack) continue;
    auto found = rows.find(show.row);
    if (found == rows.end()) {
      CompositionTrack& track = comp.addTrack(CompositionTrack::Kind::audio, QStringLiteral("ov-%1").arg(show.row));
      TrackVolume volume;
      volume.track = track.id;
      found = rows.emplace(show.row, std::make_pair(track.id, volume)).first;
    }
    CompositionTrack* track = nullptr;
    for (auto& t : comp.tracks)
      if (t.id == found->second.first) track = &t;
    const double v = show.item.speed ? std::clamp(*show.item.speed, 0.1, 8.0) : 1.0;
    // The time shown, converted to file time: an overlay shown for 3 seconds at speed 2 from
    // second 1 reads up to second 7, or to the file's end if that comes first.
    const double end = std::min(facts.duration, show.item.a + (show.de - show.ds) * v);
    if (end - show.item.a <= kShortest) continue;
    track->place(item->path, show.item.a, end - show.item.a, show.ds);
    if (v != 1) {
      track->scaleLast(v);
      found->second.second.keepsPitch = true;
    }
    const EditorEdit::AudioMix& mix = show.item.mix;
    EditorAudioRender::applyFades(found->second.second, show.ds, show.ds + (end - show.item.a) / v,
                                  mix.muted ? 0.0f : gainVolume(mix.gain), mix.fadeIn, mix.fadeOut);
  }
  for (auto& [row, entry] : rows) params.push_back(entry.second);

  // Moment sounds: held moments loop their layers while held, fired ones play their clip once.
  if (const auto& lookup = EditorRendererServices::of(snap).moment) {
    const std::set<QString> muted = snap.momentConfig ? std::set<QString>(snap.momentConfig->muted.begin(), snap.momentConfig->muted.end())
                                                      : std::set<QString>{};
    // Open presses by their source, in story seconds. A second press of the same source replaces
    // the first, a release without a press is passed over, and a press that is never released
    // makes no sound.
    std::map<QString, double> pressed;
    for (const auto& e : snap.events) {
      if (e.kind != QLatin1String("hold")) continue;
      if (e.on) {
        pressed[e.source] = e.time - snap.clockStart;
        continue;
      }
      const auto found = pressed.find(e.source);
      if (found == pressed.end()) continue;
      const double start = found->second;
      pressed.erase(found);
      const auto moment = lookup(e.id);
      if (!moment || !moment->hold || muted.count(e.id)) continue;
      // Even the briefest tap sounds for 0.05 seconds before its release fade begins.
      const double end = std::max(start + 0.05, e.time - snap.clockStart), fadeEnd = end + moment->hold->release;
      for (const Clip& layer : moment->layers) {
        const auto file = EditorAudioRender::effectClipFile(layer, snap);
        if (!file) continue;
        const SourceFacts facts = audioSource(*file);
        // The lower bound on the length also keeps the loop below from laying down huge numbers of
        // tiny pieces.
        if (!facts.hasTrack || facts.duration <= 0.05) continue;
        CompositionTrack& track = comp.addTrack(CompositionTrack::Kind::audio, e.id);
        // Repeats the file end to end and cuts the last round short: 2 seconds of file from 1 to 6
        // become pieces over 1–3, 3–5 and 5–6. The margin of 0.01 avoids a sliver left by
        // rounding.
        for (double t = start; fadeEnd - 0.01 > t; t += std::min(facts.duration, fadeEnd - t))
          track.place(*file, 0, std::min(facts.duration, fadeEnd - t), t);
        TrackVolume volume;
        volume.track = track.id;
        // The layer's own attack comes first; without one, a layer marked fromStart begins at full
        // volume and the others take the moment's attack.
        const double attack = layer.attack ? *layer.attack : (layer.fromStart ? 0.0 : moment->hold->attack);
        // Capped at the release, so the ramp always reaches 1 before the fade-out starts from 1.
        // An attack of 0.5 on a hold of 0.3 seconds rises within 0.3.
        if (attack > 0.01) volume.setRamp(0, 1, start, std::min(start + attack, end));
        else volume.setVolume(1, start);
        // With a release of zero this is a jump to silence at the end.
        volume.setRamp(1, 0, end, fadeEnd);
        params.push_back(volume);
      }
    }
    // Fired sounds share tracks where they do not overlap, at full volume.
    std::vector<std::pair<int, double>> fireTracks;  // track, end
    for (const auto& e : snap.events) {
      if (e.kind != QLatin1String("fire") || muted.count(e.id)) continue;
      const double start = e.time - snap.clockStart;
      const auto moment = lookup(e.id);
      if (!moment || !moment->clip) continue;
      const auto file = EditorAudioRender::effectClipFile(*moment->clip, snap);
      if (!file) continue;
      const SourceFacts facts = audioSource(*file);
      if (!facts.hasTrack) continue;
      // Takes the first track whose last sound is over. Sounds of 2 seconds fired at 0, 1 and 2.5
      // use a first track, a second one, and then the first again.
      auto free = std::find_if(fireTracks.begin(), fireTracks.end(), [&](const auto& f) { return f.second <= start; });
      if (free == fireTracks.end()) {
        fireTracks.emplace_back(comp.addTrack(CompositionTrack::Kind::audio, e.id).id, 0.0);
        free = std::prev(fireTracks.end());
      }
      // Looked up by id, since the tracks may have moved when one was added.
      for (auto& t : comp.tracks)
        if (t.id == free->first) t.place(*file, 0, facts.duration, start);
      free->second = start + facts.duration;
    }
  }

  // Music.
  for (const auto& m : snap.music) {
    // Relative paths are resolved against the project folder, unlike those of the lanes, which lie
    // in the take's folder.
    const QString path = m.file.startsWith(QLatin1Char('/')) ? m.file : QDir(snap.folder).filePath(m.file);
    const SourceFacts facts = audioSource(path);
    if (!facts.hasTrack) continue;
    // An offset past the file's end makes this negative and the piece is dropped. Of a 60 second
    // file, offset 50 and length 30 leave 10 seconds.
    const double len = std::min(facts.duration - m.offset, m.length);
    if (len <= kShortest) continue;
    CompositionTrack& track = comp.addTrack(CompositionTrack::Kind::audio, m.title.isEmpty() ? QStringLiteral("müzik") : m.title);
    track.place(path, m.offset, len, m.start);
    TrackVolume volume;
    volume.track = track.id;
    EditorAudioRender::applyFades(volume, m.start, m.start + len, m.mix.muted ? 0.0f : gainVolume(m.mix.gain),
                                  m.mix.fadeIn, m.mix.fadeOut);
    params.push_back(volume);
  }
  return params;
}

Built build(const EditorSnapshot& snap) {
  Built built;
  EditorComposition& comp = built.comp;
  CompositionTrack& clock = comp.addTrack(CompositionTrack::Kind::video, QStringLiteral("saat"));
  clock.virtualClock = true;
  // The segment names no file, so it counts as empty, yet its duration still sets the track's end.
  // `clock` must be filled here, before the next addTrack() can move it.
  if (snap.duration > 0) clock.segments.push_back(CompositionSegment{QString(), 0, snap.duration, 0, snap.duration});

  // Media clips on two alternating tracks, each with half a transition of
  // material on either side so that both pictures exist during a dissolve.
  const auto& clips = snap.clips;
  std::optional<int> alternate[2];
  std::map<size_t, int> clipTrack;
  auto trackOf = [&](int id) -> CompositionTrack* {
    for (auto& t : comp.tracks)
      if (t.id == id) return &t;
    return nullptr;
  };
  for (size_t i = 0; i < clips.size(); ++i) {
    const auto& c = clips[i];
    if (!c.media) continue;
    const auto item = snap.mediaItem(*c.media);
    if (!item || !item->hasVideo || !videoSource(item->path).hasTrack) continue;
    // Chosen by the clip's index, recording clips included, so neighbouring clips never share a
    // track and can overlap during a dissolve. Each track is made when the first clip needs it.
    std::optional<int>& slot = alternate[i % 2];
    if (!slot) slot = comp.addTrack(CompositionTrack::Kind::video, QStringLiteral("medya %1").arg(i % 2 + 1)).id;
    CompositionTrack* track = trackOf(*slot);
    // A transition is stored on the clip after the cut. This clip's own one therefore gives the
    // lead-in, and the next clip's gives the lead-out.
    const double leadIn = i >= 1 && !snap.continuesPrevious(i) && c.transition ? c.transition->duration / 2 : 0;
    double leadOut = 0;
    if (i + 1 < clips.size() && !snap.continuesPrevious(i + 1) && clips[i + 1].transition)
      leadOut = clips[i + 1].transition->duration / 2;
    const double r = c.rate > 0 ? c.rate : 1;
    // Story seconds times the rate give file seconds, limited to what the file has before the
    // clip. For file range 3–7 at rate 2, placed at 10 with transitions of 1 second on both sides,
    // the lead-in is 1 file second: 2–8 is laid down over 9.5–12.5.
    double sIn = std::min(c.a, leadIn * r);
    // The earlier clip on this track may reach into the lead-in. The lead-in is then shortened to
    // the free room, because the stretch must not start before the track's end.
    if (track->end() > 0 && track->end() > c.ds - sIn / r) sIn = std::max(0.0, (c.ds - track->end()) * r);
    const double at = c.ds - sIn / r;
    const double sOut = std::max(0.0, std::min(item->duration - c.b, leadOut * r));
    const double from = c.a - sIn, to = std::min(c.b + sOut, item->duration);
    if (to - from <= 0) continue;
    track->place(item->path, from, to - from, at);
    if (r != 1) track->scaleLast(r);
    // Only clips that really got a stretch are entered; the spans below leave out the others.
    clipTrack[i] = track->id;
  }

  // Picture overlays, one track per row.
  std::map<int64_t, int> rowTrack;
  std::map<QString, int> overlayTrack;
  for (const auto& show : snap.overlays) {
    const auto item = snap.mediaItem(show.item.media);
    // Still images get no track, as they have no stream to be read over time.
    if (!item || !item->hasVideo || item->image.value_or(false) || !videoSource(item->path).hasTrack) continue;
    auto found = rowTrack.find(show.row);
    if (found == rowTrack.end())
      found = rowTrack.emplace(show.row, comp.addTrack(CompositionTrack::Kind::video,
                                                       QStringLiteral("bindirme %1").arg(show.row)).id).first;
    CompositionTrack* track = trackOf(found->second);
    const double v = show.item.speed ? std::clamp(*show.item.speed, 0.1, 8.0) : 1.0;
    const double end = std::min(show.item.a + (show.de - show.ds) * v, item->duration);
    if (end - show.item.a <= 0.001) continue;
    track->place(item->path, show.item.a, end - show.item.a, show.ds);
    if (v != 1) track->scaleLast(v);
    overlayTrack[show.key] = track->id;
  }

  built.mix = buildAudioMix(comp, snap);
  // Sounds can outlast the story, for instance through the release of a held moment, so the length
  // is known only now.
  comp.settleDuration();
  comp.duration = std::max(comp.duration, snap.duration);

  // Spans between the cut points.
  std::set<double> points{0.0, snap.storyEnd};
  for (size_t i = 0; i < clips.size(); ++i) {
    points.insert(clips[i].ds);
    points.insert(clips[i].de);
    if (i >= 1 && clips[i].transition && clips[i].transition->duration > 0) {
      const double d = clips[i].transition->duration;
      // A transition of 1 second at a cut at 10 adds 9.5 and 10.5, the stretch in which both
      // pictures are needed.
      points.insert(std::max(clips[i].ds - d / 2, 0.0));
      points.insert(std::min(clips[i].ds + d / 2, comp.duration));
    }
  }
  for (const auto& show : snap.overlays) {
    if (!overlayTrack.count(show.key)) continue;
    points.insert(show.ds);
    points.insert(std::min(show.de, comp.duration));
  }
  std::vector<double> kept;
  // The margin is wider than the thinnest span skipped below, so the last span is never skipped
  // and the list reaches the end of the composition.
  for (double p : points)
    if (p >= 0 && p < comp.duration - 0.0005) kept.push_back(p);
  double previousEnd = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const double p = kept[k], q = k + 1 < kept.size() ? kept[k + 1] : comp.duration;
    // A skipped sliver leaves no hole, since the next span starts at previousEnd: with points at 4
    // and 4.00005, the later span begins at 4.
    if (q - p <= 0.0001) continue;
    // Nothing changes within a span, so its middle answers for all of it and stays clear of
    // rounding at the edges.
    const double mid = (p + q) / 2;
    Span span;
    if (mid < snap.storyEnd && !clips.empty()) {
      const size_t K = snap.clipIndexAt(mid);
      std::vector<size_t> listed{K};
      const auto& c = clips[K];
      // In the first half-transition after a cut the previous clip is still visible, and in the
      // last one before a cut the next clip already is. For the cut at 10 above, the middle 10.25
      // lists the clip and its predecessor, 9.75 the clip and its successor.
      if (K >= 1 && !snap.continuesPrevious(K) && c.transition && c.transition->duration > 0 &&
          mid < c.ds + c.transition->duration / 2)
        listed.push_back(K - 1);
      if (K + 1 < clips.size() && !snap.continuesPrevious(K + 1) && clips[K + 1].transition &&
          clips[K + 1].transition->duration > 0 && mid > c.de - clips[K + 1].transition->duration / 2)
        listed.push_back(K + 1);
      for (size_t i : listed)
        if (const auto t = clipTrack.find(i); t != clipTrack.end()) span.tracks[t->second] = QStringLiteral("clip:%1").arg(i);
    }
    for (const auto& show : snap.overlays)
      if (show.ds <= mid && mid < show.de)
        if (const auto t = overlayTrack.find(show.key); t != overlayTrack.end()) span.tracks[t->second] = show.key;
    span.start = previousEnd;
    span.end = k + 1 < kept.size() ? std::max(q, previousEnd) : comp.duration;
    previousEnd = span.end;
    built.spans.push_back(span);
  }
  // An empty or very short edit still gets one span, without tracks.
  if (built.spans.empty()) built.spans.push_back(Span{0, comp.duration, {}});
  return built;
}

}  // namespace EditorPlayback

namespace EditorAudioRender {

// With a length of 1, a fade-in of 0.7 and a fade-out of 0.5, the fade-in keeps 0.7 and 0.3 is
// left for the fade-out. Fades of a millisecond or less are dropped, and negative lengths count as
// zero.
void applyFades(TrackVolume& params, double start, double end, float volume, double fadeIn, double fadeOut) {
  const double length = end - start;
  const double in = std::min(std::max(fadeIn, 0.0), std::max(length, 0.0));
  const double out = std::min(std::max(fadeOut, 0.0), std::max(length - in, 0.0));
  if (in > 0.001) params.setRamp(0, volume, start, start + in);
  else params.setVolume(volume, start);
  if (out > 0.001) params.setRamp(volume, 0, end - out, end);
}

// Builds the mix anew on a scratch composition and rewrites its track ids. These differ from the
// playing ones because the scratch composition has no video tracks taking up the first ids. Only
// the number and order of audio tracks are compared; the stretches of the playing composition stay
// as they are.
std::optional<EditorAudioMix> retargetMix(const EditorSnapshot& snap, const EditorComposition& playing) {
  EditorComposition fresh;
  EditorAudioMix mix = EditorPlayback::buildAudioMix(fresh, snap);
  const auto mine = fresh.audioTracks(), theirs = playing.audioTracks();
  if (mine.size() != theirs.size()) return std::nullopt;
  std::map<int, int> pairs;
  for (size_t i = 0; i < mine.size(); ++i) pairs[mine[i]->id] = theirs[i]->id;
  for (TrackVolume& v : mix) {
    const auto found = pairs.find(v.track);
    if (found == pairs.end()) return std::nullopt;
    v.track = found->second;
  }
  return mix;
}

}  // namespace EditorAudioRender

}  // namespace pellavo
