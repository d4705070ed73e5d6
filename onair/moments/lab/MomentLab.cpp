/*
 * Runs two command-line checks that play moments on made-up time stamps instead of a live clock.
 * momentLabFlags picks the mode and hands it the engine, the library and the mixer. Pictures go
 * from momentLabFrame through engine.process and the renderer to a QImage, while sound is pulled
 * by hand from the mixer in short blocks, as fast as it can be mixed. Engine and mixer keep their
 * state from step to step, so the sound checks listen until a sound has had time to run out before
 * the next one starts.
 */
#include "onair/moments/lab/MomentLab.h"

#include "audio/sfx/SFX.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/faces/FaceTracker.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace pellavo {

namespace {

void say(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

Picture pictureOf(const QImage& image) { return Picture::fromImage(image); }

QImage drawn(const Picture& picture, int width, int height) {
  // Built on the first call and reused, so its construction weighs on the first drawn frame alone.
  static const PictureRenderer renderer;
  return renderer.renderImage(picture, RectF(0, 0, width, height));
}

// Plays one held moment on a timeline of 30 frames a second: one second untouched, the hold, the
// release and half a second of tail. The caller has checked that four arguments follow `at`; width
// and height are optional. Returns 1 when there is no picture or the id names no hold moment.
int clipMode(const QStringList& args, qsizetype at, MomentEngine::Engine& engine, const MomentLibrary& library,
             SFX& effects) {
  const QString folder = args[at + 1];
  const QString frames = args[at + 2];
  const QString id = args[at + 3];
  const double holdSeconds = args[at + 4].toDouble();
  int width = 1920, height = 1080;
  // Size arguments count only when both are there, but each falls back by itself: "0 720" gives
  // 1920 × 720.
  if (args.size() > at + 6) {
    bool okW = false, okH = false;
    const int w = args[at + 5].toInt(&okW), h = args[at + 6].toInt(&okH);
    width = okW && w > 0 ? w : 1920;
    height = okH && h > 0 ? h : 1080;
  }
  QDir().mkpath(folder);
  QStringList pictures;
  if (QFileInfo(frames).isDir()) {
    const QDir dir(frames);
    // Names sort as text, so 10.png comes before 2.png unless the numbers are zero-padded.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      const QString ext = QFileInfo(name).suffix().toLower();
      if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png"))
        pictures << dir.filePath(name);
    }
  } else if (!frames.isEmpty()) {
    pictures << frames;
  }
  const std::optional<Moment> moment = library.moment(id);
  if (pictures.isEmpty() || !moment || !moment->hold) {
    say(QStringLiteral("kare ya da basılı tutulan an yok"));
    return 1;
  }
  const double duration = 1 + holdSeconds + moment->hold->release;
  // With a hold of 2 s and a release of 1 s, duration is 4 and count is 4.5 × 30 = 135; the press
  // falls on frame 30 and the release on frame 90.
  const int count = int((duration + 0.5) * 30);
  const int releaseFrame = 30 + int(holdSeconds * 30);
  const bool tall = width < height;
  std::vector<float> sound;
  double drawMs = 0;
  int drawnFrames = 0;
  for (int n = 0; n < count; ++n) {
    const double t = n / 30.0;
    if (n == 30) {
      engine.setHeld(id, true, QStringLiteral("deneme"), std::nullopt, t + 1000);
      // The pause is real time only; the time the engine is given still comes from the frame
      // number.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // With a hold of 0 this is frame 30 as well, so the press above must come first within the
    // same pass.
    if (n == releaseFrame) {
      engine.setHeld(id, false, QStringLiteral("deneme"), std::nullopt, t + 1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // One frame of sound is 48000 / 30 = 1600 stereo pairs, or 3200 floats. It is taken before the
    // drawing, so a frame that cannot be drawn still adds its sound and the wave keeps pace with
    // the frame numbers.
    std::vector<float> block(3200, 0.0f);
    effects.mixInto(block.data(), 1600);
    sound.insert(sound.end(), block.begin(), block.end());
    const Picture still = pictureOf(momentLabFrame(n, pictures, width, height));
    const Picture out = engine.process(still, tall, std::nullopt, std::nullopt, width, height, t + 1000);
    // The timer covers the drawing to a QImage; loading the still and engine.process lie outside
    // it.
    QElapsedTimer timer;
    timer.start();
    const QImage image = drawn(out, width, height);
    if (image.isNull()) continue;
    // The average starts at frame 61, past the renderer's first use and the first second of the
    // hold.
    if (n > 60) {
      drawMs += timer.nsecsElapsed() / 1e6;
      ++drawnFrames;
    }
    // File numbers start at 1, so frame 0 becomes o_00001.jpg; a frame that could not be drawn
    // leaves a gap.
    image.save(QDir(folder).filePath(QString::asprintf("o_%05d.jpg", n + 1)), "JPG", 90);
  }
  // With no counted frame the sum is divided by 1, which prints 0.0 rather than a NaN.
  say(QString::asprintf("%d kare · çizim (CGImage'a, %d×%d) ortalama %.1f ms/kare · çalan döngü sesi %d", count, width,
                        height, drawMs / (drawnFrames < 2 ? 1 : drawnFrames), effects.playingCount()));
  writeWave(sound, QDir(folder).filePath(QStringLiteral("ses.wav")), 2);
  return 0;
}

// Goes through a face search, sound measurements and the picture sheet in turn. A face that is not
// found changes only the printed line; an empty library or a sheet that cannot be allocated
// returns 1.
int labMode(const QStringList& args, qsizetype at, MomentEngine::Engine& engine, const MomentLibrary& library,
            SFX& effects) {
  const QString folder = args[at + 1];
  const QString picturePath = args[at + 2];
  QDir().mkpath(folder);
  const QImage still = momentLabFrame(0, QStringList{picturePath}, 1920, 1080);
  const Picture picture = pictureOf(still);

  // Face search on the still picture.
  if (PixelBufferRef buffer = PictureRenderer().renderBuffer(picture, RectF(0, 0, 1920, 1080))) {
    FaceTracker::warmup.store(0);
    FaceTracker& faces = FaceTracker::shared();
    faces.feed(buffer, 100);
    QElapsedTimer waited;
    waited.start();
    std::optional<FaceTracker::Face> face;
    // The picture is fed once with the time 100 and the answer is polled for up to 5 s. A face
    // counts when it was last seen at 96 or later on that same clock.
    while (waited.elapsed() < 5000) {
      const FaceTracker::Reading r = faces.read();
      if (r.face && 100 - r.seenAt <= 4) {
        face = r.face;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    say(QString::asprintf("yüz araması: %.2f sn", waited.elapsed() / 1000.0));
    say(face ? QString::asprintf("yüz: %.2f, %.2f (%.2f × %.2f)", face->center.x(), face->center.y(),
                                 face->size.width(), face->size.height())
             : QStringLiteral("yüz: bulunamadı"));
  }

  // Imitates a key held down: n triggers 0.03 s apart, marked as repeats after the first, with
  // 0.03 s of sound pulled after each so that sound and triggers advance together. `starts` adds
  // up what trigger returns. `format` must take an int and then two doubles, as a format passed in
  // a variable is not checked against its arguments. `processAt` lies past the last trigger: 50 +
  // 0.03 × 59 = 51.77 against 58.
  const auto repeats = [&](const QString& id, int n, double start, const char* format, double processAt) {
    int starts = 0;
    double peak = 0;
    for (int j = 0; j < n; ++j) {
      starts += engine.trigger(id, j > 0, start + 0.03 * j, 0);
      peak = std::max(peak, momentLabListen(effects, 0.03).peak);
    }
    const MomentListen after = momentLabListen(effects, 6);
    say(QString::asprintf(format, starts, after.seconds, std::max(peak, after.peak)));
    engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, processAt);
  };
  repeats(QStringLiteral("boom"), 60, 50,
          "basılı tutma, Bum 1,8 sn (60 tekrar): %d kez başladı · bırakınca ses %.2f sn sürdü · tepe %.2f", 58);
  repeats(QStringLiteral("rimshot"), 100, 60,
          "basılı tutma, Ba Dum Tss 3 sn (100 tekrar): %d kez başladı · bırakınca ses %.2f sn sürdü · tepe %.2f", 68);
  {
    double peak = 0;
    MomentListen last;
    for (int i = 0; i < 5; ++i) {
      engine.trigger(QStringLiteral("boom"), false, 70 + 0.2 * i, 0);
      // The fifth press comes at 0.8 s and is followed by the long listen. Its seconds count from
      // that press, hence the 0.8 added in the printed length.
      last = momentLabListen(effects, i < 4 ? 0.2 : 6);
      peak = std::max(peak, last.peak);
    }
    say(QString::asprintf("beş ayrı basış: ses %.2f sn (beklenen ≈ 0,8 + 1,4) · tepe %.2f · çalan ses %d",
                          0.8 + last.seconds, peak, effects.playingCount()));
    engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, 80);
  }
  {
    engine.trigger(QStringLiteral("fail"), false, 90, 0);
    const MomentListen first = momentLabListen(effects, 0.5);
    // The second moment starts 0.5 s into the first, so a first sound that played on would
    // lengthen the time measured from here.
    engine.trigger(QStringLiteral("censor"), false, 90.5, 0);
    const MomentListen second = momentLabListen(effects, 6);
    say(QString::asprintf("geçiş (Olmadı → Sansür): ilk 0,5 sn tepe %.2f · sonra %.2f sn (beklenen ≈ 0,9: yalnız bip)",
                          first.peak, second.seconds));
    engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, 100);
  }

  const std::vector<Moment> moments = library.allMoments();
  const int count = int(moments.size());
  if (count == 0) return 1;
  // One row of 360 pixels for each moment, with six pictures of 640 pixels side by side: 6 × 640 =
  // 3840.
  QImage sheet(3840, count * 360, QImage::Format_RGBA8888_Premultiplied);
  if (sheet.isNull()) return 1;
  sheet.fill(Qt::black);
  QStringList notes;
  {
    // The block ends the painter before the sheet is saved.
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < count; ++i) {
      const Moment& m = moments[size_t(i)];
      const double start = 200 + 20.0 * i;
      if (m.hold) engine.setHeld(m.id, true, QStringLiteral("deneme"), std::nullopt, start);
      else engine.trigger(m.id, false, start, 0);
      double ms = 0;
      for (int l = 0; l < 6; ++l) {
        // The six samples stay inside the play: for 3 s they lie 0.5 s apart, from 0.175 s to
        // 2.675 s.
        const double at = start + (l + 0.35) * m.duration / 6;
        QElapsedTimer timer;
        timer.start();
        // Here the time includes engine.process as well as the drawing, so it does not compare
        // directly with the clip mode's average.
        const QImage frame = drawn(engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, at), 1920, 1080);
        ms += timer.nsecsElapsed() / 1e6;
        painter.drawImage(QRectF(640 * l, 360 * i, 640, 360), frame);
      }
      notes << QString::asprintf("%s %.1f ms/kare", m.title.toUtf8().constData(), ms / 6);
      // A held moment does not end by itself, so it is let go before the next row is drawn.
      if (m.hold) engine.setHeld(m.id, false, QStringLiteral("deneme"), std::nullopt, start + m.duration);
      engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, start + m.duration + 1);
      engine.process(picture, false, std::nullopt, std::nullopt, 1920, 1080, start + m.duration + 1 + 20);
    }
  }
  sheet.save(QDir(folder).filePath(QStringLiteral("anlar.png")), "PNG");
  say(QStringLiteral("çizim (CGImage'a, 1080p): ") + notes.join(QStringLiteral(" · ")));
  say(QStringLiteral("yazıldı: ") + folder);
  return 0;
}

}  // namespace

