#pragma once
// The codec library's headers, for the media layer's own sources only.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/picture/PixelBuffer.h"

namespace pellavo::media {

inline AVRational toAV(int num, int den) { return AVRational{num, den}; }

AVPixelFormat toAV(PixelFormat format);
AVColorSpace toAV(ColorMatrix matrix);
AVColorPrimaries toAV(ColorPrimaries primaries);
AVColorTransferCharacteristic toAV(ColorTransfer transfer);
ColorTags colorTagsOf(const AVCodecParameters* parameters);

// Points `frame` at the planes of `picture` without copying; the frame keeps
// the picture alive through its buffer reference.
bool wrapPicture(AVFrame* frame, const PixelBufferRef& picture);

}  // namespace pellavo::media
