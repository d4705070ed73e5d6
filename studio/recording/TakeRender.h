#pragma once
// Re-renders a take's program from its decision list: every usable frame line
// drawn again from its logged state, with each source's picture taken from
// the source files the take kept, at the very times the program used them.
// Chat cards, alerts and other on-air layers are not drawn again.

#include "output/takes/TakeReader.h"
#include "platform/picture/PixelBuffer.h"

#include <QSize>

#include <functional>
#include <optional>

namespace pellavo {

using TakeFrameHandler = std::function<void(size_t index, const PixelBufferRef& picture, double time)>;

// Calls `each` on the caller's thread once per rendered frame, with the frame
// line's position among the take's frames; gives the number rendered. Without
// a size the take's output size is used.
int renderTakeFrames(const TakeReader& reader, std::optional<QSize> size, const TakeFrameHandler& each);

}  // namespace pellavo
