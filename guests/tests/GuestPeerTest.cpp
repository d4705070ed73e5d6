// A guest's connection on loopback: the host's GuestPeer answering a
// simulated guest's own webrtcbin in this process, the offer, answer and
// candidates passed in memory; then the guest audio device and the sinks.

#include "audio/guestline/GuestLine.h"
#include "guests/lab/GuestLabTools.h"
#include "guests/lab/SimGuest.h"
#include "guests/peer/GuestAudioDevice.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <numbers>
#include <thread>

namespace pellavo {
namespace {

using namespace std::chrono_literals;

class GuestPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("PELLAVO_ICE_ADDRESSES", "127.0.0.1"); }
};

// The peer's statistics, once its report has come back.
GuestPeerStats statsOf(GuestPeer& peer) {
  std::atomic<bool> got{false};
  GuestPeerStats stats;
  peer.stats([&](GuestPeerStats s) {
    stats = s;
    got = true;
  });
  EXPECT_TRUE(test::waitUntil([&] { return got.load(); }));
  return stats;
}

// Plays the mix: a 440 Hz return mix into the line every 10 ms, with a wake.
class MixPacer {
 public:
  explicit MixPacer(std::shared_ptr<GuestLine> line) : line_(std::move(line)) {
    thread_ = std::thread([this] {
      float block[960];
      auto next = std::chrono::steady_clock::now();
      while (!stop_) {
        for (int i = 0; i < 480; ++i) {
          phase_ += 440.0 / 48000;
          block[2 * i] = block[2 * i + 1] = static_cast<float>(std::sin(2 * std::numbers::pi * phase_) * 0.3);
        }
        line_->toGuest->write(block, 480);
        line_->wake.signal();
        next += 10ms;
        std::this_thread::sleep_until(next);  // the pace of a sound card
      }
    });
  }
  ~MixPacer() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::shared_ptr<GuestLine> line_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  double phase_ = 0;
};

