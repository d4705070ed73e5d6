// The publisher against peers nobody here wrote: nginx with the RTMP module,
// its stream-module TLS front and the ffmpeg tools, on 127.0.0.1.

#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/FlvFile.h"
#include "test/support/LogCapture.h"
#include "output/rtmp/testing/Peers.h"
#include "test/support/TurkishTexts.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace pellavo {
namespace {

using namespace pellavo::testing;
using State = RTMPPublisher::State;
// The initializer runs before main, so the environment is registered in time for the whole run;
// GoogleTest takes ownership of the pointer and deletes it. Reasons such as "sunucu bağlantıyı
// kapattı" are compared below as literal Turkish text.
[[maybe_unused]] auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);
}  // namespace

// The unnamed namespace is closed around this because GoogleTest finds PrintTo by
// argument-dependent lookup, which searches pellavo but not an unnamed namespace inside it.
// Without it a failed comparison of states would not print their descriptions.
void PrintTo(const RTMPPublisher::State& s, std::ostream* os) { *os << RTMPPublisher::describe(s).toStdString(); }

namespace {

// Every state a publisher reports, with a bounded wait.
struct States {
  // Guards seen, so the handler may run on another thread while the test waits or copies.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<State> seen;

  // The returned handler keeps a bare this. A States must therefore outlive the publisher that
  // reports to it, which is why the tests declare it before the publisher.
  RTMPPublisher::StateHandler handler() {
    return [this](const State& s) {
      std::lock_guard g(lock);
      seen.push_back(s);
      changed.notify_all();
    };
  }
  // Searches the whole history rather than the latest state, so a state that was reported and
  // already left again still counts. The predicate runs with the lock held and must not call
  // all(). Returns false when the time runs out without a match.
  template <class Pred>
  bool waitFor(Pred pred, double seconds) {
    std::unique_lock g(lock);
    return changed.wait_for(g, std::chrono::duration<double>(seconds), [&] {
      return std::any_of(seen.begin(), seen.end(), pred);
    });
  }
  bool waitForLive(double seconds) {
    return waitFor([](const State& s) { return std::holds_alternative<RTMPPublisher::Live>(s); }, seconds);
  }
  std::vector<State> all() {
    std::lock_guard g(lock);
    return seen;
  }
};

class PublisherPeers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaves tags_ null when a program is missing. SetUp tests the same condition and skips, so no
    // test reaches the null pointer.
    if (!haveProgram("ffmpeg") || !NginxRtmp::available()) return;
    flvDir_ = new QTemporaryDir;
    // B-frames off, as the live encoder makes them; 2 s at 320×240.
    QString why;
    // A failure here is recorded but doesn't end the setup; the ASSERT in SetUp then stops each
    // test if the recording yielded no tags.
    if (!makeTestFlv(flvDir_->path() + "/in.flv", 2, "320x240", 30, 500, {"-bf", "0"}, &why))
      ADD_FAILURE() << why.toStdString();
    tags_ = new std::vector<FlvTag>(readFlv(flvDir_->path() + "/in.flv"));
  }
  static void TearDownTestSuite() {
    delete tags_;
    delete flvDir_;
    tags_ = nullptr;
    flvDir_ = nullptr;
  }
  void SetUp() override {
    if (!haveProgram("ffmpeg") || !NginxRtmp::available()) GTEST_SKIP() << "ffmpeg or nginx-rtmp missing";
    ASSERT_TRUE(tags_ && !tags_->empty());
  }

  static inline QTemporaryDir* flvDir_ = nullptr;
  static inline std::vector<FlvTag>* tags_ = nullptr;
};

