// The launch film rendered at 60 frames per second through the same stage and
// painter as the film window, into an MP4 to watch, with the time each frame
// took to paint: both a film and the benchmark of the film's paint.
//
//   launchfilm_render [--size WxH, default 1920x1080] [--calm] [--out film.mp4]
//                     [--png t1,t2,… --dir folder]  (stills at those film times) [--trace]
//
// Prints the stage's build time and paint ms p50 / p99 / max over the frames.

#include "app/launchfilm/LaunchFilmStage.h"
#include "platform/MediaClock.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "platform/picture/PixelBuffer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pellavo;

namespace {

// One LaunchFilmStage is built once and then asked for a frame at each film time; paintAt draws
// that frame into a single canvas which the stills, the timing loop and the encoder all share.
// With an output file, each painted canvas is copied into a pixel buffer, encoded, and its packets
// are written by the muxer. Without one, the same loop runs as a pure measurement. The encoder
// must exist before the muxer's track, which needs its extradata, and at the end it is flushed
// before the muxer finishes. Only painting falls inside the timed span.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The nearest rank, counted from 1 and then turned into an index: for five values, p = 0.5 gives
  // ceil(2.5) = 3 and so index 2, the median, while p = 0.99 gives ceil(4.95) = 5, the largest. p
  // must be above 0.
  return v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QGuiApplication is constructed, so the default must be in
  // place by then. A platform chosen by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("size"), QStringLiteral("WxH"), QStringLiteral("size"), QStringLiteral("1920x1080")});
  parser.addOption({QStringLiteral("calm"), QStringLiteral("reduced motion")});
  parser.addOption({QStringLiteral("trace"), QStringLiteral("every frame's paint time")});
  parser.addOption({QStringLiteral("out"), QStringLiteral("MP4 file"), QStringLiteral("file")});
  parser.addOption({QStringLiteral("png"), QStringLiteral("film times of stills"), QStringLiteral("list")});
  parser.addOption({QStringLiteral("dir"), QStringLiteral("folder of stills"), QStringLiteral("folder"), QStringLiteral(".")});
  parser.process(app);
  const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
  const int w = size.value(0).toInt(), h = size.value(1).toInt();
  // A missing or unreadable part becomes 0, so "1920" without a height is turned away here
  // together with odd sizes.
  if (w <= 0 || h <= 0 || w % 2 || h % 2) {
    std::fprintf(stderr, "an even size such as 1920x1080\n");
    return 2;
  }
  const bool calm = parser.isSet(QStringLiteral("calm"));

  const double buildStart = MediaClock::now();
  const LaunchFilmStage stage(QSizeF(w, h), 1, calm, QColor(Qt::black));
  const double buildMs = (MediaClock::now() - buildStart) * 1000;

  QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  // The fill wipes the frame before, since the canvas is reused. The painter ends when the lambda
  // returns, so the pixels are complete by the time a caller saves or copies them.
  const auto paintAt = [&](double t) {
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    stage.paint(painter, stage.frameAt(t));
  };

  if (parser.isSet(QStringLiteral("png"))) {
    const QString dir = parser.value(QStringLiteral("dir"));
    QDir().mkpath(dir);
    for (const QString& item : parser.value(QStringLiteral("png")).split(QLatin1Char(','))) {
      paintAt(item.toDouble());
      // The time goes into the name as it was typed: 1.5 with --calm at the default size gives
      // film-calm-1920x1080-1.5.png. After the stills the program goes on to the full run below.
      const QString file = dir + QStringLiteral("/film-%1%2x%3-%4.png").arg(calm ? QStringLiteral("calm-") : QString())
                                     .arg(w).arg(h).arg(item);
      canvas.save(file);
      std::printf("written: %s\n", qPrintable(file));
    }
  }

  std::unique_ptr<VideoEncoder> encoder;
  std::unique_ptr<Muxer> muxer;
  int track = -1;
  if (parser.isSet(QStringLiteral("out"))) {
    VideoEncoderConfig config;
    config.width = w;
    config.height = h;
    config.fps = 60;
    config.kbps = 12000;
    config.maxKbps = 18000;
    config.bufferKbits = 24000;
    config.preset = QStringLiteral("superfast");
    // One tick is one frame, so the loop can pass its index as the timestamp: frame 90 lies at 1.5
    // s.
    config.timeBase = {1, 60};
    config.globalHeader = true;
    auto made = VideoEncoder::create(config);
    auto file = Muxer::create(parser.value(QStringLiteral("out")), {QStringLiteral("mp4"), false, true});
    if (!made.ok() || !file.ok()) {
      std::fprintf(stderr, "cannot make the encoder or the file\n");
      return 1;
    }
    encoder = std::move(made.value());
    muxer = std::move(file.value());
    MuxerVideoTrack t;
    t.width = w;
    t.height = h;
    t.fps = 60;
    t.extradata = encoder->extradata();
    t.timeBase = config.timeBase;
    t.colors = config.colors;
    // Tracks are added before start(), and the returned index is what every later write refers to.
    track = muxer->addVideoTrack(t);
    if (track < 0 || !muxer->start().ok()) return 1;
  }

  // Half a second is painted past the film's length: a film of 10.5 s would give 630 + 30 = 660
  // frames.
  const int frames = static_cast<int>(std::ceil(LaunchFilm::kLength * 60)) + 30;
  std::vector<double> paintMs;
  std::vector<EncodedPacket> packets;
  for (int i = 0; i < frames; ++i) {
    const double start = MediaClock::now();
    paintAt(i / 60.0);
    paintMs.push_back((MediaClock::now() - start) * 1000);
    if (parser.isSet(QStringLiteral("trace"))) std::printf("t %.3f paint %.2f ms\n", i / 60.0, paintMs.back());
    if (!encoder) continue;
    auto buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
    // Copied row by row because the two images may pad their rows differently. On a little-endian
    // machine the canvas's ARGB32 pixels lie in memory as B, G, R, A, which is the buffer's
    // format.
    for (int y = 0; y < h; ++y) std::memcpy(buffer->row(y), canvas.constScanLine(y), static_cast<size_t>(w) * 4);
    packets.clear();
    if (!encoder->encode(buffer, i, i == 0, packets).ok()) return 1;
    for (auto& p : packets)
      if (!muxer->write(track, p).ok()) return 1;
  }
  if (encoder) {
    // Frames the encoder still holds come out here and must reach the file before finish() closes
    // it.
    packets.clear();
    (void)encoder->flush(packets);
    for (auto& p : packets) (void)muxer->write(track, p);
    if (!muxer->finish().ok()) return 1;
  }
  std::printf("launch film %dx%d%s: build %.1f ms; paint ms p50 %.2f p99 %.2f max %.2f over %d frames\n", w, h,
              calm ? " calm" : "", buildMs, percentile(paintMs, 0.5), percentile(paintMs, 0.99),
              *std::max_element(paintMs.begin(), paintMs.end()), frames);
  return 0;
}
