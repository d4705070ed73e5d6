#include "engine/frames/ViewPass.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"

namespace pellavo {

void ViewPass::join(View* view) { views_.insert(view); }

void ViewPass::leave(View* view) { views_.remove(view); }

void ViewPass::request() {
  if (pending_.exchange(true)) return;
  onMain([self = shared_from_this()] { self->run(); });
}

void ViewPass::requestIfChanged(uint64_t changes) {
  // The count is taken on the asking thread, not when the pass runs: a change
  // in between costs one more pass, never a missed one.
  if (changes == askedChanges_.load() && MediaClock::now() - passAt_.load() < kAgeCheck) return;
  askedChanges_.store(changes);
  request();
}

void ViewPass::run() {
  pending_.store(false);
  passAt_.store(MediaClock::now());
  passes_.fetch_add(1);
  // A copy: a refresh never changes the set, but a paint could in principle
  // hide a view. Updates coalesce, so all views reach the screen together.
  const QSet<View*> views = views_;
  for (View* view : views) {
    if (views_.contains(view)) view->refreshInPass();
  }
}

}  // namespace pellavo
