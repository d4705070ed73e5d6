/*
 * Compresses pictures with libx264 or libx265, and interleaved float sound with a named FFmpeg
 * encoder, into EncodedPacket values. Both classes work alike: the input becomes an AVFrame, the
 * frame is sent to the codec, and the drain that follows appends whatever packets are ready, so
 * one call may yield none or several. Flush ends the stream by sending a null frame, and the codec
 * takes no frames after it. AudioEncoder::reset goes on from there by opening a new codec with the
 * same settings; VideoEncoder has no such step. Each encoder reuses one AVPacket and keeps codec
 * state between calls.
 */
#include "platform/media/Encoder.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/PictureScaler.h"
#include "support/Localized.h"

#include <cstring>

namespace pellavo {

using media::failure;

namespace {

// The FFmpeg free functions take the address of a pointer and null it; here they null only the
// deleter's own parameter.
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Drains every ready packet of `context` into `out`.
Result<void> receivePackets(AVCodecContext* context, AVPacket* packet, std::vector<EncodedPacket>& out,
                            const QString& errorMessage) {
  // EAGAIN means the codec wants more input and EOF that a flushed codec is empty. Both end the
  // loop as success, even when no packet came out.
  for (;;) {
    const int status = avcodec_receive_packet(context, packet);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return success();
    if (status < 0) return failure(errorMessage, status);
    EncodedPacket p;
    // Copies the payload, so the entry in `out` outlives the unref below and the next receive into
    // the same AVPacket.
    p.data = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
    p.pts = packet->pts;
    p.dts = packet->dts;
    p.duration = packet->duration;
    p.timeBase = {context->time_base.num, context->time_base.den};
    p.keyframe = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    out.push_back(std::move(p));
    av_packet_unref(packet);
  }
}

}  // namespace

// ---------------------------------------------------------------- video

struct VideoEncoder::Impl {
  CodecContextPtr context;
  PacketPtr packet{av_packet_alloc()};
  PictureScaler scaler;
  std::shared_ptr<PixelBufferPool> conversionPool;
  // Lets flush run twice without sending a second null frame.
  bool flushed = false;
};

VideoEncoder::VideoEncoder(const VideoEncoderConfig& config) : config_(config), impl_(std::make_unique<Impl>()) {}
VideoEncoder::~VideoEncoder() = default;

Result<std::unique_ptr<VideoEncoder>> VideoEncoder::create(const VideoEncoderConfig& config) {
  const QString openFailed = localized("Görüntü kodlayıcı açılamadı.");
  const bool hevc = config.codec == QStringLiteral("libx265");
  if (!hevc && config.codec != QStringLiteral("libx264"))
    return failure(openFailed, QStringLiteral("no encoder %1").arg(config.codec));
  const AVCodec* codec = avcodec_find_encoder_by_name(config.codec.toUtf8().constData());
  if (!codec) return failure(openFailed, QStringLiteral("%1 is not available").arg(config.codec));
  // 4:2:0 has one chroma sample for each 2x2 block of pixels, so both sides must be even. The
  // plane split in encode halves them without rounding and relies on this check.
  if (config.width <= 0 || config.height <= 0 || config.width % 2 || config.height % 2 || config.fps <= 0)
    return failure(openFailed, QStringLiteral("unusable size or rate %1x%2@%3")
                                   .arg(config.width).arg(config.height).arg(config.fps));

  std::unique_ptr<VideoEncoder> encoder(new VideoEncoder(config));
  CodecContextPtr c(avcodec_alloc_context3(codec));
  if (!c || !encoder->impl_->packet) return failure(openFailed, AVERROR(ENOMEM));
  c->width = config.width;
  c->height = config.height;
  // libx265 takes planar 4:2:0 only; the NV12 picture is split into it per frame.
  c->pix_fmt = hevc ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
  c->time_base = media::toAV(config.timeBase.num, config.timeBase.den);
  c->framerate = media::toAV(config.fps, 1);
  // Widened before the multiplication: 3,000,000 kbit/s is 3,000,000,000 bit/s, more than a 32-bit
  // int holds.
  c->bit_rate = int64_t{config.kbps} * 1000;
  c->rc_max_rate = int64_t{config.maxKbps} * 1000;
  c->rc_buffer_size = config.bufferKbits * 1000;
  // -1 leaves the key-frame distance to the codec's own default.
  c->gop_size = config.keyframeInterval > 0 ? config.keyframeInterval : -1;
  // Any negative count becomes -1, the codec's own choice, while 0 asks for no B-frames.
  c->max_b_frames = config.bFrames < 0 ? -1 : config.bFrames;
  c->thread_count = config.threads;
  c->color_primaries = media::toAV(config.colors.primaries);
  c->color_trc = media::toAV(config.colors.transfer);
  c->colorspace = media::toAV(config.colors.matrix);
  c->color_range = config.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // With this flag the parameter sets go into the codec's extradata instead of in front of
  // keyframes, and extradata() hands them out.
  if (config.globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", config.preset.toUtf8().constData(), 0);
  if (!config.tune.isEmpty()) av_dict_set(&options, "tune", config.tune.toUtf8().constData(), 0);
  if (!config.profile.isEmpty()) av_dict_set(&options, "profile", config.profile.toUtf8().constData(), 0);
  // libx265 writes its banner and statistics to the terminal unless told not to.
  if (hevc) av_dict_set(&options, "x265-params", "log-level=error", 0);
  // A keyframe asked for by the caller is an IDR frame, so a receiver can start there.
  av_dict_set(&options, "forced-idr", "1", 0);
  // avcodec_open2 leaves in the dictionary the options it did not recognise, so an unknown one
  // does not fail the open, and the dictionary must be freed on success and failure alike.
  const int status = avcodec_open2(c.get(), codec, &options);
  av_dict_free(&options);
  if (status < 0) return failure(openFailed, status);
  // Handed over only once open, so an encoder returned to the caller has a usable context; the
  // other methods use it without a check.
  encoder->impl_->context = std::move(c);
  return encoder;
}

Result<void> VideoEncoder::encode(const PixelBufferRef& picture, int64_t pts, bool forceKeyframe,
                                  std::vector<EncodedPacket>& out) {
  const QString encodeFailed = localized("Görüntü kodlanamadı.");
  if (!picture) return failure(encodeFailed, QStringLiteral("no picture"));
  // Looked up at the first picture and kept for the later ones.
  if (!work_) work_ = &work::part(config_.workName);
  const work::Timed timed(*work_);
  PixelBufferRef input = picture;
  const bool nv12 = picture->format() != PixelFormat::bgra;
  // A picture that is already NV12 at the encoder's size skips the conversion and its extra
  // buffer.
  if (!nv12 || picture->width() != config_.width || picture->height() != config_.height) {
    const PixelFormat target = config_.fullRange ? PixelFormat::nv12Full : PixelFormat::nv12Video;
    auto& pool = impl_->conversionPool;
    // One pool serves the encoder's whole life, since its size, format and colours come from
    // settings that setBitrate leaves alone. If creating it fails it stays null, and the next
    // picture that needs converting tries again.
    if (!pool) pool = PixelBufferPool::create(config_.width, config_.height, target, config_.colors);
    input = pool ? pool->make() : nullptr;
    if (!input || !impl_->scaler.scale(*picture, *input, PictureScaler::Fit::letterbox))
      return failure(encodeFailed, QStringLiteral("conversion failed"));
  }

  FramePtr frame(av_frame_alloc());
  if (!frame || !media::wrapPicture(frame.get(), input)) return failure(encodeFailed, AVERROR(ENOMEM));
  if (impl_->context->pix_fmt == AV_PIX_FMT_YUV420P) {
    FramePtr planar(av_frame_alloc());
    if (!planar) return failure(encodeFailed, AVERROR(ENOMEM));
    planar->format = AV_PIX_FMT_YUV420P;
    planar->width = config_.width;
    planar->height = config_.height;
    if (const int status = av_frame_get_buffer(planar.get(), 0); status < 0) return failure(encodeFailed, status);
    // Row by row, because the two frames may pad their rows differently; only the visible width is
    // copied.
    for (int y = 0; y < config_.height; ++y)
      std::memcpy(planar->data[0] + ptrdiff_t(y) * planar->linesize[0], frame->data[0] + ptrdiff_t(y) * frame->linesize[0],
                  size_t(config_.width));
    // Splits the interleaved chroma: bytes U0 V0 U1 V1 give u[0]=U0, v[0]=V0, u[1]=U1, v[1]=V1. A
    // 1920x1080 picture has 540 such rows of 960 pairs.
    for (int y = 0; y < config_.height / 2; ++y) {
      const uint8_t* uv = frame->data[1] + ptrdiff_t(y) * frame->linesize[1];
      uint8_t* u = planar->data[1] + ptrdiff_t(y) * planar->linesize[1];
      uint8_t* v = planar->data[2] + ptrdiff_t(y) * planar->linesize[2];
      for (int x = 0; x < config_.width / 2; ++x) {
        u[x] = uv[2 * x];
        v[x] = uv[2 * x + 1];
      }
    }
    // The new frame starts without colour tags, so they are carried over from the wrapped picture.
    planar->color_range = frame->color_range;
    planar->colorspace = frame->colorspace;
    planar->color_primaries = frame->color_primaries;
    planar->color_trc = frame->color_trc;
    frame = std::move(planar);
  }
  frame->pts = pts;
  frame->pict_type = forceKeyframe ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (forceKeyframe) frame->key_frame = 1;
  // The drain after each send empties the codec's output; packets left waiting there could make a
  // later send fail with EAGAIN.
  const int status = avcodec_send_frame(impl_->context.get(), frame.get());
  if (status < 0) return failure(encodeFailed, status);
  return drain(out);
}

Result<void> VideoEncoder::flush(std::vector<EncodedPacket>& out) {
  if (impl_->flushed) return success();
  // Set before the send, so a flush that fails is not tried again: a second call returns success
  // and appends nothing.
  impl_->flushed = true;
  const int status = avcodec_send_frame(impl_->context.get(), nullptr);
  if (status < 0 && status != AVERROR_EOF) return failure(localized("Görüntü kodlanamadı."), status);
  return drain(out);
}

Result<void> VideoEncoder::drain(std::vector<EncodedPacket>& out) {
  return receivePackets(impl_->context.get(), impl_->packet.get(), out, localized("Görüntü kodlanamadı."));
}

void VideoEncoder::setBitrate(int kbps, int maxKbps, int bufferKbits) {
  // The library's wrapper compares these with its own settings before each
  // frame and reconfigures the running encoder when they differ.
  AVCodecContext* c = impl_->context.get();
  c->bit_rate = int64_t{kbps} * 1000;
  c->rc_max_rate = int64_t{maxKbps} * 1000;
  c->rc_buffer_size = bufferKbits * 1000;
  // Keeps the stored settings in step with the running codec.
  config_.kbps = kbps;
  config_.maxKbps = maxKbps;
  config_.bufferKbits = bufferKbits;
}

QByteArray VideoEncoder::extradata() const {
  // Returns a copy, which stays valid after the encoder is gone.
  const AVCodecContext* c = impl_->context.get();
  return QByteArray(reinterpret_cast<const char*>(c->extradata), c->extradata_size);
}

// ---------------------------------------------------------------- audio

struct AudioEncoder::Impl {
  CodecContextPtr context;
  PacketPtr packet{av_packet_alloc()};
  // One frame object serves all blocks; encode gives it new buffers each time.
  FramePtr frame{av_frame_alloc()};
  bool flushed = false;
};

AudioEncoder::AudioEncoder(const AudioEncoderConfig& config) : config_(config), impl_(std::make_unique<Impl>()) {}
AudioEncoder::~AudioEncoder() {
  // Closing an encoder that still holds frames loses them with a warning; a
  // stream nobody drained has no use for its tail, so it is dropped quietly.
  std::vector<EncodedPacket> dropped;
  // The context is null when open failed, and then there is nothing to flush.
  if (impl_->context) (void)flush(dropped);
}

Result<std::unique_ptr<AudioEncoder>> AudioEncoder::create(const AudioEncoderConfig& config) {
  std::unique_ptr<AudioEncoder> encoder(new AudioEncoder(config));
  if (auto opened = encoder->open(); !opened) return opened.failure();
  return encoder;
}

// Shared by create and reset. It reads only config_, so a reset codec gets the same settings as
// the first.
Result<void> AudioEncoder::open() {
  const QString openFailed = localized("Ses kodlayıcı açılamadı.");
  const AVCodec* codec = avcodec_find_encoder_by_name(config_.codec.toUtf8().constData());
  if (!codec) return failure(openFailed, QStringLiteral("no encoder %1").arg(config_.codec));
  if (!impl_->packet || !impl_->frame) return failure(openFailed, AVERROR(ENOMEM));
  CodecContextPtr c(avcodec_alloc_context3(codec));
  if (!c) return failure(openFailed, AVERROR(ENOMEM));
  // Planar float, one plane per channel, which is the layout encode fills.
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = config_.sampleRate;
  av_channel_layout_default(&c->ch_layout, config_.channels);
  c->bit_rate = int64_t{config_.kbps} * 1000;
  // One tick per sample, so pts counts samples: at 48000 Hz a pts of 96000 is two seconds.
  c->time_base = media::toAV(1, config_.sampleRate);
  c->profile = FF_PROFILE_AAC_LOW;
  // The decoder configuration is wanted apart from the packets (FLV and MP4 both carry it so).
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int status = avcodec_open2(c.get(), codec, nullptr);
  if (status < 0) return failure(openFailed, status);
  impl_->context = std::move(c);
  // A new codec has not been flushed; a flag left from the old one would turn its flush into a
  // no-op.
  impl_->flushed = false;
  return success();
}

// A codec that accepts blocks of any length reports 0; 1024 then stands in, also as the upper
// limit that encode checks.
int AudioEncoder::frameSize() const { return impl_->context->frame_size > 0 ? impl_->context->frame_size : 1024; }
int AudioEncoder::initialPadding() const { return impl_->context->initial_padding; }

QByteArray AudioEncoder::extradata() const {
  const AVCodecContext* c = impl_->context.get();
  return QByteArray(reinterpret_cast<const char*>(c->extradata), c->extradata_size);
}

Result<void> AudioEncoder::encode(const float* interleaved, int frames, int64_t pts, std::vector<EncodedPacket>& out) {
  const QString encodeFailed = localized("Ses kodlanamadı.");
  AVCodecContext* c = impl_->context.get();
  // A shorter block passes this check, but a codec with a fixed frame size expects one only at the
  // end of the stream.
  if (frames <= 0 || frames > frameSize()) return failure(encodeFailed, QStringLiteral("bad block size %1").arg(frames));
  AVFrame* f = impl_->frame.get();
  // Drops this side's hold on the last block. The codec may still reference those samples, so
  // fresh buffers are allocated below instead of overwriting the old ones.
  av_frame_unref(f);
  f->nb_samples = frames;
  f->format = c->sample_fmt;
  f->sample_rate = c->sample_rate;
  if (int s = av_channel_layout_copy(&f->ch_layout, &c->ch_layout); s < 0) return failure(encodeFailed, s);
  if (int s = av_frame_get_buffer(f, 0); s < 0) return failure(encodeFailed, s);
  const int channels = c->ch_layout.nb_channels;
  for (int ch = 0; ch < channels; ++ch) {
    // extended_data reaches every channel, while data has room for only eight plane pointers.
    float* plane = reinterpret_cast<float*>(f->extended_data[ch]);
    // Picks every channels-th value: in stereo, sample 2 of channel 1 is interleaved[2 * 2 + 1],
    // the sixth float.
    for (int i = 0; i < frames; ++i) plane[i] = interleaved[i * channels + ch];
  }
  f->pts = pts;
  const int status = avcodec_send_frame(c, f);
  if (status < 0) return failure(encodeFailed, status);
  return drain(out);
}

Result<void> AudioEncoder::flush(std::vector<EncodedPacket>& out) {
  if (impl_->flushed) return success();
  impl_->flushed = true;
  const int status = avcodec_send_frame(impl_->context.get(), nullptr);
  // EOF from the send means the codec was already ended, which is no failure here; the drain still
  // runs.
  if (status < 0 && status != AVERROR_EOF) return failure(localized("Ses kodlanamadı."), status);
  return drain(out);
}

Result<void> AudioEncoder::reset() {
  // The old stream's tail has nowhere to go: it is dropped quietly.
  std::vector<EncodedPacket> dropped;
  if (impl_->context) (void)flush(dropped);
  // Needed because a codec that got its null frame takes no more input; the old one is freed
  // before open makes its successor.
  impl_->context.reset();
  return open();
}

Result<void> AudioEncoder::drain(std::vector<EncodedPacket>& out) {
  return receivePackets(impl_->context.get(), impl_->packet.get(), out, localized("Ses kodlanamadı."));
}

}  // namespace pellavo
