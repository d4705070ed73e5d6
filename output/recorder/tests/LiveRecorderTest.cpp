#include "output/encoder/AvcConfig.h"
#include "output/recorder/LiveRecorder.h"
#include "platform/media/Encoder.h"
#include "platform/media/MediaLog.h"
#include "platform/media/Mp4Header.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"
#include "output/encoder/tests/EncoderTestSupport.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <condition_variable>
#include <random>

using namespace pellavo;

namespace {

// Encoded frames as the live encoder hands them over: avcC from the in-band
// parameter sets, NAL units length-prefixed, 90 kHz times. With `jitter` the
// times are those of a picture timer on a busy machine: a millisecond or two
// either side of the nominal time, and now and then a frame well late.
class FrameSource {
 public:
  explicit FrameSource(int fps = 30, bool jitter = false) : fps_(fps), jitter_(jitter) {
    VideoEncoderConfig config;
    config.width = 160;
    config.height = 96;
    config.fps = fps;
    config.kbps = 200;
    config.maxKbps = 300;
    config.bufferKbits = 300;
    config.keyframeInterval = 2 * fps;
    encoder_ = std::move(VideoEncoder::create(config).value());
  }

  RecordedVideoFrame next() {
    // A small square moving over grey: no scene cuts, so keyframes come only where forced.
    auto picture = PixelBuffer::make(160, 96, PixelFormat::bgra);
    for (int y = 0; y < 96; ++y) std::fill_n(reinterpret_cast<uint32_t*>(picture->row(y)), 160, 0xFF808080u);
    const int x0 = static_cast<int>(n_ % 140);
    for (int y = 40; y < 56; ++y) std::fill_n(reinterpret_cast<uint32_t*>(picture->row(y)) + x0, 16, 0xFFE0E020u);
    int64_t pts = n_ * 90000 / fps_;
    if (jitter_ && n_ > 0) {
      pts += std::uniform_int_distribution<int64_t>(-180, 180)(random_);
      if (n_ % 97 == 0) pts += 540;  // 6 ms late
    }
    std::vector<EncodedPacket> packets;
    EXPECT_TRUE(encoder_->encode(picture, pts, n_ % (2 * fps_) == 0, packets));
    EXPECT_EQ(packets.size(), 1u);
    ++n_;
    times_.push_back(pts);
    const avc::AccessUnit unit = avc::convertAnnexB(packets[0].data);
    if (auto avcC = avc::buildAvcC(unit.sps, unit.pps)) avcC_ = *avcC;
    RecordedVideoFrame f;
    f.avcC = avcC_;
    f.data = unit.payload;
    f.pts = pts;
    f.duration = 90000 / fps_;
    f.keyframe = packets[0].keyframe;
    f.width = 160;
    f.height = 96;
    f.fps = fps_;
    return f;
  }
  int64_t frames() const { return n_; }
  // The times of the frames made so far, in order.
  const std::vector<int64_t>& times() const { return times_; }

 private:
  int fps_;
  bool jitter_;
  std::mt19937 random_{20261217};
  std::unique_ptr<VideoEncoder> encoder_;
  QByteArray avcC_;
  int64_t n_ = 0;
  std::vector<int64_t> times_;
};

// Feeds `seconds` of pictures and a 440 Hz tone, interleaved as the encoder does.
void feed(LiveRecorder& recorder, FrameSource& source, double seconds, int64_t& audioFrames) {
  std::vector<float> chunk(2048);
  const int64_t frames = std::llround(seconds * 30);
  for (int64_t i = 0; i < frames; ++i) {
    // Faster than real time, but never so far ahead of the writer that it drops.
    EXPECT_TRUE(pellavo::test::waitUntil([&] { return recorder.backlog() <= 60; }));
    recorder.write(source.next());
    const int64_t due = source.frames() * 48000 / 30;
    while (audioFrames + 1024 <= due) {
      for (int k = 0; k < 1024; ++k) {
        const float v = 0.3f * std::sin(2 * M_PI * 440 * (audioFrames + k) / 48000.0);
        chunk[2 * k] = chunk[2 * k + 1] = v;
      }
      recorder.writeAudio(chunk.data(), 1024, audioFrames);
      audioFrames += 1024;
    }
  }
}

// Waits for a finish completion with a bound.
struct Finished {
  std::mutex lock;
  std::condition_variable wake;
  std::optional<Result<void>> status;
  LiveRecorder::Completion handler() {
    return [this](const Result<void>& s) {
      std::lock_guard guard(lock);
      status = s;
      wake.notify_all();
    };
  }
  bool wait() {
    std::unique_lock guard(lock);
    return wake.wait_for(guard, std::chrono::seconds(30), [&] { return status.has_value(); });
  }
};

}  // namespace

