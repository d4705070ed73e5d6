// The dual-orientation self-test against nginx with the RTMP module: a real
// scene goes out in landscape and in portrait at once, and both recordings the
// server keeps decode cleanly with keyframes at most two seconds apart.

#include "engine/compositor/lab/VerticalLiveTest.h"

#include "output/rtmp/testing/FlvFile.h"
#include "output/rtmp/testing/Peers.h"
#include "support/Defaults.h"
#include "test/support/TurkishTexts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <mutex>
#include <optional>

namespace pellavo {
namespace {

using namespace pellavo::testing;

static auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);

class Lines {
 public:
  LinePrinter printer() {
    return [this](const QString& line) {
      std::lock_guard guard(lock_);
      lines_ << line;
    };
  }
  QStringList all() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  QStringList lines_;
};

// The store the run's destinations read, on a file of its own.
struct Settings {
  QTemporaryDir home;
  Defaults store{home.filePath("defaults.json"), {}};
};

void writePicture(const QString& path, QColor colour, int width = 640, int height = 480) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

TEST(VerticalLiveTest, TakesPicturesByTheirExactSuffixInPlainOrder) {
  QTemporaryDir dir;
  // Only names count here: the files need not be pictures.
  for (const char* name : {"b.jpg", "a.png", "Z.png", "c.PNG", "d.jpeg", "e.jpg.txt", "f.gif"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QDir(dir.path()).mkdir("g.png");  // a folder is not a picture
  EXPECT_EQ(verticalLiveTestPictures(dir.path()), (QStringList{"Z.png", "a.png", "b.jpg"}));
  EXPECT_TRUE(verticalLiveTestPictures(dir.filePath("missing")).isEmpty());
}

TEST(VerticalLiveTest, SceneIsTheCameraUnderAClockAndACaption) {
  const StudioScene scene = verticalLiveTestScene();
  EXPECT_EQ(scene.name, "deneme");
  ASSERT_EQ(scene.layers.size(), 3u);
  EXPECT_EQ(scene.layers[0].sourceID(), QString("lab-cam"));
  EXPECT_EQ(scene.layers[0].frame, (NRect{0, 0, 1, 1}));
  EXPECT_EQ(scene.layers[1].kind.as<LayerKind::Clock>()->pattern, "HH:mm:ss");
  EXPECT_TRUE(scene.layers[2].kind.is<LayerKind::Caption>());
}

TEST(VerticalLiveTest, TenPicturesAreNotEnough) {
  QTemporaryDir dir;
  for (int i = 0; i < 10; ++i) writePicture(dir.filePath(QString("%1.png").arg(i)), Qt::gray, 8, 8);
  Lines lines;
  Settings settings;
  const LiveTestVertical run{"rtmp://127.0.0.1:1/live", "rtmp://127.0.0.1:1/live2", "k", 1, dir.path()};
  EXPECT_EQ(runVerticalLiveTest(run, lines.printer(), settings.store), 1);
  // The count found, then the usage line, which says how many are needed.
  EXPECT_EQ(lines.all(), (QStringList{"kare yok: klasörde 10 resim var", verticalLiveTestUsage()}));
  EXPECT_TRUE(verticalLiveTestUsage().contains("en az 11 .jpg ya da .png"));
}

// Without a way to draw a scene, the output layer cannot make this run.
TEST(VerticalLiveTest, TheOutputLayerAloneRefusesTheRun) {
  Lines lines;
  Settings settings;
  const CommandLine line({"--livetest-dikey", "rtmp://a/live", "rtmp://b/live", "k", "5", "p"});
  EXPECT_EQ(liveTestFlags(line, settings.store, lines.printer()), 1);
  EXPECT_EQ(lines.all(), QStringList{"dikey deneme bu yapıda yok"});
}

struct Recording {
  int width = 0, height = 0;
};

void checkRecording(const QString& path, const Recording& expected) {
  SCOPED_TRACE(path.toStdString());
  const auto probe = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "stream=codec_name,width,height", "-of", "compact", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.constData();
  EXPECT_TRUE(QString::fromUtf8(probe.out)
                  .contains(QString("codec_name=h264|width=%1|height=%2").arg(expected.width).arg(expected.height)))
      << probe.out.constData();
  // Every picture decodes. Counted by the decoder alone: a muxer's frame
  // grid would call two jittered neighbours a repeated time.
  const auto decode = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                          "stream=nb_read_frames", "-of", "csv=p=0", path},
                              120);
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();
  EXPECT_GT(decode.out.trimmed().toInt(), 30);

  // Neither the sound nor the pictures ever step back, however busy the machine.
  std::vector<int> keyframes;  // frame numbers
  std::optional<uint32_t> lastAudio, lastVideo;
  int audioPackets = 0, backwards = 0, frames = 0;
  for (const FlvTag& t : readFlv(path)) {
    if (t.sequenceHeader()) continue;
    std::optional<uint32_t>& last = t.isAudio() ? lastAudio : lastVideo;
    if (!t.isAudio() && !t.isVideoFrame()) continue;
    if (last && t.timestamp < *last) {
      ++backwards;
      ADD_FAILURE() << (t.isAudio() ? "audio" : "video") << " steps back from " << *last << " to " << t.timestamp;
    }
    last = t.timestamp;
    if (t.isAudio()) ++audioPackets;
    if (t.isVideoFrame() && t.keyframe()) keyframes.push_back(frames);
    if (t.isVideoFrame()) ++frames;
  }
  EXPECT_EQ(backwards, 0);
  // A receiver that decodes onto the frame grid (the ffmpeg tool's null
  // output) sees every picture and sound in its own place.
  const auto decoded = runTool("ffmpeg", {"-v", "warning", "-nostats", "-i", path, "-f", "null", "-"}, 120);
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_FALSE(decoded.err.contains("monoton")) << decoded.err.constData();
  EXPECT_GT(audioPackets, 100);  // the sound runs, silent as it is, all through
  ASSERT_GE(keyframes.size(), 2u);
  // Two seconds of frames at most between keyframes. Counted in frames: a
  // loaded machine that draws fewer pictures stretches the same count over
  // more time, which is not what this guards against.
  for (size_t i = 1; i < keyframes.size(); ++i) EXPECT_LE(keyframes[i] - keyframes[i - 1], 60);
}

TEST(VerticalLiveTest, SendsLandscapeAndPortraitToTheirServers) {
  if (!haveProgram("ffmpeg") || !NginxRtmp::available()) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  QTemporaryDir pictures;
  for (int i = 0; i < 12; ++i)
    writePicture(pictures.filePath(QString("kare%1.%2").arg(i, 2, 10, QChar('0')).arg(i % 2 ? "jpg" : "png")),
                 QColor::fromHsv(i * 30, 200, 220));

  Lines lines;
  Settings settings;
  const QString base = QString("rtmp://127.0.0.1:%1/").arg(nginx->rtmpPort);
  const LiveTestVertical run{base + "live", base + "live2", "dikeytest", 5, pictures.path()};
  EXPECT_EQ(runVerticalLiveTest(run, lines.printer(), settings.store), 0) << lines.all().join('\n').toStdString();
  const QStringList all = lines.all();
  EXPECT_TRUE(all.contains("dikey hedef var mı: true")) << all.join('\n').toStdString();
  EXPECT_EQ(all.count("durum yatay: yayında"), 1) << all.join('\n').toStdString();
  EXPECT_EQ(all.count("durum dikey: yayında"), 1) << all.join('\n').toStdString();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QString& l) {
    return l.startsWith("kodlamalar: 1080p→1, 1080×1920→1 · ") && l.contains("beslenen kare");
  })) << all.join('\n').toStdString();

  checkRecording(nginx->recordPath("dikeytest"), {1920, 1080});
  checkRecording(nginx->secondRecordPath("dikeytest"), {1080, 1920});
}

}  // namespace
}  // namespace pellavo
