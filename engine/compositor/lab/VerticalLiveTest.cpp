#include "engine/compositor/lab/VerticalLiveTest.h"

#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PictureRenderer.h"
#include "output/settings/OutputSettings.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"
#include "support/Localized.h"

#include <QDir>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace pellavo {

namespace {

constexpr int kWide = 1920, kHigh = 1080;
const QString kCamera = QStringLiteral("lab-cam");

Layer plainLayer(QString name, LayerKind kind, NRect frame) {
  Layer layer = Layer::make(std::move(name), std::move(kind), frame);
  layer.visible = true;
  layer.locked = false;
  layer.opacity = 1;
  layer.cornerRadius = 0;
  layer.borderWidth = 0;
  layer.borderColor = kOpaqueWhite;
  layer.shadow = false;
  layer.fit = Layer::Fit::fill;
  layer.crop = kWholeCanvas;
  return layer;
}

// The picture and scene timer of the run, on its own queue.
class VerticalFeeder {
 public:
  // `output` holds the encoders this feeder hands its pictures; it outlives the feeder.
  VerticalFeeder(const LiveOutput& output, QString folder, QStringList names)
      : output_(output),
        folder_(std::move(folder)),
        names_(std::move(names)),
        programPool_(PixelBufferPool::create(kWide, kHigh, PixelFormat::bgra)),
        portraitPool_(PixelBufferPool::create(kHigh, kWide, PixelFormat::bgra)),
        scene_(verticalLiveTestScene()),
        t0_(MediaClock::now()) {
    auto tick = [this] { videoTick(); };
    queue_.async(tick);
    timer_ = queue_.every(1.0 / 30, tick);
  }

  // No tick runs after this returns.
  void cancel() {
    queue_.cancel(timer_);
    queue_.sync([] {});
  }

  double t0() const { return t0_; }
  int64_t fed() const { return fed_.load(); }

 private:
  void videoTick() {
    const double now = MediaClock::now();
    const QString name = names_[static_cast<qsizetype>(fed_.load() % names_.size())];
    // Each still is decoded and fitted to the camera's frame once: they stand
    // in for a camera, which hands over finished pictures, and fitting a
    // 1080p picture on every tick takes frame time from the encoders on a
    // small machine. The fitted picture itself is handed over, as the
    // reference loops its pictures in memory: a copy of it on every tick was
    // work of this test alone, and the next tick hands over another still.
    // One that cannot be read is tried again when its turn comes back.
    PixelBufferRef& fitted = fitted_[name];
    if (!fitted) {
      const QImage image(QDir(folder_).filePath(name));
      if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
      PixelBufferRef made = PixelBuffer::make(kWide, kHigh, PixelFormat::bgra);
      if (!made) return;
      // Cover the frame from its lower-left corner; what sticks out is cut.
      const double scale = std::max(double(kWide) / image.width(), double(kHigh) / image.height());
      const Picture still = Picture::fromImage(image)
                                .transformed(AffineTransform::scale(scale, scale))
                                .cropped(RectF{0, 0, double(kWide), double(kHigh)});
      if (!pictures_.render(still, *made)) return;
      fitted = std::move(made);
    }
    fed_ += 1;
    frames_.put(fitted, kCamera);

    const LiveOutput& output = output_;
    if (PixelBufferRef program = programPool_ ? programPool_->make() : nullptr) {
      if (pictures_.render(scenes_.render(scene_, true, kWide, kHigh, now), *program)) {
        if (auto live = output.encoder()) live->pushVideo(program, now);
        if (auto recording = output.recording()) recording->pushVideo(program, now);
      }
    }
    if (!output.portrait()) return;
    PixelBufferRef tall = portraitPool_ ? portraitPool_->make() : nullptr;
    if (!tall) return;
    const StudioScene portrait = VerticalLayout::derive(
        scene_, VerticalLayout::Style::automatic,
        [](const QString&, double aspect, double) { return centredCrop(double(kWide) / kHigh, aspect); }, now);
    if (!pictures_.render(scenes_.render(portrait, true, kHigh, kWide, now), *tall)) return;
    // The portrait rendition may have closed while this picture was drawn.
    if (output.portrait())
      if (auto live = output.encoder()) live->pushVideo(tall, now);
  }

  const LiveOutput& output_;
  const QString folder_;
  const QStringList names_;
  QHash<QString, PixelBufferRef> fitted_;
  std::shared_ptr<PixelBufferPool> programPool_, portraitPool_;
  const StudioScene scene_;
  // The command-line modes run before the studio installs its drawn content,
  // so the clock and caption get their providers here; the camera is read from this test's own store.
  static RendererServices drawnContent(FrameStore& frames) {
    RendererServices services;
    services.frames = &frames;
    installRendererContent(services);
    return services;
  }
  FrameStore frames_;
  SceneRenderer scenes_{drawnContent(frames_)};
  PictureRenderer pictures_{WorkingSpace::srgb};
  const double t0_;
  std::atomic<int64_t> fed_{0};
  SerialQueue queue_{"test-video"};
  SerialQueue::TimerId timer_ = 0;
};

}  // namespace

