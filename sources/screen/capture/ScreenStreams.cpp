/*
 * Runs the captures of the picked sources. A start gets a plan from the back-end, which either
 * opens the source itself or lists the desktop's content on the ask_ queue; launch then builds a
 * ScreenStream, whose ScreenOutput polls the back-end on a queue of its own and submits or touches
 * pictures. One timer calls track, which adjusts size and pointer. streams_ and starting_ belong
 * to the main thread, so answers must be back there before they touch them; a plan crosses to an
 * output's queue under its lock.
 */
#include "sources/screen/capture/ScreenStreams.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "sources/screen/capture/ScreenSources.h"
#include "support/LogLine.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace pellavo::screen {

namespace {
// At most 30 pictures a second.
constexpr double kInterval = 1.0 / 30.0;

// Compares width × 4 bytes of each row, 7680 for a picture 1920 wide, so padding at the end of a
// row plays no part. Differing sizes return first, as the loop would otherwise read past the
// smaller picture.
bool samePicture(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}
}  // namespace

ScreenOutput::ScreenOutput(QString identifier, std::shared_ptr<ScreenCapture> capture,
                           std::function<void(const QString&, PixelBufferRef)> submit,
                           std::function<void(const QString&)> touch)
    : id(std::move(identifier)),
      capture_(std::move(capture)),
      submit_(std::move(submit)),
      touch_(std::move(touch)),
      q_(std::make_unique<SerialQueue>("screen-capture")) {}

ScreenOutput::~ScreenOutput() {
  // stop waits for a reading in progress, so the back-end gets no more calls for this output once
  // it has been told to forget it.
  stop();
  capture_->forget(this);
}

void ScreenOutput::start(const CapturePlan& plan, bool cursor) {
  // The plan is set first, so the first reading already uses it. A timer_ of 0 means none runs; a
  // second start keeps the running one. The extra reading at the end brings a picture without
  // waiting a whole interval of about 33 ms.
  setPlan(plan, cursor);
  q_->sync([this] {
    if (!timer_) timer_ = q_->every(kInterval, [this] { handle(); });
  });
  q_->async([this] { handle(); });
}

void ScreenOutput::setPlan(const CapturePlan& plan, bool cursor) {
  // handle copies both values on the queue while the main thread sets them here; the lock keeps
  // plan and pointer flag together as a pair. The next reading picks them up.
  std::lock_guard hold(lock_);
  plan_ = plan;
  cursor_ = cursor;
}

void ScreenOutput::stop() {
  // Runs on the queue, which does one job at a time, so timer_, last_ and delivered_ need no lock.
  // Clearing delivered_ makes a later start submit a picture even if the screen has not changed
  // since.
  q_->sync([this] {
    if (timer_) q_->cancel(timer_);
    timer_ = 0;
    last_.reset();
    delivered_ = false;
  });
}

void ScreenOutput::handle() {
  CapturePlan plan;
  bool cursor = true;
  {
    // Held only for the copy, so setPlan on the main thread does not wait for a grab.
    std::lock_guard hold(lock_);
    plan = plan_;
    cursor = cursor_;
  }
  // An unchanged picture only keeps the stored one fresh. Where the back-end
  // tracks damage nothing is read for it; elsewhere the pictures are compared.
  const ScreenCapture::Change change = capture_->changeSince(this, plan, cursor);
  // Until a picture has been submitted there is no stored one to touch, so even an unchanged
  // answer goes on to a grab.
  if (change == ScreenCapture::Change::unchanged && delivered_) {
    touch_(id);
    return;
  }
  PixelBufferRef frame = capture_->grab(plan, cursor);
  if (!frame) return;
  if (change == ScreenCapture::Change::unknown) {
    if (last_ && samePicture(*last_, *frame)) {
      touch_(id);
      return;
    }
    last_ = frame;
  }
  delivered_ = true;
  submit_(id, std::move(frame));
}

