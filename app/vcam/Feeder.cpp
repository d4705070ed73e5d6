#include "app/vcam/Feeder.h"

#include "camera-extension/PacketSocket.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "support/LogLine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace pellavo {

using namespace camera;

struct Feeder::Binding {
  ~Binding() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  std::shared_ptr<SinkMemory> memory;
  // Guarded by the feeder's lock: read on the main thread, written on the queue.
  std::optional<bool> watched;
  std::optional<message::Outputs> outputs;
  // Queue only.
  int inFlight = -1;      // sent, not yet acknowledged
  int helperHolds = -1;   // the helper's newest picture: not to be overwritten
  bool closed = false;
};

Feeder::Feeder(FrameStore& store) : store_(store) {}

Feeder::~Feeder() {
  queue_.sync([this] {
    if (timer_) queue_.cancel(timer_);
    timer_ = 0;
  });
}

Result<Feeder::Helper> Feeder::connect(const QString& socketPath, bool bind, double seconds, const QString& onlyVersion) {
  auto fail = [](const char* detail) { return makeFailure(QString(), QStringLiteral("vcam"), QString::fromUtf8(detail)); };
  const int fd = connectTo(socketPath);
  if (fd < 0) return fail("nothing answers");
  auto binding = std::make_shared<Binding>();
  binding->fd = fd;
  if (!peerIsOwnUser(fd)) return fail("the socket belongs to another user");
  // The helper greets with hello, clnt and out at once.
  Helper helper;
  bool greeted = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!(greeted && helper.outputs && binding->watched)) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !waitReadable(fd, left)) break;
    bool closed = false;
    auto packet = receivePacket(fd, &closed);
    if (!packet) {
      if (closed) break;
      continue;
    }
    closeAll(packet->fds);
    const auto m = parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
    if (!m) continue;
    if (auto* hello = std::get_if<message::Hello>(&*m)) {
      helper.hello = *hello;
      greeted = true;
    } else if (auto* out = std::get_if<message::Outputs>(&*m)) {
      helper.outputs = *out;
    } else if (auto* clients = std::get_if<message::Clients>(&*m)) {
      binding->watched = clients->watched;
    }
  }
  if (!greeted) return fail("no greeting");
  if (helper.hello.uuid != QLatin1String(kDeviceUuid)) return fail("another camera answers");
  if (!bind || (!onlyVersion.isEmpty() && helper.hello.version != onlyVersion)) return helper;

  auto memory = SinkMemory::create();
  if (!memory) return memory.failure();
  binding->memory = *memory;
  binding->outputs = helper.outputs;
  if (!sendPacket(fd, encodeMessage(standardLayout()), binding->memory->fd())) return fail("memory not sent");
  {
    std::lock_guard guard(lock_);
    binding_ = binding;  // an earlier binding closes with its last reference
  }
  logLine(QStringLiteral("[vcam] sanal kameraya bağlanıldı (yardımcı %1, pid %2)").arg(helper.hello.version).arg(helper.hello.pid));
  return helper;
}

void Feeder::unbind() {
  std::shared_ptr<Binding> old;
  {
    std::lock_guard guard(lock_);
    old = std::move(binding_);
  }
  if (!old) return;
  queue_.sync([&old] {
    sendPacket(old->fd, encodeMessage(message::Stop{}));
    // Closing with the helper's acknowledgements unread resets the
    // connection, and a helper that reads no further than the reset loses
    // what it has not read yet: the still, "closed" and "stop". So say no
    // more and read until it hangs up (or a second passes).
    shutdown(old->fd, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (bool closed = false; !closed;) {
      const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !waitReadable(old->fd, left)) break;
      if (auto packet = receivePacket(old->fd, &closed)) closeAll(packet->fds);
    }
  });
}

bool Feeder::bound() const {
  std::lock_guard guard(lock_);
  return binding_ != nullptr;
}

bool Feeder::requestQuit(const QString& socketPath) {
  const int fd = connectTo(socketPath);
  if (fd < 0) return false;
  const bool sent = peerIsOwnUser(fd) && sendPacket(fd, encodeMessage(message::Quit{"1"}));
  // Closing with its greeting unread would reset the connection before the
  // helper reads "quit"; so read until the helper hangs up (or a second passes).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (bool closed = false; sent && !closed;) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !waitReadable(fd, left)) break;
    if (auto packet = receivePacket(fd, &closed)) closeAll(packet->fds);
  }
  close(fd);
  return sent;
}

std::optional<bool> Feeder::clientWatching() const {
  std::lock_guard guard(lock_);
  return binding_ ? binding_->watched : std::nullopt;
}

std::optional<message::Outputs> Feeder::outputs() const {
  std::lock_guard guard(lock_);
  return binding_ ? binding_->outputs : std::nullopt;
}

void Feeder::setOnClosed(std::function<void()> onClosed) {
  std::lock_guard guard(lock_);
  onClosed_ = std::move(onClosed);
}

