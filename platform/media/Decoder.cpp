/*
 * Decodes compressed packets with FFmpeg into picture buffers and interleaved float sound.
 * decode() feeds the codec one packet, and receive() then takes everything that is ready and
 * appends it to the caller's output. Pictures are converted at once or, when deferred, kept as raw
 * frames that share the decoder's converter and are converted on request. A null packet drains the
 * codec, after which reset() must come before new packets. Corrupt data is counted and skipped;
 * other failures are returned.
 */
#include "platform/media/Decoder.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "support/Localized.h"

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace pellavo {

using media::failure;

namespace {

// Turns the codec's pictures into our buffers; shared by a decoder and the
// pictures it deferred, so that those may outlive it.
struct PictureConverter {
  PixelFormat format = PixelFormat::bgra;
  // Owned here and reused from picture to picture; null until the first conversion.
  SwsContext* sws = nullptr;
  std::shared_ptr<PixelBufferPool> pool;
  // Separate from pool because its format is fixed, whatever format the converter was made for.
  // Made on the first use of videoRangeNv12().
  std::shared_ptr<PixelBufferPool> nv12Pool;
  // A 4:2:0 picture tells where it differs from the last few made before it:
  // the one before is held to compare with, and the steps between them kept
  // (newest first: the serial of the picture before, the tiles the next one changed).
  PixelBufferRef previous;
  std::deque<std::pair<uint64_t, std::vector<uint8_t>>> steps;

  // When off, no earlier picture is held. BGRA pictures are not compared in either case.
  bool tellsChanges = false;

  PictureConverter(PixelFormat format_, bool tells) : format(format_), tellsChanges(tells) {}
  ~PictureConverter() { sws_freeContext(sws); }
  // A copy would free the same scaler context twice.
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  Result<PixelBufferRef> convert(const AVFrame* f);
  PixelBufferRef videoRangeNv12(const AVFrame* f);
  void noteChanges(const PixelBufferRef& picture);
};

// Scales nothing: source and target have the same size, and just the pixel format, matrix and
// range change. The result is a buffer of its own, so the codec's frame can be released
// afterwards.
Result<PixelBufferRef> PictureConverter::convert(const AVFrame* f) {
  // A stream may change its picture size midway; the pool hands out one size, so it is replaced
  // then.
  if (!pool || pool->width() != f->width || pool->height() != f->height) {
    pool = PixelBufferPool::create(f->width, f->height, format, ColorTags::defaultsFor(format));
    if (!pool) return failure(localized("Çözülemedi."), QStringLiteral("picture size refused"));
  }
  PixelBufferRef picture = pool->make();
  // A caller that holds many pictures gets fresh buffers rather than losing pictures.
  if (!picture) picture = PixelBuffer::make(f->width, f->height, format, pool->tags());
  if (!picture) return failure(localized("Çözülemedi."), AVERROR(ENOMEM));
  // Gives back the same context while sizes and formats stay the same; otherwise it frees the old
  // one and makes another. The old pointer must therefore be overwritten, even when the result is
  // null.
  sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                             media::toAV(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return failure(localized("Çözülemedi."), QStringLiteral("no conversion"));
  // The stream's own matrix; untagged HD material is BT.709, SD BT.601.
  int matrix = SWS_CS_ITU709;
  // An explicit tag wins at any size. Untagged 720x576 gives 576 < 720 and so BT.601, while
  // untagged 1280x720 stays at BT.709.
  if (f->colorspace == AVCOL_SPC_SMPTE170M || f->colorspace == AVCOL_SPC_BT470BG ||
      (f->colorspace == AVCOL_SPC_UNSPECIFIED && f->height < 720))
    matrix = SWS_CS_ITU601;
  else if (f->colorspace == AVCOL_SPC_BT2020_NCL || f->colorspace == AVCOL_SPC_BT2020_CL)
    matrix = SWS_CS_BT2020;
  const int* table = sws_getCoefficients(matrix);
  // YUVJ420P means full range by its very format, even when the frame's range field does not say
  // so.
  const bool inFull = f->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P;
  const bool outFull = format != PixelFormat::nv12Video;
  // Set for every picture, because the cached context does not notice a change of matrix or range.
  // The output uses BT.709 whatever the source used. The last three values leave brightness,
  // contrast and saturation as they are; 1 << 16 is 1.0 in fixed point.
  sws_setColorspaceDetails(sws, table, inFull, sws_getCoefficients(SWS_CS_ITU709), outFull, 0, 1 << 16, 1 << 16);
  // Formats with one plane leave the second entry null with a stride of 0.
  uint8_t* planes[4] = {picture->plane(0), picture->planeCount() > 1 ? picture->plane(1) : nullptr, nullptr, nullptr};
  int strides[4] = {picture->bytesPerRow(0), picture->planeCount() > 1 ? picture->bytesPerRow(1) : 0, 0, 0};
  sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
  // Sources with alpha (ProRes 4444, alpha HEVC) keep it in BGRA.
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  const bool alpha = format == PixelFormat::bgra && described && (described->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  picture->setOpaque(!alpha);
  // Comes after scaling, since the comparison reads the finished pixels.
  if (tellsChanges && format != PixelFormat::bgra) noteChanges(picture);
  return picture;
}

// Compares the picture with the one before and adds up the kept steps, so that a reader holding an
// older picture learns which tiles to redraw. After pictures A, B and C, the changes on C list B
// with the tiles changed from B to C, then A with those plus the tiles changed from A to B.
void PictureConverter::noteChanges(const PixelBufferRef& picture) {
  // Small enough that a moving part keeps most tiles still; the tiles the
  // filters of a reader also read around a change are its own to add.
  constexpr int kTile = 32;
  // More than the pictures a reader is behind by: the frame engine draws
  // into a few pieces of memory in turn, each holding a picture of a few frames ago.
  constexpr size_t kSteps = 8;
  const auto flags = previous ? changedTiles(*previous, *picture, kTile) : std::nullopt;
  // Without a comparison the chain from older pictures is broken. The steps are dropped, and this
  // picture carries no changes.
  if (!flags) {
    steps.clear();
  } else {
    steps.emplace_front(previous->serial(), *flags);
    // A reader more than eight pictures behind finds no entry for its serial.
    if (steps.size() > kSteps) steps.pop_back();
    auto changes = std::make_shared<TileChanges>();
    changes->tile = kTile;
    // Rounds up so that a partial tile at the edge counts: a height of 1080 gives (1080 + 31) / 32
    // = 34 rows, where 33 would cover just 1056 lines.
    changes->columns = (picture->width() + kTile - 1) / kTile;
    changes->rows = (picture->height() + kTile - 1) / kTile;
    std::vector<uint8_t> since(flags->size(), 0);
    // Runs from newest to oldest and never clears a flag, so each entry includes the changes of
    // all newer ones. The steps must all have the same number of tiles, as one index runs over
    // them.
    for (const auto& [serial, step] : steps) {
      for (size_t i = 0; i < since.size(); ++i) since[i] |= step[i];
      changes->since.emplace_back(serial, since);
    }
    picture->setChanges(std::move(changes));
  }
  // Holding the reference keeps these pixels for the next comparison, at the cost of one buffer
  // more in use.
  previous = picture;
}

// Copies the codec's planes without the scaler, so the sample values stay exactly as decoded. Null
// means that this frame does not qualify or no buffer could be had; picture() remains the general
// way.
PixelBufferRef PictureConverter::videoRangeNv12(const AVFrame* f) {
  const bool planar = f->format == AV_PIX_FMT_YUV420P, nv12 = f->format == AV_PIX_FMT_NV12;
  // The same test as the matrix `convert` picks: BT.709, or untagged HD.
  const bool bt709 =
      f->colorspace == AVCOL_SPC_BT709 || (f->colorspace == AVCOL_SPC_UNSPECIFIED && f->height >= 720);
  // Nothing is converted here, so the frame must already be 8-bit 4:2:0 in BT.709 and not full
  // range. Odd sizes are refused because the loops below work with half the width and height and
  // would lose the last column or row.
  if (!(planar || nv12) || !bt709 || f->color_range == AVCOL_RANGE_JPEG || f->width % 2 || f->height % 2)
    return nullptr;
  if (!nv12Pool || nv12Pool->width() != f->width || nv12Pool->height() != f->height) {
    nv12Pool = PixelBufferPool::create(f->width, f->height, PixelFormat::nv12Video,
                                       ColorTags::defaultsFor(PixelFormat::nv12Video));
    if (!nv12Pool) return nullptr;
  }
  PixelBufferRef out = nv12Pool->make();
  if (!out) out = PixelBuffer::make(f->width, f->height, PixelFormat::nv12Video, nv12Pool->tags());
  if (!out) return nullptr;
  const int w = f->width, h = f->height;
  // Goes row by row because source and target may pad their rows differently; w bytes of each row
  // are picture.
  for (int y = 0; y < h; ++y)
    std::memcpy(out->plane(0) + ptrdiff_t(y) * out->bytesPerRow(0), f->data[0] + ptrdiff_t(y) * f->linesize[0],
                size_t(w));
  // Chroma has half the rows, and each holds w / 2 pairs, which is w bytes again. NV12 input is
  // already in pairs and is copied as it is.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* uv = out->plane(1) + ptrdiff_t(y) * out->bytesPerRow(1);
    if (nv12) {
      std::memcpy(uv, f->data[1] + ptrdiff_t(y) * f->linesize[1], size_t(w));
      continue;
    }
    const uint8_t* u = f->data[1] + ptrdiff_t(y) * f->linesize[1];
    const uint8_t* v = f->data[2] + ptrdiff_t(y) * f->linesize[2];
    // Weaves the two planes together: a width of 4 gives u0 v0 u1 v1.
    for (int x = 0; x < w / 2; ++x) {
      uv[2 * x] = u[x];
      uv[2 * x + 1] = v[x];
    }
  }
  out->setOpaque(true);
  // A reader that takes the planes needs the BGRA pictures no more until it composes again.
  if (pool) pool->trim();
  return out;
}

}  // namespace

// Owns one raw frame, and with it a reference to the codec's buffers, until the picture is
// destroyed. The conversion result is kept beside it.
struct DecodedPicture::Impl {
  std::shared_ptr<PictureConverter> converter;
  AVFrame* frame = nullptr;
  PixelBufferRef picture;
  // Set on the first attempt, even a failed one, so a null picture is not tried again.
  bool converted = false;
  ~Impl() { av_frame_free(&frame); }
};

DecodedPicture::DecodedPicture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DecodedPicture::~DecodedPicture() = default;
int DecodedPicture::width() const { return impl_->frame->width; }
int DecodedPicture::height() const { return impl_->frame->height; }

// Converts on the first call and returns the same buffer afterwards; a failure shows as null,
// without its reason. Converting changes the shared converter without a lock, so calls must not
// overlap with each other or with the decoder's use of it. Changes are noted against the picture
// converted last, which need not be the one decoded before.
PixelBufferRef DecodedPicture::picture() {
  if (!impl_->converted) {
    impl_->converted = true;
    if (auto made = impl_->converter->convert(impl_->frame)) impl_->picture = std::move(*made);
  }
  return impl_->picture;
}

// Not cached: each call that succeeds makes another copy.
PixelBufferRef DecodedPicture::videoRangeNv12() { return impl_->converter->videoRangeNv12(impl_->frame); }

struct Decoder::Impl {
  AVCodecContext* context = nullptr;
  // Allocation can fail here, so create() checks both pointers before anything uses them.
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::shared_ptr<PictureConverter> converter;
  // Made with the first decoded sound, when its real format, rate and channel layout are known.
  SwrContext* swr = nullptr;
  // Set once the null packet has been given to the codec; a further null packet then does nothing
  // until reset().
  bool drained = false;
  bool resamplerFlushed = false;  // the resampler's delayed tail has been taken at the end
  double audioEnd = 0;           // stream time just after the last sound handed out

  // FFmpeg's free functions accept null members, so a decoder that create() gave up on halfway is
  // released here too.
  ~Impl() {
    avcodec_free_context(&context);
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&swr);
  }
};

// Opens nothing, as a constructor could not return a failure; create() does the rest.
Decoder::Decoder(const StreamInfo& stream, const DecoderOptions& options)
    : stream_(stream), options_(options), impl_(std::make_unique<Impl>()) {
  impl_->converter = std::make_shared<PictureConverter>(options.pictureFormat, options.tellsChanges);
}
Decoder::~Decoder() = default;

Result<std::unique_ptr<Decoder>> Decoder::create(const StreamInfo& stream, const DecoderOptions& options) {
  const QString openFailed = localized("Çözücü açılamadı.");
  std::unique_ptr<Decoder> decoder(new Decoder(stream, options));
  Impl& d = *decoder->impl_;
  if (!d.packet || !d.frame) return failure(openFailed, AVERROR(ENOMEM));

  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(stream.codec.toUtf8().constData());
  // The demuxer's parameters decide when present; the codec's name is the fallback. An unknown
  // name ends as "no decoder" below.
  const AVCodecID id = stream.parameters ? stream.parameters->codec_id : descriptor ? descriptor->id : AV_CODEC_ID_NONE;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return failure(openFailed, QStringLiteral("no decoder for %1").arg(stream.codec));
  d.context = avcodec_alloc_context3(codec);
  if (!d.context) return failure(openFailed, AVERROR(ENOMEM));
  // Parameters fill the whole context in one call. Without them the fields are set by hand from
  // the stream's description.
  if (stream.parameters) {
    if (int s = avcodec_parameters_to_context(d.context, stream.parameters.get()); s < 0) return failure(openFailed, s);
  } else {
    d.context->width = stream.width;
    d.context->height = stream.height;
    d.context->sample_rate = stream.sampleRate;
    if (stream.channels > 0) av_channel_layout_default(&d.context->ch_layout, stream.channels);
    if (!stream.extradata.isEmpty()) {
      // FFmpeg may read past the end of this data, so it needs zeroed padding behind it. It must
      // come from FFmpeg's own allocator, because freeing the context frees it too.
      d.context->extradata =
          static_cast<uint8_t*>(av_mallocz(stream.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!d.context->extradata) return failure(openFailed, AVERROR(ENOMEM));
      memcpy(d.context->extradata, stream.extradata.constData(), stream.extradata.size());
      d.context->extradata_size = stream.extradata.size();
    }
  }
  // decode() rescales packet times to this unit, and receive() turns frame times into seconds with
  // it. Like the thread count, it has to be set before the codec is opened.
  d.context->pkt_timebase = media::toAV(stream.timeBase.num, stream.timeBase.den);
  d.context->thread_count = options.threads;
  if (int s = avcodec_open2(d.context, codec, nullptr); s < 0) return failure(openFailed, s);
  return decoder;
}

// Takes one packet, or null at the end of the stream to get what the codec still holds back.
// Output is appended, so earlier entries in out stay.
Result<void> Decoder::decode(const EncodedPacket* packet, DecodedOutput& out) {
  AVPacket* p = nullptr;
  if (packet) {
    p = impl_->packet;
    av_packet_unref(p);
    // Copies into a packet allocated by FFmpeg, which adds the padding decoders need after the
    // data.
    if (int s = av_new_packet(p, packet->data.size()); s < 0) return failure(localized("Çözülemedi."), s);
    memcpy(p->data, packet->data.constData(), packet->data.size());
    const AVRational from = media::toAV(packet->timeBase.num, packet->timeBase.den);
    // A packet time of 40 in units of 1/1000 becomes 40 * 90000 / 1000 = 3600 when the codec
    // counts in 1/90000.
    p->pts = av_rescale_q(packet->pts, from, impl_->context->pkt_timebase);
    p->dts = av_rescale_q(packet->dts, from, impl_->context->pkt_timebase);
    p->duration = av_rescale_q(packet->duration, from, impl_->context->pkt_timebase);
    if (packet->keyframe) p->flags |= AV_PKT_FLAG_KEY;
  } else if (impl_->drained) {
    return success();
  } else {
    impl_->drained = true;
  }
  int status = avcodec_send_packet(impl_->context, p);
  if (status == AVERROR(EAGAIN)) {
    // Output is waiting: take it, then offer the packet again.
    if (auto r = receive(out); !r) return r;
    // receive() has emptied the codec, so it can take the packet now.
    status = avcodec_send_packet(impl_->context, p);
  }
  // End of file here means that the codec was drained earlier. That is no failure: receive() then
  // finds nothing more and returns success.
  if (status < 0 && status != AVERROR_EOF) {
    // A corrupt packet is counted and skipped; the stream goes on.
    if (status == AVERROR_INVALIDDATA) {
      ++errors_;
      return success();
    }
    return failure(localized("Çözülemedi."), status);
  }
  return receive(out);
}

// Drops what the codec has buffered, as needed after a jump in the stream, and allows a later end
// of stream to drain again.
void Decoder::reset() {
  avcodec_flush_buffers(impl_->context);
  impl_->drained = false;
  impl_->resamplerFlushed = false;
}

// Loops because one packet can yield no frame, one or several; it stops when the codec wants more
// input or has reached its end.
Result<void> Decoder::receive(DecodedOutput& out) {
  Impl& d = *impl_;
  AVFrame* f = d.frame;
  for (;;) {
    const int status = avcodec_receive_frame(d.context, f);
    if (status == AVERROR(EAGAIN)) return success();
    if (status == AVERROR_EOF) {
      // The resampler holds back a few milliseconds; at the end they belong to the sound.
      if (d.swr && !d.resamplerFlushed) {
        // Set before the attempt, so that reaching the end again does not flush a second time.
        d.resamplerFlushed = true;
        const int capacity = swr_get_out_samples(d.swr, 0);
        if (capacity > 0) {
          AudioBlock block;
          block.sampleRate = options_.sampleRate;
          block.channels = options_.channels;
          // The tail has no timestamp of its own; it begins where the last block ended.
          block.time = d.audioEnd;
          block.samples.resize(static_cast<size_t>(capacity) * options_.channels);
          uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(block.samples.data())};
          // Null input asks for the delayed samples. The count is per channel, so the buffer is
          // cut to got times the channels.
          const int got = swr_convert(d.swr, dst, capacity, nullptr, 0);
          if (got > 0) {
            block.samples.resize(static_cast<size_t>(got) * options_.channels);
            out.audio.push_back(std::move(block));
          }
        }
      }
      return success();
    }
    if (status == AVERROR_INVALIDDATA) {
      ++errors_;
      continue;
    }
    if (status < 0) return failure(localized("Çözülemedi."), status);
    // A damaged frame is counted but still handed out.
    if (f->decode_error_flags || (f->flags & AV_FRAME_FLAG_CORRUPT)) ++errors_;
    const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    // A pts of 3600 in units of 1/90000 gives 0.04 seconds. A frame without any timestamp gets 0.
    const double time = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * av_q2d(d.context->pkt_timebase);

    if (d.context->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (options_.deferPictures) {
        auto held = std::make_unique<DecodedPicture::Impl>();
        held->converter = d.converter;
        held->frame = av_frame_alloc();
        if (!held->frame) return failure(localized("Çözülemedi."), AVERROR(ENOMEM));
        // Moves the reference without copying pixels and leaves f empty, ready for the next frame.
        av_frame_move_ref(held->frame, f);
        VideoFrame video;
        video.time = time;
        video.pending = std::shared_ptr<DecodedPicture>(new DecodedPicture(std::move(held)));
        out.video.push_back(std::move(video));
        continue;
      }
      auto picture = d.converter->convert(f);
      if (!picture) return picture.failure();
      out.video.push_back(VideoFrame{std::move(*picture), time, nullptr});
    } else if (d.context->codec_type == AVMEDIA_TYPE_AUDIO) {
      if (!d.swr) {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, options_.channels);
        const int s = swr_alloc_set_opts2(&d.swr, &layout, AV_SAMPLE_FMT_FLT, options_.sampleRate, &f->ch_layout,
                                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        if (s < 0 || swr_init(d.swr) < 0) return failure(localized("Çözülemedi."), QStringLiteral("no resampler"));
      }
      // An upper bound that includes samples still delayed in the resampler; the block is cut to
      // the real count after converting.
      const int capacity = swr_get_out_samples(d.swr, f->nb_samples);
      AudioBlock block;
      block.sampleRate = options_.sampleRate;
      block.channels = options_.channels;
      block.time = time;
      block.samples.resize(static_cast<size_t>(std::max(capacity, 0)) * options_.channels);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(block.samples.data())};
      // extended_data also reaches the channels of planar sound beyond the eight that data can
      // hold.
      const int got = swr_convert(d.swr, dst, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
      if (got < 0) return failure(localized("Çözülemedi."), got);
      block.samples.resize(static_cast<size_t>(got) * options_.channels);
      // Counts output samples per channel: 1024 samples at 48000 Hz from time 2.0 end at about
      // 2.0213.
      d.audioEnd = time + double(got) / options_.sampleRate;
      out.audio.push_back(std::move(block));
    }
    // Lets go of the codec's buffers before the next round asks for another frame.
    av_frame_unref(f);
  }
}

}  // namespace pellavo