ScreenStreams::ScreenStreams(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      ask_(std::make_unique<SerialQueue>("screen-content")),
      alive_(std::make_shared<bool>(true)) {}

// Answers still on their way hold only a weak pointer to alive_. It expires when the members are
// destroyed after this body, so a late answer finds that out and leaves this object alone.
ScreenStreams::~ScreenStreams() {
  *alive_ = false;
  ask_.reset();
  streams_.clear();
}

const ScreenStream* ScreenStreams::stream(const QString& id) const {
  auto it = streams_.find(id);
  return it == streams_.end() ? nullptr : &it->second;
}

std::vector<QRectF> ScreenStreams::capturedAreas() const {
  std::vector<QRectF> areas;
  std::optional<ShareableContent> content;  // asked once, and only for a display capture
  for (const auto& [id, stream] : streams_) {
    if (stream.plan.windowID) {
      if (const std::optional<QRectF> frame = services_.capture->windowFrame(*stream.plan.windowID); frame && !frame->isEmpty())
        areas.push_back(*frame);
    } else if (stream.plan.displayID) {
      // An empty answer is not remembered: the next display capture asks again.
      if (!content) content = services_.capture->content();
      if (!content) continue;
      for (const ContentDisplay& d : content->displays)
        if (d.id == *stream.plan.displayID) areas.push_back(d.frame);
    }
  }
  return areas;
}

void ScreenStreams::sync(const QSet<QString>& wanted) {
  if (!services_.sources) return;
  for (const ScreenSource& s : services_.sources->sources()) {
    // A source whose start is still pending counts as not running; start itself turns the second
    // call away.
    if (wanted.contains(s.id) && !running(s.id))
      start(s);
    else if (!wanted.contains(s.id) && running(s.id))
      stop(s.id);
  }
}

void ScreenStreams::start(const ScreenSource& source) {
  if (running(source.id) || starting_.contains(source.id) || !services_.capture) return;
  const bool includeSelf = services_.sources && services_.sources->includeSelf();
  if (services_.sources && services_.sources->isSelf(source) && !includeSelf) {
    logLine(QStringLiteral("[ekran] Pellavo paylaşıma kapalı: ") + source.name);
    return;
  }
  starting_.insert(source.id);
  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<ScreenCapture> capture = services_.capture;
  if (capture->opensSources()) {
    capture->open(source, [this, alive, capture, source](std::optional<CapturePlan> plan, const QString& error) {
      // This object may be gone by the time the source is open. A plan that arrives then is closed
      // through the captured back-end, since no stream will ever exist to close it.
      if (!alive.lock()) {
        if (plan) capture->close(*plan);
        return;
      }
      starting_.remove(source.id);
      if (!plan) {
        if (services_.sources) services_.sources->setPermissionDenied();
        logLine(QStringLiteral("[ekran] başlatılamadı: ") + error);
        return;
      }
      launch(source, *plan);
    });
    return;
  }
  // The job holds the back-end by its own shared pointer and reads lastError right after the call
  // it belongs to. Only the results cross to the main thread, where alive is tested before this
  // object is used.
  ask_->async([this, alive, capture, source] {
    std::optional<ShareableContent> content = capture->content();
    const QString error = content ? QString() : capture->lastError();
    onMain([this, alive, source, content = std::move(content), error] {
      if (alive.lock()) finishStart(source, content, error);
    });
  });
}

void ScreenStreams::finishStart(const ScreenSource& source, std::optional<ShareableContent> content,
                                const QString& error) {
  // Cleared before the early returns, or a source that failed once could not be started again.
  starting_.remove(source.id);
  if (!content) {
    if (services_.sources) services_.sources->setPermissionDenied();
    logLine(QStringLiteral("[ekran] başlatılamadı: ") + error);
    return;
  }
  // Read afresh, because the setting may have changed while the desktop was being asked.
  const bool includeSelf = services_.sources && services_.sources->includeSelf();
  const std::optional<CapturePlan> plan =
      planCapture(source, *content, includeSelf, services_.ownBundleID, services_.capture->devicePixelRatio(),
                  QCoreApplication::applicationPid());
  if (!plan) {
    logLine(QStringLiteral("[ekran] kaynak bulunamadı: ") + source.name);
    return;
  }
  launch(source, *plan);
}

void ScreenStreams::launch(const ScreenSource& source, const CapturePlan& planned) {
  const CapturePlan* plan = &planned;
  // Attached before the output starts, so the record exists when the first picture reaches submit.
  if (services_.attach) services_.attach(source.id, plan->displayID, plan->windowID);
  // A cast whose pointer the desktop fixed shows it as the desktop draws it; the flag says what the pictures show.
  const bool cursor = services_.capture->fixedCursor(*plan).value_or(isFrontmost(source));
  ScreenStream stream{source.id, source, *plan, cursor,
                      std::make_unique<ScreenOutput>(source.id, services_.capture, services_.submit, services_.touch)};
  stream.output->start(stream.plan, stream.cursor);
  streams_.emplace(source.id, std::move(stream));
  logLine(QStringLiteral("[ekran] yakalanıyor: %1 %2×%3").arg(source.name).arg(plan->size.width()).arg(plan->size.height()));
  // One timer serves all captures; track drops it when none is left, and the next launch makes a
  // new one.
  if (!tracker_) {
    tracker_ = std::make_unique<QTimer>();
    tracker_->setInterval(500);
    connect(tracker_.get(), &QTimer::timeout, this, &ScreenStreams::track);
    tracker_->start();
  }
  // Emitted last, so receivers already find the stream in streams_.
  emit started(source.id);
}

void ScreenStreams::stop(const QString& id) {
  auto it = streams_.find(id);
  if (it == streams_.end()) return;
  // The guard's record and the last stored picture stay.
  const CapturePlan plan = it->second.plan;
  // Destroying the stream waits for its last reading, so the back-end closes the source only when
  // this output no longer reads it. The plan was copied because it goes away with the stream.
  streams_.erase(it);
  if (services_.capture->opensSources()) services_.capture->close(plan);
}

void ScreenStreams::restartForIncludeSelf() {
  // A desktop cast shows what the desktop sends; restarting it would only ask the user again.
  if (services_.capture && services_.capture->opensSources()) return;
  // Collected as copies first: stop erases from streams_, which would break the loop, and destroys
  // the stream's own source. When the setting has just been turned off, start refuses the studio's
  // windows, so for them only the stop takes effect.
  std::vector<ScreenSource> restart;
  for (const auto& [id, stream] : streams_) {
    const bool self = services_.sources && services_.sources->isSelf(stream.source);
    if (stream.source.kind == ScreenSource::Kind::display || self) restart.push_back(stream.source);
  }
  for (const ScreenSource& s : restart) {
    stop(s.id);
    start(s);
  }
}

}  // namespace pellavo::screen

