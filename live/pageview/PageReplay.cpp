/*
 * Drives a private scene with the caller's times: the first frame, or one earlier than the last,
 * builds the scene anew and performs every recorded action up front, and the first frame past the
 * end hides the page once.
 */
#include "live/pageview/PageReplay.h"

namespace pellavo {

PageReplay::PageReplay(PageItem page, PageData data, std::vector<PageMessage> feed, double start, double end,
                       std::vector<std::pair<double, QString>> acts)
    : page_(std::move(page)), data_(std::move(data)), feed_(std::move(feed)), start_(start), end_(end),
      acts_(std::move(acts)) {}

void PageReplay::restart(const Picture& program, double W, double H) {
  scene_ = std::make_unique<PageScene>();
  scene_->synchronous = true;
  {
    // The scene's render takes this lock itself, so the scope ends before the first frame.
    std::lock_guard guard(scene_->lock);
    scene_->data = data_;
    scene_->feed = feed_;
    scene_->showAt(page_, start_);
  }
  // The first frame lays the page out; the actions need its layout.
  (void)scene_->render(program, W, H, start_);
  for (const auto& [at, kind] : acts_)
    if (const auto action = pageSceneAction(kind)) scene_->perform(*action, start_ + at);
  hidden_ = false;
}

Picture PageReplay::render(const Picture& program, double W, double H, double t) {
  std::lock_guard guard(lock_);
  if (!scene_ || t < last_) restart(program, W, H);
  last_ = t;
  if (t >= end_ && !hidden_) {
    std::lock_guard sceneGuard(scene_->lock);
    // Hidden as of end_, not t, so the outcome doesn't depend on which frame first passes the end.
    hidden_ = scene_->hide(end_);
  }
  return scene_->render(program, W, H, t);
}

}  // namespace pellavo
