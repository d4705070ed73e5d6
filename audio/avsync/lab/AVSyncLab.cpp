/*
 * Builds artificial takes with a known delay, runs the estimator on them and prints how close it
 * comes. The clap take goes through real signal steps, from stereo noise bursts to window levels
 * and from drawn hand bars to Motion::difference, while the lip take writes levels and mouth
 * openings directly. In both, the delay is put into the picture's timestamps alone. avsyncLab
 * checks every named picture first, then prints the synthetic report and passes the pictures to a
 * lip reader one by one. All randomness comes through the Random argument, so a caller with a
 * fixed engine gets repeatable takes.
 */
#include "audio/avsync/lab/AVSyncLab.h"

#include "audio/avsync/LipReader.h"
#include "platform/picture/ImageCover.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>

namespace pellavo::AVSyncLab {

namespace {

const std::vector<double> kClapTimes{2.1, 3.5, 4.9};

QString labFormat(const char* format, auto... values) {
  char text[512];
  // snprintf cuts a longer line to fit the 512 bytes and still ends it with a zero.
  std::snprintf(text, sizeof text, format, values...);
  return QString::fromUtf8(text);
}

// The level of 240 frames of interleaved stereo, in dB.
float windowLevel(const std::vector<float>& stereo, size_t firstFrame) {
  double power = 0;
  for (size_t f = firstFrame; f < firstFrame + 240; ++f) {
    const double l = stereo[2 * f], r = stereo[2 * f + 1];
    power += (l * l + r * r) / 2;
  }
  return float(10 * std::log10(std::max(1e-10, power / 240)));
}

}  // namespace

double handGap(double t, const std::vector<double>& claps) {
  if (claps.empty()) return 1;
  double nearest = claps.front();
  for (double c : claps)
    if (std::fabs(t - c) < std::fabs(t - nearest)) nearest = c;
  const double d = t - nearest;
  // The movement around a clap lasts from 0.25 s before it to 0.43 s after it, and 0.43 is the
  // 0.08 s hold plus the 0.35 s opening. At both limits the curve has reached 1, so the gap does
  // not jump.
  if (d < -0.25 || d > 0.43) return 1;
  if (d < 0) {
    const double x = -4 * d;
    // The hands close fastest at the moment of contact: 0.25 s before the clap the gap is 1, 0.125
    // s before it 0.75, and at the clap 0. Motion therefore peaks just before the sound and then
    // stops abruptly.
    return x * (2 - x);
  }
  if (d < 0.08) return 0;
  return std::min(1.0, (d - 0.08) / 0.35);
}

std::vector<float> handPicture(double gap, const Random& random) {
  std::vector<float> grid(size_t(AVSync::kGridColumns * AVSync::kGridRows), 0.3f);
  // Two bars of six columns. At gap 0 they meet at column 32, covering 26 to 38; at gap 1 they
  // cover 12 to 18 and 46 to 52.
  const double l0 = 26 - 14 * gap, l1 = 32 - 14 * gap, r0 = 32 + 14 * gap, r1 = 38 + 14 * gap;
  // The part of cell x that lies between a and b, 0 to 1. At gap 0.25 the left bar starts at 22.5,
  // so column 22 is half covered and rises from 0.3 to 0.55 before noise. Movements smaller than a
  // cell thus still change the grid.
  const auto covered = [](double x, double a, double b) { return std::max(0.0, std::min(x + 1, b) - std::max(x, a)); };
  for (int y = 10; y <= 25; ++y)
    for (int x = 0; x < AVSync::kGridColumns; ++x)
      grid[size_t(y * AVSync::kGridColumns + x)] += float(0.5 * (covered(x, l0, l1) + covered(x, r0, r1)));
  for (float& v : grid) v += float(random(-0.01, 0.01));
  return grid;
}

Take synthClapSignals(double delayMs, double rate, const Random& random) {
  // Seven seconds at 48 kHz, which leaves about two seconds after the last clap.
  constexpr int kFrames = 336000;
  std::vector<float> stereo(size_t(kFrames) * 2);
  for (int i = 0; i < kFrames; ++i) {
    const double t = i / 48000.0;
    double s = random(-0.002, 0.002);
    for (double T : kClapTimes)
      if (t >= T && t < T + 0.15) s += std::exp(-(t - T) / 0.02) * random(-0.6, 0.6);
    stereo[size_t(2 * i)] = stereo[size_t(2 * i + 1)] = float(s);
  }
  Take take;
  // Blocks of 512 frames with two windows each, the last 32 frames unused, as
  // AVSyncSession::takeAudio cuts such a block. The limit 335489 is 336000 − 512 + 1, so the last
  // block still fits. The stamps are the window centres, frames 120 and 360, or 2.5 and 7.5 ms.
  for (int start = 0; start < 335489; start += 512) {
    take.audio.push_back({start / 48000.0 + 0.0025, windowLevel(stereo, size_t(start))});
    take.audio.push_back({start / 48000.0 + 0.0075, windowLevel(stereo, size_t(start) + 240)});
  }
  std::optional<std::vector<float>> previous;
  double previousStamp = 0;
  for (int k = 0;; ++k) {
    const double t = k / rate;
    if (!(t < 7)) break;
    std::vector<float> grid = handPicture(handGap(t, kClapTimes), random);
    // The grid shows the scene at t; the delay and up to 4 ms of jitter go into the stamp alone.
    const double stamp = delayMs / 1000 + t + random(-0.004, 0.004);
    // The first picture has no predecessor and gives no value, so 210 pictures at 30 a second
    // yield 209 samples.
    if (previous) take.video.push_back(AVSync::Motion::difference(*previous, grid, (previousStamp + stamp) / 2));
    previous = std::move(grid);
    previousStamp = stamp;
  }
  return take;
}

Take synthLipSignals(double delayMs, double leadMs, const Random& random) {
  struct Syllable {
    double start, duration, amplitude;
  };
  std::vector<Syllable> syllables;
  for (double t = 0.5; t < 15;) {
    const double duration = random(0.12, 0.26), amplitude = random(0.4, 1.0);
    syllables.push_back({t, duration, amplitude});
    // About one rest in five is a long pause. The uneven rhythm keeps the speech pattern from
    // repeating at a fixed interval.
    const double rest = random(0, 1) < 0.2 ? random(0.25, 0.6) : random(0.02, 0.08);
    t += duration + rest;
  }
  const auto sounding = [&](double t) -> const Syllable* {
    for (const Syllable& s : syllables)
      if (s.start <= t && t < s.start + s.duration) return &s;
    return nullptr;
  };
  Take take;
  for (int i = 0;; ++i) {
    const double t = i * 0.005;
    if (!(t < 15.5)) break;
    const Syllable* s = sounding(t);
    // Each syllable is half a sine wave. The constant 0.002 keeps the logarithm finite in the
    // rests: silence is about −54 dB and the loudest possible syllable peaks near −10.4 dB.
    const double c = s ? std::sin(M_PI * (t - s->start) / s->duration) * s->amplitude * 0.3 + 0.002 : 0.002;
    take.audio.push_back({t, float(20 * std::log10(c))});
  }
  for (int i = 0;; ++i) {
    const double t = i / 30.0;
    if (!(t < 15.5)) break;
    // The picture at t shows the mouth that belongs to the sound at t + leadMs. With a lead of 60
    // ms and a delay of 100 ms, the mouth's stamps end up 40 ms after the sound's.
    const double at = t + leadMs / 1000;
    const Syllable* s = sounding(at);
    double v = s ? std::sin(M_PI * (at - s->start) / s->duration) * s->amplitude * 0.5 : 0;
    v += random(-0.03, 0.03);
    take.video.push_back({delayMs / 1000 + t + random(-0.004, 0.004), float(std::max(0.0, v))});
  }
  return take;
}

std::vector<QString> syntheticReport(const Random& random, double* largestClapError) {
  std::vector<QString> lines;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  lines.push_back(QStringLiteral("ALKIŞ (ses ve görüntüden, yapay)"));
  double worst = 0;
  for (double rate : {30.0, 60.0}) {
    for (double delay : {0.0, 50.0, 120.0, 200.0, 350.0, -60.0}) {
      const Take take = synthClapSignals(delay, rate, random);
      const auto e = AVSync::estimate(take.audio, take.video, AVSync::Kind::clap, -300, 600);
      const double measured = e ? e->ms : nan;
      // A missing estimate enters as 9999 ms, so it dominates the largest error, while the line
      // itself shows the measured value as nan.
      const double error = std::fabs((e ? e->ms : 9999.0) - delay);
      worst = std::max(worst, error);
      lines.push_back(labFormat("  %2.0f kare/sn  kayma %+5.0f ms → ölçülen %+7.1f ms  (hata %4.1f)  ilişki %.2f üstünlük %.2f",
                                rate, delay, measured, error, e ? e->correlation : 0.0, e ? e->dominance : 0.0));
    }
  }
  lines.push_back(labFormat("  en büyük hata: %.1f ms", worst));
  if (largestClapError) *largestClapError = worst;
  lines.push_back(QStringLiteral("DUDAK (zarf ve ağız açıklığı, yapay)"));
  for (double lead : {0.0, 60.0}) {
    for (double delay : {0.0, 100.0, 200.0, 300.0}) {
      // The lip takes are reported but do not enter largestClapError.
      const Take take = synthLipSignals(delay, lead, random);
      const auto e = AVSync::estimate(take.audio, take.video, AVSync::Kind::lips, -300, 600);
      lines.push_back(labFormat("  ağız %2.0f ms önce  kayma %+4.0f ms → ölçülen %+7.1f ms  ilişki %.2f üstünlük %.2f",
                                lead, delay, e ? e->ms : nan, e ? e->correlation : 0.0, e ? e->dominance : 0.0));
    }
  }
  return lines;
}

}  // namespace pellavo::AVSyncLab

