/*
 * Runs the RTMP publisher against a scripted fake server and checks address parsing, CA file
 * choice, the publish dialogue, step deadlines, back-off, final refusals and stopping. A dialogue
 * test builds a PublisherHarness, sets its script before start(), and calls settle() before it
 * looks at the outcome. The harness lists state changes, connections, retry timers and step
 * deadlines. Timers and deadlines run when the test fires them, so no test sits through a real
 * delay. Traffic and transport states are fed to a fake connection inside onQueue().
 */
#include "FakeServer.h"

#include "output/rtmp/chunk/Handshake.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace pellavo {
namespace {

using testing::FakeConnection;
using test::LogCapture;
using testing::PublisherHarness;
using testing::ServerScript;
using State = RTMPPublisher::State;

// Blanks around the address and slashes at its end are dropped, and the scheme is lowered. A
// missing port becomes 443 for rtmps and 1935 for rtmp but stays out of tcUrl, while a named one
// such as 1936 is kept there. A query stays part of the app, and percent escapes are not decoded.
TEST(RTMPPublisherURL, ParsesServerAddresses) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    bool tls;
    const char* app;
    const char* tcUrl;
  };
  const Case cases[] = {
      {"  RTMPS://live.example.com/live/ \n", "live.example.com", 443, true, "live", "rtmps://live.example.com/live"},
      {"rtmp://a.example.com:1936/live", "a.example.com", 1936, false, "live", "rtmp://a.example.com:1936/live"},
      {"rtmp://a.example.com/live", "a.example.com", 1935, false, "live", "rtmp://a.example.com/live"},
      {"rtmp://a.example.com/live2//", "a.example.com", 1935, false, "live2", "rtmp://a.example.com/live2"},
      {"rtmp://h/app/inst?token=1", "h", 1935, false, "app/inst?token=1", "rtmp://h/app/inst?token=1"},
      {"rtmp://h/a%20b", "h", 1935, false, "a%20b", "rtmp://h/a%20b"},
      {"rtmp://h:65535/x", "h", 65535, false, "x", "rtmp://h:65535/x"},
      {"rtmp://[::1]:1937/live", "::1", 1937, false, "live", "rtmp://[::1]:1937/live"},
      {"rtmp://h", "h", 1935, false, "", "rtmp://h/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto e = RTMPPublisher::parseURL(c.url);
    // Stops the test here, since the checks below dereference the result.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->host, c.host);
    EXPECT_EQ(e->port, c.port);
    EXPECT_EQ(e->tls, c.tls);
    EXPECT_EQ(e->app, c.app);
    EXPECT_EQ(e->tcUrl, c.tcUrl);
  }
  // A port beyond 16 bits is refused, never cut to another port.
  // Port 0 is refused, never taken for the default.
  for (const char* bad : {"http://h/live", "rtmp:///live", "rtmp:/live", "rtmp://h:70000/live", "rtmp://h:65536/live",
                          "rtmp://h:-1/live", "rtmp://h:0/live", "rtmps://h:0/live", "not a url", "", "rtmpx://h/live"}) {
    // parseURL, create and unusable have to agree on each bad address; the key is a good one, so
    // the blame can fall only on the URL.
    SCOPED_TRACE(bad);
    EXPECT_FALSE(RTMPPublisher::parseURL(bad));
    EXPECT_FALSE(RTMPPublisher::create("x", bad, "key", nullptr));
    EXPECT_EQ(RTMPPublisher::unusable(bad, "key"), RTMPPublisher::Unusable::url);
  }
  // A blank key is the key's fault, whatever the address.
  EXPECT_FALSE(RTMPPublisher::create("x", "rtmp://h/live", " \n ", nullptr));
  // Whitespace alone counts as blank: the key is judged after trimming, which is also why " k "
  // passes below.
  EXPECT_EQ(RTMPPublisher::unusable("rtmp://h/live", " \n "), RTMPPublisher::Unusable::key);
  EXPECT_EQ(RTMPPublisher::unusable("rtmp://h:1/live", ""), RTMPPublisher::Unusable::key);
  EXPECT_TRUE(RTMPPublisher::create("x", "rtmp://h/live", " k ", nullptr));
  EXPECT_EQ(RTMPPublisher::unusable("rtmp://h/live", " k "), std::nullopt);
}

