#pragma once
// A long recording's words decoded as chunks of its voice side by side. The
// chunks are cut between stretches of voice, at pauses the windows leave out
// anyway (continuous speech, which has none, where it is quietest), so that
// no window starts across a cut; inside a chunk the windows are the ones a
// decoding of the recording from the chunk's start places. Each worker holds
// an engine state of its own, and the words are merged in order.

#include "speech/whisper/WhisperDecode.h"

#include <functional>
#include <utility>
#include <vector>

namespace pellavo {

// The seconds of voice a chunk aims at: a few windows, so that a chunk's
// first window (the only one a cut can move) is a small share of its words.
inline constexpr double kWhisperChunkSeconds = 150;

// Where `stretches` (sorted, in samples) are cut into chunks: the index of
// each chunk's first stretch, 0 first (none for no stretches). Each cut is in
// the longest pause near an even share of `seconds` of voice; what is left
// at the end under half of that stays with the chunk before. It depends on
// the sound alone, never on how many decode it, so that neither do the words.
std::vector<size_t> whisperChunkStarts(const std::vector<std::pair<size_t, size_t>>& stretches, double seconds);

// `stretches` with each one longer than five quarters of `seconds` of voice
// cut into pieces of about `seconds`, each cut in the quietest 0.3 s within
// a quarter of that of the even cut, by `levels` (20 ms frames): continuous
// speech has no pause of four seconds to cut at, and its chunks must not
// grow with the recording.
std::vector<std::pair<size_t, size_t>> whisperSplitLongStretches(const std::vector<std::pair<size_t, size_t>>& stretches,
                                                                 const std::vector<float>& levels, double seconds);

// How many chunks are decoded at once, and the matrix products' threads of
// each: together they take the `cores`, and the engine states they hold
// (`stateBytes` each) stay within `budget`.
struct WhisperWorkers {
  int workers = 1;
  std::vector<int> threads;  // one per worker, summing to the cores
  bool operator==(const WhisperWorkers&) const = default;
};
WhisperWorkers whisperWorkers(int cores, size_t chunks, size_t stateBytes, size_t budget);
// What one decoding state of `pack`'s model holds: its caches and a window's scratch.
size_t whisperStateBytes(const WhisperDims& dims, bool eightBit);
// The memory decoding states side by side may take on a computer with
// `memory` bytes for the process (its RAM, or its control group's limit when
// lower): a sixteenth of it, 300 MB at least and 384 MB at most.
size_t whisperStateBudget(uint64_t memory);
// The memory this process may use: the RAM, or the control group's limit when lower; 0 when unknown.
uint64_t whisperUsableMemory();

// The words of `sound`, read twice in blocks (once for its voice, once for
// the words), its chunks decoded by up to `workers` at once (0: as many as
// the cores of `options.threads` allow, which 0 makes every core of the
// affinity mask). A recording of one chunk, or whose language the decoder
// must tell, is decoded in one run on the calling thread. `progress` is
// called on the calling thread.
Result<std::vector<WhisperWord>> whisperTranscribeChunks(const WhisperPack& pack, const WhisperSound& sound,
                                                         const WhisperOptions& options,
                                                         const std::function<void(double, const QString&)>& progress,
                                                         int workers = 0, double chunkSeconds = kWhisperChunkSeconds);

}  // namespace pellavo
