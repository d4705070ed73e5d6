#include "platform/media/Muxer.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/Mp4Header.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace pellavo {

using media::failure;

// The file as the library sees it. A fragmented movie's header is held back
// while the library writes it and goes to the file rewritten, `shift` bytes
// longer: the library's positions past its header are moved by that much.
struct MuxerOutput {
  int fd = -1;
  bool capturing = false;
  QByteArray captured;
  int64_t headerEnd = 0;
  int64_t shift = 0;
};

struct Muxer::Impl {
  AVFormatContext* context = nullptr;
  // The file is opened here rather than by the library, whose file protocol
  // always truncates: creating exclusively must be one step with the check.
  MuxerOutput out;
  AVIOContext* io = nullptr;
  // Where the durations go when a fragmented movie ends, and how far each
  // track reached (its time base).
  std::optional<mp4::FragmentedHeader> header;
  struct Reach {
    std::optional<int64_t> first;
    int64_t end = 0;
  };
  std::vector<Reach> reach;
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
    if (out.fd >= 0) {
      if (::close(out.fd) != 0) status = AVERROR(errno);
      out.fd = -1;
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

int writeAll(int fd, const uint8_t* data, int size) {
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

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeFile(void* opaque, const uint8_t* data, int size) {
#else
int writeFile(void* opaque, uint8_t* data, int size) {
#endif
  auto& out = *static_cast<MuxerOutput*>(opaque);
  if (out.capturing) {
    out.captured.append(reinterpret_cast<const char*>(data), size);
    return size;
  }
  return writeAll(out.fd, data, size);
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
  auto& out = *static_cast<MuxerOutput*>(opaque);
  // The held-back header is not in the file yet, and once written it is not
  // the library's any more.
  if (out.capturing) return AVERROR(ESPIPE);
  const int fd = out.fd;
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) - out.shift : AVERROR(errno);
  }
  whence &= ~AVSEEK_FORCE;
  if (whence == SEEK_SET) {
    if (out.shift != 0 && offset < out.headerEnd) return AVERROR(ESPIPE);
    offset += out.shift;
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at) - out.shift;
}

bool writeAt(int fd, const QByteArray& bytes, int64_t at) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

QByteArray readAt(int fd, qsizetype size, int64_t at) {
  QByteArray bytes(size, '\0');
  qsizetype done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += n;
  }
  return bytes;
}

QByteArray u64(uint64_t v) {
  QByteArray out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = char(v >> (56 - 8 * i));
  return out;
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
    // A fragmented movie's index is read back at the end.
    const int access = options.fragmented ? O_RDWR : O_WRONLY;
    const int flags = access | O_CREAT | O_CLOEXEC | (options.replace ? O_TRUNC : O_EXCL);
    impl.out.fd = ::open(name.constData(), flags, 0666);
    if (impl.out.fd < 0) {
      const int error = errno;
      if (error == EEXIST) return failure(localized("Bu adda bir dosya zaten var."), AVERROR(error));
      return failure(createFailed, AVERROR(error));
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (buffer) impl.io = avio_alloc_context(buffer, kIOBufferSize, 1, &impl.out, nullptr, writeFile, seekFile);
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
  const bool movie = options_.format == QLatin1String("mp4") || options_.format == QLatin1String("mov");
  // Header-only readers show this as the file's date; the library writes 0 without it.
  if (movie && !av_dict_get(c->metadata, "creation_time", nullptr, 0))
    av_dict_set(&c->metadata, "creation_time",
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8().constData(), 0);
  if (options_.fragmented) {
    // Fragments are closed only when the caller says so (at keyframes), so
    // every fragment starts where a player can start decoding.
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_custom", 0);
  } else if (options_.faststart) {
    av_dict_set(&options, "movflags", "+faststart", 0);
  }
  MuxerOutput& out = impl_->out;
  const bool hold = options_.fragmented && movie && c->pb;
  out.capturing = hold;
  int status = avformat_write_header(c, &options);
  av_dict_free(&options);
  if (hold) {
    if (status >= 0) {
      avio_flush(c->pb);
      status = c->pb->error;
    }
    out.capturing = false;
    if (status >= 0) status = writeHeader();
  }
  if (status < 0) return failure(localized("Dosyaya yazılamadı."), status);
  impl_->reach.assign(c->nb_streams, {});
  impl_->started = true;
  return success();
}

int Muxer::writeHeader() {
  MuxerOutput& out = impl_->out;
  const QByteArray captured = std::exchange(out.captured, {});
  impl_->header = mp4::prepareFragmentedHeader(captured);
  if (impl_->header && impl_->header->tracks.size() != impl_->context->nb_streams) impl_->header.reset();
  // The movie still plays without a length in its header.
  if (!impl_->header)
    logLine(QStringLiteral("[ortam] film başlığı yeniden yazılamadı; süre başlıkta olmayacak"));
  const QByteArray& bytes = impl_->header ? impl_->header->bytes : captured;
  out.headerEnd = captured.size();
  out.shift = bytes.size() - captured.size();
  const int written = writeAll(out.fd, reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
  return written < 0 ? written : 0;
}

Result<void> Muxer::writeLength() {
  const mp4::FragmentedHeader& h = *impl_->header;
  AVFormatContext* c = impl_->context;
  const int fd = impl_->out.fd;
  uint64_t movie = 0;
  for (size_t i = 0; i < h.tracks.size(); ++i) {
    const Impl::Reach& r = impl_->reach[i];
    const AVRational base = c->streams[i]->time_base;
    const int64_t media = av_rescale_q(r.end - r.first.value_or(0), base, {1, int(h.tracks[i].mediaTimescale)});
    const int64_t track = av_rescale_q(r.end, base, {1, int(h.movieTimescale)});
    movie = std::max(movie, uint64_t(std::max<int64_t>(track, 0)));
    if (!writeAt(fd, u64(uint64_t(std::max<int64_t>(media, 0))), h.tracks[i].mediaDurationAt) ||
        !writeAt(fd, u64(uint64_t(std::max<int64_t>(track, 0))), h.tracks[i].durationAt))
      return failure(localized("Yazma yarıda kesildi."), AVERROR(errno ? errno : EIO));
  }
  if (!writeAt(fd, u64(movie), h.movieDurationAt) || !writeAt(fd, mp4::extendsHeaderBox(movie), h.extendsHeaderAt))
    return failure(localized("Yazma yarıda kesildi."), AVERROR(errno ? errno : EIO));
  // The fragment index at the end names the library's positions.
  const int64_t shift = impl_->out.shift;
  struct stat info {};
  if (shift == 0 || ::fstat(fd, &info) != 0 || info.st_size < 16) return success();
  const QByteArray tail = readAt(fd, 16, info.st_size - 16);
  if (tail.isEmpty()) return failure(localized("Yazma yarıda kesildi."), AVERROR(errno ? errno : EIO));
  if (tail.mid(4, 4) != "mfro") return success();
  const auto size = int64_t(uint8_t(tail[12])) << 24 | int64_t(uint8_t(tail[13])) << 16 |
                    int64_t(uint8_t(tail[14])) << 8 | int64_t(uint8_t(tail[15]));
  if (size < 16 || size > info.st_size || size > (16 << 20)) return success();
  const QByteArray index = readAt(fd, qsizetype(size), info.st_size - size);
  const auto shifted = mp4::shiftFragmentOffsets(index, shift);
  if (!shifted || !writeAt(fd, *shifted, info.st_size - size))
    return failure(localized("Yazma yarıda kesildi."), QStringLiteral("fragment index"));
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
  Impl::Reach& reach = impl_->reach[size_t(track)];
  if (!reach.first) reach.first = p->dts;
  reach.end = std::max(reach.end, p->dts + p->duration);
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
  Result<void> length = success();
  if (status >= 0 && impl_->header) length = writeLength();
  const int closeStatus = impl_->close();
  if (status < 0) return failure(localized("Yazma yarıda kesildi."), status);
  if (!length) return length;
  if (closeStatus < 0) return failure(localized("Yazma yarıda kesildi."), closeStatus);
  return success();
}

void Muxer::abandon() { (void)impl_->close(); }

}  // namespace pellavo