TEST_F(GuestPeerTest, AGuestConnectsOnLoopbackBothWays) {
  FrameStore frames;
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  guestlab::Capture voice;
  line->input->setListener([&voice](const float* samples, int64_t frames) {
    std::lock_guard guard(voice.lock);
    voice.append(samples, frames, 2, MediaClock::now());
  });
  auto camera = std::make_shared<GuestVideoSink>(false, frames);
  auto screen = std::make_shared<GuestVideoSink>(true, frames);
  camera->setTargets({QStringLiteral("guestpv:1")});

  std::mutex lock;
  std::condition_variable eventArrived;
  std::vector<GuestPeerEvent> events;
  std::shared_ptr<GuestPeer> host = GuestPeer::make(line, camera, screen, [&](const GuestPeerEvent& e) {
    {
      std::lock_guard guard(lock);
      events.push_back(e);
    }
    eventArrived.notify_all();
  });
  const auto count = [&](auto pred) {
    std::lock_guard guard(lock);
    return std::count_if(events.begin(), events.end(), pred);
  };
  std::mutex wireLock;
  QString offer;
  QList<GuestCandidate> guestCandidates;
  SimGuest guest(0, {[&](const QString& sdp) {
                       std::lock_guard guard(wireLock);
                       offer = sdp;
                     },
                     [&](const GuestCandidate& c) {
                       std::lock_guard guard(wireLock);
                       guestCandidates.append(c);
                     }});
  guest.connect();
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard guard(wireLock);
    return !offer.isEmpty() && !guestCandidates.isEmpty();
  }));
  // The guest's candidates reach the host before its offer: they wait and
  // are applied in order once the offer is set.
  host->start({}, false);
  {
    std::lock_guard guard(wireLock);
    for (const GuestCandidate& c : guestCandidates) host->addCandidate(c);
    host->setOffer(offer);
  }
  ASSERT_TRUE(test::waitUntil([&] {
    return count([](const GuestPeerEvent& e) { return std::holds_alternative<guestpeer::Local>(e); }) == 1;
  }));
  QString answer;
  QList<GuestCandidate> hostCandidates;
  {
    std::lock_guard guard(lock);
    for (const GuestPeerEvent& e : events) {
      if (const auto* l = std::get_if<guestpeer::Local>(&e)) answer = l->sdp;
      if (const auto* c = std::get_if<guestpeer::Candidate>(&e)) hostCandidates.append(c->candidate);
    }
    ASSERT_TRUE(std::holds_alternative<guestpeer::StateChange>(events.front()));
    EXPECT_EQ(std::get<guestpeer::StateChange>(events.front()).state, GuestPeer::State::connecting);
  }
  EXPECT_TRUE(answer.contains(QStringLiteral("maxaveragebitrate=64000"))) << answer.toStdString();
  for (const GuestCandidate& c : hostCandidates) guest.addCandidate(c);
  guest.setAnswer(answer);
  // Later host candidates go straight across.
  std::atomic<bool> relaying{true};
  std::thread relay([&] {
    qsizetype sent = hostCandidates.size();
    size_t read = 0;
    while (true) {
      QList<GuestCandidate> more;
      {
        std::unique_lock guard(lock);
        eventArrived.wait(guard, [&] { return !relaying || events.size() > read; });
        if (!relaying) return;
        qsizetype seen = 0;
        for (const GuestPeerEvent& e : events)
          if (const auto* c = std::get_if<guestpeer::Candidate>(&e)) {
            if (seen++ >= sent) more.append(c->candidate);
          }
        read = events.size();
      }
      sent += more.size();
      for (const GuestCandidate& c : more) guest.addCandidate(c);
    }
  });

  MixPacer mix(line);
  EXPECT_TRUE(test::waitUntil(
      [&] {
        return count([](const GuestPeerEvent& e) {
          const auto* s = std::get_if<guestpeer::StateChange>(&e);
          return s && s->state == GuestPeer::State::connected;
        }) > 0;
      }));
  EXPECT_TRUE(test::waitUntil(
      [&] { return count([](const GuestPeerEvent& e) { return std::holds_alternative<guestpeer::ChannelOpen>(e); }) == 1; }));
  // The data channel both ways.
  EXPECT_TRUE(test::waitUntil([&] { return guest.sendText(R"({"t":"hand","on":true})"); }));
  EXPECT_TRUE(test::waitUntil([&] {
    return count([](const GuestPeerEvent& e) {
      const auto* d = std::get_if<guestpeer::Data>(&e);
      return d && d->m.value("t").toString() == QStringLiteral("hand");
    }) == 1;
  }));
  host->send({{"t", "stage"}, {"state", "backstage"}, {"n", 0}});
  EXPECT_TRUE(test::waitUntil([&] { return !guest.messages().isEmpty(); }));
  EXPECT_EQ(QJsonDocument::fromJson(guest.messages().value(0).toUtf8()).object().value("state").toString(),
            QStringLiteral("backstage"));
  // Pictures both ways, sound both ways.
  EXPECT_TRUE(test::waitUntil([&] { return camera->count() > 10; }));
  EXPECT_TRUE(frames.latest(QStringLiteral("guestpv:1")));
  auto pool = PixelBufferPool::create(640, 360, PixelFormat::bgra);
  std::atomic<bool> returning{true};
  std::thread returnFeed([&] {
    while (returning) {
      if (PixelBufferRef b = pool->make()) {
        b->clear();
        host->capture(b);
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  EXPECT_TRUE(test::waitUntil([&] { return guest.returnFrames.load() > 5; }));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const auto heard = guest.heard.recent(0.5);
        return guestlab::toneLevel(heard.data(), heard.size(), 440) > -45;
      }));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const auto got = voice.recent(0.5);
        return guestlab::toneLevel(got.data(), got.size(), 1000) > -45;
      }));
  // Statistics of the live connection.
  const GuestPeerStats stats = statsOf(*host);
  EXPECT_GT(stats.bytesIn + stats.bytesOut, 0);
  EXPECT_FALSE(stats.relay);

  returning = false;
  returnFeed.join();
  {
    std::lock_guard guard(lock);
    relaying = false;
  }
  eventArrived.notify_all();
  relay.join();
  // Closing without keeping the sinks empties the store.
  host->close(false);
  // The sink is marked dead before it drops its pictures, both on the peer's queue.
  EXPECT_TRUE(test::waitUntil([&] { return camera->dead() && !frames.latest(QStringLiteral("guestpv:1")); }));
  guest.stop();
}

// A port for a TURN server on loopback, free for UDP and TCP (coturn binds
// both). Not one the system hands out: every connection on the machine takes
// those (a busy one's guest connections by the hundred), and a port the
// system named free was bound by someone else before coturn got to it. This
// process's number spreads runs side by side over the range.
quint16 turnPort() {
  int low = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    const QStringList bounds = QString::fromLatin1(range.readAll()).split(QRegularExpression(QStringLiteral("\\s+")));
    low = bounds.value(0).toInt();
  }
  const int first = 1024;
  const int span = std::max(low, first + 1) - first;
  const int start = static_cast<int>(QCoreApplication::applicationPid() % span);
  for (int i = 0; i < span; ++i) {
    const auto port = static_cast<quint16>(first + (start + i) % span);
    QUdpSocket udp;
    QTcpServer tcp;
    if (udp.bind(QHostAddress::LocalHost, port) && tcp.listen(QHostAddress::LocalHost, port)) return port;
  }
  return 0;
}

