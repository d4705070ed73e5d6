/*
 * Translates between the program's picture and error types and the codec library's. Error numbers
 * become failures with readable detail, and pixel formats and colour tags map to library
 * constants, with colorTagsOf going the other way for a stream's parameters. wrapPicture builds on
 * these mappings to lend a picture to the library as a frame. Nothing here keeps state between
 * calls.
 */
#include "platform/media/MediaError.h"

#include "platform/media/FFmpeg.h"

namespace pellavo::media {

// The result of av_strerror can be ignored: for a number it does not know it still writes a
// generic text into the buffer.
QString errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

Failure failure(QString message, int code) {
  return makeFailure(std::move(message), QStringLiteral("media"), errorText(code), code);
}

Failure failure(QString message, const QString& detail) {
  return makeFailure(std::move(message), QStringLiteral("media"), detail);
}

// Both NV12 kinds share one memory layout, so the range is lost here; wrapPicture carries it
// separately in color_range.
AVPixelFormat toAV(PixelFormat format) {
  switch (format) {
    case PixelFormat::bgra: return AV_PIX_FMT_BGRA;
    case PixelFormat::nv12Video:
    case PixelFormat::nv12Full: return AV_PIX_FMT_NV12;
  }
  return AV_PIX_FMT_NONE;
}

AVColorSpace toAV(ColorMatrix matrix) {
  switch (matrix) {
    case ColorMatrix::bt709: return AVCOL_SPC_BT709;
    case ColorMatrix::bt601: return AVCOL_SPC_SMPTE170M;
    case ColorMatrix::bt2020: return AVCOL_SPC_BT2020_NCL;
    case ColorMatrix::unspecified: break;
  }
  return AVCOL_SPC_UNSPECIFIED;
}

AVColorPrimaries toAV(ColorPrimaries primaries) {
  switch (primaries) {
    case ColorPrimaries::bt709: return AVCOL_PRI_BT709;
    case ColorPrimaries::bt2020: return AVCOL_PRI_BT2020;
    case ColorPrimaries::p3: return AVCOL_PRI_SMPTE432;
    case ColorPrimaries::unspecified: break;
  }
  return AVCOL_PRI_UNSPECIFIED;
}

AVColorTransferCharacteristic toAV(ColorTransfer transfer) {
  switch (transfer) {
    case ColorTransfer::bt709: return AVCOL_TRC_BT709;
    case ColorTransfer::srgb: return AVCOL_TRC_IEC61966_2_1;
    case ColorTransfer::linear: return AVCOL_TRC_LINEAR;
    case ColorTransfer::pq: return AVCOL_TRC_SMPTE2084;
    case ColorTransfer::hlg: return AVCOL_TRC_ARIB_STD_B67;
    case ColorTransfer::unspecified: break;
  }
  return AVCOL_TRC_UNSPECIFIED;
}

// Each tag is mapped on its own, and a value without a counterpart leaves that field as ColorTags
// initialises it. BT470BG and SMPTE170M use the same matrix coefficients, so both read as bt601,
// which toAV writes back as SMPTE170M.
ColorTags colorTagsOf(const AVCodecParameters* p) {
  ColorTags tags;
  switch (p->color_space) {
    case AVCOL_SPC_BT709: tags.matrix = ColorMatrix::bt709; break;
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT470BG: tags.matrix = ColorMatrix::bt601; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: tags.matrix = ColorMatrix::bt2020; break;
    default: break;
  }
  switch (p->color_primaries) {
    case AVCOL_PRI_BT709: tags.primaries = ColorPrimaries::bt709; break;
    case AVCOL_PRI_BT2020: tags.primaries = ColorPrimaries::bt2020; break;
    case AVCOL_PRI_SMPTE432: tags.primaries = ColorPrimaries::p3; break;
    default: break;
  }
  switch (p->color_trc) {
    case AVCOL_TRC_BT709: tags.transfer = ColorTransfer::bt709; break;
    case AVCOL_TRC_IEC61966_2_1: tags.transfer = ColorTransfer::srgb; break;
    case AVCOL_TRC_LINEAR: tags.transfer = ColorTransfer::linear; break;
    case AVCOL_TRC_SMPTE2084: tags.transfer = ColorTransfer::pq; break;
    case AVCOL_TRC_ARIB_STD_B67: tags.transfer = ColorTransfer::hlg; break;
    default: break;
  }
  return tags;
}

namespace {
// Drops the heap-held reference, not the pixels themselves; runs on whichever thread releases the
// last buffer reference.
void releasePicture(void* opaque, uint8_t*) { delete static_cast<PixelBufferRef*>(opaque); }
}  // namespace

// Expects a frame without buffers, since buf[0] is overwritten without being released.
bool wrapPicture(AVFrame* frame, const PixelBufferRef& picture) {
  const AVPixelFormat format = toAV(picture->format());
  if (format == AV_PIX_FMT_NONE) return false;
  auto* keep = new PixelBufferRef(picture);
  // One reference over the first plane keeps the whole picture alive.
  const size_t size = static_cast<size_t>(picture->bytesPerRow(0)) * picture->planeHeight(0);
  // Read-only makes av_frame_make_writable copy the pixels instead of letting the library write
  // into a picture others may hold.
  frame->buf[0] = av_buffer_create(picture->plane(0), size, releasePicture, keep, AV_BUFFER_FLAG_READONLY);
  if (!frame->buf[0]) {
    // A failed av_buffer_create does not call releasePicture, so the reference is freed here.
    delete keep;
    return false;
  }
  frame->format = format;
  frame->width = picture->width();
  frame->height = picture->height();
  for (int i = 0; i < picture->planeCount(); ++i) {
    frame->data[i] = picture->plane(i);
    frame->linesize[i] = picture->bytesPerRow(i);
  }
  const ColorTags& tags = picture->tags();
  frame->colorspace = toAV(tags.matrix);
  frame->color_primaries = toAV(tags.primaries);
  frame->color_trc = toAV(tags.transfer);
  // BGRA counts as full range along with nv12Full; only nv12Video is limited, with 8-bit luma
  // nominally 16 to 235.
  frame->color_range = picture->format() == PixelFormat::nv12Video ? AVCOL_RANGE_MPEG : AVCOL_RANGE_JPEG;
  return true;
}

}  // namespace pellavo::media
