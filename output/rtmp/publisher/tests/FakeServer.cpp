/*
 * Stands in for the network under a publisher: a scripted transport that plays the server's side
 * of RTMP in memory, and a harness that owns the publisher and records what it does. Bytes the
 * publisher sends run at once through a small server, which parses handshake and commands and
 * queues scripted replies. Those replies, like state reports and send completions, go back through
 * posted work that is counted. The harness waits for that count to reach zero, so a test can look
 * at the results without sleeping.
 */
#include "FakeServer.h"

#include "output/rtmp/chunk/Handshake.h"
#include "test/support/TurkishTexts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pellavo::testing {

namespace {

// Work the fakes and the harness's timers posted and that has not run yet,
// over all of them. A count rather than round trips of the queue: work posts
// more work, and how much is queued when the test looks depends on the load.
std::mutex inFlightMutex;
std::condition_variable inFlightDone;
int inFlight = 0;  // guarded by inFlightMutex

// Counts one piece of posted work until it has run or been dropped unrun
// (a queue that ends drops its timers), so that a count never stays up.
struct InFlight {
  InFlight() {
    std::lock_guard lock(inFlightMutex);
    ++inFlight;
  }
  ~InFlight() {
    std::lock_guard lock(inFlightMutex);
    if (--inFlight == 0) inFlightDone.notify_all();
  }
  // A copy would lower the count twice for one raise.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// The token is made before the work is queued, so the count is already up when this returns. Work
// that posts more work raises the count before its own token goes, so the count cannot touch zero
// in between.
void postCounted(SerialQueue& queue, std::function<void()> work) {
  auto token = std::make_shared<InFlight>();
  queue.async([token = std::move(token), work = std::move(work)]() mutable {
    work();
    token.reset();
  });
}

}  // namespace

// The variable exists only so that the registration runs during static initialisation, before the
// tests start; gtest owns the environment afterwards.
[[maybe_unused]] static auto* const turkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);

// Callers capture a bare `this`; the `self` held beside their work keeps the fake alive until it
// has run.
void FakeConnection::post(std::function<void()> work) {
  postCounted(*queue_, [self = shared_from_this(), w = std::move(work)] { w(); });
}

void FakeConnection::start() {
  started = true;
  if (script_.autoReady) post([this] { report(rtmp::TransportState::ready); });
}

void FakeConnection::report(rtmp::TransportState state, const QString& error) {
  // A ready report still queued when the connection is cancelled is swallowed here.
  if (cancelled && state != rtmp::TransportState::cancelled) return;
  if (stateHandler_) stateHandler_(state, error);
}

void FakeConnection::receive(size_t, ReceiveHandler handler) {
  receiveHandler_ = std::move(handler);
  post([this] { pump(); });
}

void FakeConnection::deliver(QByteArray data, bool complete, std::optional<QString> error) {
  inbound_.emplace_back(std::move(data), complete, std::move(error));
  post([this] { pump(); });
}

// Hands over one delivery per receive(). Both receive() and deliver() post it, so whichever comes
// second makes the match, and the other finds nothing to do.
void FakeConnection::pump() {
  if (cancelled || !receiveHandler_ || inbound_.empty()) return;
  auto [data, complete, error] = std::move(inbound_.front());
  inbound_.pop_front();
  // Taken out before the call because the handler may call receive() again; clearing the field
  // afterwards would wipe the new handler.
  auto handler = std::move(receiveHandler_);
  receiveHandler_ = nullptr;
  handler(data, complete, error);
}

void FakeConnection::send(QByteArray data, SendCompletion done) {
  if (cancelled) {
    if (done) post([done] { done(QStringLiteral("cancelled")); });
    return;
  }
  written += data;
  outstanding_.emplace_back(data.size(), std::move(done));
  if (script_.autoComplete) post([this] { completeSends(); });
  feedServer(data);
}

// Completes the oldest sends first: a count of 2 completes two, 0 none, and a negative count goes
// on until nothing is outstanding. Each entry is removed before its callback, which may itself
// send and grow the queue.
void FakeConnection::completeSends(int count) {
  while (!outstanding_.empty() && count != 0) {
    auto done = std::move(outstanding_.front().second);
    outstanding_.pop_front();
    if (done) done(std::nullopt);
    if (count > 0) --count;
  }
}

int64_t FakeConnection::outstandingBytes() const {
  int64_t total = 0;
  for (const auto& [n, d] : outstanding_) total += n;
  return total;
}

void FakeConnection::cancel() {
  if (cancelled) return;
  cancelled = true;
  auto handler = stateHandler_;
  post([handler] {
    if (handler) handler(rtmp::TransportState::cancelled, {});
  });
}

void FakeConnection::deliverServerMessage(uint8_t type, uint32_t csid, uint32_t msid, const QByteArray& payload) {
  deliver(rtmp::makeServerChunks(type, csid, msid, payload));
}

void FakeConnection::deliverCommand(const std::vector<AMF0::Value>& values, uint32_t msid) {
  deliverServerMessage(rtmp::kCommand, 3, msid, AMF0::encode(values));
}

