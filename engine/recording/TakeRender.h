#pragma once
// Re-renders a take's program from its decision list: every usable frame line
// drawn again from its logged state, with each source's picture taken from
// the source files the take kept, at the very times the program used them.
// Chat cards, alerts and other on-air layers are not drawn again.

#include "output/takes/TakeReader.h"
#include "engine/compositor/CompositorParts.h"
#include "engine/compositor/CompositorState.h"
#include "platform/picture/PixelBuffer.h"

#include <QSize>

#include <functional>
#include <optional>

namespace pellavo {

class BandWorkers;
class PictureRenderer;
class PixelBufferPool;
class ProgramPass;
struct RendererServices;

// One program picture of a state, drawn the way the frame engine draws it:
// the scene's quad plan where nothing was mixed, else the mixed picture, then
// the on-air layers. None when the pool or the drawing gives nothing.
PixelBufferRef drawProgramFrame(ProgramPass& pass, CompositorRenderer& scenes, const PictureRenderer& pictures,
                                PixelBufferPool& pool, BandWorkers& workers, const CompositorState& state,
                                const CompositorRenderer::Setup& setup, double t, int width, int height);

using TakeFrameHandler = std::function<void(size_t index, const PixelBufferRef& picture, double time)>;

// Calls `each` on the caller's thread once per rendered frame, with the frame
// line's position among the take's frames; gives the number rendered. Without
// a size the take's output size is used. Scenes draw with `services`.
int renderTakeFrames(const RendererServices& services, const TakeReader& reader, std::optional<QSize> size,
                     const TakeFrameHandler& each);

}  // namespace pellavo
