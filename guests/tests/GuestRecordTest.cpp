// Separate recordings: the file names, what opens a file and what is
// written, the files as ffprobe reads them, and which recordings run for the
// live guests and the host.

#include "audio/devices/AudioInput.h"
#include "audio/engine/AudioChannel.h"
#include "guests/record/GuestRecorder.h"
#include "guests/tests/GuestStageFixture.h"
#include "platform/media/tests/MediaTestFiles.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace pellavo::test {
namespace {

using mediatest::probe;
using mediatest::probeDuration;

// Fills row by row, because a row in memory may be longer than width * 4 bytes. All four bytes get
// 0x80, the alpha included.
PixelBufferRef grey(int width, int height) {
  PixelBufferRef buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) std::memset(buffer->plane(0) + size_t(y) * buffer->bytesPerRow(0), 0x80, size_t(width) * 4);
  return buffer;
}

// A 440 Hz tone block of `frames` stereo frames.
std::vector<float> tone(int64_t frames, int64_t& phase) {
  // Two floats a frame, left and right next to each other with the same value.
  std::vector<float> out(size_t(frames) * 2);
  // The phase belongs to the caller and moves on with each frame, so blocks made one after another
  // join into one unbroken tone.
  for (int64_t i = 0; i < frames; ++i, ++phase)
    out[size_t(i) * 2] = out[size_t(i) * 2 + 1] = float(0.2 * std::sin(2 * M_PI * 440 * double(phase) / 48000));
  return out;
}

// choosePath picks a name and creates nothing. That is why two of the cases can both end as "Guest
// - ….mov" in the same folder.
TEST(GuestRecorderNames, NamesAreCleanedAndNeverTakeAnExistingFile) {
  QTemporaryDir dir;
  const QDateTime at(QDate(2026, 3, 1), QTime(12, 5, 9));
  struct Case {
    const char* name;
    bool audioOnly;
    const char* file;
  };
  // A slash or a colon turns into a space, outer white space is cut, and a name with nothing left
  // becomes "Guest". Sound alone gets .m4a, everything else .mov.
  const Case cases[] = {{"a/b:c", false, "a b c - 2026-03-01 12.05.09.mov"},
                        {"??**", false, "Guest - 2026-03-01 12.05.09.mov"},
                        {" \tDeniz\t ", true, "Deniz - 2026-03-01 12.05.09.m4a"},
                        {"", false, "Guest - 2026-03-01 12.05.09.mov"}};
  for (const Case& c : cases)
    EXPECT_EQ(QFileInfo(GuestRecorder::choosePath(c.name, dir.path(), c.audioOnly, at, dir.path())).fileName(), c.file);
  const QString first = GuestRecorder::choosePath("Ayla", dir.path(), false, at, dir.path());
  // An empty file is enough to occupy the name; without it the next call would return the same
  // path again.
  QFile(first).open(QIODevice::WriteOnly);
  // The number goes before the extension, and the first repeat is 2.
  EXPECT_EQ(QFileInfo(GuestRecorder::choosePath("Ayla", dir.path(), false, at, dir.path())).fileName(),
            "Ayla - 2026-03-01 12.05.09 2.mov");
  // Not a folder: the fallback.
  const QString fallback = dir.filePath("Videolar/Pellavo");
  // The path given as the folder is the file created above, so it exists but cannot hold a
  // recording. The fallback folder does not exist yet either and is chosen all the same.
  EXPECT_EQ(QFileInfo(GuestRecorder::choosePath("Ayla", first, false, at, fallback)).absolutePath(),
            QFileInfo(fallback).absoluteFilePath());
}

class GuestRecorderTest : public ::testing::Test {
 protected:
  // Pictures every `every` seconds and sound in 10 ms blocks, for `seconds`, on the fake clock.
  void feed(GuestRecorder& r, int width, int height, double seconds, double every) {
    // One buffer serves for all pictures; what sets them apart is the time passed along with each.
    const PixelBufferRef picture = grey(width, height);
    const double start = clock.now();
    double nextPicture = start;
    int64_t phase = 0;
    // The time is worked out from the step number, so rounding errors do not add up. The margin of
    // 1e-9 keeps such an error from adding a step: 3 s are 300 steps, 0 to 299.
    for (int step = 0; step * 0.01 < seconds - 1e-9; ++step) {
      clock.set(start + step * 0.01);
      if (clock.now() >= nextPicture - 1e-9) {
        r.pushVideo(picture, clock.now());
        // Adds to the planned time, not to the current one, so the average rate holds on a 10 ms
        // grid. At 1/30 s the pictures fall on 0, 0.04, 0.07 and 0.10 s, still three in each tenth
        // of a second.
        nextPicture += every;
      }
      const std::vector<float> block = tone(480, phase);
      // 480 frames are 10 ms at 48 kHz, the length of one step.
      r.pushAudio(block.data(), 480);
      // Lets the recorder finish its queued work before the clock moves on, so the result does not
      // depend on the speed of the machine.
      r.waitIdle();
    }
  }
  QTemporaryDir dir;
  FakeMediaClock clock{500};
};

