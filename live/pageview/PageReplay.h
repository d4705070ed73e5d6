#pragma once
// A recorded page show played again on a scene of its own (the video
// editor's page segments): the page shown at once at its start, the recorded
// actions performed at their times, which gives the same plans, and hidden
// at its end. A time before the last one asked for starts the show again.

#include "live/pageview/PageViewScene.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pellavo {

class PageReplay {
 public:
  // `acts`: (seconds after the start, "like" / "subscribe" / "comment").
  PageReplay(PageItem page, PageData data, std::vector<PageMessage> feed, double start, double end,
             std::vector<std::pair<double, QString>> acts);
  Picture render(const Picture& program, double W, double H, double t);

 private:
  void restart(const Picture& program, double W, double H);

  PageItem page_;
  PageData data_;
  std::vector<PageMessage> feed_;
  double start_, end_;
  std::vector<std::pair<double, QString>> acts_;
  std::mutex lock_;  // renderers may share one replay
  std::unique_ptr<PageScene> scene_;
  double last_ = -1e300;
  bool hidden_ = false;
};

}  // namespace pellavo
