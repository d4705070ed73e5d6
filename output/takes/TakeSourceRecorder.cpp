#include "output/takes/TakeSourceRecorder.h"

#include "platform/SerialQueue.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QFile>

#include <cmath>
#include <cstdlib>

namespace pellavo {
namespace {

constexpr int64_t kTicks = 90000;
constexpr double kFragmentSeconds = 10.0;
constexpr double kDefaultBitsPerPixel = 0.12;

const char* text(ColorPrimaries p) {
  switch (p) {
    case ColorPrimaries::bt709: return "bt709";
    case ColorPrimaries::bt2020: return "bt2020";
    case ColorPrimaries::p3: return "p3";
    case ColorPrimaries::unspecified: break;
  }
  return nullptr;
}
const char* text(ColorTransfer t) {
  switch (t) {
    case ColorTransfer::srgb: return "srgb";
    case ColorTransfer::bt709: return "bt709";
    case ColorTransfer::linear: return "linear";
    case ColorTransfer::pq: return "pq";
    case ColorTransfer::hlg: return "hlg";
    case ColorTransfer::unspecified: break;
  }
  return nullptr;
}
const char* text(ColorMatrix m) {
  switch (m) {
    case ColorMatrix::bt709: return "bt709";
    case ColorMatrix::bt601: return "bt601";
    case ColorMatrix::bt2020: return "bt2020";
    case ColorMatrix::unspecified: break;
  }
  return nullptr;
}

std::map<QString, QString> colorTexts(const ColorTags& tags) {
  std::map<QString, QString> out;
  if (auto t = text(tags.primaries)) out[QStringLiteral("primaries")] = QString::fromLatin1(t);
  if (auto t = text(tags.transfer)) out[QStringLiteral("transfer")] = QString::fromLatin1(t);
  if (auto t = text(tags.matrix)) out[QStringLiteral("matrix")] = QString::fromLatin1(t);
  return out;
}

}  // namespace

int64_t takeSourceBitRate(int width, int height, const std::optional<QString>& bitsPerPixel) {
  double bpp = kDefaultBitsPerPixel;
  if (bitsPerPixel) {
    bool ok = false;
    const double value = bitsPerPixel->trimmed().toDouble(&ok);
    // Only the whole text as a number; "nan", "inf", 0 and below would give
    // a rate the encoder cannot use.
    if (ok && std::isfinite(value) && value > 0 && bitsPerPixel->trimmed() == *bitsPerPixel) bpp = value;
  }
  const double rate = static_cast<double>(width) * height * 30.0 * bpp;
  return static_cast<int64_t>(std::clamp(rate, 3'000'000.0, 40'000'000.0));
}

int64_t takeSourceBitRate(int width, int height) {
  const char* env = std::getenv("PELLAVO_TAKE_BPP");
  return takeSourceBitRate(width, height, env ? std::optional<QString>(QString::fromUtf8(env)) : std::nullopt);
}

struct TakeSourceRecorder::Writer {
  std::unique_ptr<VideoEncoder> encoder;
  // BGRA pictures become the encoder's 4:2:0 here, in the studio's own
  // vector loop, as the program's do (the encoder's fallback is the scaling
  // library's, six times the cost); the matrix and range are the file's.
  std::shared_ptr<PixelBufferPool> converted;
  std::unique_ptr<Muxer> muxer;
  int track = -1;
  int64_t start = 0;
  bool started = false;
  int64_t nextFragment = 0;
  int64_t lastKeyframe = 0;
  // The last packet waits for the next one to know how long it lasts.
  std::optional<EncodedPacket> held;
  QString file;
};

TakeSourceRecorder::TakeSourceRecorder(QString id, QString name, QString kind, int order, QString sourcesFolder,
                                       double clockStart)
    : id_(std::move(id)),
      name_(std::move(name)),
      kind_(std::move(kind)),
      order_(order),
      folder_(std::move(sourcesFolder)),
      clockStart_(clockStart),
      queue_(std::make_unique<SerialQueue>("take-source")) {}

TakeSourceRecorder::~TakeSourceRecorder() { queue_.reset(); }

void TakeSourceRecorder::setOnProblem(ProblemHandler handler) {
  std::lock_guard guard(lock_);
  onProblem_ = std::move(handler);
}

std::optional<std::array<int64_t, 2>> TakeSourceRecorder::append(const PixelBufferRef& picture, double time) {
  if (!picture) return std::nullopt;
  std::array<int64_t, 2> stamp;
  {
    std::lock_guard guard(lock_);
    if (failed_ || finishing_) return std::nullopt;
    if (picture->width() != width_ || picture->height() != height_) {
      width_ = picture->width();
      height_ = picture->height();
      ++segment_;
      lastPTS_ = -1;
    }
    int64_t pts = std::llround((time - clockStart_) * kTicks);
    if (pts <= lastPTS_) pts = lastPTS_ + 1;
    lastPTS_ = pts;
    stamp = {segment_, pts};
    recent_.emplace_back(picture->serial(), stamp);
    if (recent_.size() > static_cast<size_t>(kRecent)) recent_.pop_front();
    // A segment's first picture always goes through: it opens the file.
    const bool opens = segment_ != queuedSegment_;
    if (queued_ >= kQueueLimit && !opens) {
      ++dropped_[segment_];
      return stamp;
    }
    ++queued_;
    queuedSegment_ = segment_;
  }
  queue_->async([this, picture, stamp] {
    write(picture, stamp[0], stamp[1]);
    std::lock_guard guard(lock_);
    --queued_;
  });
  return stamp;
}

std::optional<std::array<int64_t, 2>> TakeSourceRecorder::stampOf(uint64_t serial) const {
  std::lock_guard guard(lock_);
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if (it->first == serial) return it->second;
  return std::nullopt;
}

void TakeSourceRecorder::fail(const QString& message) {
  ProblemHandler handler;
  {
    std::lock_guard guard(lock_);
    if (failed_) return;
    failed_ = true;
    handler = onProblem_;
  }
  if (handler) handler(message);
}

void TakeSourceRecorder::write(const PixelBufferRef& picture, int64_t segment, int64_t pts) {
  bool opens = false;
  {
    std::lock_guard guard(lock_);
    opens = static_cast<int64_t>(segments_.size()) != segment + 1;
  }
  if (opens) openSegment(picture, segment);
  if (!writer_) return;
  Writer& w = *writer_;
  if (!w.started) {
    w.started = true;
    w.start = pts;
    w.nextFragment = static_cast<int64_t>(kFragmentSeconds * kTicks);
    std::lock_guard guard(lock_);
    segments_.back().start = pts;
  }
  std::vector<EncodedPacket> packets;
  const int64_t t = pts - w.start;
  // Sources below 30 fps would stretch the frame-counted interval past two
  // seconds; time decides as well.
  const bool forceKeyframe = t - w.lastKeyframe >= 2 * kTicks;
  if (forceKeyframe) w.lastKeyframe = t;
  PixelBufferRef input = picture;
  if (picture->format() == PixelFormat::bgra && w.converted) {
    // On this queue's own thread: bands on the shared workers would take
    // turns with the drawing's.
    PixelBufferRef nv12 = w.converted->make();
    if (nv12 && convertBgraToNv12(*picture, *nv12, BandWorkers::forThreads(1))) input = std::move(nv12);
  }
  if (auto s = w.encoder->encode(input, t, forceKeyframe, packets); !s) {
    fail(localized("Kaynak kaydı yazılamadı."));
    closeSegment();
    return;
  }
  {
    std::lock_guard guard(lock_);
    ++segments_.back().frames;
  }
  for (EncodedPacket& p : packets) {
    if (w.held) {
      w.held->duration = std::max<int64_t>(1, p.dts - w.held->dts);
      if (!w.muxer->write(w.track, *w.held)) {
        fail(localized("Kaynak kaydı yazılamadı."));
        closeSegment();
        return;
      }
    }
    if (p.keyframe) w.lastKeyframe = std::max(w.lastKeyframe, p.pts);
    if (p.keyframe && p.pts >= w.nextFragment) {
      // Each fragment opens with a keyframe; a run cut short plays up to it.
      (void)w.muxer->flushFragment();
      while (w.nextFragment <= p.pts) w.nextFragment += static_cast<int64_t>(kFragmentSeconds * kTicks);
    }
    w.held = std::move(p);
  }
}

void TakeSourceRecorder::openSegment(const PixelBufferRef& picture, int64_t segment) {
  closeSegment();
  const int w = picture->width();
  const int h = picture->height();
  const QString name = QString::number(order_) +
                       (segment > 0 ? QStringLiteral("-%1").arg(segment + 1) : QString()) + QStringLiteral(".mov");
  const ColorTags tags = picture->tags();
  {
    std::lock_guard guard(lock_);
    while (static_cast<int64_t>(segments_.size()) < segment + 1) {
      TakeFormat::Manifest::Segment record;
      record.file = QStringLiteral("sources/") + name;
      record.width = w;
      record.height = h;
      record.codec = QStringLiteral("h264");
      record.colors = colorTexts(tags);
      segments_.push_back(record);
    }
  }
  auto writer = std::make_unique<Writer>();
  writer->file = folder_ + QLatin1Char('/') + name;

  VideoEncoderConfig config;
  config.width = w;
  config.height = h;
  config.fps = 30;
  const int kbps = static_cast<int>(takeSourceBitRate(w, h) / 1000);
  config.kbps = kbps;
  config.maxKbps = kbps * 3 / 2;
  config.bufferKbits = kbps * 2;
  config.keyframeInterval = 60;  // two seconds at 30 fps, less at higher rates
  config.preset = int64_t(w) * h > 1920 * 1080 ? QStringLiteral("superfast") : QStringLiteral("veryfast");
  config.tune = QStringLiteral("zerolatency");  // no B-frames: pts order is decode order
  config.timeBase = {1, static_cast<int>(kTicks)};
  config.globalHeader = true;
  config.workName = QStringLiteral("encoder take source %1×%2").arg(w).arg(h);
  if (tags.matrix != ColorMatrix::unspecified) config.colors = tags;
  auto encoder = VideoEncoder::create(config);
  auto muxer = Muxer::create(writer->file, {QStringLiteral("mov"), true, false});
  if (!encoder || !muxer) {
    if (muxer) {
      (*muxer)->abandon();
      QFile::remove(writer->file);
    }
    fail(localized("Kaynak dosyası açılamadı."));
    return;
  }
  MuxerVideoTrack track;
  track.width = w;
  track.height = h;
  track.fps = 30;
  track.extradata = (*encoder)->extradata();
  track.timeBase = config.timeBase;
  track.colors = config.colors;
  writer->track = (*muxer)->addVideoTrack(track);
  if (writer->track < 0 || !(*muxer)->start()) {
    (*muxer)->abandon();
    QFile::remove(writer->file);
    fail(localized("Kaynak dosyası açılamadı."));
    return;
  }
  writer->converted =
      PixelBufferPool::create(w, h, PixelFormat::nv12Video, config.colors, PixelBufferPool::kMinimumBuffers);
  writer->encoder = std::move(*encoder);
  writer->muxer = std::move(*muxer);
  writer_ = std::move(writer);
}

void TakeSourceRecorder::closeSegment() {
  if (!writer_) return;
  auto w = std::move(writer_);
  int64_t frames = 0;
  {
    std::lock_guard guard(lock_);
    if (!segments_.empty()) frames = segments_.back().frames;
  }
  if (frames == 0) {
    w->muxer->abandon();
    QFile::remove(w->file);
    return;
  }
  std::vector<EncodedPacket> packets;
  bool ok = w->encoder->flush(packets).ok();
  for (EncodedPacket& p : packets) {
    if (w->held) {
      w->held->duration = std::max<int64_t>(1, p.dts - w->held->dts);
      ok = ok && w->muxer->write(w->track, *w->held).ok();
    }
    w->held = std::move(p);
  }
  if (w->held) {
    w->held->duration = kTicks / 30;
    ok = ok && w->muxer->write(w->track, *w->held).ok();
  }
  ok = w->muxer->finish().ok() && ok;
  if (!ok) {
    fail(localized("Kaynak kaydı yazılamadı."));
    return;
  }
  logLine(QStringLiteral("[kayıt] kaynak dosyası kapandı: ") + w->file.section(QLatin1Char('/'), -1));
}

void TakeSourceRecorder::finish(std::function<void()> done) {
  {
    std::lock_guard guard(lock_);
    finishing_ = true;  // no picture may open a file behind the close
  }
  queue_->async([this, done = std::move(done)] {
    closeSegment();
    {
      std::lock_guard guard(lock_);
      for (auto& [segment, count] : dropped_)
        if (segment < static_cast<int64_t>(segments_.size())) segments_[segment].dropped += count;
      dropped_.clear();
    }
    if (done) done();
  });
}

std::vector<TakeFormat::Manifest::Segment> TakeSourceRecorder::segments() const {
  std::lock_guard guard(lock_);
  return segments_;
}

}  // namespace pellavo
