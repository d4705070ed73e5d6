#pragma once
// The host media clock: monotonic seconds. Tests install a FakeMediaClock
// instead of sleeping.

#include <atomic>

namespace pellavo {

class MediaClock {
 public:
  // CLOCK_MONOTONIC in seconds, or the installed fake. Safe on real-time threads.
  static double now();

  class Source {
   public:
    virtual ~Source() = default;
    virtual double now() const = 0;
  };
  // Installs `source` for every thread until it is removed (nullptr).
  static void install(const Source* source);

 private:
  static std::atomic<const Source*> source_;
};

// A clock that only moves when told to. Installed for its lifetime.
class FakeMediaClock final : public MediaClock::Source {
 public:
  explicit FakeMediaClock(double start = 1000.0) : t_(start) { MediaClock::install(this); }
  ~FakeMediaClock() override { MediaClock::install(nullptr); }
  double now() const override { return t_.load(); }
  void set(double t) { t_.store(t); }
  void advance(double seconds) { t_.store(t_.load() + seconds); }

 private:
  std::atomic<double> t_;
};

}  // namespace pellavo
