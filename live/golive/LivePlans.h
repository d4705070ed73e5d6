#pragma once
// Planning in the go-live model: the stream details as a plan's setup, a
// plan's setup taken over, and the planned YouTube broadcast the next start
// uses (not saved). A part of its LiveCenter, made and owned by it and
// reached through it (center.plans()). Main thread only.

#include "platforms/feeds/StreamSetup.h"

#include <QString>

#include <optional>

namespace pellavo {

class LiveCenter;

class LivePlans {
 public:
  explicit LivePlans(LiveCenter& center) : center_(center) {}
  LivePlans(const LivePlans&) = delete;
  LivePlans& operator=(const LivePlans&) = delete;

  const std::optional<QString>& plannedYouTube() const { return plannedYouTube_; }
  void setPlannedYouTube(std::optional<QString> value) { plannedYouTube_ = std::move(value); }

  // The stream details and enabled destinations as a setup.
  StreamSetup currentSetup() const;
  // Takes a setup over while nothing is running, and starts the chats of the
  // destinations it turns on.
  void applySetup(const StreamSetup& setup);

 private:
  LiveCenter& center_;
  std::optional<QString> plannedYouTube_;
};

}  // namespace pellavo
