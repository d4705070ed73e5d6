/*
 * Turns the chosen format and a lease that watchers keep renewing into a render rate. Style and
 * format are loaded at construction, and later reads and writes share one mutex.
 */
#include "engine/vertical/VerticalOutput.h"

#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"
#include "support/SettingsKeys.h"

namespace pellavo {
namespace {
constexpr double kLease = 1.2;
}

VerticalOutput::VerticalOutput(Defaults& defaults) : defaults_(defaults) {
  const QString style = readSetting(defaults_, keys::verticalStyle);
  current_ = style == QStringLiteral("camera") ? VerticalLayout::Style::camera : VerticalLayout::Style::automatic;
  chosen_ = currentOutputFormat(defaults_);
}

int VerticalOutput::renderDivisor(double now) const {
  std::lock_guard guard(lock_);
  if (chosen_ == OutputFormat::wide) return 0;
  // The bound is strict: after keepAliveAt(10) the answer is 1 up to, but not at, 11.2.
  if (fullUntil_ > now) return 1;
  if (previewUntil_ > now) return 3;
  return 0;
}

void VerticalOutput::keepAlive() { keepAliveAt(MediaClock::now()); }

void VerticalOutput::keepAliveAt(double now) {
  std::lock_guard guard(lock_);
  previewUntil_ = now + kLease;
  fullUntil_ = now + kLease;
}

VerticalLayout::Style VerticalOutput::currentStyle() const {
  std::lock_guard guard(lock_);
  return current_;
}

OutputFormat VerticalOutput::chosenFormat() const {
  std::lock_guard guard(lock_);
  return chosen_;
}

void VerticalOutput::setFormat(OutputFormat format, bool save) {
  {
    std::lock_guard guard(lock_);
    chosen_ = format;
  }
  // Saving happens after the lock is released, so a render tick does not wait for the settings
  // write.
  if (!save || defaultsFrozen.load()) return;
  saveOutputFormat(defaults_, format);
}

}  // namespace pellavo
