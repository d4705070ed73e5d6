#include "platform/media/Demuxer.h"

#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/display.h>
}
#include "platform/media/MediaError.h"
#include "support/Localized.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace pellavo {

using media::failure;

namespace {
// Process-wide: a count of the library's own work, which benches and tests read.
std::atomic<int> opens{0};
}  // namespace

int Demuxer::openedSoFar() { return opens.load(); }

struct Demuxer::Impl {
  AVFormatContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  ~Impl() {
    avformat_close_input(&context);
    av_packet_free(&packet);
  }
};

Demuxer::Demuxer() : impl_(std::make_unique<Impl>()) {}
Demuxer::~Demuxer() = default;

Result<std::unique_ptr<Demuxer>> Demuxer::open(const QString& path) {
  const QString openFailed = localized("Ortam dosyası açılamadı.");
  std::unique_ptr<Demuxer> demuxer(new Demuxer());
  if (!demuxer->impl_->packet) return failure(openFailed, AVERROR(ENOMEM));
  // Only local files: a path must never turn into a network or device address.
  const QByteArray url = "file:" + QFile::encodeName(path);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int status = avformat_open_input(&demuxer->impl_->context, url.constData(), nullptr, &options);
  av_dict_free(&options);
  opens.fetch_add(1);
  if (status < 0) return failure(openFailed, status);
  AVFormatContext* c = demuxer->impl_->context;
  status = avformat_find_stream_info(c, nullptr);
  if (status < 0) return failure(openFailed, status);

  for (unsigned i = 0; i < c->nb_streams; ++i) {
    const AVStream* s = c->streams[i];
    const AVCodecParameters* p = s->codecpar;
    StreamInfo info;
    info.index = static_cast<int>(i);
    info.kind = p->codec_type == AVMEDIA_TYPE_VIDEO   ? MediaKind::video
                : p->codec_type == AVMEDIA_TYPE_AUDIO ? MediaKind::audio
                                                      : MediaKind::other;
    info.codec = QString::fromUtf8(avcodec_get_name(p->codec_id));
    info.width = p->width;
    info.height = p->height;
    info.sampleRate = p->sample_rate;
    info.channels = p->ch_layout.nb_channels;
    info.timeBase = {s->time_base.num, s->time_base.den};
    info.frameRate = {s->avg_frame_rate.num, s->avg_frame_rate.den ? s->avg_frame_rate.den : 1};
    if (s->duration != AV_NOPTS_VALUE) info.duration = static_cast<double>(s->duration) * av_q2d(s->time_base);
    if (s->start_time != AV_NOPTS_VALUE) info.start = static_cast<double>(s->start_time) * av_q2d(s->time_base);
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format))) {
        info.pixelFormat = QString::fromLatin1(name);
      }
      size_t size = 0;
      const uint8_t* matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &size);
      if (matrix && size >= 9 * sizeof(int32_t)) {
        // The matrix turns counter-clockwise; upright needs the opposite turn.
        const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(angle)) {
          const int degrees = ((static_cast<int>(std::lround(angle)) % 360) + 360) % 360;
          if (degrees == 90 || degrees == 180 || degrees == 270) info.rotation = degrees;
        }
      }
    }
    info.extradata = QByteArray(reinterpret_cast<const char*>(p->extradata), p->extradata_size);
    info.colors = media::colorTagsOf(p);
    AVCodecParameters* copy = avcodec_parameters_alloc();
    if (copy && avcodec_parameters_copy(copy, p) >= 0) {
      info.parameters = std::shared_ptr<const AVCodecParameters>(
          copy, [](const AVCodecParameters* q) { auto* m = const_cast<AVCodecParameters*>(q); avcodec_parameters_free(&m); });
    } else {
      avcodec_parameters_free(&copy);
    }
    demuxer->streams_.push_back(std::move(info));
  }
  return demuxer;
}

