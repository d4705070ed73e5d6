#include "platform/media/Muxer.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "support/Localized.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo {

using media::failure;

struct Muxer::Impl {
  AVFormatContext* context = nullptr;
  // The file is opened here rather than by the library, whose file protocol
  // always truncates: creating exclusively must be one step with the check.
  int fd = -1;
  AVIOContext* io = nullptr;
  bool started = false;
  bool closed = false;
  AVPacket* packet = av_packet_alloc();

  ~Impl() {
    close();
    av_packet_free(&packet);
  }
  // Without a trailer; gives the status of closing the file.
  int close() {
    if (context) {
      avformat_free_context(context);
      context = nullptr;
      closed = true;
    }
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    int status = 0;
    if (fd >= 0) {
      if (::close(fd) != 0) status = AVERROR(errno);
      fd = -1;
    }
    return status;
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

constexpr int kIOBufferSize = 256 * 1024;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeFile(void* opaque, const uint8_t* data, int size) {
#else
int writeFile(void* opaque, uint8_t* data, int size) {
#endif
  const int fd = *static_cast<int*>(opaque);
  int left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    data += n;
    left -= static_cast<int>(n);
  }
  return size;
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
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
    // Only a local file: a path never turns into a network or device address.
    Impl& impl = *muxer->impl_;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (options.replace ? O_TRUNC : O_EXCL);
    impl.fd = ::open(name.constData(), flags, 0666);
    if (impl.fd < 0) {
      const int error = errno;
      if (error == EEXIST) return failure(localized("Bu adda bir dosya zaten var."), AVERROR(error));
      return failure(createFailed, AVERROR(error));
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (buffer) impl.io = avio_alloc_context(buffer, kIOBufferSize, 1, &impl.fd, nullptr, writeFile, seekFile);
    if (!impl.io) {
      av_free(buffer);
      return failure(createFailed, AVERROR(ENOMEM));
    }
    context->pb = impl.io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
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
  if (track.tag.size() == 4) p->codec_tag = MKTAG(track.tag[0], track.tag[1], track.tag[2], track.tag[3]);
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
  } else if (options_.faststart) {
    av_dict_set(&options, "movflags", "+faststart", 0);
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
  const int closeStatus = impl_->close();
  if (status < 0) return failure(localized("Yazma yarıda kesildi."), status);
  if (closeStatus < 0) return failure(localized("Yazma yarıda kesildi."), closeStatus);
  return success();
}

void Muxer::abandon() { (void)impl_->close(); }

}  // namespace pellavo
