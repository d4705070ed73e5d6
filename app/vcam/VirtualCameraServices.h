#pragma once
// The virtual camera where the rest of the studio asks for it: the switcher's
// "is the picture in use" questions (whether the camera is fed and whether
// another program watches it).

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

}  // namespace pellavo
