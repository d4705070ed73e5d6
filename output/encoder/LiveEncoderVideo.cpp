// The live encoder's picture path: sessions, the rate gate, the in-flight cap,
// bit-rate recovery and the FLV video packets.

#include "output/encoder/AvcConfig.h"
#include "output/encoder/FlvTags.h"
#include "output/encoder/LiveEncoderParts.h"
#include "output/recorder/LiveRecorder.h"
#include "platform/MediaClock.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace pellavo {

namespace {
constexpr ColorTags kBt709{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};

// A constant-rate stream, so that a change of rate while live moves the
// encoder's average and not only its peak. Half a second of buffer at the
// average keeps any one second under 1.5 times the average.
int bufferFor(int kbps) { return std::max(kbps / 2, 1); }

// How far ahead of its own time, in frames, a picture may be stamped when its
// nearest slot is taken. A steady source stays within half a frame plus its
// jitter of that, so one that runs up to 0.3 of a frame late (10 ms at 30
// fps) loses nothing, whatever the phase of its ticks against the grid.
constexpr double kMaxLead = 0.8;
}  // namespace

// ---------------------------------------------------------------- session

Result<std::unique_ptr<LiveEncoder::VideoSession>> LiveEncoder::VideoSession::open(const Settings& s,
                                                                                    const QString& preset) {
  VideoEncoderConfig config;
  config.width = s.width;
  config.height = s.height;
  config.fps = s.fps;
  config.kbps = s.videoKbps;
  config.maxKbps = s.videoKbps;
  config.bufferKbits = bufferFor(s.videoKbps);
  config.keyframeInterval = 2 * s.fps;
  config.preset = preset;
  config.tune = QStringLiteral("zerolatency");
  config.profile = QStringLiteral("high");
  config.workName = QStringLiteral("encoder live %1×%2 %3").arg(s.width).arg(s.height).arg(preset);
  config.timeBase = {1, static_cast<int>(kVideoTimescale)};
  config.colors = kBt709;
  auto encoder = VideoEncoder::create(config);
  if (!encoder) return encoder.failure();
  return std::unique_ptr<VideoSession>(new VideoSession(s, config, std::move(*encoder)));
}

LiveEncoder::VideoSession::VideoSession(const Settings& settings, const VideoEncoderConfig& config,
                                        std::unique_ptr<VideoEncoder> encoder)
    : settings_(settings),
      config_(config),
      encoder_(std::move(encoder)),
      // Two threads per reduction: a 1440p picture takes about 2.5 ms, and more
      // threads cost more in wake-ups than they save.
      scaler_(&BandWorkers::forThreads(2)),
      appliedKbps_(settings.videoKbps),
      queue_(std::make_unique<SerialQueue>(("enc-" + settings.label()).toStdString())) {}

void LiveEncoder::VideoSession::setPreset(const QString& preset, std::function<void(bool ok)> done) {
  queue_->async([this, preset, done = std::move(done)] {
    VideoEncoderConfig config = config_;
    config.preset = preset;
    config.kbps = config.maxKbps = appliedKbps_;
    config.bufferKbits = bufferFor(appliedKbps_);
    auto encoder = VideoEncoder::create(config);
    if (!encoder) {
      done(false);
      return;
    }
    // Zero latency holds nothing back, so the old stream ends with its last frame.
    encoder_ = std::move(*encoder);
    config_ = config;
    done(true);
  });
}

LiveEncoder::VideoSession::~VideoSession() {
  if (queue_->isCurrent()) {
    std::thread([q = std::move(queue_)]() mutable { q.reset(); }).detach();
    return;
  }
  queue_.reset();  // runs what is queued, then joins
}

