#include "platform/media/Muxer.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "support/Localized.h"

#include <QFile>

namespace pellavo {

using media::failure;

struct Muxer::Impl {
  AVFormatContext* context = nullptr;
  bool started = false;
  bool closed = false;
  AVPacket* packet = av_packet_alloc();

  ~Impl() {
    close();
    av_packet_free(&packet);
  }
  void close() {
    if (!context) return;
    if (!(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
    context = nullptr;
    closed = true;
  }
};

namespace {

// A new track of `type` with its codec and the encoder's configuration record;
// none when the codec is unknown or FFmpeg runs out of memory.
AVStream* newStream(AVFormatContext* c, AVMediaType type, const QString& codecName, const QByteArray& extradata) {
  if (!c) return nullptr;
  const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(codecName.toUtf8().constData());
  AVStream* stream = avformat_new_stream(c, nullptr);
  if (!codec || !stream) return nullptr;
  AVCodecParameters* p = stream->codecpar;
  p->codec_type = type;
  p->codec_id = codec->id;
  if (!extradata.isEmpty()) {
    p->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!p->extradata) return nullptr;
    memcpy(p->extradata, extradata.constData(), extradata.size());
    p->extradata_size = extradata.size();
  }
  return stream;
}

}  // namespace

Muxer::Muxer(QString path, const Options& options)
    : path_(std::move(path)), options_(options), impl_(std::make_unique<Impl>()) {}

Muxer::~Muxer() = default;

Result<std::unique_ptr<Muxer>> Muxer::create(const QString& path, const Options& options) {
  const QString createFailed = localized("Dosya oluşturulamadı.");
  std::unique_ptr<Muxer> muxer(new Muxer(path, options));
  const QByteArray name = QFile::encodeName(path);
  AVFormatContext* context = nullptr;
  int status = avformat_alloc_output_context2(&context, nullptr, options.format.toUtf8().constData(), name.constData());
  if (status < 0 || !context) return failure(createFailed, status < 0 ? status : AVERROR(EINVAL));
  muxer->impl_->context = context;
  if (!(context->oformat->flags & AVFMT_NOFILE)) {
    // Only local files: a path must never turn into a network or device address.
    const QByteArray url = "file:" + name;
    AVDictionary* protocols = nullptr;
    av_dict_set(&protocols, "protocol_whitelist", "file", 0);
    status = avio_open2(&context->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &protocols);
    av_dict_free(&protocols);
    if (status < 0) return failure(createFailed, status);
  }
  return muxer;
}

int Muxer::addVideoTrack(const MuxerVideoTrack& track) {
  if (impl_->started) return -1;
  AVStream* stream = newStream(impl_->context, AVMEDIA_TYPE_VIDEO, track.codec, track.extradata);
  if (!stream) return -1;
  AVCodecParameters* p = stream->codecpar;
  p->width = track.width;
  p->height = track.height;
  p->format = AV_PIX_FMT_YUV420P;
  p->color_space = media::toAV(track.colors.matrix);
  p->color_primaries = media::toAV(track.colors.primaries);
  p->color_trc = media::toAV(track.colors.transfer);
  p->color_range = AVCOL_RANGE_MPEG;
  stream->time_base = media::toAV(track.timeBase.num, track.timeBase.den);
  if (track.fps > 0) {
    stream->avg_frame_rate = media::toAV(track.fps, 1);
    stream->r_frame_rate = stream->avg_frame_rate;
  }
  return stream->index;
}

int Muxer::addAudioTrack(const MuxerAudioTrack& track) {
  if (impl_->started) return -1;
  AVStream* stream = newStream(impl_->context, AVMEDIA_TYPE_AUDIO, track.codec, track.extradata);
  if (!stream) return -1;
  AVCodecParameters* p = stream->codecpar;
  p->sample_rate = track.sampleRate;
  av_channel_layout_default(&p->ch_layout, track.channels);
  p->bit_rate = track.bitRate;
  p->frame_size = 1024;
  p->initial_padding = track.initialPadding;
  stream->time_base = media::toAV(track.timeBase.num, track.timeBase.den);
  return stream->index;
}

Result<void> Muxer::start() {
  AVFormatContext* c = impl_->context;
  if (!c) return failure(localized("Dosyaya yazılamadı."), QStringLiteral("closed"));
  AVDictionary* options = nullptr;
  if (options_.fragmented) {
    // Fragments are closed only when the caller says so (at keyframes), so
    // every fragment starts where a player can start decoding.
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_custom", 0);
  }
  const int status = avformat_write_header(c, &options);
  av_dict_free(&options);
  if (status < 0) return failure(localized("Dosyaya yazılamadı."), status);
  impl_->started = true;
  return success();
}

Result<void> Muxer::write(int track, const EncodedPacket& packet) {
  AVFormatContext* c = impl_->context;
  if (!c || !impl_->started) return failure(localized("Yazma yarıda kesildi."), QStringLiteral("not started"));
  if (track < 0 || track >= static_cast<int>(c->nb_streams))
    return failure(localized("Yazma yarıda kesildi."), QStringLiteral("no track %1").arg(track));
  AVPacket* p = impl_->packet;
  av_packet_unref(p);
  if (int s = av_new_packet(p, packet.data.size()); s < 0) return failure(localized("Yazma yarıda kesildi."), s);
  memcpy(p->data, packet.data.constData(), packet.data.size());
  const AVRational from = media::toAV(packet.timeBase.num, packet.timeBase.den);
  const AVRational to = c->streams[track]->time_base;
  p->pts = av_rescale_q(packet.pts, from, to);
  p->dts = av_rescale_q(packet.dts, from, to);
  p->duration = av_rescale_q(packet.duration, from, to);
  p->stream_index = track;
  if (packet.keyframe) p->flags |= AV_PKT_FLAG_KEY;
  const int status = av_write_frame(c, p);
  if (status < 0) return failure(localized("Yazma yarıda kesildi."), status);
  return success();
}

Result<void> Muxer::flushFragment() {
  AVFormatContext* c = impl_->context;
  if (!c || !impl_->started) return failure(localized("Yazma yarıda kesildi."), QStringLiteral("not started"));
  if (!options_.fragmented) return success();
  const int status = av_write_frame(c, nullptr);
  if (status < 0) return failure(localized("Yazma yarıda kesildi."), status);
  avio_flush(c->pb);
  if (c->pb->error < 0) return failure(localized("Yazma yarıda kesildi."), c->pb->error);
  return success();
}

Result<void> Muxer::finish() {
  AVFormatContext* c = impl_->context;
  if (!c) return failure(localized("Yazma yarıda kesildi."), QStringLiteral("closed"));
  int status = 0;
  if (impl_->started) status = av_write_trailer(c);
  if (status >= 0 && c->pb) {
    avio_flush(c->pb);
    status = c->pb->error;
  }
  int closeStatus = 0;
  if (!(c->oformat->flags & AVFMT_NOFILE)) closeStatus = avio_closep(&c->pb);
  impl_->close();
  if (status < 0) return failure(localized("Yazma yarıda kesildi."), status);
  if (closeStatus < 0) return failure(localized("Yazma yarıda kesildi."), closeStatus);
  return success();
}

void Muxer::abandon() { impl_->close(); }

}  // namespace pellavo