// A guest who must not learn the host's address: with relay only, the host
// hands out nothing but the TURN server's relayed address (coturn on
// loopback, started here), and the connection runs through it.
TEST_F(GuestPeerTest, RelayOnlyGoesThroughTheTurnServer) {
  const QString turnserver = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
  if (turnserver.isEmpty()) GTEST_SKIP() << "coturn is not installed";
  const quint16 port = turnPort();
  ASSERT_NE(port, 0);
  QTemporaryDir state;
  QProcess turn;
  turn.setProcessChannelMode(QProcess::MergedChannels);
  turn.start(turnserver, {"-n", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1",
                          QStringLiteral("--listening-port=%1").arg(port), "--lt-cred-mech", "--user=gast:s3cret",
                          "--realm=pellavo.test", "--no-tls", "--no-dtls", "--no-cli", "--allow-loopback-peers",
                          "--userdb=" + state.filePath("turndb"), "--pidfile=" + state.filePath("turn.pid"),
                          "--log-file=stdout", "--simple-log"});
  ASSERT_TRUE(turn.waitForStarted());
  // Ready once it answers a STUN binding request.
  QUdpSocket stun;
  ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
  const QByteArray binding = QByteArray::fromHex("000100002112a442") + QByteArray("pellavo-test");
  // The port was free when named, but a program may bind it before coturn
  // does; coturn then keeps retrying, so its word ends the wait.
  QByteArray said;
  ASSERT_TRUE(test::waitUntil([&] {
    stun.writeDatagram(binding, QHostAddress::LocalHost, port);
    const bool answered = stun.waitForReadyRead(100);
    said += turn.readAll();
    return answered || turn.state() != QProcess::Running || said.contains("Cannot bind");
  }));
  ASSERT_EQ(turn.state(), QProcess::Running) << said.toStdString();
  ASSERT_FALSE(said.contains("Cannot bind")) << "another program holds the TURN port " << port;

  FrameStore frames;
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  std::mutex lock;
  QStringList hostCandidates;
  std::atomic<bool> connected{false};
  std::unique_ptr<SimGuest> guest;
  std::shared_ptr<GuestPeer> host = GuestPeer::make(
      line, std::make_shared<GuestVideoSink>(false, frames), std::make_shared<GuestVideoSink>(true, frames),
      [&](const GuestPeerEvent& e) {
        if (const auto* l = std::get_if<guestpeer::Local>(&e)) guest->setAnswer(l->sdp);
        if (const auto* c = std::get_if<guestpeer::Candidate>(&e)) {
          {
            std::lock_guard guard(lock);
            hostCandidates.append(c->candidate.sdp);
          }
          guest->addCandidate(c->candidate);
        }
        if (const auto* st = std::get_if<guestpeer::StateChange>(&e); st && st->state == GuestPeer::State::connected)
          connected = true;
      });
  guest = std::make_unique<SimGuest>(0, SimGuest::Wire{[&](const QString& offer) { host->setOffer(offer); },
                                                       [&](const GuestCandidate& c) { host->addCandidate(c); }});
  host->start({{{QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port)}, QStringLiteral("gast"),
                QStringLiteral("s3cret")}},
              true);
  guest->connect();
  EXPECT_TRUE(test::waitUntil([&] { return connected.load(); }));
  {
    std::lock_guard guard(lock);
    ASSERT_FALSE(hostCandidates.isEmpty());
    for (const QString& c : hostCandidates) EXPECT_TRUE(c.contains(QStringLiteral(" typ relay"))) << c.toStdString();
  }
  EXPECT_TRUE(statsOf(*host).relay);
  guest->stop();
  host->close(false);
  turn.terminate();
  turn.waitForFinished();
}

TEST_F(GuestPeerTest, APeerIsOverWhenItsLastOwnerLetsGo) {
  FrameStore frames;
  GuestReturn feed(frames);
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  std::shared_ptr<GuestPeer> peer = GuestPeer::make(line, std::make_shared<GuestVideoSink>(false, frames),
                                                    std::make_shared<GuestVideoSink>(true, frames), {});
  peer->start({}, false);
  peer->setOffer(QStringLiteral("v=0"));
  // The return feed draws for it meanwhile, from its own thread.
  feed.setJobs({{peer, false, {{QString(), QStringLiteral("H"), QStringLiteral("H"), false}}}});
  EXPECT_TRUE(feed.running());
  const std::weak_ptr<GuestPeer> weak = peer;
  peer.reset();
  feed.setJobs({});
  EXPECT_TRUE(weak.expired());
  // Its queue, pipeline and device thread ended with it: nothing else holds the line.
  EXPECT_EQ(line.use_count(), 1);
  feed.clear();
  EXPECT_FALSE(feed.running());
}