int Demuxer::bestStream(MediaKind kind) const {
  const AVMediaType type = kind == MediaKind::video ? AVMEDIA_TYPE_VIDEO
                           : kind == MediaKind::audio ? AVMEDIA_TYPE_AUDIO
                                                      : AVMEDIA_TYPE_UNKNOWN;
  if (type == AVMEDIA_TYPE_UNKNOWN) return -1;
  const int index = av_find_best_stream(impl_->context, type, -1, -1, nullptr, 0);
  return index < 0 ? -1 : index;
}

double Demuxer::duration() const {
  const AVFormatContext* c = impl_->context;
  if (c->duration == AV_NOPTS_VALUE || c->duration < 0) return -1;
  return static_cast<double>(c->duration) / AV_TIME_BASE;
}

Result<std::optional<DemuxedPacket>> Demuxer::read() {
  AVPacket* p = impl_->packet;
  av_packet_unref(p);
  const int status = av_read_frame(impl_->context, p);
  if (status == AVERROR_EOF) return std::optional<DemuxedPacket>();
  if (status < 0) return failure(localized("Ortam dosyası okunamadı."), status);
  const AVStream* s = impl_->context->streams[p->stream_index];
  DemuxedPacket out;
  out.stream = p->stream_index;
  out.packet.data = QByteArray(reinterpret_cast<const char*>(p->data), p->size);
  out.packet.pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
  out.packet.dts = p->dts != AV_NOPTS_VALUE ? p->dts : out.packet.pts;
  out.packet.duration = p->duration;
  out.packet.timeBase = {s->time_base.num, s->time_base.den};
  out.packet.keyframe = (p->flags & AV_PKT_FLAG_KEY) != 0;
  return std::optional<DemuxedPacket>(std::move(out));
}

Result<void> Demuxer::seek(double seconds, int stream) {
  int64_t target;
  if (stream >= 0 && stream < static_cast<int>(impl_->context->nb_streams)) {
    target = static_cast<int64_t>(seconds / av_q2d(impl_->context->streams[stream]->time_base));
  } else {
    stream = -1;
    target = static_cast<int64_t>(seconds * AV_TIME_BASE);
  }
  const int status = av_seek_frame(impl_->context, stream, target, AVSEEK_FLAG_BACKWARD);
  if (status < 0) return failure(localized("Ortam dosyası okunamadı."), status);
  return success();
}

