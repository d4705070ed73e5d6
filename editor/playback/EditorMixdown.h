#pragma once
// The edit's sound as one stereo stream at 48 kHz: every audio track of a
// composition read from its files, at its stretch's speed with the pitch
// kept, weighted by the mix's volumes and summed. Read in time order from
// the start (export reads it so); not thread-safe.

#include "editor/playback/EditorComposition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace pellavo {

class EditorMixdown {
 public:
  static constexpr int kRate = 48000;
  EditorMixdown(const EditorComposition& comp, const EditorAudioMix& mix);
  ~EditorMixdown();
  EditorMixdown(const EditorMixdown&) = delete;
  EditorMixdown& operator=(const EditorMixdown&) = delete;

  // The next `frames` interleaved stereo frames.
  void read(float* out, int frames);
  // Reads on from `seconds` (pieces reopen there).
  void seek(double seconds);
  // New volumes for the same tracks, from the next block on; a mix for other tracks is ignored.
  void setMix(const EditorAudioMix& mix);
  int64_t position() const { return position_; }
  bool hasSound() const { return !tracks_.empty(); }

 private:
  struct Piece;
  struct Track {
    const CompositionTrack* track = nullptr;
    const TrackVolume* volume = nullptr;
    std::map<size_t, std::unique_ptr<Piece>> open;
    std::unique_ptr<EditorVoiceTap::Tap> voice;
  };
  void pointVolumes();
  EditorAudioMix mix_;
  std::vector<Track> tracks_;
  int64_t position_ = 0;
};

}  // namespace pellavo