TEST_F(GuestPeerTest, TheDeviceRunsOneThreadAndEndsOnTerminate) {
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  GuestAudioDevice device(line);
  std::atomic<int> recorded{0};
  device.initializeWithDelegate({[&](const int16_t*, int frames) { recorded += frames; },
                                 [](int16_t* samples, int frames) {
                                   std::fill_n(samples, frames, int16_t{16384});
                                   return 0;
                                 }});
  EXPECT_TRUE(device.isInitialized());
  std::atomic<int64_t> heard{0};
  std::atomic<float> last{0};
  line->input->setListener([&](const float* samples, int64_t frames) {
    heard += frames;
    last = samples[0];
  });
  device.startRecording();
  device.startPlayout();
  EXPECT_EQ(device.threadsStarted(), 1);
  float block[960];
  std::fill_n(block, 960, 0.5f);
  line->toGuest->write(block, 480);
  line->wake.signal();
  EXPECT_TRUE(test::waitUntil([&] { return recorded.load() == 480 && heard.load() == 480; }));
  EXPECT_NEAR(last.load(), 0.5f, 0.01f);  // 16384 played out, through the channel processing
  // With no mix running, terminate alone ends the thread.
  device.terminateDevice();
  EXPECT_TRUE(test::waitUntil([&] { return !device.isRunning(); }));
  EXPECT_FALSE(device.isInitialized());
}

// The mix runs before a guest connects and filled the guest's ring past its
// second; once the connection starts, the blocks the mix writes then must
// still reach the guest (they were all dropped, both directions fell silent).
TEST_F(GuestPeerTest, TheDeviceTakesTheMixAfterTheRingOverran) {
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  GuestAudioDevice device(line);
  std::atomic<int> recorded{0};
  device.initializeWithDelegate({[&](const int16_t*, int frames) { recorded += frames; }, {}});
  float block[960];
  std::fill_n(block, 960, 0.25f);
  for (int64_t i = 0; i < line->toGuest->capacity() / 480 + 2; ++i) line->toGuest->write(block, 480);
  device.startRecording();
  // The mix goes on writing: one block each time the test looks.
  EXPECT_TRUE(test::waitUntil([&] {
    line->toGuest->write(block, 480);
    line->wake.signal();
    return recorded.load() > 0;
  }));
  device.terminateDevice();
}

TEST_F(GuestPeerTest, SinksWriteTheirTargetsUntilHeldOrDead) {
  FrameStore frames;
  auto pool = PixelBufferPool::create(64, 36, PixelFormat::bgra);
  std::vector<QString> guarded;
  GuestVideoSink camera(false, frames);
  GuestVideoSink screen(true, frames, [&](const QString& id, PixelBufferRef) { guarded.push_back(id); });
  GuestVideoSink unguarded(true, frames);
  camera.setTargets({"a", "b"});
  camera.deliver(pool->make());
  EXPECT_EQ(camera.count(), 1);
  camera.setTargets({"b", "c"});
  EXPECT_FALSE(frames.latest("a"));
  EXPECT_TRUE(frames.latest("b"));
  camera.setHeld(true);
  camera.deliver(pool->make());
  EXPECT_EQ(camera.count(), 1);
  EXPECT_FALSE(frames.latest("c"));
  screen.setTargets({"guestscreenpv:1", "screen:guest1"});
  screen.deliver(pool->make());
  EXPECT_TRUE(frames.latest("guestscreenpv:1"));
  EXPECT_FALSE(frames.latest("screen:guest1"));  // through the guard, not straight in
  EXPECT_EQ(guarded, std::vector<QString>{"screen:guest1"});
  unguarded.setTargets({"screen:guest2"});
  unguarded.deliver(pool->make());
  EXPECT_FALSE(frames.latest("screen:guest2"));  // no guard: never unmasked
  screen.deliver(pool->make());
  screen.retire();
  EXPECT_FALSE(frames.latest("guestscreenpv:1"));
  screen.deliver(pool->make());
  EXPECT_EQ(screen.count(), 2);
}

}  // namespace
}  // namespace pellavo
