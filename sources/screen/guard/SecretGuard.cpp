// The guard's settings, known values, warm-up, per-source state and scheduling.

#include "sources/screen/guard/SecretGuard.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/keychain/Keychain.h"
#include "sources/screen/scanner/ScannerText.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>

#include <algorithm>

namespace pellavo {

// Defined here, where SerialQueue is a complete type, as destroying the queues held by unique_ptr
// requires.
SecretGuard::Source::Source() = default;
SecretGuard::Source::~Source() = default;

// The settings and the store are kept as bare pointers, so both must outlive the guard built from
// these services.
SecretGuard::Services SecretGuard::studioServices(Defaults& defaults, QStringList secretAccounts,
                                                  std::shared_ptr<WindowList> windows, FrameStore& store) {
  Services s;
  s.defaults = &defaults;
  s.store = &store;
  s.keychain = [](const QString& account) { return keychainRead(account); };
  s.recognize = [](const PixelBufferRef& frame, std::optional<RectF> region) {
    return SecretScanner::recognize(frame, region, true);
  };
  s.recognizerAvailable = [] { return SecretScanner::recognizerAvailable(); };
  s.windows = std::move(windows);
  s.secretAccounts = std::move(secretAccounts);
  return s;
}

SecretGuard::SecretGuard(Services services) : services_(std::move(services)) {
  if (!services_.windows) services_.windows = std::make_shared<WindowList>();
  if (!services_.recognizerAvailable) services_.recognizerAvailable = [] { return true; };
  // Dereferenced at once: the settings must be set, while a missing window list or recogniser
  // check has just been filled in.
  Defaults& d = *services_.defaults;
  on = readSetting(d, keys::secretGuardEnabled);
  hard = readSetting(d, keys::secretGuardStrict);
  list = readSetting(d, keys::secretGuardWords);
  managers = passwordManagerClasses();
  // A stored list replaces the built-in classes altogether, even when it is empty. Names are
  // lowered because the built-in ones are lower case.
  if (std::optional<QStringList> stored = findSetting(d, keys::secretGuardManagers)) {
    managers.clear();
    for (const QString& name : *stored)
      if (!name.trimmed().isEmpty()) managers.insert(name.trimmed().toLower());
  }
  refreshKnown();
}

SecretGuard::~SecretGuard() { close(); }

// Sets closing_ and moves the queues out in one hold of the lock. submit, warmUp and
// showBetweenPasses test the flag under that lock before they create a queue, so none appears
// afterwards.
void SecretGuard::close() {
  // A second close (the destructor after the quit's) waits for the first to have ended the passes.
  std::lock_guard closing(closeLock_);
  std::vector<std::unique_ptr<SerialQueue>> queues;
  {
    std::lock_guard hold(lock);
    closing_ = true;
    queues.push_back(std::move(warmQueue_));
    for (auto& [id, source] : sources) {
      queues.push_back(std::move(source->queue));
      queues.push_back(std::move(source->followQueue));
    }
  }
  // Outside the lock: the work still queued takes it, finds no queue and ends.
  queues.clear();
}

// Callers hold `lock`. Each state sits behind its own unique_ptr, so the references that queued
// work carries stay valid when other sources are added.
SecretGuard::Source& SecretGuard::sourceFor(const QString& id) {
  std::unique_ptr<Source>& slot = sources[id];
  if (!slot) slot = std::make_unique<Source>();
  return *slot;
}

void SecretGuard::removeSource(const QString& id) { sources.erase(id); }

void SecretGuard::attach(const QString& id, const GuardContext& context) {
  {
    std::lock_guard hold(lock);
    sourceFor(id).context = context;
  }
  warmUp();
}

void SecretGuard::setEnabled(bool value) {
  {
    std::lock_guard hold(lock);
    on = value;
    // A new generation makes the next reading pass drop its stored lines and read the whole
    // picture, and stops follow from drawing with masks found under the old settings.
    ++generation;
  }
  (void)writeSetting(*services_.defaults, keys::secretGuardEnabled, value);
  if (value) warmUp();
  rescanAll();
}

void SecretGuard::setStrict(bool value) {
  {
    std::lock_guard hold(lock);
    hard = value;
    ++generation;
  }
  (void)writeSetting(*services_.defaults, keys::secretGuardStrict, value);
  rescanAll();
}

void SecretGuard::setWords(const QStringList& words) {
  QStringList kept;
  for (const QString& w : words) {
    const QString t = w.trimmed();
    if (scanner::charCount(t) >= 4) kept << t;
  }
  {
    std::lock_guard hold(lock);
    list = kept;
  }
  (void)writeSetting(*services_.defaults, keys::secretGuardWords, kept);
  // Raises the generation as well, so no step is needed here. It must precede the rescan, or the
  // new pass could still detect with the old values.
  refreshKnown();
  rescanAll();
}

// Not saved, unlike the other settings. submit treats it as guarding even when the guard is
// switched off.
void SecretGuard::setBlurAll(bool value) {
  {
    std::lock_guard hold(lock);
    all = value;
    ++generation;
  }
  rescanAll();
}

// Rebuilds the values to search for from the user's words and the keychain. The keychain is read
// without the lock, so a slow read does not hold up the passes. The new list and its generation
// are published in one hold, so a pass never sees one without the other.
void SecretGuard::refreshKnown() {
  QStringList work;
  {
    std::lock_guard hold(lock);
    work = list;
  }
  if (services_.keychain) {
    for (const QString& account : services_.secretAccounts) {
      const std::optional<QString> value = services_.keychain(account);
      // Stricter than for words: a stored secret needs 8 UTF-16 units, a word 4 characters.
      if (value && value->size() >= 8) work << *value;
    }
  }
  QStringList result;
  for (const QString& entry : work) {
    const QString normal = SecretScanner::normalize(entry);
    // Compared after normalising, so two entries that differ only in what normalising removes are
    // kept once.
    if (scanner::charCount(normal) >= 4 && !result.contains(normal)) result << normal;
  }
  std::lock_guard hold(lock);
  known = result;
  ++generation;
}

// Can be called repeatedly: it does nothing once warm, while warming or after close.
void SecretGuard::warmUp() {
  std::lock_guard hold(lock);
  if (warm || warming || closing_) return;
  warming = true;
  if (!warmQueue_) warmQueue_ = std::make_unique<SerialQueue>("secret-guard-warmup");
  warmQueue_->async([this] { runWarmUp(); });
}

void SecretGuard::runWarmUp() {
  // A blank picture loads the recogniser before the first shared frame needs it.
  if (PixelBufferRef blank = PixelBuffer::make(640, 360, PixelFormat::bgra)) {
    blank->clear();
    if (services_.recognize) (void)services_.recognize(blank, std::nullopt);
  }
  {
    std::lock_guard hold(lock);
    // Set even when no blank picture could be made; otherwise process would go on blurring every
    // frame whole.
    warm = true;
    warming = false;
  }
  // Frames processed before this were blurred whole, so the last one of each source goes through
  // again.
  rescanAll();
}

// Sends the last frame of each source through submit again, so that a still screen also follows a
// changed setting. The frames are copied out first because submit takes the lock itself.
void SecretGuard::rescanAll() {
  std::vector<std::pair<QString, PixelBufferRef>> frames;
  {
    std::lock_guard hold(lock);
    for (const auto& [id, source] : sources)
      if (source->last) frames.push_back({id, source->last});
  }
  for (auto& [id, frame] : frames) submit(id, frame);
  // The guard may be gone by the time the main thread runs this, hence the guarded pointer.
  onMain([self = QPointer<SecretGuard>(this)] {
    if (self) emit self->changed();
  });
}

// Entry point for captured frames. Unguarded, a frame goes straight to the store. Guarded, it
// becomes the pending frame of the analysing queue, and if a pass is running or resting it is also
// drawn with the masks of the last finished pass.
void SecretGuard::submit(const QString& id, PixelBufferRef frame) {
  if (!frame) return;
  Source* source = nullptr;
  bool guarding = false;
  {
    std::lock_guard hold(lock);
    // The quit has released the recognisers: nothing is scanned, or shown unscanned, any more.
    if (closing_) return;
    source = &sourceFor(id);
    source->last = frame;
    guarding = on || all;
    if (!guarding && (!source->masks.empty() || !source->hashes.empty())) {
      // Without hashes, the first pass after guarding resumes counts every tile as changed and
      // reads the whole picture.
      source->hashes.clear();
      source->lines.clear();
      source->masks.clear();
      source->windows.clear();
    }
  }
  if (!guarding) {
    {
      std::lock_guard hold(lock);
      // From here the store holds an unguarded picture, which keepFresh must not prolong.
      source->guardedOnAir = false;
    }
    services_.store->put(std::move(frame), id);
    return;
  }
  bool waiting = false;
  int64_t number = 0;
  {
    std::lock_guard hold(lock);
    if (closing_) return;
    number = ++source->submitted;
    // Only the newest frame waits: if 5, 6 and 7 arrive during the pass over 4, the next pass
    // takes 7.
    source->pending = frame;
    source->pendingNumber = number;
    waiting = source->busy;
    if (!waiting) {
      // Keeps a single drain run per source; later frames find it set and only replace the pending
      // one.
      source->busy = true;
      if (!source->queue) source->queue = std::make_unique<SerialQueue>("secret-guard");
      // Under the lock, so that the queue cannot go meanwhile.
      source->queue->async([this, id, source] { drain(id, *source); });
    }
  }
  // The screen is still being captured: the picture on air stays fresh until
  // the guard's picture of this one replaces it, however long a loaded
  // machine takes to draw that, or the shared screen blanks meanwhile.
  keepFresh(id, *source);
  if (waiting) showBetweenPasses(id, *source, std::move(frame), number);
}

// Runs on the source's own queue until nothing is pending. `busy` is cleared in the same hold that
// finds no frame, so a frame submitted right after starts a new run instead of being stranded.
void SecretGuard::drain(const QString& id, Source& source) {
  for (;;) {
    PixelBufferRef frame;
    int64_t number = 0;
    {
      std::lock_guard hold(lock);
      // No queue: the guard is going away and takes its queues with it.
      if (!source.pending || !source.queue) {
        source.busy = false;
        return;
      }
      const double rest = source.restUntil - MediaClock::now();
      if (rest > 0) {
        // Still busy: the frames that come meanwhile only replace the pending
        // one. Scheduled under the lock, so that the queue cannot go meanwhile.
        source.queue->after(rest, [this, id, &source] { drain(id, source); });
        return;
      }
      frame = std::move(source.pending);
      number = source.pendingNumber;
      source.pending.reset();
    }
    const double start = MediaClock::now();
    PixelBufferRef out = process(source, frame, true);
    const double end = MediaClock::now();
    PixelBufferRef newest;
    int64_t newestNumber = 0, pass = 0;
    {
      std::lock_guard hold(lock);
      // Rests as long as the pass took, up to the limit: after a pass of 0.08 s the next waits
      // 0.08 s if the limit allows, which leaves about half the time free.
      source.restUntil = end + std::min(end - start, kLongestRest);
      Source::Shown shown;
      // Everything follow needs is replaced in one hold, so it cannot mix the masks of one pass
      // with the hashes of another. The growth of the earlier masks is dropped with the old
      // record.
      shown.pass = pass = (source.shown ? source.shown->pass : 0) + 1;
      shown.width = source.width;
      shown.height = source.height;
      shown.generation = source.generation;
      // Only the blurred-whole route leaves no tile hashes behind.
      shown.whole = source.hashes.empty();
      shown.hashes = source.hashes;
      shown.masks = source.masks;
      source.shown = std::move(shown);
      if (source.submitted > number) {
        newest = source.last;
        newestNumber = source.submitted;
      }
    }
    if (out) store(id, source, std::move(out), number, pass);
    // Newer frames were shown with the masks of the pass before: the newest
    // is drawn again with this pass's.
    if (newest) showBetweenPasses(id, source, std::move(newest), newestNumber);
  }
}

// Keeps one waiting frame, the latest, and draws on a second queue, so that pictures still go out
// while the first is busy analysing.
void SecretGuard::showBetweenPasses(const QString& id, Source& source, PixelBufferRef frame, int64_t number) {
  {
    std::lock_guard hold(lock);
    source.followPending = std::move(frame);
    source.followNumber = number;
    if (source.following || closing_) return;
    source.following = true;
    if (!source.followQueue) source.followQueue = std::make_unique<SerialQueue>("secret-guard-follow");
    source.followQueue->async([this, id, &source] { drainFollow(id, source); });
  }
}

void SecretGuard::drainFollow(const QString& id, Source& source) {
  for (;;) {
    PixelBufferRef frame;
    int64_t number = 0;
    {
      std::lock_guard hold(lock);
      if (!source.followPending || !source.followQueue) {
        source.following = false;
        return;
      }
      frame = std::move(source.followPending);
      number = source.followNumber;
      source.followPending.reset();
    }
    // The picture is null when, for instance, no pass has finished yet or the last one had another
    // size or generation: its masks say nothing reliable about this frame.
    auto [out, pass] = follow(source, frame);
    if (out)
      store(id, source, std::move(out), number, pass);
    else
      keepFresh(id, source);  // the pass that reads it stores it; the picture on air stays fresh
  }
}

void SecretGuard::store(const QString& id, Source& source, PixelBufferRef picture, int64_t number, int64_t pass) {
  {
    std::lock_guard hold(lock);
    // The two queues finish in either order. With frame 7 of pass 3 stored, frame 6 of pass 4 is
    // refused, while frame 7 of pass 4 and frame 8 of pass 3 are accepted.
    if (number < source.storedNumber || (number == source.storedNumber && pass <= source.storedPass)) return;
    source.storedNumber = number;
    source.storedPass = pass;
    source.guardedOnAir = true;
  }
  services_.store->put(std::move(picture), id);
}

// Prolongs the stored picture without replacing it, and only when that picture came from the
// guard.
void SecretGuard::keepFresh(const QString& id, Source& source) {
  {
    std::lock_guard hold(lock);
    if (!source.guardedOnAir) return;
  }
  services_.store->touch(id);
}

std::pair<int, std::optional<double>> SecretGuard::status() const {
  int count = 0;
  std::optional<double> slowest;
  for (const auto& [id, source] : sources) {
    count += static_cast<int>(source->masks.size() + source->windows.size());
    // The first source is compared with itself, so the result is empty, not 0, when there are no
    // sources.
    slowest = std::max(slowest.value_or(source->ms), source->ms);
  }
  return {count, slowest};
}

std::vector<double> SecretGuard::analysisTimes() const {
  std::vector<double> times;
  // Passes that blur the whole picture leave `ms` alone, so this is the time of the last pass that
  // read the frame.
  for (const auto& [id, source] : sources) times.push_back(source->ms);
  return times;
}

}  // namespace pellavo