TEST(LiveRecorder, TwentyFiveSecondsMakeThreeFragments) {
  QTemporaryDir dir;
  const QString path = dir.filePath("program.mp4");
  const int64_t before = QDateTime::currentSecsSinceEpoch();
  LiveRecorder recorder(path);
  int failures = 0;
  recorder.setOnFailure([&](const QString&) { ++failures; });
  FrameSource source;
  int64_t audio = 0;
  feed(recorder, source, 25.0, audio);
  Finished done;
  recorder.finish(done.handler());
  ASSERT_TRUE(done.wait());
  ASSERT_TRUE(done.status->ok());
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(recorder.dropped(), LiveRecorder::Dropped{});

  EXPECT_EQ(mediatest::countBoxes(path, "moof"), 3);  // at 10 s, at 20 s and the last one at finish
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=codec_name"), "h264");
  EXPECT_EQ(mediatest::probe(path, "a:0", "stream=codec_name"), "aac");
  EXPECT_NEAR(mediatest::probeDuration(path), 25.0, 0.1);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
  // The sound starts with the pictures.
  EXPECT_NEAR(mediatest::probe(path, "a:0", "stream=start_time").toDouble(), 0.0, 0.03);

  // Readers of the header alone see the length of the samples and the date of the start.
  const int64_t after = QDateTime::currentSecsSinceEpoch();
  const auto movie = mp4::readMovie(path);
  ASSERT_TRUE(movie);
  ASSERT_GT(movie->timescale, 0u);
  const double frame = 1.0 / 30;
  const double videoEnd = mediatest::probeSamplesEnd(path, "v:0");
  EXPECT_NEAR(double(movie->duration) / movie->timescale,
              std::max(videoEnd, mediatest::probeSamplesEnd(path, "a:0")), frame);
  EXPECT_EQ(movie->fragmentDuration, std::optional<uint64_t>(movie->duration));
  ASSERT_EQ(movie->tracks.size(), 2u);
  EXPECT_NEAR(double(movie->tracks[0].mediaDuration) / movie->tracks[0].mediaTimescale, videoEnd, frame);
  EXPECT_GE(movie->created, uint64_t(before + mp4::kEpochOffset));
  EXPECT_LE(movie->created, uint64_t(after + mp4::kEpochOffset));
  EXPECT_EQ(movie->tracks[1].mediaCreated, movie->created);
}

