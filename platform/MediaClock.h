#pragma once
// The host media clock: monotonic seconds. Tests install a FakeMediaClock
// instead of sleeping; every thread that waits for a time on this clock
// (serial-queue timers, the mix clock, players) waits through waitUntil, so a
// fake that moves wakes them and a fake that stands still holds them.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pellavo {

class MediaClock {
 public:
  // CLOCK_MONOTONIC in seconds, or the installed fake. Safe on real-time threads.
  static double now();
  // now() plus an offset that changes only when a source is installed or
  // removed, so that it never jumps then. Deadlines are kept on it: a timer
  // set before a fake is installed keeps its remaining time. Real-time safe.
  static double timeline();

  class Source {
   public:
    virtual ~Source() = default;
    virtual double now() const = 0;
  };
  // Installs `source` for every thread until it is removed (nullptr), and
  // wakes every waiter.
  static void install(const Source* source);
  // A source whose time jumped (a fake that was set or advanced) calls this
  // after storing the new time.
  static void moved();

  // Keeps `wake` (with the mutex it is used with) woken whenever the clock
  // moves other than by real time passing. Register before the first wait;
  // once the destructor returns, no more wake-ups come.
  class Waiter {
   public:
    Waiter(std::mutex& lock, std::condition_variable& wake);
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

   private:
    friend class MediaClock;
    std::mutex& lock_;
    std::condition_variable& wake_;
  };

  // With `guard` held (on a registered Waiter's mutex): blocks until the
  // timeline reaches `deadline` or `wake` is notified, whichever comes first.
  // On the real clock it sleeps to the absolute deadline; on a fake, until the
  // fake moves. May return early: callers re-check their condition.
  static void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& guard, double deadline);

 private:
  struct Epoch {
    const Source* source;
    double shift;  // timeline() - now() while this source is installed
  };
  // Process-wide: the clock's one epoch, so every time stamp of the process compares with every other.
  static std::atomic<const Epoch*> epoch_;
};

// A clock that only moves when told to. Installed for its lifetime; moving it
// wakes every thread waiting on the media clock.
class FakeMediaClock final : public MediaClock::Source {
 public:
  explicit FakeMediaClock(double start = 1000.0) : t_(start) { MediaClock::install(this); }
  ~FakeMediaClock() override { MediaClock::install(nullptr); }
  double now() const override { return t_.load(); }
  void set(double t) {
    t_.store(t);
    MediaClock::moved();
  }
  void advance(double seconds) {
    t_.store(t_.load() + seconds);
    MediaClock::moved();
  }

 private:
  std::atomic<double> t_;
};

}  // namespace pellavo
