// A feed from a real sender (the ffmpeg tool, GStreamer) through receiver,
// demuxer and decoder into a frame store.

#include "sources/feeds/TSDemuxer.h"
#include "sources/feeds/UDPReceiver.h"
#include "sources/feeds/VideoDecoder.h"
#include "engine/frames/FrameStore.h"
#include "test/support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace pellavo;

namespace {

// Wires the whole chain together. Datagrams are demuxed and decoded on the receiver's thread,
// while the test thread polls count(). Members are destroyed in reverse order, so the store also
// outlives the decoder that refers to it.
struct Feed {
  std::mutex lock;
  int pictures = 0;
  std::set<std::pair<int, int>> sizes;
  FrameStore store;
  TSDemuxer demuxer;
  VideoDecoder decoder{"gopro", store, 2};
  UDPReceiver receiver{0};  // last: its thread ends before what it feeds goes

  Feed() {
    // Both callbacks are in place before start(), which copies the receiver's one.
    demuxer.onVideo = [this](const QByteArray& b, std::optional<int64_t> pts, FeedCodec c) { decoder.decode(b, pts, c); };
    receiver.onData = [this](const QByteArray& b) { demuxer.feed(b); };
    // The identifier has to equal the decoder's output identifier, or no picture is counted.
    store.watch("gopro", [this](const PixelBufferRef& p, double) {
      std::lock_guard g(lock);
      ++pictures;
      sizes.insert({p->width(), p->height()});
    });
  }
  bool start() {
    if (!receiver.start()) return false;
    // Datagrams are refused until this call; no sender is running yet, so none of the stream is
    // lost.
    receiver.address(QStringLiteral("127.0.0.1"));
    return true;
  }
  int count() {
    std::lock_guard g(lock);
    return pictures;
  }
  // Valid only after start(), since the port is 0 before that. 1316 bytes are seven transport
  // packets of 188, so each datagram ends on a packet boundary.
  QString url() const { return QStringLiteral("udp://127.0.0.1:%1?pkt_size=1316").arg(receiver.boundPort()); }
};

// Runs the sender to its end; the pictures keep arriving a little after it.
bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  // Also false when the program could not be started. After a time-out the process is killed and
  // waited for, so that it is not still running when the QProcess is destroyed.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList ffmpegSender(const QString& encoder, const QString& size, double seconds, const QString& url) {
  // The -re option sends at the picture rate; without it the whole stream would arrive in a burst
  // and could overrun the receive buffer.
  QStringList args{"-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25",
                   "-t", QString::number(seconds), "-c:v", encoder, "-pix_fmt", "yuv420p"};
  // x265 logs on its own, so the tool's -v option does not quiet it.
  if (encoder == "libx265") args << "-x265-params" << "log-level=error";
  return args << "-f" << "mpegts" << url;
}

}  // namespace

TEST(FeedPeer, FfmpegH264AndH265OverUdpBecomeBgraPictures) {
  for (const QString encoder : {"libx264", "libx265"}) {
    SCOPED_TRACE(encoder.toStdString());
    // A new Feed for each encoder starts with zero counts and the decoder's default codec, HEVC,
    // so the H.264 round also covers the switch of codec.
    Feed feed;
    ASSERT_TRUE(feed.start());
    ASSERT_TRUE(run("ffmpeg", ffmpegSender(encoder, "1280x720", 5, feed.url())));
    // 125 pictures sent; the last PES waits for a successor that never comes
    // and the codec's threads hold back a picture or two.
    EXPECT_TRUE(test::waitUntil([&] { return feed.count() >= 120; })) << feed.count();
    // 5 seconds at 25 pictures a second give 125; more would mean that a picture was stored twice.
    EXPECT_LE(feed.count(), 125);
    EXPECT_EQ(feed.sizes, (std::set<std::pair<int, int>>{{1280, 720}}));
    EXPECT_EQ(feed.decoder.codec(), encoder == "libx264" ? FeedCodec::h264 : FeedCodec::hevc);
    EXPECT_EQ(feed.decoder.errorCount(), 0);
  }
}

TEST(FeedPeer, ALargerStreamAfterASmallerOneRemakesTheDecoderOnce) {
  Feed feed;
  ASSERT_TRUE(feed.start());
  ASSERT_TRUE(run("ffmpeg", ffmpegSender("libx264", "1280x720", 2, feed.url())));
  // 2 seconds give 50 pictures, so 45 leaves room for those still held back. Waiting here makes
  // sure the first session was in use before the size changes.
  ASSERT_TRUE(test::waitUntil([&] { return feed.count() >= 45; }));
  // A new sender starts a new stream: same PIDs, new parameter sets.
  ASSERT_TRUE(run("ffmpeg", ffmpegSender("libx264", "1920x1080", 2, feed.url())));
  // The two runs send 100 pictures together, and the count carries on across both.
  EXPECT_TRUE(test::waitUntil([&] { return feed.count() >= 90; })) << feed.count();
  // One session for each size: parameter sets repeated within a stream must not open another.
  EXPECT_EQ(feed.decoder.sessionsMade(), 2);
  EXPECT_EQ(feed.sizes, (std::set<std::pair<int, int>>{{1280, 720}, {1920, 1080}}));
}

TEST(FeedPeer, GStreamerMpegtsmuxToUdpsink) {
  Feed feed;
  ASSERT_TRUE(feed.start());
  const QString pipeline = QStringLiteral(
                               "videotestsrc num-buffers=90 ! video/x-raw,width=640,height=360,framerate=30/1 ! "
                               "x264enc tune=zerolatency key-int-max=30 ! h264parse ! mpegtsmux alignment=7 ! "
                               "udpsink host=127.0.0.1 port=%1")
                               .arg(feed.receiver.boundPort());
  // No shell is involved, so each word of the pipeline becomes its own argument, and empty parts
  // are skipped because they would be passed on as empty arguments.
  ASSERT_TRUE(run("gst-launch-1.0", QStringList{"-q"} + pipeline.split(' ', Qt::SkipEmptyParts)));
  // Of the 90 pictures sent, five may be missing, one of them in the PES that no successor
  // completes.
  EXPECT_TRUE(test::waitUntil([&] { return feed.count() >= 85; })) << feed.count();
  EXPECT_LE(feed.count(), 90);
  EXPECT_EQ(feed.sizes, (std::set<std::pair<int, int>>{{640, 360}}));
  EXPECT_EQ(feed.decoder.codec(), FeedCodec::h264);
}
