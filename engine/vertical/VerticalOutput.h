#pragma once
// Whether and how often the 9:16 picture is rendered, in which layout style,
// and which output format (wide, tall or both) the platforms get. The
// compositor reads it on its queue every tick; the main thread writes it.
// A second picture render per tick is costly, so without a tall format or a
// watcher (the vertical monitor keeps a lease alive) none is rendered.

#include "output/settings/OutputSettings.h"
#include "engine/vertical/VerticalLayout.h"

#include <mutex>

namespace pellavo {

class Defaults;

class VerticalOutput {
 public:
  // Reads "vertical.style" (exactly "camera" gives camera, anything else auto)
  // and the saved output format from `defaults`, where it saves the format.
  explicit VerticalOutput(Defaults& defaults);

  // 0 (render none), 1 (every tick) or 3 (every third tick) at media-clock
  // time `now`.
  int renderDivisor(double now) const;
  // A watcher wants the picture for the next 1.2 s, from the media clock's now.
  void keepAlive();
  void keepAliveAt(double now);
  VerticalLayout::Style currentStyle() const;
  OutputFormat chosenFormat() const;
  // Holds the format for the running process and saves it (every call, also
  // when unchanged), except during a diagnostic run or when `save` is false
  // (a dry run of the go-live engine).
  void setFormat(OutputFormat format, bool save = true);

 private:
  Defaults& defaults_;
  mutable std::mutex lock_;
  double previewUntil_ = 0;
  double fullUntil_ = 0;
  VerticalLayout::Style current_ = VerticalLayout::Style::automatic;
  OutputFormat chosen_ = OutputFormat::wide;
};

}  // namespace pellavo