TEST_F(PublisherPeers, PublishesARecordingThatNginxKeeps) {
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  States states;
  // Declared before the publisher and so destroyed after it, since the handler writes into this
  // object.
  auto publisher = RTMPPublisher::create("nginx", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "peer",
                                         states.handler());
  ASSERT_TRUE(publisher);
  publisher->start(500);
  ASSERT_TRUE(states.waitForLive(10)) << nginx->errorLog().toStdString();
  // Feeding starts only after Live, so no frame falls into the wait for the confirmation; the
  // check for zero dropped frames below depends on that order.
  const int frames = feedTags(*publisher, *tags_, false);
  // Everything handed over has left once the rate window shows no more bytes in flight.
  publisher->stop();
  const QString record = nginx->recordPath("peer");
  std::vector<FlvTag> recorded;
  // nginx writes the recording in its own process and may still be behind when stop() returns, so
  // the file is read again until it holds at least as many video frames as were fed. The exact
  // number is checked through ffprobe below.
  EXPECT_TRUE(test::waitUntil(
      [&] {
        recorded = readFlv(record);
        return std::count_if(recorded.begin(), recorded.end(), [](const FlvTag& t) { return t.isVideoFrame(); }) >= frames;
      }));
  EXPECT_EQ(publisher->stats().dropped, 0);

  // With -count_frames ffprobe decodes the streams and reports nb_read_frames from that, so the
  // number doesn't rest on what the file's metadata claims.
  const auto probe = runTool("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                         "stream=codec_name,profile,width,height,sample_rate,channels,nb_read_frames",
                                         "-of", "compact", record});
  ASSERT_EQ(probe.exitCode, 0) << probe.err.constData();
  const QString out = QString::fromUtf8(probe.out);
  EXPECT_TRUE(out.contains("codec_name=h264")) << out.toStdString();
  EXPECT_TRUE(out.contains("width=320|height=240")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString("nb_read_frames=%1").arg(frames))) << out.toStdString();
  EXPECT_TRUE(out.contains("codec_name=aac")) << out.toStdString();
  EXPECT_TRUE(out.contains("sample_rate=48000|channels=2")) << out.toStdString();
  // Decodes everything and throws the output away. At log level error, an empty stderr means the
  // decoder found nothing to complain about, which the exit code alone would not show.
  const auto decode = runTool("ffmpeg", {"-v", "error", "-i", record, "-f", "null", "-"});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_TRUE(decode.err.isEmpty()) << decode.err.constData();

  // The recording starts at zero with audio and video together.
  recorded = readFlv(record);
  // Starting from the maximum makes both checks below fail if the recording has no video or no
  // audio frames.
  uint32_t firstVideo = UINT32_MAX, firstAudio = UINT32_MAX;
  for (const FlvTag& t : recorded) {
    // The publisher sends its headers with timestamp 0, so counting them would let the checks pass
    // whatever the first real frames carry.
    if (t.sequenceHeader()) continue;
    if (t.isVideo()) firstVideo = std::min(firstVideo, t.timestamp);
    if (t.isAudio()) firstAudio = std::min(firstAudio, t.timestamp);
  }
  EXPECT_EQ(firstVideo, 0u);
  // Audio older than the first keyframe is not sent, so the first packet may start slightly after
  // zero. An AAC frame of 1024 samples at 48000 Hz lasts about 21.3 ms, which fits within the 30
  // allowed.
  EXPECT_LE(firstAudio, 30u);
}