Result<void> Demuxer::seekToSample(int64_t dts, int stream) {
  if (stream < 0 || stream >= static_cast<int>(impl_->context->nb_streams)) return seek(0);
  const int status = av_seek_frame(impl_->context, stream, dts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  if (status < 0) return failure(localized("Ortam dosyası okunamadı."), status);
  return success();
}

bool Demuxer::indexesEverySample() const {
  const AVFormatContext* c = impl_->context;
  return c->iformat && std::strstr(c->iformat->name, "mp4") != nullptr;
}

std::optional<double> Demuxer::keyframeAtOrBefore(double seconds, int stream) const {
  if (stream < 0 || stream >= static_cast<int>(impl_->context->nb_streams)) return std::nullopt;
  AVStream* st = impl_->context->streams[stream];
  const int64_t target = static_cast<int64_t>(seconds / av_q2d(st->time_base));
  const int found = av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
  if (found < 0) return std::nullopt;
  const AVIndexEntry* entry = avformat_index_get_entry(st, found);
  if (!entry) return std::nullopt;
  return static_cast<double>(entry->timestamp) * av_q2d(st->time_base);
}

Failure Demuxer::damagedTimes() {
  return makeFailure(localized("Dosyanın zaman bilgisi bozuk; onarılmadan kullanılamaz."),
                     QStringLiteral("damaged-times"));
}

Failure Demuxer::incompleteFile() {
  return makeFailure(localized("Dosya yarım kalmış; sonu eksik."), QStringLiteral("incomplete"));
}

bool Demuxer::outsideSpan(int stream, double seconds) const {
  if (stream < 0 || stream >= static_cast<int>(streams_.size())) return false;
  // A span guessed from the bit rate (MPEG-TS, for one) says nothing certain.
  if (impl_->context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return false;
  const StreamInfo& info = streams_[static_cast<size_t>(stream)];
  const double span = info.duration > 0 ? info.duration : duration();
  // Decoding delay, priming and rounding put a stream's first and last times
  // a little beyond its span; a damaged table puts them anywhere.
  constexpr double kSlack = 1.0;
  return span > 0 && (seconds < info.start - kSlack || seconds > info.start + span + kSlack);
}

Failure Demuxer::damagedTables() {
  return makeFailure(localized("Dosyanın örnek tablosu bozuk; onarılmadan kullanılamaz."),
                     QStringLiteral("damaged-tables"));
}

Result<void> Demuxer::checkStream(int stream) {
  AVFormatContext* c = impl_->context;
  if (stream < 0 || stream >= static_cast<int>(c->nb_streams)) return success();
  AVStream* st = c->streams[stream];
  const double unit = av_q2d(st->time_base);
  const auto outside = [&](int64_t time) { return outsideSpan(stream, static_cast<double>(time) * unit); };
  const int64_t fileSize = c->pb ? avio_size(c->pb) : -1;
  // Only the MP4 family's index is the file's own table of every sample;
  // other containers' indexes are sparse seek points.
  const bool tables = c->iformat && std::strstr(c->iformat->name, "mp4") != nullptr;
  // The sample count is the size table's own; an index shorter than it was
  // cut where the demuxer met a size it would not take (a damaged entry of a
  // gigabyte), and the file would read as if it ended there.
  if (tables && st->nb_frames > 0 && avformat_index_get_entries_count(st) < st->nb_frames) return damagedTables();
  bool first = true;
  int64_t previous = AV_NOPTS_VALUE;
  for (int i = 0, n = avformat_index_get_entries_count(st); i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    // Samples an edit list leaves out keep times outside the span by design.
    if (!e || (e->flags & AVINDEX_DISCARD_FRAME)) continue;
    if (fileSize > 0 && e->pos + e->size > fileSize) return incompleteFile();
    if ((previous != AV_NOPTS_VALUE && e->timestamp < previous) || outside(e->timestamp)) return damagedTimes();
    // Two samples at one decoding time: no muxer takes them on.
    if (tables && previous != AV_NOPTS_VALUE && e->timestamp == previous) return damagedTimes();
    if (tables && first && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(e->flags & AVINDEX_KEYFRAME))
      return damagedTables();
    first = false;
    previous = e->timestamp;
  }
  if (tables && !layoutChecked_) {
    layoutChecked_ = true;
    // Every stream's samples, in file order: one that begins inside the one
    // before it was put there by a damaged size, offset or chunk map.
    std::vector<std::pair<int64_t, int64_t>> samples;
    for (unsigned k = 0; k < c->nb_streams; ++k)
      for (int i = 0, n = avformat_index_get_entries_count(c->streams[k]); i < n; ++i)
        if (const AVIndexEntry* e = avformat_index_get_entry(c->streams[k], i); e && e->size > 0)
          samples.emplace_back(e->pos, e->pos + e->size);
    std::sort(samples.begin(), samples.end());
    for (size_t i = 1; i < samples.size(); ++i) {
      // An edit list that plays a stretch twice lists its samples twice, whole.
      if (samples[i] == samples[i - 1]) continue;
      if (samples[i].first < samples[i - 1].second) return damagedTables();
    }
  }
  // Presentation times are only in the packets; the first ones stand for the rest.
  constexpr int kPacketsLooked = 64, kPacketsRead = 1024;
  int looked = 0;
  for (int read = 0; looked < kPacketsLooked && read < kPacketsRead; ++read) {
    AVPacket* p = impl_->packet;
    av_packet_unref(p);
    if (av_read_frame(c, p) < 0) break;
    if (p->stream_index != stream) continue;
    ++looked;
    if (p->pts != AV_NOPTS_VALUE && outside(p->pts)) return damagedTimes();
  }
  av_packet_unref(impl_->packet);
  return success();
}

}  // namespace pellavo