void Feeder::setOnOutputs(std::function<void(message::Outputs)> onOutputs) {
  std::lock_guard guard(lock_);
  onOutputs_ = std::move(onOutputs);
}

void Feeder::startTimer() {
  queue_.sync([this] {
    if (timer_ || stopped_) return;
    timer_ = queue_.every(kFullInterval, [this] { sendFrame(); });
    queue_.async([this] { sendFrame(); });  // the first tick now
  });
}

void Feeder::stop() {
  queue_.sync([this] {
    stopped_ = true;
    if (timer_) queue_.cancel(timer_);
    timer_ = 0;
  });
}

bool Feeder::fullRate() {
  return queue_.sync([this] { return watchedNow_; });
}

int Feeder::framesSent() const { return const_cast<SerialQueue&>(queue_).sync([this] { return framesSent_; }); }

void Feeder::drain(const std::shared_ptr<Binding>& binding) {
  for (;;) {
    bool closed = false;
    auto packet = receivePacket(binding->fd, &closed);
    if (!packet) {
      if (!closed) return;
      binding->closed = true;
      std::function<void()> onClosed;
      {
        std::lock_guard guard(lock_);
        if (binding_ == binding) binding_.reset();
        onClosed = onClosed_;
      }
      logLine("[vcam] yardımcıyla bağlantı kapandı");
      if (onClosed) onClosed();
      return;
    }
    closeAll(packet->fds);
    const auto m = parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
    if (!m) continue;
    if (auto* ack = std::get_if<message::Ack>(&*m)) {
      if (ack->slot == binding->inFlight) {
        binding->helperHolds = ack->slot;
        binding->inFlight = -1;
      }
    } else if (auto* clients = std::get_if<message::Clients>(&*m)) {
      std::lock_guard guard(lock_);
      binding->watched = clients->watched;
    } else if (auto* out = std::get_if<message::Outputs>(&*m)) {
      std::function<void(message::Outputs)> onOutputs;
      {
        std::lock_guard guard(lock_);
        binding->outputs = *out;
        onOutputs = onOutputs_;
      }
      if (onOutputs) onOutputs(*out);
    }
  }
}

void Feeder::retime() {
  const double now = MediaClock::now();
  // The idle timer's ticks are kRecheck apart by their deadlines, but one that
  // comes less late than the tick before it is a little nearer: skipped, it
  // would leave a new watcher on two pictures a second for another tick.
  if (watchedNow_ && now - checkedAt_ < kRecheck) return;
  checkedAt_ = now;
  // Only a clear "nobody" slows down: no answer counts as watched.
  const bool watched = clientWatching() != std::optional<bool>(false);
  if (watched == watchedNow_) return;
  watchedNow_ = watched;
  if (!timer_ || stopped_) return;
  queue_.cancel(timer_);
  timer_ = queue_.every(watched ? kFullInterval : kIdleInterval, [this] { sendFrame(); });
}

bool Feeder::sendClosingStill(const uint8_t* still, int stride) {
  return queue_.sync([&] {
    std::shared_ptr<Binding> binding;
    {
      std::lock_guard guard(lock_);
      binding = binding_;
    }
    if (!binding || binding->closed || !still || stride < kStride) return false;
    // Neither the slot the helper shows nor the one it has yet to take.
    int slot = 0;
    while (slot == binding->helperHolds || slot == binding->inFlight) ++slot;
    uint8_t* out = binding->memory->writableSlot(slot);
    for (int y = 0; y < kHeight; ++y) std::memcpy(out + size_t(y) * kStride, still + size_t(y) * size_t(stride), size_t(kStride));
    return sendPacket(binding->fd, encodeMessage(message::Frame{slot, MediaClock::now(), kWidth, kHeight, kStride})) &&
           sendPacket(binding->fd, encodeMessage(message::Closed{}));
  });
}

void Feeder::sendFrame() {
  if (stopped_) return;  // a tick queued before stop()
  std::shared_ptr<Binding> binding;
  {
    std::lock_guard guard(lock_);
    binding = binding_;
  }
  if (binding) drain(binding);
  retime();
  if (!binding || binding->closed) return;
  const auto frame = store_.latest(sourceid::vcam);
  if (!frame || !frame->buffer) return;
  const double now = MediaClock::now();
  if (!(now - frame->time < kFresh)) return;
  if (binding->inFlight >= 0) return;  // the helper's queue holds one picture already
  const PixelBuffer& picture = *frame->buffer;
  if (picture.width() != kWidth || picture.height() != kHeight || picture.format() != PixelFormat::bgra) return;
  int slot = 0;
  while (slot == binding->helperHolds) ++slot;
  uint8_t* out = binding->memory->writableSlot(slot);
  for (int y = 0; y < kHeight; ++y) std::memcpy(out + size_t(y) * kStride, picture.row(y), size_t(kStride));
  if (!sendPacket(binding->fd, encodeMessage(message::Frame{slot, now, kWidth, kHeight, kStride}))) return;
  binding->inFlight = slot;
  ++framesSent_;
}

}  // namespace pellavo
