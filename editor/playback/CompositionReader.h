#pragma once
// Reads a composition frame by frame as a player or export reader would:
// frame n at n / fps, each one composed by the engine from the media frames
// of its span's tracks, decoded here in order (a jump seeks).

#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorRenderEngine.h"

#include <QSize>

#include <future>
#include <map>
#include <memory>
#include <vector>

namespace pellavo {

class PixelBufferPool;

class CompositionReader {
 public:
  CompositionReader(const EditorPlayback::Built& built, std::shared_ptr<EditorRenderEngine> engine, QSize size,
                    double fps);
  ~CompositionReader();
  CompositionReader(const CompositionReader&) = delete;
  CompositionReader& operator=(const CompositionReader&) = delete;

  // floor(fps × duration), at least 1.
  int64_t frameCount() const { return count_; }
  // The composed frame n, or why there is none.
  Result<PixelBufferRef> frame(int64_t n);
  // Frame n asked for without waiting, so that a caller can encode one frame
  // while the engine composes the next. Frames are composed in the order asked.
  std::future<Result<PixelBufferRef>> request(int64_t n);
  EditorCompositor& compositor() { return compositor_; }

 private:
  struct TrackDecoder;
  PixelBufferRef trackFrame(int track, double t);
  std::future<Result<PixelBufferRef>> ask(int64_t n);

  const EditorComposition& comp_;
  std::vector<std::shared_ptr<const EditorInstruction>> instructions_;
  std::map<int, std::unique_ptr<TrackDecoder>> decoders_;
  std::shared_ptr<PixelBufferPool> pool_;
  EditorCompositor compositor_;
  // Requests still queued refer to this reader; the destructor waits them out.
  bool askedAhead_ = false;
  double fps_ = 30;
  int64_t count_ = 1;
};

}  // namespace pellavo