TEST(RTMPPublisherURL, FindsTheDestinationsOwnCAFile) {
  const QJsonValue setting = QJsonObject{{"a.example:443", "/ca/a443.pem"},
                                         {"a.example", "/ca/a.pem"},
                                         {"[::1]:1937", "/ca/v6.pem"},
                                         {"b.example", 5}};
  struct Case {
    const char* url;
    const char* file;
  };
  const Case cases[] = {
      {"rtmps://a.example/live", "/ca/a443.pem"},  // the default port is named
      {"rtmps://a.example:444/live", "/ca/a.pem"},
      {"rtmps://[::1]:1937/live", "/ca/v6.pem"},
      {"rtmps://b.example/live", ""},  // not a path
      {"rtmps://c.example/live", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RTMPPublisher::caFileFor(*RTMPPublisher::parseURL(c.url), setting), c.file);
  }
  // A default QJsonValue is null rather than an object, so a setting that was never made also has
  // to end in an empty path.
  EXPECT_EQ(RTMPPublisher::caFileFor(*RTMPPublisher::parseURL("rtmps://a.example/live"), QJsonValue()), "");
}

TEST(RTMPPublisher, DescribesItsStates) {
  EXPECT_EQ(RTMPPublisher::describe(RTMPPublisher::Idle{}), "idle");
  EXPECT_EQ(RTMPPublisher::describe(RTMPPublisher::Live{}), "live");
  EXPECT_EQ(RTMPPublisher::describe(RTMPPublisher::Retrying{2, "x y"}), "retrying(attempt: 2, reason: \"x y\")");
  EXPECT_EQ(RTMPPublisher::describe(RTMPPublisher::Failed{"no"}), "failed(\"no\")");
}

// Follows one successful publish from the handshake to Live. The address ends in a slash and the
// key has blanks around it, so the checks also show that the trimmed forms are what goes out.
TEST(RTMPPublisher, RunsTheCommandsOfAPublishingClient) {
  PublisherHarness h("rtmp://example.com:1936/live/", " the-key ");
  // The commands use transaction ids 1 to 5, so a 7 in the publish message can only be the id
  // handed out by createStream.
  h.script.streamId = 7;
  // Has to exist before start(), or the first log lines would be missed.
  LogCapture log;
  h.publisher->start(6000);
  h.settle();
  ASSERT_EQ(h.connections.size(), 1u);
  auto c = h.last();
  EXPECT_EQ(c->options.host, "example.com");
  EXPECT_EQ(c->options.port, 1936);
  EXPECT_FALSE(c->options.tls.enabled);
  EXPECT_EQ(c->options.writeTimeout, 30);

  // C0+C1, then C2 echoing S1, then Set Chunk Size 4096 and connect.
  ASSERT_GE(c->written.size(), 1537 + 1536);
  // C0 is the single version byte 3. With the 1536 bytes of C1 it makes 1537, and C2 adds another
  // 1536.
  EXPECT_EQ(uint8_t(c->written[0]), 3);
  ASSERT_GE(c->messages.size(), 2u);
  // The new chunk size has to come before connect. RTMP starts with chunks of 128 bytes, and this
  // connect payload is longer than that, so a server not yet told of 4096 would look for a chunk
  // header in the middle of it.
  EXPECT_EQ(c->messages[0].type, rtmp::kSetChunkSize);
  EXPECT_EQ(c->messages[0].payload, rtmp::u32Payload(4096));
  const auto connect = AMF0::decode(c->messages[1].payload);
  // Name, transaction id and command object; the size is asserted because the lines below index
  // all three.
  ASSERT_EQ(connect.size(), 3u);
  EXPECT_EQ(connect[0], AMF0::Value("connect"));
  EXPECT_EQ(connect[1], AMF0::Value(1));
  EXPECT_EQ(connect[2], AMF0::Value::object({{"app", "live"},
                                             {"type", "nonprivate"},
                                             {"flashVer", "FMLE/3.0 (compatible; FMSc/1.0)"},
                                             {"swfUrl", "rtmp://example.com:1936/live"},
                                             {"tcUrl", "rtmp://example.com:1936/live"}}));
  // The whole list is compared, so an extra, missing or reordered command fails here.
  EXPECT_EQ(c->commands, (std::vector<QString>{"connect", "releaseStream", "FCPublish", "createStream", "publish"}));

  // publish goes on chunk stream 8 with the stream id from createStream.
  const rtmp::Message* publish = nullptr;
  // The pointer refers into c->messages, so nothing more may be sent or delivered until the checks
  // on it are done.
  for (const auto& m : c->messages)
    if (m.type == rtmp::kCommand && AMF0::decode(m.payload)[0] == AMF0::Value("publish")) publish = &m;
  ASSERT_TRUE(publish);
  EXPECT_EQ(publish->chunkStreamId, 8u);
  EXPECT_EQ(publish->streamId, 7u);
  // publish is the fifth command and so carries transaction id 5; the null stands where connect
  // has its command object.
  EXPECT_EQ(AMF0::decode(publish->payload),
            (std::vector<AMF0::Value>{"publish", 5, AMF0::Value::null(), "the-key", "live"}));
  // Index 2 is the first message after Set Chunk Size and connect.
  const auto release = AMF0::decode(c->messages[2].payload);
  EXPECT_EQ(release, (std::vector<AMF0::Value>{"releaseStream", 2, AMF0::Value::null(), "the-key"}));
  EXPECT_EQ(c->messages[2].chunkStreamId, 3u);

  // Comparing the full history also rules out a state reported twice or a retry in between.
  EXPECT_EQ(h.states, (std::vector<State>{RTMPPublisher::Connecting{}, RTMPPublisher::Live{}}));
  EXPECT_TRUE(log.contains("[yayın:t] yayında"));
  // The stream key never reaches the log.
  EXPECT_FALSE(log.contains("the-key"));
}

