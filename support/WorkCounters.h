#pragma once
// What the studio counts of its own work: for each named part (a layer's
// drawing, the program's composition, an encoder, an analysis, a monitor) how
// many times it ran and the steady-clock time it took, summed since the
// process started. Counting costs two clock readings and two relaxed atomic
// additions; a part is looked up by name once and kept by its caller.
//
// A bench run (PELLAVO_BENCH) gets the sums written once a second into
// work.tsv in its folder, one part a line: name, times, nanoseconds.

#include <QByteArray>
#include <QString>

#include <utility>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace pellavo::work {

class Part {
 public:
  explicit Part(QString name) : name_(std::move(name)) {}
  void add(int64_t ns, int64_t times = 1) {
    ns_.fetch_add(ns, std::memory_order_relaxed);
    times_.fetch_add(times, std::memory_order_relaxed);
  }
  const QString& name() const { return name_; }
  int64_t ns() const { return ns_.load(std::memory_order_relaxed); }
  int64_t times() const { return times_.load(std::memory_order_relaxed); }

 private:
  QString name_;
  std::atomic<int64_t> ns_{0};
  std::atomic<int64_t> times_{0};
};

// The part of that name, made on first use; it lives as long as the process.
// Thread-safe.
Part& part(const QString& name);

// Adds the time from its making to its end to `part`, as one run.
class Timed {
 public:
  explicit Timed(Part& part) : part_(part), start_(std::chrono::steady_clock::now()) {}
  ~Timed() {
    part_.add(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  Part& part_;
  std::chrono::steady_clock::time_point start_;
};

struct Reading {
  QString name;
  int64_t times = 0;
  int64_t ns = 0;
  bool operator==(const Reading&) const = default;
};

// Every part's sums now, by name.
std::vector<Reading> readAll();
// The readings of the parts whose names start with `prefix`.
std::vector<Reading> readStarting(const QString& prefix);
// The sums as work.tsv holds them, and back. Lines that do not read as a
// part are left out.
QByteArray format(const std::vector<Reading>& readings);
std::vector<Reading> parse(const QByteArray& text);

// The line of work.tsv whose nanoseconds are the steady clock at its writing.
inline constexpr const char* kWrittenAt = "(written at)";

// In a bench run: writes the sums into the bench folder's work.tsv when a
// second has passed since the last writing (whole: written beside it and
// renamed over it). Cheap to call on every frame; does nothing otherwise.
void publishEverySecond();

}  // namespace pellavo::work