namespace pellavo::screen {

bool ScreenStreams::isFrontmost(const ScreenSource& source) const {
  if (source.kind == ScreenSource::Kind::display) return true;
  const std::optional<std::optional<QString>> front =
      services_.capture ? services_.capture->frontmost() : std::nullopt;
  // The answer is optional twice over: there may be none at all, or one that names no program. In
  // both cases only a source without a bundleID counts as in front.
  if (front && *front) return source.bundleID == **front;
  return !source.bundleID;
}

void ScreenStreams::track() {
  if (streams_.empty()) {
    tracker_.reset();
    return;
  }
  std::vector<ScreenSource> restart;
  for (auto& [id, stream] : streams_) {
    QSize size = stream.plan.size;
    bool cursor = true;
    if (stream.source.kind != ScreenSource::Kind::display && stream.plan.windowID) {
      const std::optional<QRectF> frame = services_.capture->windowFrame(*stream.plan.windowID);
      // The window is gone or empty. A program capture is started anew after the loop; a window
      // capture keeps its stream and last plan and is looked at again on the next pass.
      if (!frame || frame->isEmpty()) {
        if (stream.source.kind == ScreenSource::Kind::app) restart.push_back(stream.source);
        continue;
      }
      // From 800×600, a window of 802×601 differs by 3 and is ignored, one of 802×602 differs by 4
      // and is taken. The comparison is with the size in use, not the last one seen, so slow
      // resizing adds up and is followed.
      const QSize wanted = captureSize(frame->size(), services_.capture->devicePixelRatio());
      // Small movements of a window's edges cause no churn.
      if (std::abs(wanted.width() - size.width()) + std::abs(wanted.height() - size.height()) >= 4) size = wanted;
      cursor = isFrontmost(stream.source);
    }
    // The desktop neither says which program is in front nor switches the pointer of a running cast.
    if (const std::optional<bool> fixed = services_.capture->fixedCursor(stream.plan)) cursor = *fixed;
    if (size == stream.plan.size && cursor == stream.cursor) continue;
    // The stream's copy is updated along with the output's, as the next pass compares against it.
    stream.plan.size = size;
    stream.cursor = cursor;
    stream.output->setPlan(stream.plan, cursor);
  }
  // Done after the loop because stop erases from streams_.
  for (const ScreenSource& s : restart) {
    stop(s.id);
    start(s);
  }
}

}  // namespace pellavo::screen
