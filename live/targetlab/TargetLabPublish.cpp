#include "live/golive/LiveRunText.h"
#include "live/targetlab/TargetLab.h"
#include "live/targetlab/TargetLabParts.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/settings/OutputSettings.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Localized.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace pellavo {

namespace {

struct TestRendition {
  QString label;
  QString key;
  LiveEncoderSettings settings;
};

std::vector<TestRendition> testRenditions() {
  const int fps = OutputRate::fps();
  return {{QStringLiteral("yatay"), QStringLiteral("yatay"), {1920, 1080, fps, 6000, 160}},
          {QStringLiteral("dikey"), QStringLiteral("dkey"), {1080, 1920, fps, fps >= 60 ? 9000 : 6000, 160}},
          {QStringLiteral("insta"), kQueryKey, {720, 1280, 30, 4000, 128}}};
}

// The ground of the test picture: its flat colour under a faint still grain
// (about ±6 levels).
PixelBufferRef grainGround(int w, int h, PictureColor colour) {
  PixelBufferRef buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!buffer) return nullptr;
  const auto level = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  const int b = level(colour.b), g = level(colour.g), r = level(colour.r);
  uint32_t seed = 0x9e3779b9u;
  for (int y = 0; y < buffer->height(); ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < buffer->width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int d = static_cast<int>((seed >> 24) % 13) - 6;
      row[4 * x] = static_cast<uint8_t>(std::clamp(b + d, 0, 255));
      row[4 * x + 1] = static_cast<uint8_t>(std::clamp(g + d, 0, 255));
      row[4 * x + 2] = static_cast<uint8_t>(std::clamp(r + d, 0, 255));
      row[4 * x + 3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

// A moving test picture in both orientations at 30 frames a second, into
// fixed pools, fed to whatever encoders the shared output holds.
class TestVideo {
 public:
  // `output` holds the encoder this video is handed to; it outlives the video.
  explicit TestVideo(const LiveOutput& output)
      : output_(output),
        wide_(PixelBufferPool::create(1920, 1080, PixelFormat::bgra)),
        tall_(PixelBufferPool::create(1080, 1920, PixelFormat::bgra)),
        wideGround_(grainGround(1920, 1080, groundColour(true))),
        tallGround_(grainGround(1080, 1920, groundColour(false))) {}

  void start() {
    auto tick = [this] { push(); };
    queue_.async(tick);
    timer_ = queue_.every(1.0 / 30, tick);
  }

  // No tick runs after this returns.
  void cancel() {
    queue_.cancel(timer_);
    queue_.sync([] {});
  }

  static PictureColor groundColour(bool wide) {
    return wide ? PictureColor{0.05, 0.12, 0.3, 1} : PictureColor{0.1, 0.12, 0.2, 1};
  }

  // Frame n at w × h: a ground, a white square crossing once every 120
  // frames, a red bar along the top. The ground carries a grain: a flat
  // ground with one square costs an encoder next to nothing at any average
  // bit rate (x264 writes about 90 kbit/s of it at 6000, at its finest
  // quantiser), so the rate check would judge the picture rather than
  // whether the stream flows.
  static Picture testPicture(int64_t n, int w, int h, const PixelBufferRef& grain) {
    Picture picture = grain ? Picture::fromBuffer(grain)
                            : Picture::color(groundColour(w >= h)).cropped(RectF(0, 0, w, h));
    const double x = (w - 200) * static_cast<double>(n % 120) / 120.0;
    picture = Picture::roundedRectangle(RectF(x, h / 2.0 - 100, 200, 200), 0, PictureColor::white())
                  .compositedOver(picture);
    return Picture::roundedRectangle(RectF(0, h - 60, w, 60), 0, {1, 0.2, 0.2, 1}).compositedOver(picture);
  }

 private:
  void push() {
    const double now = MediaClock::now();
    const int64_t n = ++frame_;
    const LiveOutput& output = output_;
    if (PixelBufferRef buffer = wide_ ? wide_->make() : nullptr) {
      if (renderer_.render(testPicture(n, 1920, 1080, wideGround_), *buffer)) {
        if (auto encoder = output.encoder()) encoder->pushVideo(buffer, now);
        if (auto recording = output.recording()) recording->pushVideo(buffer, now);
      }
    }
    PixelBufferRef buffer = tall_ ? tall_->make() : nullptr;
    if (!buffer || !renderer_.render(testPicture(n, 1080, 1920, tallGround_), *buffer)) return;
    if (auto encoder = output.encoder(); encoder && encoder->portrait()) encoder->pushVideo(buffer, now);
  }

  const LiveOutput& output_;
  std::shared_ptr<PixelBufferPool> wide_;
  std::shared_ptr<PixelBufferPool> tall_;
  PixelBufferRef wideGround_, tallGround_;  // made once; read by every frame
  PictureRenderer renderer_{WorkingSpace::srgb};
  SerialQueue queue_{"targetlab-video"};
  SerialQueue::TimerId timer_ = 0;
  int64_t frame_ = 0;
};

RTMPPublisher::StateHandler printState(const QString& label) {
  return [label](const RTMPPublisher::State& state) {
    TargetLab::print(QStringLiteral("durum ") + label + QStringLiteral(": ") + RTMPPublisher::describe(state));
  };
}

}  // namespace

std::optional<int> runPublishingTest(const QString& address, CheckTally& tally) {
  const std::vector<TestRendition> renditions = testRenditions();
  std::vector<LiveEncoderSettings> plan;
  for (const TestRendition& r : renditions) plan.push_back(r.settings);
  auto encoder = LiveEncoder::create(plan);

  std::vector<std::shared_ptr<RTMPPublisher>> publishers;
  for (size_t i = 0; i < renditions.size(); ++i) {
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.port() < 0) {
      TargetLab::print(QStringLiteral("HATA: adreste kapı yok"));
      return 1;
    }
    url.setPort(url.port() + static_cast<int>(i));
    url.setPath(QStringLiteral("/live"));
    auto publisher = url.isValid() ? RTMPPublisher::create(renditions[i].label, url.toString(), renditions[i].key,
                                                           printState(renditions[i].label))
                                   : nullptr;
    if (!publisher) {
      TargetLab::print(QStringLiteral("HATA: adres geçersiz"));
      return 1;
    }
    publishers.push_back(std::move(publisher));
  }

  std::vector<std::vector<LiveSinkPtr>> sinks;
  for (const auto& p : publishers) sinks.push_back({p});
  if (!encoder->start(sinks, nullptr)) {
    TargetLab::print(QStringLiteral("HATA: kodlayıcı açılamadı"));
    return 1;
  }
  for (size_t i = 0; i < publishers.size(); ++i) publishers[i]->start(renditions[i].settings.videoKbps);
  // The lab's own place for the encoder, which its test video reads.
  LiveOutput output;
  output.setEncoder(encoder);
  const auto live = output.encoder();
  tally.check(live && live->portrait(), QStringLiteral("kodlayıcı dikey kare istiyor"));

  TestVideo video(output);
  video.start();
  runMainLoop(8);
  video.cancel();

  for (size_t i = 0; i < publishers.size(); ++i) {
    const RTMPPublisher::Stats stats = publishers[i]->stats();
    // The frames a publish loses before its first keyframe are the start's,
    // not the link's: the rule judges what was dropped once it was flowing.
    const int64_t dropped = stats.dropped - stats.droppedBeforeKeyframe;
    tally.check(stats.kbps > 100 && dropped == 0,
                QString::asprintf("%s: %.0f kbps, atılan %lld", renditions[i].label.toUtf8().constData(), stats.kbps,
                                  static_cast<long long>(dropped)));
  }
  TargetLab::print(QStringLiteral("  kodlamalar: ") + outputsText(encoder->sinkCounts()));

  output.setEncoder(nullptr);
  encoder->close();
  for (const auto& p : publishers) p->stop();
  runMainLoop(1.5);
  return std::nullopt;
}

}  // namespace pellavo