// Builds the file in memory and writes it in one go; false means that it could not be opened or
// was written short. `channels` changes the header only, so the samples must already be
// interleaved to match.
bool writeWave(const std::vector<float>& samples, const QString& path, int channels) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  const quint32 dataSize = quint32(2 * samples.size());
  // Raw writes put down the bare tag; the stream operator for a char string would add a length in
  // front and a terminator.
  out.writeRawData("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes: three samples make 6 data bytes, a size of 42 and
  // a file of 50 bytes.
  out << quint32(36 + dataSize);
  out.writeRawData("WAVEfmt ", 8);
  // The casts fix the width of each header field. Stereo gives 2 × 96000 = 192000 bytes a second
  // and 4 bytes for one sample pair.
  out << quint32(16) << quint16(1) << quint16(channels) << quint32(48000) << quint32(channels * 96000)
      << quint16(channels * 2) << quint16(16);
  out.writeRawData("data", 4);
  out << dataSize;
  // Clamping comes before scaling, so 1.5 becomes 32767 and −1.5 becomes −32767 instead of
  // wrapping round.
  for (const float s : samples) out << qint16(std::clamp(s, -1.0f, 1.0f) * 32767);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  return file.write(bytes) == bytes.size();
}

QImage momentLabFrame(int index, const QStringList& pictures, int width, int height) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  if (pictures.isEmpty()) return out;
  QImageReader reader(pictures[index % pictures.size()]);
  // Applies the orientation stored in the photo, so that the width and height used below are those
  // of the upright picture.
  reader.setAutoTransform(true);
  const QImage picture = reader.read();
  if (picture.isNull()) return out;
  // The larger ratio fills the frame and the overhang is cut evenly on both sides: a 64 × 36 still
  // in 1080 × 1920 takes max(16.875, 53.33) = 53.33.
  const double scale = std::max(double(width) / picture.width(), double(height) / picture.height());
  const QSizeF size(picture.width() * scale, picture.height() * scale);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF((width - size.width()) / 2, (height - size.height()) / 2, size.width(), size.height()),
                    picture);
  return out;
}

