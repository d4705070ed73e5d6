/*
 * Hands out shared renderers, one per colour space, made on first request. The method context
 * takes the lock and leaves the work to makeContext, which stamps the time of use that trim later
 * compares. Callers share ownership, so a renderer in use outlives a trim. With debugging on, each
 * creation reports the call stack that led to it.
 */
#include "engine/frames/SharedCI.h"

#include "platform/MediaClock.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pellavo {

namespace {

constexpr double kIdleDrop = 10.0;
constexpr int kReportFrames = 8;

QByteArray contextReport(SharedCI::Space space) {
  QByteArray text = "[ci] bağlam kuruldu (";
  text += SharedCI::toString(space);
  text += "):\n";
  void* frames[kReportFrames];
  const int count = backtrace(frames, kReportFrames);
  char** symbols = backtrace_symbols(frames, count);
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    // backtrace_symbols returns null when it cannot allocate; the raw addresses are then written
    // in hexadecimal.
    text += symbols ? QByteArray(symbols[i]) : QByteArray::number(reinterpret_cast<quintptr>(frames[i]), 16);
  }
  // The strings lie in the same block as the array, so one free releases everything, and a null
  // pointer is allowed.
  std::free(symbols);
  text += '\n';
  return text;
}

void writeToStandardError(const QByteArray& text) {
  // One write, so that reports from several threads do not interleave.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.constData(), static_cast<size_t>(text.size()));
}

}  // namespace

const char* SharedCI::toString(Space space) { return space == Space::srgb ? "srgb" : "linear"; }

SharedCI& SharedCI::shared() {
  static SharedCI* instance = new SharedCI;  // read by render threads until the process ends
  return *instance;
}

SharedCI::SharedCI(std::optional<bool> debug, std::function<void(const QByteArray&)> report)
    : debug_(debug.value_or(SharedCI::debug())), report_(report ? std::move(report) : writeToStandardError) {}

bool SharedCI::environmentAsksForDebug() { return std::getenv("PELLAVO_CIDEBUG") != nullptr; }

bool SharedCI::debug() {
  static const bool on = environmentAsksForDebug();
  return on;
}

std::shared_ptr<PictureRenderer> SharedCI::context(Space space) {
  std::lock_guard guard(lock_);
  return makeContext(space);
}

// The caller must hold lock_; it is not taken here because std::mutex is not recursive.
std::shared_ptr<PictureRenderer> SharedCI::makeContext(Space space) {
  lastUse_ = MediaClock::now();
  auto it = contexts_.find(space);
  if (it != contexts_.end()) return it->second;
  auto context = std::make_shared<PictureRenderer>(
      space == Space::srgb ? WorkingSpace::srgb : WorkingSpace::linear, 0, queue_);
  // Runs under lock_, so a report function must not call back into this cache.
  if (debug_) report_(contextReport(space));
  contexts_.emplace(space, context);
  return context;
}

void SharedCI::setQueue(std::shared_ptr<GpuQueue> queue) {
  std::lock_guard guard(lock_);
  // Contexts made earlier keep the queue they were created with, so the queue should be set before
  // the first request.
  if (!queue_) queue_ = std::move(queue);
}

void SharedCI::trim(double now) {
  std::map<Space, std::shared_ptr<PictureRenderer>> dropped;  // released after the lock
  std::lock_guard guard(lock_);
  // With a last use at 100, a trim at 110 keeps the contexts and one at 110.5 drops them all.
  if (!contexts_.empty() && now - lastUse_ > kIdleDrop) dropped.swap(contexts_);
}

bool SharedCI::hasContexts() const {
  std::lock_guard guard(lock_);
  return !contexts_.empty();
}

}  // namespace pellavo