// Frames handed over while nginx has not confirmed the publish (it waits on
// its publish hook, held here) never reach the destination: every frame is
// either in the recording or counted as dropped.
TEST_F(PublisherPeers, FramesBeforeThePublishIsConfirmedCountAsDropped) {
  QTemporaryDir dir;
  QString why;
  // A keyframe every 10 frames, so the flow picks up again after the lost ones.
  ASSERT_TRUE(makeTestFlv(dir.filePath("in.flv"), 2, "320x240", 30, 500, {"-bf", "0", "-g", "10"}, &why))
      << why.toStdString();
  const std::vector<FlvTag> tags = readFlv(dir.filePath("in.flv"));
  QTcpServer hook;
  // Port 0 lets the system choose a free port, which serverPort() then gives to nginx as its hook
  // address.
  ASSERT_TRUE(hook.listen(QHostAddress::LocalHost, 0));
  QTcpSocket* asked = nullptr;
  // The socket stays a child of hook, so it is not deleted here. It is set only when this thread
  // processes Qt events, hence the null check in the wait below.
  QObject::connect(&hook, &QTcpServer::newConnection, [&] { asked = hook.nextPendingConnection(); });
  auto nginx = NginxRtmp::start({.onPublish = QString("http://127.0.0.1:%1/publish").arg(hook.serverPort())}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  States states;
  auto publisher = RTMPPublisher::create("nginx", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "early",
                                         states.handler());
  ASSERT_TRUE(publisher);
  publisher->start(500);
  QByteArray question;
  ASSERT_TRUE(test::waitUntil([&] {
    // The request can arrive in pieces, so they are collected until the stream name shows up. From
    // then on nginx has the publish command and is waiting for the answer.
    if (asked) question += asked->readAll();
    return question.contains("name=early");
  })) << question.constData() << nginx->errorLog().toStdString();

  // Until the first five frames are through, the publish stays unconfirmed.
  auto fifth = tags.begin();
  // The iterator moves on once more after the fifth video frame is counted, so it ends one past
  // that frame. The first feed thus takes everything up to and including it, and the second starts
  // at the very next tag without overlap.
  for (int n = 0; fifth != tags.end() && n < 5; ++fifth) n += fifth->isVideoFrame() ? 1 : 0;
  const int early = feedTags(*publisher, {tags.begin(), fifth}, false);
  ASSERT_EQ(early, 5);
  // The queue is serial, so an empty sync returns only after the work queued before it has run.
  // The state read next then reflects the five early frames.
  publisher->queue().sync([] {});
  EXPECT_FALSE(std::holds_alternative<RTMPPublisher::Live>(publisher->stats().state));
  asked->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // write() only fills the socket's buffer; this pushes the answer out without an event loop
  // before the socket is closed.
  ASSERT_TRUE(asked->waitForBytesWritten(5000));
  asked->close();
  ASSERT_TRUE(states.waitForLive(10)) << nginx->errorLog().toStdString();
  const int frames = early + feedTags(*publisher, {fifth, tags.end()}, false);
  publisher->stop();

  std::vector<FlvTag> recorded;
  const auto recordedFrames = [&] {
    return int(std::count_if(recorded.begin(), recorded.end(), [](const FlvTag& t) { return t.isVideoFrame(); }));
  };
  const int dropped = int(publisher->stats().dropped);
  // Usually more than the five early frames are lost, because delta frames can't start a stream.
  // With keyframes at frames 0, 10 and 20, frames 5 to 9 are dropped as well and the flow resumes
  // at 10, giving 10 dropped.
  EXPECT_GE(dropped, early);
  // The start's share: the link itself lost nothing.
  EXPECT_EQ(publisher->stats().droppedBeforeKeyframe, dropped);
  EXPECT_TRUE(test::waitUntil(
      [&] {
        recorded = readFlv(nginx->recordPath("early"));
        return recordedFrames() + dropped >= frames;
      }));
  // The wait above accepts a sum that is too high; equality also rules out a frame that was both
  // recorded and counted as dropped.
  EXPECT_EQ(recordedFrames() + dropped, frames);
}

TEST_F(PublisherPeers, PublishesOverTlsOnlyToATrustedCertificate) {
  QString why;
  auto nginx = NginxRtmp::start({.tlsFront = true}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  const QString byName = QString("rtmps://localhost:%1/live").arg(nginx->tlsPort);
  const QString byAddress = QString("rtmps://127.0.0.1:%1/live").arg(nginx->tlsPort);
  enum class Trust { none, given, setting };
  struct Case {
    const char* name;
    QString url;
    Trust trust;
    bool live;
    QString reason;
  };
  // A certificate that fails is final: retrying cannot change it.
  const Case cases[] = {
      {"trusted", byName, Trust::given, true, {}},
      {"trusted through the setting", byName, Trust::setting, true, {}},
      {"not trusted", byName, Trust::none, false, "Sunucunun sertifikası doğrulanamadı: self-signed certificate"},
      {"trusted, but not for this address", byAddress, Trust::given, false,
       "Sunucunun sertifikası doğrulanamadı: IP address mismatch"},
  };
  QTemporaryDir settingsDir;
  Defaults settings(settingsDir.filePath(QStringLiteral("defaults.json")), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    States states;
    RTMPPublisher::Environment env;
    env.defaults = &settings;
    if (c.trust == Trust::given) env.caFile = nginx->certificate;
    // The settings are shared by all cases. Without this, the entry from "trusted through the
    // setting" would still be there for "not trusted".
    settings.remove(keys::rtmpCaFiles.key());
    if (c.trust == Trust::setting) {
      // The setting maps a server, written as host and port, to its certificate file.
      const QString server = QString("localhost:%1").arg(nginx->tlsPort);
      ASSERT_TRUE(settings.set(keys::rtmpCaFiles.key(), QJsonObject{{server, nginx->certificate}}));
    }
    auto publisher = RTMPPublisher::create("tls", c.url, QString("tls-") + c.name, states.handler(), env);
    ASSERT_TRUE(publisher);
    publisher->start(500);
    if (c.live) {
      EXPECT_TRUE(states.waitForLive(10));
    } else {
      ASSERT_TRUE(states.waitFor([](const State& s) { return std::holds_alternative<RTMPPublisher::Failed>(s); }, 10));
      // The whole history is compared, so a Retrying between Connecting and Failed would fail the
      // test.
      EXPECT_EQ(states.all(), (std::vector<State>{RTMPPublisher::Connecting{}, RTMPPublisher::Failed{c.reason}}));
    }
    publisher->stop();
    // Lets the work already queued finish while this round's states still exists.
    publisher->queue().sync([] {});
  }
  // The name went out as SNI.
  QFile sni(nginx->dir() + "/sni.log");
  ASSERT_TRUE(sni.open(QIODevice::ReadOnly));
  EXPECT_TRUE(sni.readAll().contains("localhost"));
}

TEST_F(PublisherPeers, DeniedPublishFailsAfterTwoAttempts) {
  QString why;
  auto nginx = NginxRtmp::start({.denyPublish = true}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  States states;
  std::atomic<int> attempts{0};
  RTMPPublisher::Environment env;
  // Counts each connection the publisher asks for and then opens a real TCP one, so the attempts
  // can be checked separately from the reported states.
  env.connect = [&attempts](std::shared_ptr<SerialQueue> q, const rtmp::ConnectOptions& o) {
    ++attempts;
    return rtmp::makeTcpConnection(std::move(q), o);
  };
  auto publisher = RTMPPublisher::create("deny", QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort), "denied",
                                         states.handler(), env);
  publisher->start(500);
  ASSERT_TRUE(states.waitFor([](const State& s) { return std::holds_alternative<RTMPPublisher::Failed>(s); }, 15));
  const auto all = states.all();
  // This nginx confirms the publish before its access rule refuses it.
  EXPECT_EQ(all, (std::vector<State>{RTMPPublisher::Connecting{}, RTMPPublisher::Live{},
                                     RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}, RTMPPublisher::Live{},
                                     RTMPPublisher::Failed{"Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"}}));
  EXPECT_EQ(attempts.load(), 2);
}

// A server (or proxy) that accepts and never says a word.
TEST(SilentServer, AttemptRetriesOnceTheHandshakeDeadlinePasses) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 8), 0);  // the kernel completes connections nobody accepts
  socklen_t len = sizeof a;
  // The bind used port 0, so the port the system picked has to be read back before it can go into
  // the URL.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  States states;
  RTMPPublisher::Environment env;
  env.replyTimeout = 0.5;  // the deadline's length is checked with the fake connection
  auto publisher = RTMPPublisher::create("silent", QString("rtmp://127.0.0.1:%1/live").arg(ntohs(a.sin_port)), "k",
                                         states.handler(), env);
  publisher->start(500);
  ASSERT_TRUE(states.waitFor([](const State& s) { return std::holds_alternative<RTMPPublisher::Retrying>(s); }, 15));
  EXPECT_EQ(states.all(), (std::vector<State>{RTMPPublisher::Connecting{},
                                              RTMPPublisher::Retrying{1, "sunucu yanıt vermedi (handshake)"}}));
  publisher->stop();
  publisher->queue().sync([] {});
  ::close(fd);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// An outside peer is named its port before it binds it; when another process
// holds that port first, starting the peer fails at once and says so, rather
// than the test going on against the other process's listener.
TEST(PeersOnATakenPort, FailToStartAndSaySo) {
  // Holds a free port chosen by the system until the test ends, so neither peer can bind it.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost));
  const uint16_t taken = squatter.serverPort();
  if (NginxRtmp::available()) {
    QString why;
    EXPECT_FALSE(NginxRtmp::start({.rtmpPort = taken}, &why));
    EXPECT_TRUE(why.contains(QString::number(taken))) << why.toStdString();
  }
  if (haveProgram("ffmpeg")) {
    QTemporaryDir dir;
    Tool ffmpeg;
    ASSERT_TRUE(ffmpeg.start("ffmpeg", {"-v", "error", "-listen", "1", "-i",
                                        QString("rtmp://127.0.0.1:%1/live/k").arg(taken), "-c", "copy", "-f", "flv",
                                        dir.path() + "/out.flv"}));
    // The start above only shows that the process was launched. Something does listen on this
    // port, but it is the squatter, so the wait must not take that listener for ffmpeg's.
    EXPECT_FALSE(ffmpeg.waitForListening(taken));
  }
}

}  // namespace
}  // namespace pellavo