// Each row silences the server at one step. A deadline is armed for each step reached, so a server
// that ignores connect leaves two: number 0 for the handshake, already answered, and number 1 for
// connect. Firing the last one must name the silent step and lead to a retry.
TEST(RTMPPublisher, RetriesWhenTheServerStopsAnswering) {
  struct Case {
    const char* step;
    std::function<void(ServerScript&)> silence;
    size_t deadlines;  // armed before the silent step, its own included
  };
  const Case cases[] = {
      {"handshake", [](ServerScript& s) { s.answerHandshake = false; }, 1},
      {"connect", [](ServerScript& s) { s.answerConnect = false; }, 2},
      {"createStream", [](ServerScript& s) { s.answerCreateStream = false; }, 3},
      {"publish", [](ServerScript& s) { s.publishStatus.clear(); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    PublisherHarness h;
    c.silence(h.script);
    h.publisher->start(6000);
    h.settle();
    // Silence alone changes nothing; the publisher stays in Connecting until the deadline fires.
    EXPECT_EQ(h.states, (std::vector<State>{RTMPPublisher::Connecting{}}));
    ASSERT_EQ(h.deadlines.size(), c.deadlines);
    for (const auto& [seconds, work] : h.deadlines) EXPECT_EQ(seconds, 10);
    // The deadline of a step the server did answer has no effect.
    if (c.deadlines > 1) {
      h.fireDeadline(0);
      EXPECT_EQ(h.states.size(), 1u);
    }
    // The newest deadline belongs to the step that is still waiting.
    h.fireDeadline(h.deadlines.size() - 1);
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Retrying{1, QString("sunucu yanıt vermedi (%1)").arg(c.step)}));
    // The silent connection is given up before the retry, which is due after one second.
    EXPECT_TRUE(h.last()->cancelled);
    ASSERT_EQ(h.timers.size(), 1u);
    EXPECT_EQ(h.timers[0].first, 1);
  }
  // A publish that went live has nothing left to wait for.
  PublisherHarness h;
  h.publisher->start(6000);
  h.settle();
  ASSERT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  // Fires all the deadlines the successful attempt left behind, the one for publish included.
  for (size_t i = 0; i < h.deadlines.size(); ++i) h.fireDeadline(i);
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
}