TEST_F(GuestRecorderTest, APictureAndSoundFileAsAPlayerReadsIt) {
  LogCapture log;
  // The last argument is the folder to fall back on; here it is the same one, so the file lands
  // there either way.
  auto r = GuestRecorder::make("Ayla", dir.path(), false, dir.path());
  // Sound before the first picture is dropped: nothing opens the file.
  int64_t phase = 0;
  const std::vector<float> early = tone(480, phase);
  r->pushAudio(early.data(), 480);
  r->waitIdle();
  EXPECT_FALSE(QFileInfo::exists(r->path()));
  // Pictures every 10 ms: at most one each 20 ms is written.
  feed(*r, 1280, 720, 3, 0.01);
  // Stopping and waiting belong together: the file is complete, and can be probed, once the
  // recorder is idle again.
  r->stop();
  r->waitIdle();
  ASSERT_TRUE(QFileInfo::exists(r->path()));
  EXPECT_EQ(log.count("[konuk] kayıt bitti: " + QFileInfo(r->path()).fileName()), 1);
  EXPECT_EQ(probe(r->path(), "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_EQ(probe(r->path(), "v:0", "stream=codec_name,width,height"), "h264\n1280\n720");
  EXPECT_EQ(probe(r->path(), "a:0", "stream=index"), "0") << "sound first";
  EXPECT_NEAR(probeDuration(r->path()), 3, 0.1);
  // nb_frames can be missing from the file, and toInt then gives 0. In that case ffprobe counts
  // the pictures by decoding them.
  const int frames = probe(r->path(), "v:0", "stream=nb_frames").toInt();
  const int counted = frames > 0 ? frames
                                 : mediatest::runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                                  "-show_entries", "stream=nb_read_frames", "-of",
                                                                  "default=noprint_wrappers=1:nokey=1", r->path()})
                                       .value_or("0")
                                       .trimmed()
                                       .toInt();
  // 300 pictures were offered in 3 s. One each 20 ms allows 150, and 30 a second would give just
  // 90, so 95 shows that the file is not held to that rate.
  EXPECT_GE(counted, 95);
  EXPECT_LE(counted, 150) << "at most 50 pictures a second";
  // Every packet decodes; the pictures keep their own times (up to 50 a second), not a fixed rate.
  QString errors;
  EXPECT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-i", r->path(), "-fps_mode", "passthrough", "-f", "framecrc", "-"},
                                 &errors));
  // ffmpeg can report damaged packets and still exit with success, so its error text has to be
  // empty too.
  EXPECT_EQ(errors.trimmed().toStdString(), "");
}

// The first picture decides the shape of the file: 720 by 1280 stays upright and is neither turned
// nor fitted into a wide frame.
TEST_F(GuestRecorderTest, APortraitFirstPictureMakesAPortraitFile) {
  auto r = GuestRecorder::make("Berk", dir.path(), false, dir.path());
  feed(*r, 720, 1280, 1, 1.0 / 30);
  r->stop();
  r->waitIdle();
  EXPECT_EQ(probe(r->path(), "v:0", "stream=width,height"), "720\n1280");
  EXPECT_NEAR(probeDuration(r->path()), 1, 0.1);
}