// A live encoder stamps frames with the time they were made, not on a fixed
// grid; fragment starts must still carry exact times.
TEST(LiveRecorder, SixtySecondsOfJitteredFramesKeepTheirTimes) {
  routeMediaLog();
  QTemporaryDir dir;
  const QString path = dir.filePath("uzun.mp4");
  FrameSource source(30, true);
  {
    enctest::LogCapture log;
    LiveRecorder recorder(path);
    int64_t audio = 0;
    feed(recorder, source, 60.0, audio);
    Finished done;
    recorder.finish(done.handler());
    ASSERT_TRUE(done.wait());
    ASSERT_TRUE(done.status->ok());
    EXPECT_EQ(recorder.dropped(), LiveRecorder::Dropped{});
    // The muxer had nothing to say: it rewrote no time.
    EXPECT_EQ(log.text().indexOf("[ortam] [mp4 @"), -1) << log.text().toStdString();
  }
  EXPECT_EQ(mediatest::countBoxes(path, "moof"), 6);
  const QString errors = mediatest::decodeErrors(path);
  EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
  // Every frame, those opening a fragment included, carries the time it was made.
  const auto packets = mediatest::runTool(
      "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0", path});
  ASSERT_TRUE(packets);
  std::vector<int64_t> expected;
  for (int64_t t : source.times()) expected.push_back(t - source.times().front());
  std::vector<int64_t> written;
  for (const QString& line : packets->split('\n', Qt::SkipEmptyParts)) written.push_back(line.trimmed().toLongLong());
  EXPECT_EQ(written, expected);
}

TEST(LiveRecorder, AnExistingFileIsKeptUnlessReplacing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("var.mp4");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("eski kayıt");
  }
  LiveRecorder refusing(path);
  std::atomic<int> failures{0};
  QString text;
  std::mutex textLock;
  refusing.setOnFailure([&](const QString& t) {
    std::lock_guard guard(textLock);
    text = t;
    ++failures;
  });
  FrameSource source;
  int64_t audio = 0;
  feed(refusing, source, 1.0, audio);
  Finished refused;
  refusing.finish(refused.handler());
  ASSERT_TRUE(refused.wait());
  EXPECT_FALSE(refused.status->ok());
  EXPECT_EQ(failures.load(), 1);
  {
    std::lock_guard guard(textLock);
    EXPECT_EQ(text, localized("Bu adda bir dosya zaten var."));
  }
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("eski kayıt"));
  kept.close();

  LiveRecorder replacing(path, ExistingFile::replace);
  FrameSource again;
  audio = 0;
  feed(replacing, again, 1.0, audio);
  Finished replaced;
  replacing.finish(replaced.handler());
  ASSERT_TRUE(replaced.wait());
  EXPECT_TRUE(replaced.status->ok());
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=codec_name"), "h264");
}

// Runs only as the child of the test below: records until the first fragment
// is on disk, says so, and waits to be killed (or for the parent to go away).
TEST(LiveRecorderChild, RecordsUntilKilled) {
  const QByteArray path = qgetenv("PELLAVO_RECORDER_CHILD");
  if (path.isEmpty()) GTEST_SKIP() << "only as a child process";
  auto recorder = std::make_shared<LiveRecorder>(QString::fromUtf8(path));
  FrameSource source;
  int64_t audio = 0;
  feed(*recorder, source, 15.0, audio);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return mediatest::countBoxes(QString::fromUtf8(path), "moof") >= 1; }));
  std::printf("15\n");
  std::fflush(stdout);
  // The parent never writes: this returns only when its end of the pipe closes.
  (void)std::getchar();
  std::_Exit(3);
}

TEST(LiveRecorder, FileKilledMidwayPlaysUpToItsLastFragment) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kesik.mp4");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PELLAVO_RECORDER_CHILD", path);
  env.insert("GTEST_FILTER", "LiveRecorderChild.*");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(child.waitForStarted(10000));
  bool ready = false;
  for (int i = 0; i < 300 && !ready; ++i) {
    child.waitForReadyRead(100);
    ready = child.readAllStandardOutput().contains("15\n");
  }
  ASSERT_TRUE(ready);
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  EXPECT_GE(mediatest::probeDuration(path), 10.0);
  EXPECT_EQ(mediatest::probe(path, "v:0", "stream=codec_name"), "h264");
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
  // Dated from the start, and no length that the fragments would not bear out.
  const auto movie = mp4::readMovie(path);
  ASSERT_TRUE(movie);
  EXPECT_GT(movie->created, uint64_t(mp4::kEpochOffset));
  EXPECT_FALSE(movie->fragmentDuration);
}