// Covers the replies a server expects while a publish is live: a ping is answered with its own
// value, a peer bandwidth with a window of the same size, and received bytes with an
// Acknowledgement.
TEST(RTMPPublisher, AnswersControlMessagesAndAcknowledges) {
  PublisherHarness h;
  h.publisher->start(6000);
  h.settle();
  auto c = h.last();
  // The replies are found by position, counted from the messages already sent.
  const size_t before = c->messages.size();
  h.onQueue([&] {
    // The four bytes of the ping value all differ, so a swapped byte order would show in the
    // answer.
    c->deliverServerMessage(rtmp::kUserControl, 2, 0, rtmp::userControlPayload(rtmp::kPingRequest, 0xA1B2C3D4));
    c->deliverServerMessage(rtmp::kSetPeerBandwidth, 2, 0, rtmp::peerBandwidthPayload(5'000'000, 2));
  });
  h.settle();
  ASSERT_EQ(c->messages.size(), before + 2);
  EXPECT_EQ(c->messages[before].type, rtmp::kUserControl);
  EXPECT_EQ(c->messages[before].payload, rtmp::userControlPayload(rtmp::kPingResponse, 0xA1B2C3D4));
  EXPECT_EQ(c->messages[before + 1].type, rtmp::kWindowAckSize);
  EXPECT_EQ(c->messages[before + 1].payload, rtmp::u32Payload(5'000'000));

  // With a window of 2,500,000 the first Acknowledgement follows 1,250,000
  // received bytes, counted from the start of the connection (handshake included).
  auto acks = [&] {
    // Reads the sequence number out of each Acknowledgement sent so far, in order.
    std::vector<uint32_t> seen;
    for (const auto& m : c->messages)
      if (m.type == rtmp::kAcknowledgement) seen.push_back(rtmp::readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())));
    return seen;
  };
  const QByteArray audio(100'000, 'a');
  const QByteArray message = rtmp::makeServerChunks(rtmp::kAudio, 4, 1, audio);
  // Twelve messages carry 1,200,000 bytes of audio. Chunk headers and the handshake add some
  // thousands, too few to reach 1,250,000.
  for (int i = 0; i < 12; ++i) h.onQueue([&] { c->deliver(message); });
  h.settle();
  EXPECT_TRUE(acks().empty());
  // The thirteenth brings the audio alone to 1,300,000 bytes and crosses the threshold.
  h.onQueue([&] { c->deliver(message); });
  h.settle();
  ASSERT_EQ(acks().size(), 1u);
  EXPECT_GE(acks()[0], 1'250'000u);
  // The number reported is the count at the moment of crossing, so it lies less than one message
  // beyond the threshold.
  EXPECT_LT(acks()[0], 1'250'000u + message.size());
}

// Fails seven attempts in a row to see the delays grow, then lets the eighth go live to see them
// start over.
TEST(RTMPPublisher, BacksOffAndResetsOnAConfirmedPublish) {
  PublisherHarness h;
  // Connections now stay unopened until the test reports a transport state itself.
  h.script.autoReady = false;
  LogCapture log;
  h.publisher->start(6000);
  h.settle();
  std::vector<double> delays;
  for (int attempt = 1; attempt <= 7; ++attempt) {
    auto c = h.last();
    // An unreachable network is reported as waiting, which ends the attempt like any other loss:
    // the connection is cancelled and a timer armed.
    h.onQueue([&] { c->report(rtmp::TransportState::waiting, "Network is unreachable"); });
    h.settle();
    ASSERT_EQ(h.timers.size(), size_t(attempt));
    delays.push_back(h.timers.back().first);
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Retrying{attempt, "ağ bekleniyor: Network is unreachable"}));
    EXPECT_TRUE(c->cancelled);
    // Firing the newest timer opens the next connection, which h.last() returns in the next round.
    h.fire(h.timers.size() - 1);
    ASSERT_EQ(h.connections.size(), size_t(attempt + 1));
  }
  // The delay doubles from one second and is capped at 30: the sixth would be 32.
  EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));
  EXPECT_TRUE(log.contains("[yayın:t] ağ bekleniyor: Network is unreachable; 16 sn sonra yeniden denenecek"));
  // Attempts after the first keep the retrying state while connecting.
  EXPECT_EQ(std::count(h.states.begin(), h.states.end(), State(RTMPPublisher::Connecting{})), 1);

  // The eighth connection goes live; losing it starts again at one second and
  // counts as a reconnect.
  auto c = h.last();
  // The rest of the script still has its defaults, so the server answers each step and the publish
  // is confirmed.
  h.onQueue([&] { c->report(rtmp::TransportState::ready); });
  h.settle();
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  // Lets the publish stand for a while. One lost within its first second would count as refused
  // and not as a reconnect.
  h.clock.advance(5);
  // No data and the end flag: the server has closed its side.
  h.onQueue([&] { c->deliver({}, true); });
  h.settle();
  EXPECT_EQ(h.timers.back().first, 1);
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}));
  EXPECT_EQ(h.publisher->stats().reconnects, 1);

  // A start() during the back-off connects at once; the pending timer does
  // not open a second connection.
  const size_t connections = h.connections.size();
  h.publisher->start(6000);
  h.settle();
  EXPECT_EQ(h.connections.size(), connections + 1);
  // This timer was armed before start() and is now stale; acting on it would leave two connections
  // publishing the same key.
  h.fire(h.timers.size() - 1);
  EXPECT_EQ(h.connections.size(), connections + 1);
}