void FakeConnection::feedServer(const QByteArray& data) {
  serverIn_.append(data.constData(), static_cast<size_t>(data.size()));
  // Waits for the version byte plus the client's first block. The reply is built before consume()
  // because it reads that block from the buffer. The phases are tested one after another, so the
  // rest of the handshake and the first command may arrive in a single send.
  if (serverPhase_ == 0 && serverIn_.size() >= 1 + rtmp::kHandshakeSize && script_.answerHandshake) {
    const QByteArray reply = rtmp::makeS0S1S2(serverIn_.data() + 1);
    serverIn_.consume(1 + rtmp::kHandshakeSize);
    serverPhase_ = 1;
    deliver(reply);
  }
  if (serverPhase_ == 1 && serverIn_.size() >= rtmp::kHandshakeSize) {
    serverIn_.consume(rtmp::kHandshakeSize);
    serverPhase_ = 2;
  }
  if (serverPhase_ != 2) return;
  while (serverReader_.parse(serverIn_, [this](rtmp::Message& m) { onClientMessage(m); }) ==
         rtmp::ChunkReader::Step::progress) {
  }
}

void FakeConnection::onClientMessage(rtmp::Message& m) {
  messages.push_back(m);
  // Applied while the parse loop is running, so the very next chunk is read at the new size.
  if (m.type == rtmp::kSetChunkSize)
    serverReader_.setChunkSize(rtmp::readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())));
  if (m.type != rtmp::kCommand) return;
  const auto values = AMF0::decode(m.payload);
  if (values.empty() || !values[0].string()) return;
  const QString name = *values[0].string();
  commands.push_back(name);
  if (name == "connect") {
    if (!script_.connectError.isEmpty()) {
      deliverCommand({"_error", 1, AMF0::Value::null(),
                      AMF0::Value::object({{"level", "error"}, {"code", script_.connectError}})});
    } else if (script_.answerConnect) {
      deliverServerMessage(rtmp::kWindowAckSize, 2, 0, rtmp::u32Payload(2'500'000));
      deliverServerMessage(rtmp::kSetChunkSize, 2, 0, rtmp::u32Payload(4096));
      deliverCommand({"_result", 1, AMF0::Value::object({{"fmsVer", "FMS/3,0,1,123"}}),
                      AMF0::Value::object({{"code", "NetConnection.Connect.Success"}})});
    }
  } else if (name == "createStream" && script_.answerCreateStream) {
    // The 4 is a fixed transaction id, not copied from the request, so it suits only a client that
    // numbers createStream that way.
    deliverCommand({"_result", 4, AMF0::Value::null(), script_.streamId});
  } else if (name == "publish") {
    if (!script_.publishStatus.isEmpty())
      deliverCommand({"onStatus", 0, AMF0::Value::null(),
                      AMF0::Value::object({{"level", "status"}, {"code", script_.publishStatus}, {"description", script_.publishDescription}})},
                     1);
    // Queued behind the status, so the publisher sees its publish answered first and the close
    // second.
    if (script_.closeOnPublish) deliver({}, true);
  }
}

PublisherHarness::PublisherHarness(QString url, QString key, bool runTimers) {
  RTMPPublisher::Environment env;
  env.connect = [this](std::shared_ptr<SerialQueue> q, const rtmp::ConnectOptions& options) {
    auto c = std::make_shared<FakeConnection>(std::move(q), script, options);
    connections.push_back(c);
    return c;
  };
  // The delay is only recorded: with runTimers the work is posted immediately, otherwise it waits
  // for fire().
  env.after = [this, runTimers](SerialQueue& q, double seconds, std::function<void()> work) {
    timers.emplace_back(seconds, work);
    if (runTimers) postCounted(q, work);
  };
  // Deadlines never run by themselves, so a slow test cannot time out a reply; fireDeadline()
  // triggers one.
  env.deadline = [this](SerialQueue&, double seconds, std::function<void()> work) {
    deadlines.emplace_back(seconds, std::move(work));
  };
  publisher = RTMPPublisher::create("t", url, key, [this](const RTMPPublisher::State& s) { states.push_back(s); },
                                    std::move(env));
  if (publisher)
    publisher->setFeedback([this](LiveFeedback f) { feedback.push_back(f); });
}

PublisherHarness::~PublisherHarness() {
  // The callbacks given to the publisher point into this harness, so queued work is drained while
  // its members still exist.
  if (publisher) settle();
}

void PublisherHarness::settle() {
  // The publisher's own work on its queue is not counted: a round trip runs
  // what it has queued so far, and whatever that posts to a fake is waited
  // for, until a round trip finds nothing left in flight.
  for (;;) {
    publisher->queue().sync([] {});
    std::unique_lock lock(inFlightMutex);
    if (inFlight == 0) return;
    inFlightDone.wait(lock, [] { return inFlight == 0; });
  }
}

void PublisherHarness::fire(size_t index) {
  // Copied first, since the work may schedule another timer and move the list's elements. Entries
  // are not removed, so an index stays valid.
  auto work = timers.at(index).second;
  publisher->queue().sync([&] { work(); });
  settle();
}

void PublisherHarness::fireDeadline(size_t index) {
  auto work = deadlines.at(index).second;
  publisher->queue().sync([&] { work(); });
  settle();
}

std::shared_ptr<FakeConnection> PublisherHarness::last() const { return connections.empty() ? nullptr : connections.back(); }

}  // namespace pellavo::testing
