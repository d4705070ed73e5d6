#pragma once
// The virtual camera where the rest of the studio asks for it: the switcher's
// "is the picture in use" questions (whether the camera is fed and whether
// another program watches it) and the start task's launch check.

#include "app/shell/Neighbours.h"
#include "app/vcam/VirtualCamera.h"
#include "engine/switcher/SwitcherServices.h"

namespace pellavo {

class VirtualCameraServices : public SwitcherServices {
 public:
  explicit VirtualCameraServices(VirtualCamera& camera) : camera_(camera) {}
  bool virtualCameraSending() override { return camera_.state() == VirtualCamera::State::sending; }
  WatchState virtualCameraWatched() override {
    const auto watched = camera_.clientWatching();
    return !watched ? WatchState::unknown : *watched ? WatchState::yes : WatchState::no;
  }

 private:
  VirtualCamera& camera_;
};

class VirtualCameraStart : public StartServices {
 public:
  void probeVirtualCamera() override { VirtualCamera::shared().probe(); }
};

}  // namespace pellavo