// Each row ends a live connection in a different way and expects a retry with its own reason, then
// a return to Live. Where the transport or the read gives a detail, it follows the reason after a
// colon.
TEST(RTMPPublisher, ReportsEveryKindOfLostConnection) {
  struct Case {
    const char* name;
    std::function<void(FakeConnection&)> lose;
    QString reason;
  };
  const std::vector<Case> cases = {
      {"failed", [](FakeConnection& c) { c.report(rtmp::TransportState::failed, "timed out"); },
       "bağlantı kurulamadı: timed out"},
      {"refused", [](FakeConnection& c) { c.report(rtmp::TransportState::refused, "Connection refused"); },
       "sunucu bağlantıyı reddetti: Connection refused"},
      {"cancelled", [](FakeConnection& c) { c.report(rtmp::TransportState::cancelled); }, "bağlantı kapandı"},
      {"read error", [](FakeConnection& c) { c.deliver({}, true, QString("reset")); }, "bağlantı koptu: reset"},
      {"end of stream", [](FakeConnection& c) { c.deliver({}, true); }, "sunucu bağlantıyı kapattı"},
      {"chunk reader limit",
       [](FakeConnection& c) { c.deliver(QByteArray::fromHex("060000004C4B400901000000")); },
       "mesaj çok büyük (5000000 bayt)"},
      {"chunk that cannot progress",
       [](FakeConnection& c) {
         // Cuts a 5000-byte message off after its 12-byte header and 4096 bytes of payload, so it
         // is still unfinished when the appended bytes arrive. The reader has to give up on them
         // rather than wait for more.
         c.deliver(rtmp::makeChunks(rtmp::kVideo, 6, 1, 0, QByteArray(5000, 'v')).left(12 + 4096) +
                   QByteArray::fromHex("4600000000006409") + QByteArray(100, 'w'));
       },
       "geçersiz chunk uzunluğu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherHarness h;
    h.publisher->start(6000);
    h.settle();
    auto conn = h.last();
    h.onQueue([&] { c.lose(*conn); });
    h.settle();
    ASSERT_EQ(h.timers.size(), 1u);
    // The clock has not moved since the publish went live, yet a first loss costs only a retry. A
    // second early drop by the server would be final, as a later test shows.
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Retrying{1, c.reason}));
    h.fire(0);
    EXPECT_EQ(h.connections.size(), 2u);
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Live{}));
  }
}

