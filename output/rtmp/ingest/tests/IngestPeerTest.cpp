// The ingest server against encoders nobody here wrote: the ffmpeg tool and
// GStreamer's rtmp2sink, publishing H.264 with B-frames on 127.0.0.1.

#include "output/rtmp/ingest/RTMPServer.h"
#include "output/rtmp/testing/FlvFile.h"
#include "output/rtmp/testing/IngestServer.h"
#include "test/support/LogCapture.h"
#include "output/rtmp/testing/Peers.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <mutex>

namespace pellavo {
namespace {

using namespace pellavo::testing;
using test::LogCapture;

// Collects what the sink is given. The sink runs on the server's queue while the test thread
// reads, so the lock covers both vectors; the same index in each belongs to the same delivery.
struct Received {
  std::mutex lock;
  std::vector<std::optional<int64_t>> times;
  std::vector<QByteArray> units;

  RTMPServer::Sink sink() {
    return [this](const QByteArray& b, std::optional<int64_t> pts, RTMPServer::Codec) {
      std::lock_guard g(lock);
      times.push_back(pts);
      units.push_back(b);
    };
  }
  // Leaves out the parameter sets, which have no time, and keeps arrival order. The copy can be
  // compared without holding the lock.
  std::vector<int64_t> frameTimes() {
    std::lock_guard g(lock);
    std::vector<int64_t> out;
    for (const auto& t : times)
      if (t) out.push_back(*t);
    return out;
  }
};

class IngestPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    server = startIngestServer();
    ASSERT_TRUE(server);
    key = RTMPServer::streamKey("pocket");
    server->registerSink(key, received.sink());
  }
  QString url(const QString& name) const { return QString("rtmp://127.0.0.1:%1/live/%2").arg(server->port()).arg(name); }

  std::unique_ptr<RTMPServer> server;
  QString key;
  Received received;
};

// ffmpeg copies the stream without encoding it again, so the times in the file can be compared
// exactly with those the sink saw.
TEST_F(IngestPeers, FfmpegDeliversEveryFrameWithItsCompositionTime) {
  if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  QTemporaryDir dir;
  QString why;
  const QString flv = dir.path() + "/bframes.flv";
  ASSERT_TRUE(makeTestFlv(flv, 2, "320x240", 30, 800, {"-bf", "2"}, &why)) << why.toStdString();
  std::vector<int64_t> expected;
  bool anyOffset = false;
  for (const FlvTag& t : readFlv(flv)) {
    if (!t.isVideoFrame()) continue;
    // Presentation time is the tag's decode time plus its composition offset: 1000 and 66 give
    // 1066.
    expected.push_back(int64_t(t.timestamp) + t.compositionTime());
    anyOffset |= t.compositionTime() != 0;
  }
  // Without an offset in the file, a server that ignored composition times would pass as well.
  ASSERT_TRUE(anyOffset) << "the test file has no B-frames";
  const auto r = runTool("ffmpeg", {"-v", "error", "-i", flv, "-c", "copy", "-f", "flv", url(key)}, 60);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // ffmpeg can exit before the server has handled its last bytes, so wait for the session to end
  // and for the frames.
  ASSERT_TRUE(test::waitUntil([&] { return server->sessionCount() == 0 && received.frameTimes().size() >= expected.size(); }));
  // The parameter sets come first, without a time; then every frame, in order.
  {
    // This lock must be released before frameTimes() below takes the same non-recursive mutex.
    std::lock_guard g(received.lock);
    ASSERT_FALSE(received.times.empty());
    EXPECT_FALSE(received.times.front());
    // A four-byte start code, then 0x67: its low five bits are 7, the NAL type of an H.264 SPS.
    EXPECT_TRUE(received.units.front().startsWith(QByteArray::fromHex("0000000167")));
    for (size_t i = 1; i < received.units.size(); ++i) EXPECT_TRUE(received.units[i].startsWith(QByteArray::fromHex("00000001")));
  }
  EXPECT_EQ(received.frameTimes(), expected);
}

TEST_F(IngestPeers, GStreamerDeliversEveryFrame) {
  // Skips when either the tool or the rtmp2sink element is absent; gst-inspect exits with an error
  // for an element it cannot find.
  if (!haveProgram("gst-launch-1.0") || runTool("gst-inspect-1.0", {"rtmp2sink"}).exitCode != 0)
    GTEST_SKIP() << "GStreamer's rtmp2sink missing";
  const int frames = 60;
  const auto r = runTool("gst-launch-1.0",
                         {"-q", "videotestsrc", QString("num-buffers=%1").arg(frames), "!",
                          "video/x-raw,width=320,height=240,framerate=30/1", "!", "x264enc", "bframes=2",
                          "key-int-max=30", "!", "h264parse", "!", "flvmux", "streamable=true", "!", "rtmp2sink",
                          "location=" + url(key)},
                         60);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData() << r.out.constData();
  ASSERT_TRUE(test::waitUntil([&] { return server->sessionCount() == 0 && received.frameTimes().size() >= size_t(frames); }));
  auto times = received.frameTimes();
  // The wait accepts more than 60 frames, so this catches duplicates.
  ASSERT_EQ(times.size(), size_t(frames));
  EXPECT_FALSE(std::is_sorted(times.begin(), times.end()));  // decode order differs from presentation order
  std::sort(times.begin(), times.end());
  // At 30 frames a second the step is 33.3 ms, which whole milliseconds show as 33 or 34. A lost
  // frame would leave a gap of about 67.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 33, 1);
}

// The key has the right camera name and a 16-character tail but was never registered, so matching
// by name alone would fail this test.
TEST_F(IngestPeers, WrongKeyIsRefused) {
  if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  LogCapture log;
  const auto r = runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1",
                                    "-c:v", "libx264", "-f", "flv", url("pocket-wrongwrongwrongw")},
                         60);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(log.waitFor("[rtmp] bağlantı kapatıldı: bilinmeyen yayın anahtarı"));
  EXPECT_TRUE(received.frameTimes().empty());
}

}  // namespace
}  // namespace pellavo
