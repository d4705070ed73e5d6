#pragma once
// The moment centre, chat hub, live window and store a lab test runs the labs over,
// the test's own and on the shared settings, as the studio's wiring hands its
// own.

#include "app/labs/UpdateLab.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "live/desk/LiveWidget.h"
#include "live/golive/LiveCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "store/client/StoreCenter.h"
#include "support/Defaults.h"

namespace pellavo::test {

struct LabStudio {
  static MomentCenter::Services momentLinks() {
    MomentCenter::Services links;
    links.library = &MomentLibrary::shared();
    links.defaults = &Defaults::shared();
    return links;
  }

  ChatFeed feed;
  ChatHub hub{Defaults::shared(), feed};
  MomentCenter moments{momentLinks()};
  AudioCenter audio;
  LiveCenter live{LiveEnvironment{}, {}};
  LiveWidget liveWindow{Defaults::shared(), live, audio};
  StoreCenter store{StoreCenter::Settings{}};
  UpdateLab::LabModels models() { return {moments, hub, liveWindow, store}; }
};

}  // namespace pellavo::test
