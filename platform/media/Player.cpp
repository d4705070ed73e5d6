#include "platform/media/Player.h"

#include "platform/MediaClock.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "support/LogLine.h"

#include <QFileInfo>

#include <pthread.h>


namespace pellavo {

Player::Player(QString path, TimedFrameHandler onFrame, Options options)
    : path_(std::move(path)), onFrame_(std::move(onFrame)), options_(options) {}

Player::Player(QString path, FrameHandler onFrame, Options options)
    : Player(std::move(path), TimedFrameHandler([onFrame = std::move(onFrame)](const PixelBufferRef& picture, double) {
               onFrame(picture);
             }),
             options) {}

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
  // A resume: the seek lands on the key picture before startAt, and the
  // pictures up to it are skipped (half a picture of tolerance for rounding).
  double skipBefore = 0;
  if (options_.startAt > 0 && (*demuxer)->seek(options_.startAt, index)) skipBefore = options_.startAt - frameLength / 2;

  double base = 0;           // timeline when the first picture was ready
  double passStart = 0;      // media-clock offset of the current pass
  double firstTime = -1;     // stream time of the first picture shown in this pass
  double lastTime = 0;       // stream time of the last picture shown in this pass
  bool shownThisPass = false;
  bool clockStarted = false;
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
      if (frame.time < skipBefore) continue;
      if (firstTime < 0) {
        firstTime = frame.time;
        if (!clockStarted) {
          // Counted from the first picture, not from start(): opening the file
          // takes a while, and the first pictures would otherwise come in a burst.
          clockStarted = true;
          base = MediaClock::timeline();
        }
      }
      if (!waitUntil(base + passStart + (frame.time - firstTime))) return;
      lastTime = frame.time;
      shownThisPass = true;
      onFrame_(frame.picture, frame.time);
    }
    if (!end) continue;

    ++passes_;
    // A resume point past the last picture only skips to the next pass.
    const bool resumedPastEnd = !shownThisPass && skipBefore > 0 && options_.loop;
    if (!resumedPastEnd && (!options_.loop || !shownThisPass)) {
      if (!shownThisPass) failed_ = true;
      return;
    }
    skipBefore = 0;
    // The next pass starts one picture after the last one of this pass.
    if (shownThisPass) passStart += (lastTime - firstTime) + frameLength;
    firstTime = -1;
    shownThisPass = false;
    if (!(*demuxer)->seek(0, index)) {
      failed_ = true;
      return;
    }
    (*decoder)->reset();
  }
}

}  // namespace pellavo
