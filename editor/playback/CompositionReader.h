#pragma once
// Reads a composition frame by frame as a player or export reader would:
// frame n at n / fps, each one composed by the engine from the media frames
// of its span's tracks, one `TrackDecoder` a track decoding ahead of the
// frames asked in order (a jump seeks).

#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorRenderEngine.h"
#include "editor/playback/TrackDecoder.h"

#include <QSize>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class PixelBufferPool;

class CompositionReader {
 public:
  CompositionReader(const EditorPlayback::Built& built, std::shared_ptr<EditorRenderEngine> engine, QSize size,
                    double fps, TrackDecoder::Options decoding = {});
  ~CompositionReader();
  CompositionReader(const CompositionReader&) = delete;
  CompositionReader& operator=(const CompositionReader&) = delete;

  // floor(fps × duration), at least 1.
  int64_t frameCount() const { return count_; }
  // The composed frame n, or why there is none (a media file that cannot be
  // read on, too: its frames would come out without it).
  Result<PixelBufferRef> frame(int64_t n);
  // Frame n asked for without waiting, so that a caller can encode one frame
  // while the engine composes the next. Frames are composed in the order asked.
  std::future<Result<PixelBufferRef>> request(int64_t n);
  EditorCompositor& compositor() { return compositor_; }
  // Where `whole` names, for a time, the one picture that makes the whole
  // frame (see EditorRenderer::wholePicture), that frame comes back in the
  // file's own planes, video-range BT.709 NV12, cropped, enlarged and
  // captioned there, and is not composed, wherever the file's pictures are
  // that already. Called on the reader's threads; set before the first
  // frame is asked.
  using WholePictures = std::function<std::optional<WholePicture>(double t)>;
  void passWholePictures(WholePictures whole) { whole_ = std::move(whole); }
  // The decoder of a video track's pictures, which tracks of one file that no
  // span shows together share; none for a track no span shows.
  const TrackDecoder* decoder(int track) const;

 private:
  std::shared_ptr<const EditorInstruction> instructionAt(double t) const;
  // The stretch of `track` shown at t, and the span that shows it.
  const CompositionSegment* shown(int track, double t, std::shared_ptr<const EditorInstruction>* instruction = nullptr) const;
  std::optional<TrackDecoder::Pick> pick(int track, int64_t n) const;
  std::future<Result<PixelBufferRef>> ask(int64_t n);
  std::optional<Failure> brokenSource() const;

  const EditorComposition& comp_;
  std::vector<std::shared_ptr<const EditorInstruction>> instructions_;
  std::shared_ptr<PixelBufferPool> pool_;
  EditorCompositor compositor_;
  // Requests still queued refer to this reader; the destructor cancels them
  // and waits out the one being composed.
  bool askedAhead_ = false;
  double fps_ = 30;
  QSize size_;
  WholePictures whole_;
  int64_t count_ = 1;
  std::map<int, size_t> laneOf_;  // a track's decoder
  // Last: their queues stop before the composition data their plans read goes.
  std::vector<std::unique_ptr<TrackDecoder>> decoders_;
};

}  // namespace pellavo
