#include "platform/media/Player.h"

#include "platform/MediaClock.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "support/LogLine.h"

#include <QFileInfo>

#include <pthread.h>


namespace pellavo {

Player::Player(QString path, FrameHandler onFrame, Options options)
    : path_(std::move(path)), onFrame_(std::move(onFrame)), options_(options) {}

Player::~Player() { stop(); }

void Player::start() {
  std::lock_guard guard(lock_);
  if (thread_.joinable() || stopping_) return;
  thread_ = std::thread([this] { run(); });
}

void Player::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool Player::waitUntil(double due) {
  std::unique_lock guard(lock_);
  for (;;) {
    if (stopping_) return false;
    if (MediaClock::timeline() >= due) return true;
    MediaClock::waitUntil(wake_, guard, due);
  }
}

void Player::run() {
  pthread_setname_np(pthread_self(), "player");
  MediaClock::Waiter waiter(lock_, wake_);
  auto demuxer = Demuxer::open(path_);
  if (!demuxer) {
    logLine(QStringLiteral("[oynatıcı] açılamadı: %1 (%2)").arg(QFileInfo(path_).fileName(), demuxer.failure().detail));
    failed_ = true;
    return;
  }
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) {
    failed_ = true;
    return;
  }
  const StreamInfo stream = (*demuxer)->streams()[index];
  auto decoder = Decoder::create(stream);
  if (!decoder) {
    failed_ = true;
    return;
  }
  const double frameLength = stream.frameRate.num > 0 ? 1.0 / stream.frameRate.toDouble() : 1.0 / 30;

  double base = 0;           // timeline when the first picture was ready
  double passStart = 0;      // media-clock offset of the current pass
  double firstTime = -1;     // stream time of the first picture of the file
  double lastTime = 0;       // stream time of the last picture shown in this pass
  bool shownThisPass = false;
  DecodedOutput out;
  for (;;) {
    auto next = (*demuxer)->read();
    const bool end = !next || !next->has_value();
    if (!end && (*next)->stream != index) continue;
    out.clear();
    if (auto r = (*decoder)->decode(end ? nullptr : &(*next)->packet, out); !r) {
      failed_ = true;
      return;
    }
    for (const VideoFrame& frame : out.video) {
      if (firstTime < 0) {
        // Counted from the first picture, not from start(): opening the file
        // takes a while, and the first pictures would otherwise come in a burst.
        firstTime = frame.time;
        base = MediaClock::timeline();
      }
      if (!waitUntil(base + passStart + (frame.time - firstTime))) return;
      lastTime = frame.time;
      shownThisPass = true;
      onFrame_(frame.picture);
    }
    if (!end) continue;

    ++passes_;
    if (!options_.loop || !shownThisPass) {
      if (!shownThisPass) failed_ = true;
      return;
    }
    // The next pass starts one picture after the last one of this pass.
    passStart += (lastTime - firstTime) + frameLength;
    shownThisPass = false;
    if (!(*demuxer)->seek(0, index)) {
      failed_ = true;
      return;
    }
    (*decoder)->reset();
  }
}

}  // namespace pellavo
