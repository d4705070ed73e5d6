#pragma once
// An edit as a composition: its time axis is the edit's (composition time t
// is story time t). A virtual clock track spans the whole edit so that a
// reader asks for a composed frame at every frame time; imported videos lie on
// their own video tracks (media clips on two alternating tracks, one track per
// overlay row) and every sound of the edit on audio tracks. The recording's
// pictures never enter it: the frame renderer reads them from the take.

#include "audio/sfx/ClipSamples.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/playback/EditorVoiceTap.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

// A stretch of one file placed on a track; an empty stretch holds nothing.
struct CompositionSegment {
  QString file;          // empty: a gap
  double source = 0;     // seconds into the file
  double length = 0;     // seconds of the file
  double at = 0;         // composition seconds
  double duration = 0;   // composition seconds (length / speed)
  bool empty() const { return file.isEmpty(); }
  double speed() const { return duration > 0 ? length / duration : 1; }
};

struct CompositionTrack {
  enum class Kind { video, audio };
  int id = 0;
  Kind kind = Kind::audio;
  QString label;
  std::vector<CompositionSegment> segments;
  bool virtualClock = false;  // the clock track: covers time, holds no pictures
  double end() const { return segments.empty() ? 0 : segments.back().at + segments.back().duration; }
  // Puts a gap up to `at` when the track ends before it, then the stretch at `at`.
  void place(const QString& file, double source, double length, double at);
  // The last stretch played at another speed: `length` seconds of the file over length / speed.
  void scaleLast(double speed);
};

// A track's volume over time, as set by the mix: a value from a time on, or
// a ramp over a range; 1 before the first setting, the last value after it.
struct TrackVolume {
  struct Step {
    double start = 0;
    double end = 0;
    float from = 1;
    float to = 1;
  };
  int track = 0;
  std::vector<Step> steps;
  bool keepsPitch = false;  // a stretch at another speed keeps its pitch
  // The voice effect of the edit's moments runs over this track (the media clips' own sound).
  std::vector<EditorVoiceTap::Window> voice;
  void setVolume(float volume, double at);
  void setRamp(float from, float to, double start, double end);
  float at(double t) const;
};

struct EditorComposition {
  double duration = 0;
  std::vector<CompositionTrack> tracks;
  CompositionTrack& addTrack(CompositionTrack::Kind kind, const QString& label);
  const CompositionTrack* track(int id) const;
  std::vector<const CompositionTrack*> audioTracks() const;
  std::vector<const CompositionTrack*> videoTracks() const;
  // The longest track's end, at least the clock track's.
  void settleDuration();

 private:
  int nextID_ = 1;
};

using EditorAudioMix = std::vector<TrackVolume>;

namespace EditorPlayback {

// A stretch of composition time with the media key of every video track
// whose frame the renderer needs then ("clip:<index>", "ov:<id>").
struct Span {
  double start = 0;
  double end = 0;
  std::map<int, QString> tracks;
};

struct Built {
  EditorComposition comp;
  EditorAudioMix mix;
  std::vector<Span> spans;
};

// Never fails: a file that cannot be read is left out.
Built build(const EditorSnapshot& snap);
// Adds every sound of the edit to `comp` and returns the volumes of its tracks.
EditorAudioMix buildAudioMix(EditorComposition& comp, const EditorSnapshot& snap);

// What the mix needs of a file: its length in seconds and whether it has the kind of stream asked for.
struct SourceFacts {
  bool hasTrack = false;
  double duration = 0;
};
// Kept for the process, at most 64 files (emptied whole past that).
SourceFacts audioSource(const QString& path);
SourceFacts videoSource(const QString& path);

}  // namespace EditorPlayback

namespace EditorAudioRender {

// The sound file of a moment's effect in the project's ".editor" folder,
// "an-<id>.caf" with every character of the id that is no letter or number
// made "-": written once (the gain applied) and reused after; none when the
// clip has no sound or the file cannot be made.
std::optional<QString> effectClipFile(const Clip& clip, const EditorSnapshot& snap);
QString effectFileName(const QString& id);

// The piece's volume with its fades: the fade-in wins when both do not fit.
void applyFades(TrackVolume& params, double start, double end, float volume, double fadeIn, double fadeOut);
// A mix for `snap` pointed at the tracks of the composition that plays, paired
// by position; none when the audio tracks no longer line up.
std::optional<EditorAudioMix> retargetMix(const EditorSnapshot& snap, const EditorComposition& playing);

}  // namespace EditorAudioRender

}  // namespace pellavo