// Advances the mixer by calling it instead of waiting. A block is 480 stereo pairs, 10 ms at 48
// kHz, so 0.2 s makes 20 blocks; a rest shorter than a block is dropped.
MomentListen momentLabListen(SFX& effects, double seconds) {
  MomentListen result;
  const int blocks = int(seconds * 100);
  std::vector<float> buffer(960);
  for (int b = 0; b < blocks; ++b) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    effects.mixInto(buffer.data(), 480);
    float peak = 0;
    for (const float s : buffer) peak = std::max(peak, std::abs(s));
    // The end of the latest audible block wins, so silent gaps before it count too: if block 89 is
    // the last one heard, the result is 0.9 s.
    if (peak > 0.0005f) result.seconds = (b + 1) / 100.0;
    result.peak = std::max(result.peak, double(peak));
  }
  return result;
}

std::optional<int> momentLabFlags(const CommandLine& line, MomentEngine::Engine& engine, const MomentLibrary& library,
                                  SFX& effects) {
  const QStringList& args = line.arguments();
  // Four arguments must follow and the fourth must be a number; otherwise the flag is passed over
  // and the search goes on to the other one.
  if (const auto at = args.indexOf(QStringLiteral("--momentclip")); at >= 0 && args.size() - at - 1 >= 4) {
    bool ok = false;
    args[at + 4].toDouble(&ok);
    if (ok) {
      // Without a buffer each line shows at once, even when the output goes into a pipe.
      std::setvbuf(stdout, nullptr, _IONBF, 0);
      return clipMode(args, at, engine, library, effects);
    }
  }
  if (const auto at = args.indexOf(QStringLiteral("--momentlab")); at >= 0 && args.size() - at - 1 >= 2) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return labMode(args, at, engine, library, effects);
  }
  return std::nullopt;
}

}  // namespace pellavo