// Refusals that another attempt would not cure end in Failed, with no retry timer and the
// connection cancelled. The publish rows answer publish with an error status, the connect rows
// refuse connect, and the last row fails on the certificate before any RTMP is spoken.
TEST(RTMPPublisher, FailsForGoodWhenTheServerRefuses) {
  struct Case {
    const char* name;
    std::function<void(testing::ServerScript&)> script;
    QString text;
    std::optional<QString> untrusted;  // the connection reports this certificate failure
  };
  const std::vector<Case> cases = {
      {"bad name", [](auto& s) { s.publishStatus = "NetStream.Publish.BadName"; },
       "Yayın anahtarı geçersiz ya da zaten kullanımda", {}},
      {"denied", [](auto& s) { s.publishStatus = "NetStream.Publish.Denied"; }, "Yayın izni yok", {}},
      {"other publish status", [](auto& s) { s.publishStatus = "NetStream.Publish.Oops"; }, "Sunucu: x", {}},
      // Servers echo what was published; the key never reaches a status line or the log.
      {"description naming the key",
       [](auto& s) {
         // For a status without a text of its own the server's description is shown, as in the row
         // above. One that holds the key is left out, and the status code takes its place.
         s.publishStatus = "NetStream.Publish.Oops";
         s.publishDescription = "no room for live/STREAM-KEY";
       },
       "Sunucu hatası (NetStream.Publish.Oops)", {}},
      {"description naming the address",
       [](auto& s) {
         s.publishStatus = "NetStream.Publish.Oops";
         // The server's address in a description has the same effect as the key.
         s.publishDescription = "rtmp://example.com/live refused";
       },
       "Sunucu hatası (NetStream.Publish.Oops)", {}},
      {"connect failed", [](auto& s) { s.connectError = "NetConnection.Connect.Failed"; },
       "Sunucu hatası (NetConnection.Connect.Failed)", {}},
      {"connect rejected", [](auto& s) { s.connectError = "NetConnection.Connect.Rejected"; },
       "Sunucu yayını reddetti (anahtarı kontrol et)", {}},
      {"certificate not trusted", [](auto& s) { s.autoReady = false; },
       "Sunucunun sertifikası doğrulanamadı: self-signed certificate", "self-signed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherHarness h;
    c.script(h.script);
    LogCapture log;
    h.publisher->start(6000);
    h.settle();
    // Only the certificate row gets here with its connection still unopened, since it turned
    // autoReady off.
    if (c.untrusted) {
      auto conn = h.last();
      h.onQueue([&] { conn->report(rtmp::TransportState::untrusted, *c.untrusted); });
      h.settle();
    }
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Failed{c.text}));
    // A pending timer would mean the publisher still intends to try again.
    EXPECT_TRUE(h.timers.empty());
    EXPECT_TRUE(h.last()->cancelled);
    // The log carries the same text as the state.
    EXPECT_TRUE(log.contains("[yayın:t] " + c.text));
    // Stopping a failed publisher leaves it failed.
    h.publisher->stop();
    h.settle();
    EXPECT_EQ(h.states.back(), State(RTMPPublisher::Failed{c.text}));
  }
}

TEST(RTMPPublisher, ConnectErrorCodesAndStatusTexts) {
  // A rejection has a fixed text that ignores the description; the NetConnection code in the test
  // above gets the same one.
  EXPECT_EQ(RTMPPublisher::failureMessage("NetStream.Publish.Rejected", "d"), "Sunucu yayını reddetti (anahtarı kontrol et)");
  EXPECT_EQ(RTMPPublisher::failureMessage("X.Failed", ""), "Sunucu hatası (X.Failed)");
  // An "_error" for connect with no code reads as a rejection.
  PublisherHarness h;
  // Keeps the scripted server quiet on connect, so that the test can send the answer itself.
  h.script.answerConnect = false;
  h.publisher->start(6000);
  h.settle();
  auto c = h.last();
  // The 1 is the transaction id of connect, which ties the error to that command. The info object
  // has a level but no code.
  h.onQueue([&] { c->deliverCommand({"_error", 1, AMF0::Value::null(), AMF0::Value::object({{"level", "error"}})}); });
  h.settle();
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Failed{"Sunucu yayını reddetti (anahtarı kontrol et)"}));
}

// A server that drops the connection after publish without confirming it may have had a passing
// fault, so the first drop is retried. The second in a row is taken as a refusal of the key.
TEST(RTMPPublisher, GivesUpAfterTwoDropsBetweenPublishAndConfirmation) {
  PublisherHarness h;
  // An empty status means that publish gets no answer; together with closeOnPublish the connection
  // just ends.
  h.script.publishStatus = "";
  h.script.closeOnPublish = true;
  h.publisher->start(6000);
  h.settle();
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}));
  // The second attempt runs to its end inside fire(), so no settle() is needed before the checks.
  h.fire(0);
  EXPECT_EQ(h.connections.size(), 2u);
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Failed{"Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"}));
  // Still the one timer from the first drop; the second armed none.
  EXPECT_EQ(h.timers.size(), 1u);
  // Neither attempt reached Live, so nothing was there to reconnect.
  EXPECT_EQ(h.publisher->stats().reconnects, 0);
}