TEST(LiveRecorder, UnwritablePathFailsOnce) {
  QTemporaryDir dir;
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  const QString path = dir.filePath("yok/kayıt.mp4");
  LiveRecorder recorder(path);
  std::atomic<int> failures{0};
  QString text;
  std::mutex textLock;
  recorder.setOnFailure([&](const QString& t) {
    // Outside the recorder's lock: calling back in must not deadlock.
    (void)recorder.failed();
    std::lock_guard guard(textLock);
    text = t;
    ++failures;
  });
  FrameSource source;
  int64_t audio = 0;
  feed(recorder, source, 1.0, audio);
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return failures.load() > 0; }));
  feed(recorder, source, 0.5, audio);  // ignored
  Finished done;
  recorder.finish(done.handler());
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(done.status->ok());
  EXPECT_EQ(failures.load(), 1);
  std::lock_guard guard(textLock);
  EXPECT_EQ(text, localized("Dosya oluşturulamadı."));
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LiveRecorder, FinalWriteFailureIsReported) {
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  LiveRecorder recorder("/dev/full", ExistingFile::replace);
  enctest::LogCapture log;
  std::atomic<int> failures{0};
  recorder.setOnFailure([&](const QString&) { ++failures; });
  FrameSource source;
  int64_t audio = 0;
  feed(recorder, source, 2.0, audio);  // short: everything waits in buffers for the finish
  Finished done;
  recorder.finish(done.handler());
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(done.status->ok());
  EXPECT_EQ(failures.load(), 1);
  EXPECT_TRUE(recorder.failed());
  const QString text = log.text();
  EXPECT_EQ(text.indexOf("[kayıt] kaydedildi: full"), -1);  // a failed file is never reported as saved
  EXPECT_NE(text.indexOf("[kayıt] durdu: "), -1);
}

TEST(LiveRecorder, WaitsForTheFirstKeyframeAndIgnoresLateInput) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bekle.mp4");
  auto recorder = std::make_unique<LiveRecorder>(path);
  FrameSource source;
  (void)source.next();  // the keyframe is lost on the way
  for (int i = 0; i < 10; ++i) recorder->write(source.next());
  std::vector<float> chunk(2048, 0.1f);
  recorder->writeAudio(chunk.data(), 1024, 0);
  // Only inter frames so far: no session, so finishing completes at once.
  bool completed = false;
  recorder->finish([&](const Result<void>& s) {
    completed = true;
    EXPECT_TRUE(s.ok());
  });
  EXPECT_TRUE(completed);
  EXPECT_TRUE(recorder->closed());
  for (int i = 0; i < 70; ++i) recorder->write(source.next());  // after finish: ignored
  recorder.reset();
  // The writer thread removes the file it had opened for nothing.
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return !QFileInfo::exists(path); }));
}

TEST(LiveRecorder, SessionStartsAtTheFirstKeyframe) {
  QTemporaryDir dir;
  const QString path = dir.filePath("ilk.mp4");
  LiveRecorder recorder(path);
  EXPECT_FALSE(recorder.firstPTS());
  FrameSource source;
  for (int i = 0; i < 45; ++i) {
    auto frame = source.next();
    if (i < 30) continue;  // frames 30… lead up to the keyframe at 60 (2 s)
    recorder.write(frame);
  }
  int64_t audio = 45 * 1600;
  feed(recorder, source, 3.0, audio);
  Finished done;
  recorder.finish(done.handler());
  ASSERT_TRUE(done.wait());
  ASSERT_TRUE(done.status->ok());
  ASSERT_TRUE(recorder.firstPTS());
  EXPECT_NEAR(*recorder.firstPTS(), 2.0, 1e-9);
  // The file starts at the keyframe of 2 s and runs to 4.5 s.
  EXPECT_NEAR(mediatest::probeDuration(path), 2.5, 0.1);
  EXPECT_EQ(mediatest::decodeErrors(path), QString());
}
