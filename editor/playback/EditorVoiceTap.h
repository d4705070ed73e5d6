#pragma once
// The voice effect of the edit's moments on the own sound of imported media
// clips: windows of edit time with the effect each moment carries, and the
// running effect over the samples of the clip-sound track.

#include "audio/voicefx/VoiceFX.h"
#include "editor/document/EditorSnapshot.h"

#include <memory>
#include <vector>

namespace pellavo::EditorVoiceTap {

struct Window {
  double a = 0;  // edit seconds
  double b = 0;  // exclusive
  VoiceFX::Settings fx;
};

// From the snapshot's moment events (holds from press to release, fires for
// their length and at least 0.3 s), sorted by start; empty without the
// moment library.
std::vector<Window> windows(const EditorSnapshot& snap);

// The effect's state for one track, running on across calls.
class Tap {
 public:
  explicit Tap(std::vector<Window> windows);
  ~Tap();
  // `frames` interleaved stereo frames starting at edit time `t0`, in place.
  void process(float* samples, int frames, double t0, double rate);

 private:
  std::vector<Window> windows_;
  std::unique_ptr<VoiceFX::Unit> unit_;
};

}  // namespace pellavo::EditorVoiceTap