TEST(RTMPPublisher, APublishDroppedRightAfterItsConfirmationWasRefused) {
  // nginx's RTMP module confirms a publish that "deny publish" refuses and
  // closes the connection at once.
  PublisherHarness h;
  h.script.closeOnPublish = true;
  h.publisher->start(6000);
  h.settle();
  h.fire(0);
  // Live shows up twice because a confirmation is believed when it arrives; only the drop right
  // after it reveals the refusal.
  EXPECT_EQ(h.states, (std::vector<State>{RTMPPublisher::Connecting{}, RTMPPublisher::Live{},
                                          RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}, RTMPPublisher::Live{},
                                          RTMPPublisher::Failed{"Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"}}));
  EXPECT_EQ(h.connections.size(), 2u);
  // The clock never moved, so neither publish stood long enough for its loss to count as a
  // reconnect.
  EXPECT_EQ(h.publisher->stats().reconnects, 0);

  // A publish that stood for a second was live: its loss is a reconnect, and
  // the back-off starts again.
  PublisherHarness k;
  k.publisher->start(6000);
  k.settle();
  // Exactly one second is already enough to count as live.
  k.clock.advance(1.0);
  k.onQueue([&] { k.last()->deliver({}, true); });
  k.settle();
  EXPECT_EQ(k.states.back(), State(RTMPPublisher::Retrying{1, "sunucu bağlantıyı kapattı"}));
  EXPECT_EQ(k.publisher->stats().reconnects, 1);

  // After that, a server that confirms and drops every publish refuses it:
  // twice in a row is final, as for a destination never live.
  k.script.closeOnPublish = true;
  k.fire(k.timers.size() - 1);
  // The attempt number goes on from 1 to 2: a confirmation that is dropped at once does not reset
  // the back-off.
  EXPECT_EQ(k.states.back(), State(RTMPPublisher::Retrying{2, "sunucu bağlantıyı kapattı"}));
  k.fire(k.timers.size() - 1);
  EXPECT_EQ(k.states.back(), State(RTMPPublisher::Failed{"Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"}));
  // Only the loss of the publish that stood for a second is counted, not the two refused ones.
  EXPECT_EQ(k.publisher->stats().reconnects, 1);
}

// stop() reports Stopped at once but keeps the connection open for another 0.3 seconds, which
// gives the closing commands time to go out.
TEST(RTMPPublisher, StopUnpublishesAndClosesAMomentLater) {
  PublisherHarness h;
  h.script.streamId = 3;
  h.publisher->start(6000);
  h.settle();
  auto c = h.last();
  h.publisher->stop();
  h.settle();
  EXPECT_EQ(h.states.back(), State(RTMPPublisher::Stopped{}));
  // Guards the index below: with fewer than two commands the unsigned subtraction would wrap
  // around.
  ASSERT_GE(c->commands.size(), 2u);
  EXPECT_EQ(c->commands[c->commands.size() - 2], "FCUnpublish");
  // Five commands opened the publish and FCUnpublish was the sixth, so deleteStream has
  // transaction id 7. The last value is the stream id set above.
  EXPECT_EQ(AMF0::decode(c->messages.back().payload),
            (std::vector<AMF0::Value>{"deleteStream", 7, AMF0::Value::null(), 3}));
  // Cancelling already here could lose the two commands just written.
  EXPECT_FALSE(c->cancelled);
  ASSERT_EQ(h.timers.size(), 1u);
  EXPECT_DOUBLE_EQ(h.timers[0].first, 0.3);
  h.fire(0);
  EXPECT_TRUE(c->cancelled);
  const size_t states = h.states.size();
  // A second stop() must add neither another Stopped state nor another timer.
  h.publisher->stop();
  h.settle();
  EXPECT_EQ(h.states.size(), states);
  EXPECT_EQ(h.timers.size(), 1u);
}

}  // namespace
}  // namespace pellavo