TEST_F(GuestRecorderTest, ASoundOnlyFileStartsWithItsFirstBlock) {
  auto r = GuestRecorder::make("Deniz", dir.path(), true, dir.path());
  // Seven seconds pass before the first block. Were time counted from the making of the recorder,
  // the file would last 29 s instead of 22.
  clock.advance(7);
  int64_t phase = 0;
  // 2200 blocks of 10 ms are 22 s. The clock stands still and pushAudio takes no time, so the
  // length comes from the number of frames. Nothing waits inside the loop either: the queue has to
  // hold what is pushed without dropping any.
  for (int i = 0; i < 2200; ++i) {
    const std::vector<float> block = tone(480, phase);
    r->pushAudio(block.data(), 480);
  }
  r->stop();
  r->waitIdle();
  EXPECT_TRUE(r->path().endsWith(".m4a"));
  EXPECT_EQ(probe(r->path(), "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_EQ(probe(r->path(), "v", "stream=index"), "") << "no picture track";
  EXPECT_NEAR(probeDuration(r->path()), 22, 0.1);
  // 22 s cut at 10 and 20 s make at least two fragments.
  EXPECT_GE(mediatest::countBoxes(r->path(), "moof"), 2) << "written in fragments of 10 s";
  // A recorder never opened writes nothing and says nothing.
  LogCapture log;
  // The log capture above starts after the previous recorder has finished, so the count of 0 is
  // not disturbed by that one's closing line.
  auto idle = GuestRecorder::make("Boş", dir.path(), false, dir.path());
  idle->stop();
  idle->waitIdle();
  EXPECT_FALSE(QFileInfo::exists(idle->path()));
  EXPECT_EQ(log.count("[konuk] kayıt"), 0);
}

// Runs the recordings through a center whose live state and folders come from the test. Changing
// `live` tells nobody, so the tests call sync() after it.
class GuestRecordingsTest : public GuestStageFixture {
 protected:
  GuestRecordingsTest() {
    // The center is dropped and made anew because the links are handed over when it is made.
    center.reset();
    GuestServices links;
    links.isLive = [this] { return live; };
    links.recordFolder = [this] { return dir.path(); };
    links.defaultRecordFolder = [this] { return dir.path(); };
    makeCenter(std::move(links));
    center->useSwitcher(sw.get());
  }
  // A microphone of the host's: a running channel that is neither a guest nor the system's sound.
  AudioChannel* startMicrophone() {
    // Adding the source makes a channel under the same id, but that channel does not count as a
    // microphone in use until it is set running.
    audio.addSourceAudio("mic", "Mikrofon", std::make_shared<AudioInput>());
    for (AudioChannel* ch : audio.channels())
      if (ch->id == QLatin1String("mic")) {
        ch->setRunning(true);
        return ch;
      }
    return nullptr;
  }
  // Counts guests with a recorder; the host's own recording is not among them and is checked
  // separately.
  int recorded() const {
    int n = 0;
    for (const Guest* g : center->guests()) n += g->recorder ? 1 : 0;
    return n;
  }
};

TEST_F(GuestRecordingsTest, EndingTheConnectionsFinishesTheRecordingsFirst) {
  LogCapture log;
  Guest& a = liveGuest("a", "Ayla");
  center->setIsolate(true);
  live = true;
  center->recordings().sync();
  ASSERT_TRUE(a.recorder);
  // Kept now, because the recorder is gone once the connections have ended.
  const QString file = a.recorder->path();
  // Pictures through the sink's tap, as the connection's thread hands them over.
  for (int i = 0; i < 20; ++i) {
    // Moves the clock before each picture so that all 20 have times of their own, about 0.67 s in
    // total.
    media.advance(1.0 / 30);
    a.camera->deliver(grey(640, 360));
  }
  // Has to return with the file closed: the lines after it read the log and the file without
  // waiting.
  center->endConnections();
  EXPECT_FALSE(a.recorder);
  EXPECT_EQ(log.count("[konuk] kayıt bitti: " + QFileInfo(file).fileName()), 1) << "finished before it returns";
  // The pictures came in at 640 by 360, yet the file is 1280 by 720: a wide first picture gives
  // the wide format, not its own size.
  EXPECT_EQ(probe(file, "v:0", "stream=codec_name,width,height"), "h264\n1280\n720");
}

TEST_F(GuestRecordingsTest, RecordingsFollowTheLiveGuestsWhileLiveWithIsolationOn) {
  Guest& a = liveGuest("a", "Ayla");
  Guest& b = liveGuest("b", "Berk");
  // Admitted but not brought on stage, so this guest gets no file and the count below is 2, not 3.
  admit("c", "Cem");
  center->setIsolate(true);
  EXPECT_EQ(recorded(), 0) << "not live: nothing";
  live = true;
  center->recordings().sync();
  EXPECT_EQ(recorded(), 2);
  EXPECT_FALSE(center->recordings().hostRecorder()) << "no running microphone";
  startMicrophone();
  center->recordings().sync();
  ASSERT_TRUE(center->recordings().hostRecorder());
  EXPECT_TRUE(center->recordings().hostRecorder()->audioOnly());
  // Kept for comparison: the host's file has to stay the same one while a guest is on stage, and
  // be another after the stage was empty.
  const auto host = center->recordings().hostRecorder();

  // No sync() from here on: moving a guest and switching isolation bring the recordings up to date
  // by themselves.
  center->staging().sendBackstage(a);
  EXPECT_FALSE(a.recorder);
  EXPECT_TRUE(b.recorder);
  EXPECT_EQ(center->recordings().hostRecorder(), host);
  center->staging().sendBackstage(b);
  EXPECT_FALSE(center->recordings().hostRecorder()) << "the last guest off the stage closes the host's file";
  // The guest returns while the show is still live, which opens new files for both the guest and
  // the host.
  center->staging().bringOnStage(a, true);
  ASSERT_TRUE(center->recordings().hostRecorder());
  EXPECT_NE(center->recordings().hostRecorder(), host) << "a new host file";
  EXPECT_TRUE(a.recorder);

  // Isolation alone is enough to end the recordings, although `live` is still true and a guest is
  // on stage.
  center->setIsolate(false);
  EXPECT_EQ(recorded(), 0);
  EXPECT_FALSE(center->recordings().hostRecorder());
}

}  // namespace
}  // namespace pellavo::test