void LiveEncoder::VideoSession::submit(PixelBufferRef picture, int64_t pts, bool forceKeyframe, Done done) {
  queue_->async([this, picture = std::move(picture), pts, forceKeyframe, done = std::move(done)] {
    std::vector<EncodedPacket> packets;
    const int kbps = pendingKbps_.exchange(0);
    if (kbps > 0 && kbps != appliedKbps_) {
      encoder_->setBitrate(kbps, kbps, bufferFor(kbps));
      appliedKbps_ = kbps;
    }
    PixelBufferRef input = picture;
    if (picture->width() != settings_.width || picture->height() != settings_.height ||
        picture->format() == PixelFormat::bgra) {
      if (!scalePool_) scalePool_ = PixelBufferPool::create(settings_.width, settings_.height, PixelFormat::nv12Video, kBt709);
      input = scalePool_ ? scalePool_->make() : nullptr;
      if (!input || !scaler_.scale(*picture, *input, PictureScaler::Fit::letterbox)) {
        done(false, packets);
        return;
      }
    }
    // Keyframes at most two seconds apart in time, even when pictures were
    // skipped and the encoder's own frame count would stretch the gap. The
    // margin of one and a half frames keeps a picture that arrives late on a
    // busy machine from pushing the gap past two seconds.
    const int64_t gap = 2 * kVideoTimescale - 3 * kVideoTimescale / (2 * settings_.fps);
    const bool key = forceKeyframe || pts - lastKeyframe_ >= gap;
    const auto status = encoder_->encode(input, pts, key, packets);
    for (const auto& p : packets)
      if (p.keyframe) lastKeyframe_ = p.pts;
    done(status.ok(), packets);
  });
}

// ---------------------------------------------------------------- pictures in

void LiveEncoder::pushVideo(PixelBufferRef picture, double time) {
  if (!picture) return;
  std::weak_ptr<LiveEncoder> weakSelf = weak_from_this();
  queue_->async([weakSelf, picture = std::move(picture), time] {
    if (auto self = weakSelf.lock()) self->encodeVideo(picture, time);
  });
}

void LiveEncoder::encodeVideo(const PixelBufferRef& picture, double time) {
  const double elapsed = std::max(0.0, time - start_);
  const bool portrait = picture->width() < picture->height();
  std::vector<RenditionPtr> takers;
  std::vector<int64_t> times;
  for (const auto& r : outs_) {
    if (r->settings.portrait() != portrait) continue;
    // Each picture takes the nearest slot of the rendition's frame grid: a
    // late picture and the punctual one after it would otherwise land closer
    // than a frame apart, which a receiver on the frame grid reads as time
    // going back. When that slot is taken, the picture moves on to the next
    // free one if it lies less than kMaxLead frames ahead of its own time: a
    // steady source whose pictures fall near the middle between two slots
    // rounds now down, now up, and would otherwise lose every picture that
    // rounds back onto its predecessor's slot. A picture further ahead than
    // that is a second one within a frame and is turned away.
    const double position = elapsed * r->settings.fps;
    const int64_t slot = std::max<int64_t>(std::llround(position), r->lastSlot + 1);
    if (static_cast<double>(slot) - position >= kMaxLead) continue;
    if (!admits(*r, slot)) continue;
    takers.push_back(r);
    times.push_back(slot * kVideoTimescale / r->settings.fps);
  }
  if (takers.empty()) return;
  // A picture that only one rendition of another size takes goes to it in
  // BGRA: its session reduces it and converts at the rendition's size, which
  // costs a fraction of converting every pixel here first.
  const Settings& only = takers.front()->settings;
  const bool direct = takers.size() == 1 && picture->format() == PixelFormat::bgra &&
                      (only.width != picture->width() || only.height != picture->height());
  PixelBufferRef input = direct ? picture : toNv12(picture);
  if (!input) return;
  for (size_t i = 0; i < takers.size(); ++i) submit(input, times[i], takers[i]);
}

PixelBufferRef LiveEncoder::toNv12(const PixelBufferRef& picture) {
  if (picture->format() != PixelFormat::bgra) return picture;
  auto& pool = picture->width() < picture->height() ? portraitPool_ : landscapePool_;
  if (!pool || pool->width() != picture->width() || pool->height() != picture->height())
    pool = PixelBufferPool::create(picture->width(), picture->height(), PixelFormat::nv12Video, kBt709, 48);
  PixelBufferRef out = pool ? pool->make() : nullptr;
  // Banded over the shared workers: about a millisecond for a 1080p picture.
  if (!out || !convertBgraToNv12(*picture, *out, BandWorkers::shared())) return nullptr;
  return out;
}