QStringList verticalLiveTestPictures(const QString& folder) {
  QStringList names;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Readable))
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".png"))) names << name;
  std::sort(names.begin(), names.end());  // plain code-unit order, whatever the locale
  return names;
}

StudioScene verticalLiveTestScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("deneme");
  scene.background.kind = Background::Kind::color;
  scene.background.color = kOpaqueBlack;
  scene.background.color2 = RGBA{28.0 / 255, 28.0 / 255, 40.0 / 255, 1};
  scene.background.angle = 90;

  TextStyle clockStyle;
  clockStyle.size = 40;
  clockStyle.weight = TextStyle::Weight::semibold;
  clockStyle.color = kOpaqueWhite;
  clockStyle.align = TextStyle::Align::leading;
  clockStyle.font.reset();
  clockStyle.shadow = true;
  clockStyle.uppercase = false;
  clockStyle.vertical = TextStyle::Align::center;
  clockStyle.fixedWidth.reset();

  CaptionBox caption;
  caption.look = CaptionBox::Look::box;
  caption.size = 44;
  caption.lines = 2;
  caption.align = CaptionBox::Align::center;
  caption.hold = 4;
  caption.background = 0.72;
  caption.accent = QStringLiteral("#FFD43B");
  caption.show = CaptionBox::Show::both;
  caption.style.reset();

  scene.layers = {
      plainLayer(QStringLiteral("kamera"), LayerKind::Source{kCamera}, NRect{0, 0, 1, 1}),
      plainLayer(QStringLiteral("saat"), LayerKind::Clock{QStringLiteral("HH:mm:ss"), clockStyle},
                 NRect{0.03, 0.035, 0.14, 0.06}),
      plainLayer(QStringLiteral("altyazı"), LayerKind::Caption{caption}, NRect{0.14, 0.78, 0.72, 0.12}),
  };
  return scene;
}

int runVerticalLiveTest(const LiveTestVertical& run, const LinePrinter& out, const Defaults& defaults) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QStringList names = verticalLiveTestPictures(run.folder);
  if (names.size() < kVerticalLiveTestPictures) {
    out(localized("kare yok: klasörde %lld resim var", static_cast<long long>(names.size())));
    out(verticalLiveTestUsage());
    return 1;
  }
  const int fps = OutputRate::fps();
  const std::vector<LiveEncoderSettings> plan = {{1920, 1080, fps, 6000, 160}, {1080, 1920, fps, 6000, 160}};
  auto encoder = LiveEncoder::create(plan);
  std::vector<Destination> destinations;
  for (const auto& [label, server] : {std::pair{QStringLiteral("yatay"), run.landscapeServer},
                                      std::pair{QStringLiteral("dikey"), run.portraitServer}}) {
    auto d = makeDestination(label, label, server, run.key, out, defaults);
    if (!d) {
      out(localized("adres geçersiz"));
      return 1;
    }
    destinations.push_back(std::move(*d));
  }
  if (!encoder->start({{destinations[0].publisher}, {destinations[1].publisher}}, nullptr)) {
    out(localized("kodlayıcı açılamadı"));
    return 1;
  }
  auto ticker = std::make_unique<StatusTicker>(destinations);
  for (const Destination& d : destinations) d.publisher->start(6000);

  // The lab's own place for the encoder, which its feeder reads.
  LiveOutput output;
  output.setEncoder(encoder);
  out(localized("dikey hedef var mı: %@", output.portrait() ? QStringLiteral("true") : QStringLiteral("false")));

  auto feeder = std::make_unique<VerticalFeeder>(output, run.folder, names);
  runFor(run.seconds, out);
  for (const Destination& d : destinations) d.status->end();
  ticker.reset();
  feeder->cancel();
  for (const Destination& d : destinations) {
    const auto stats = d.publisher->stats();
    out(localized("çıkış %@: %.0f kbps · atılan %lld", d.label, stats.kbps, stats.dropped));
  }
  out(localized("kodlamalar: %@ · %.1f sn · beslenen kare %lld", sinkCountText(*encoder),
                MediaClock::now() - feeder->t0(), feeder->fed()));
  const int64_t encoded = encoder->encodedFrames();
  output.setEncoder(nullptr);
  encoder->close();
  for (const Destination& d : destinations) d.publisher->stop();
  sleepSeconds(1.5);  // the publishers' last commands leave
  return outcome(destinations, encoded, false, out);
}

}  // namespace pellavo
