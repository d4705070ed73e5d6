#pragma once
// The one main-thread pass that refreshes the shown views of the pictures a
// frame engine makes into a store ("__…", "scene:…"): the engine asks for it
// from its own thread after every tick, and any number of asks while a pass
// is queued lead to that one pass. Each frame store has its own, which the
// views of that store join while shown, so one studio's ticks never refresh
// another's monitors. A queued pass holds the pass it belongs to: when the
// store ends first (its views ended before it), the pass runs over no views.

#include <QSet>

#include <atomic>
#include <cstdint>
#include <memory>

namespace pellavo {

class ViewPass : public std::enable_shared_from_this<ViewPass> {
 public:
  class View {
   public:
    virtual void refreshInPass() = 0;

   protected:
    ~View() = default;
  };

  // Longest gap between passes while the store does not change: a picture
  // that stopped coming still turns black close to its maximum age.
  static constexpr double kAgeCheck = 0.25;

  // Main thread; a view joins while it is shown.
  void join(View* view);
  void leave(View* view);

  // Any thread.
  void request();
  // After a tick that may have changed nothing: engine-made pictures handed
  // on again (a still scene) show nothing new, so the pass runs only when
  // `changes` (the store's count) differs from the last such ask, and a few
  // times a second besides, for the ages of the pictures shown.
  void requestIfChanged(uint64_t changes);
  // Passes run so far.
  uint64_t passes() const { return passes_.load(); }

 private:
  void run();

  std::atomic<bool> pending_{false};  // a pass is queued on the main thread
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint64_t> askedChanges_{~uint64_t{0}};  // the count of the last ask that led to a pass
  std::atomic<double> passAt_{-1e300};                // media-clock time when the last pass began
  QSet<View*> views_;                                 // main thread
};

}  // namespace pellavo
