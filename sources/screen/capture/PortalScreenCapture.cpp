/*
 * Opens screen casts through the desktop portal and serves their pictures. Each cast gets a number
 * that travels as the plan's displayID, by which grabbing, change checks and closing find it
 * again. A cast the user has just chosen is parked under its source's id until `open` claims it;
 * any other start goes to the portal with the source's token. One mutex guards the maps and is
 * released before callbacks run or the portal is called.
 */
#include "sources/screen/capture/PortalScreenCapture.h"

#include "support/LogLine.h"

namespace pellavo::screen {

PortalScreenCapture::PortalScreenCapture(QDBusConnection bus) : portal_(std::move(bus)) {}

// Ends the desktop's sessions; the PipeWire streams go afterwards, with the map's casts.
PortalScreenCapture::~PortalScreenCapture() {
  for (const auto& [key, cast] : casts_) portal_.close(cast->session);
}

std::optional<ShareableContent> PortalScreenCapture::content() {
  std::lock_guard hold(lock_);
  error_ = QStringLiteral("pencere listesi bu oturumda yok");
  return std::nullopt;
}

QString PortalScreenCapture::lastError() const {
  std::lock_guard hold(lock_);
  return error_;
}

// The shared pointer keeps the cast usable after the lock is released, even when `close` removes
// it from the map meanwhile.
std::shared_ptr<PortalScreenCapture::Cast> PortalScreenCapture::cast(const CapturePlan& plan) const {
  if (!plan.displayID) return nullptr;
  std::lock_guard hold(lock_);
  auto it = casts_.find(*plan.displayID);
  return it == casts_.end() ? nullptr : it->second;
}

std::optional<bool> PortalScreenCapture::fixedCursor(const CapturePlan& plan) const {
  std::shared_ptr<Cast> c = cast(plan);
  return c ? std::optional<bool>(c->cursor) : std::nullopt;
}

PixelBufferRef PortalScreenCapture::grab(const CapturePlan& plan, bool) {
  // The pointer is drawn in by the desktop or not at all: it was asked for once, when the cast began.
  std::shared_ptr<Cast> c = cast(plan);
  // A cast the desktop ended gives nothing more, so its last picture goes stale.
  return c && c->frames->ok() ? c->frames->latest().first : nullptr;
}

ScreenCapture::Change PortalScreenCapture::changeSince(const void* reader, const CapturePlan& plan, bool) {
  std::shared_ptr<Cast> c = cast(plan);
  if (!c) return Change::unknown;
  if (!c->frames->ok()) {
    // `exchange` returns the earlier value, so only the first reader to notice the end logs it.
    if (!c->ended.exchange(true)) logLine(QStringLiteral("[ekran] paylaşım bitti: ") + c->frames->error());
    return Change::unknown;
  }
  // The desktop sends a picture only when something changed.
  const uint64_t count = c->frames->latest().second;
  std::lock_guard hold(lock_);
  // A new reader starts at 0, so a cast without pictures counts as unchanged. When the count goes
  // from 4 to 5, the reader hears `changed` once.
  uint64_t& seen = seen_[reader];
  if (count == seen) return Change::unchanged;
  seen = count;
  return Change::changed;
}

void PortalScreenCapture::forget(const void* reader) {
  std::lock_guard hold(lock_);
  seen_.erase(reader);
}

// Needs at least one stream in the session, which a successful `select` guarantees. PipeWireFrames
// takes over the descriptor and connects before the lock is taken, so readers of other casts do
// not wait.
uint32_t PortalScreenCapture::keep(const PortalSession& session) {
  auto c = std::make_shared<Cast>();
  c->session = session.handle;
  c->size = session.streams.front().size;
  c->cursor = session.cursor;
  c->frames = std::make_unique<PipeWireFrames>(session.fd, session.streams.front().node);
  std::lock_guard hold(lock_);
  // Numbers count up and are not reused on closing, so the plan of a closed cast does not find a
  // newer one.
  const uint32_t key = next_++;
  casts_.emplace(key, std::move(c));
  return key;
}

// A size the portal did not give, or one with a side under 2, becomes 1920 x 1080; a 7680 x 4320
// cast is planned at 3840 x 2160.
CapturePlan PortalScreenCapture::planOf(uint32_t key) const {
  std::lock_guard hold(lock_);
  CapturePlan plan;
  plan.displayID = key;
  auto it = casts_.find(key);
  const QSize size = it != casts_.end() ? it->second->size : QSize();
  // The desktop's pixels are the cast's points; wider casts arrive reduced to this size.
  plan.size = captureSize(size.width() >= 2 && size.height() >= 2 ? QSizeF(size) : QSizeF(1920, 1080), 1.0);
  return plan;
}

void PortalScreenCapture::choose(Chosen done) {
  portal_.select(std::nullopt, [this, done = std::move(done)](std::optional<PortalSession> session,
                                                              ScreenCastPortal::Failure, QString why) {
    if (!session) {
      logLine(QStringLiteral("[ekran] portal: ") + why);
      done(std::nullopt, why);
      return;
    }
    const PortalStream& stream = session->streams.front();
    ScreenSource source;
    source.id = ScreenSource::newId();
    source.kind = stream.window ? ScreenSource::Kind::window : ScreenSource::Kind::display;
    source.name = stream.window ? QStringLiteral("Pencere") : QStringLiteral("Ekran");
    if (stream.size.width() > 0 && stream.size.height() > 0) {
      source.contentSize = QSizeF(stream.size);
      // A display is its own display; where a window lies the portal does not say.
      if (!stream.window) source.displaySize = QSizeF(stream.size);
    }
    source.portalToken = session->restoreToken;
    const uint32_t key = keep(*session);
    {
      std::lock_guard hold(lock_);
      // Parked before `done` runs, since the taker may start the source at once and `open` looks
      // here.
      chosen_[source.id] = key;
    }
    if (done(source, {})) return;
    // Nobody took it (the sheet closed while the desktop asked): the desktop stops sharing.
    bool unused = false;
    {
      std::lock_guard hold(lock_);
      // The erase tells whether the cast was still parked. If `open` has claimed it, a started
      // source uses it and it must stay open.
      unused = chosen_.erase(source.id) > 0;
    }
    if (unused) close(planOf(key));
  });
}

void PortalScreenCapture::open(const ScreenSource& source, Opened done) {
  std::optional<uint32_t> picked;
  {
    std::lock_guard hold(lock_);
    if (auto it = chosen_.find(source.id); it != chosen_.end()) {
      picked = it->second;
      // Claimed only once: a later start of the same source asks the portal for a new cast.
      chosen_.erase(it);
    }
  }
  if (picked) {
    done(planOf(*picked), {});
    return;
  }
  const QString id = source.id;
  portal_.select(source.portalToken, [this, id, done = std::move(done)](std::optional<PortalSession> session,
                                                                       ScreenCastPortal::Failure, QString why) {
    if (!session) {
      done(std::nullopt, why);
      return;
    }
    if (session->restoreToken && onToken) onToken(id, *session->restoreToken);
    done(planOf(keep(*session)), {});
  });
}

// Taking the cast out of the map first makes a second close a no-op. `c` holds it past the lock,
// so tearing down its stream, which waits for the loop thread, does not happen under the lock.
void PortalScreenCapture::close(const CapturePlan& plan) {
  if (!plan.displayID) return;
  std::shared_ptr<Cast> c;
  {
    std::lock_guard hold(lock_);
    auto it = casts_.find(*plan.displayID);
    if (it == casts_.end()) return;
    c = it->second;
    casts_.erase(it);
  }
  portal_.close(c->session);
}

}  // namespace pellavo::screen