namespace pellavo {

namespace {

void avsyncPrint(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The image drawn to fill a 1280 × 720 BGRA picture, centred, overflow cut.
PixelBufferRef avsyncLabPicture(const QString& path) {
  const QImage image = QImageReader(path).read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
  // One pool serves all pictures of the run, created on the first call.
  static const auto pool = PixelBufferPool::create(1280, 720, PixelFormat::bgra);
  if (!pool) return nullptr;
  PixelBufferRef buffer = pool->make();
  if (buffer) drawImageCovering(image, *buffer);
  return buffer;
}

void readLips(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const PixelBufferRef picture = avsyncLabPicture(path);
  if (!picture) {
    avsyncPrint(QStringLiteral("  ") + name + QStringLiteral(": açılamadı"));
    return;
  }
  struct Wait {
    std::mutex lock;
    std::condition_variable wake;
    std::optional<float> opening;
  };
  // The state is shared with the callback because a result may arrive after the wait has run out
  // and this function has returned.
  auto wait = std::make_shared<Wait>();
  auto reader = std::make_shared<LipReader>();
  reader->feed(picture, 0, [wait](double, float opening) {
    std::lock_guard guard(wait->lock);
    wait->opening = opening;
    wait->wake.notify_all();
  });
  std::optional<float> opening;
  {
    std::unique_lock guard(wait->lock);
    // The reader makes no callback when it measures no mouth, so that case ends through the
    // five-second limit. The predicate also covers a result that came before the wait began.
    wait->wake.wait_for(guard, std::chrono::seconds(5), [&] { return wait->opening.has_value(); });
    opening = wait->opening;
  }
  char text[64];
  if (opening) std::snprintf(text, sizeof text, "yüz bulundu, dudak açıklığı %.3f", double(*opening));
  avsyncPrint(QStringLiteral("  ") + name + QStringLiteral(": ") +
              (opening ? QString::fromUtf8(text) : QStringLiteral("yüz bulunamadı")));
  // A reader still busy past the wait ends with the process.
  if (!opening) new std::shared_ptr<LipReader>(reader);
}

}  // namespace

std::optional<int> avsyncLab(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--avsynclab"));
  if (at < 0) return std::nullopt;
  // Only the words that name a picture are pictures (settings words may
  // follow the flag); each is checked before the lab starts.
  QStringList images;
  // The endings are compared with case, so "a.jpg" is taken and "a.JPG" is not.
  for (qsizetype i = at + 1; i < args.size(); ++i)
    if (args[i].endsWith(QStringLiteral(".jpg")) || args[i].endsWith(QStringLiteral(".png"))) images << args[i];
  for (const QString& path : images) {
    if (const auto checked = checkInputFile(path); !checked.ok())
      return refuseModeInput(QStringLiteral("--avsynclab"), path, checked.failure().message);
    if (QImageReader(path).read().isNull())
      return refuseModeInput(QStringLiteral("--avsynclab"), path, localized("Resim okunamadı."));
  }
  std::random_device device;
  std::mt19937_64 engine(device());
  const AVSyncLab::Random random = [&engine](double lo, double hi) {
    // The standard distribution leaves out its upper bound; moving it to the next double makes hi
    // itself possible, as Random promises.
    return std::uniform_real_distribution<double>(lo, std::nextafter(hi, hi + 1))(engine);
  };
  for (const QString& text : AVSyncLab::syntheticReport(random)) avsyncPrint(text);
  if (!images.isEmpty()) {
    avsyncPrint(QStringLiteral("DUDAK OKUMA (Vision, görsellerde)"));
    for (const QString& path : images) readLips(path);
  }
  return 0;
}

}  // namespace pellavo