bool LiveEncoder::admits(Rendition& r, int64_t slot) {
  if (!r.session) return false;
  const int fps = r.settings.fps;
  // Rate gate: a rendition slower than the pictures takes only the ones it
  // needs, one per slot, and its times only move forward.
  if (slot <= r.lastSlot) return false;
  r.lastSlot = slot;

  const int cap = r.encoded < fps ? 12 : 4;
  // Past the first second a backlog up to the cap means the machine cannot
  // encode everything at these presets: the extra renditions get cheaper
  // ones before frames have to go.
  if (r.encoded >= fps && r.inFlight >= cap) relieve();
  if (r.inFlight > cap) {
    ++r.skipped;
    if (!r.skipSaid) {
      r.skipSaid = true;
      logLine(QStringLiteral("[yayın] makine yetişmiyor: %1 kare atlıyor (kodlanmayı bekleyen %2 kare)")
                  .arg(r.settings.label())
                  .arg(r.inFlight));
    }
    return false;
  }

  const int target = r.settings.videoKbps;
  if (r.kbps < target || r.ceiling < target) {
    const double now = MediaClock::now();
    const int step = target < 2000 ? 200 : target / 10;
    if (r.ceiling < target && now - r.lastCongested > 120 && now - r.lastChange > 15) {
      r.ceiling = std::min(r.ceiling + step, target);
      r.lastCongested = now;
    }
    if (r.kbps < r.ceiling && now - r.lastChange > 15) {
      r.lastChange = now;
      applyBitrate(r, std::min(r.kbps + step, r.ceiling));
      if (r.kbps == target) {
        logLine(QStringLiteral("[yayın] %1 bit hızı hedefe döndü (%2 kbps)").arg(r.settings.label()).arg(r.kbps));
      } else if (r.kbps == r.ceiling) {
        logLine(QStringLiteral("[yayın] %1 bit hızı ağın taşıdığı %2 kbps'de tutuluyor (hedef %3)")
                    .arg(r.settings.label())
                    .arg(r.kbps)
                    .arg(target));
      }
    }
  }
  return true;
}

void LiveEncoder::submit(const PixelBufferRef& input, int64_t pts, const RenditionPtr& r) {
  const bool force = r->forceKey;
  r->forceKey = false;
  ++r->inFlight;
  std::weak_ptr<LiveEncoder> weakSelf = weak_from_this();
  r->session->submit(input, pts, force, [weakSelf, r](bool ok, std::vector<EncodedPacket>& packets) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The reference is let go on the encoder's queue, never here: were it the
    // last one, the encoder would end on this session's thread, which cannot
    // wait for the frames queued behind this one before the session is freed.
    SerialQueue& queue = *self->queue_;
    queue.async([self = std::move(self), r, ok, packets = std::move(packets)]() mutable {
      self->frameReturned(r, ok, packets);
    });
  });
}

void LiveEncoder::frameReturned(const RenditionPtr& r, bool ok, std::vector<EncodedPacket>& packets) {
  --r->inFlight;
  if (!ok) return;
  for (const EncodedPacket& p : packets) sendVideoFrame(p, *r);
}

void LiveEncoder::sendVideoFrame(const EncodedPacket& packet, Rendition& r) {
  const avc::AccessUnit unit = avc::convertAnnexB(packet.data);
  const bool keyframe = packet.keyframe;
  if (keyframe) {
    if (auto avcC = avc::buildAvcC(unit.sps, unit.pps)) {
      QByteArray header = flv::videoSequenceHeader(*avcC);
      if (!r.videoHeader || *r.videoHeader != header) {
        r.videoHeader = header;
        r.avcC = *avcC;
        for (const auto& sink : r.sinks) sink->setHeaders(header, std::nullopt, std::nullopt);
      }
    }
  }
  if (unit.payload.isEmpty()) return;
  const QByteArray body = flv::videoPacket(keyframe, unit.payload);
  const uint32_t timestamp = flv::timestampMs(packet.pts, kVideoTimescale);
  for (const auto& sink : r.sinks) sink->sendVideo(keyframe, timestamp, body);
  if (r.records && recorder_) {
    RecordedVideoFrame frame;
    frame.avcC = r.avcC;
    frame.data = unit.payload;
    frame.pts = packet.pts;
    frame.duration = kVideoTimescale / r.settings.fps;
    frame.keyframe = keyframe;
    frame.width = r.settings.width;
    frame.height = r.settings.height;
    frame.fps = r.settings.fps;
    recorder_->write(frame);
  }
  ++r.encoded;
}

}  // namespace pellavo
