#pragma once
// The moment centre and its triggers, chat hub, live window, kit drafts, store
// and live data a lab test runs the labs over, the test's own and on the shared
// settings, as the studio's wiring hands its own.

#include "app/labs/UpdateLab.h"
#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "engine/livedata/DataSources.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "live/desk/LiveWidget.h"
#include "live/golive/LiveCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRowServices.h"
#include "platforms/account/AccountCenter.h"
#include "store/client/StoreCenter.h"
#include "support/Defaults.h"

namespace pellavo::test {

struct LabStudio {
  // Read from the kit root the test prepared before making this.
  MomentLibrary library{KitLibrary::rootURL()};
  MomentCenter::Services momentLinks() {
    MomentCenter::Services links;
    links.library = &library;
    links.defaults = &Defaults::shared();
    return links;
  }

  ChatFeed feed;
  ChatHub hub{Defaults::shared(), feed};
  MomentTriggers::Services triggerLinks() {
    MomentTriggers::Services links;
    links.moment = [this](const QString& id) { return library.moment(id); };
    return links;
  }

  MomentTriggers triggers{Defaults::shared(), triggerLinks()};
  MomentCenter moments{momentLinks()};
  AudioCenter audio{Defaults::shared()};
  LiveCenter live{LiveEnvironment{.defaults = &Defaults::shared()}, {}};
  LiveWidget liveWindow{Defaults::shared(), live, audio};
  KitLibrary kits;
  // Made only when a lab reaches it: a test server's account, so no check-ins and no keychain.
  std::unique_ptr<AccountCenter> account;
  AccountCenter& labAccount() {
    if (!account) {
      AccountSettings settings;
      settings.base = QUrl(QStringLiteral("http://127.0.0.1:9/"));
      settings.defaults = &Defaults::shared();
      settings.background = false;
      settings.watchers = false;
      account = std::make_unique<AccountCenter>(std::move(settings));
    }
    return *account;
  }
  StoreCenter store{StoreCenter::Settings{.account = [this]() -> AccountCenter& { return labAccount(); }, .defaults = &Defaults::shared()}};
  // Never read nor saved: the labs only list its (no) sources.
  DataSources data{QString()};
  AlertLibrary alerts{Defaults::shared()};
  MomentRowServices momentRows{.settings = &Defaults::shared()};
  ItemSettings itemSettings{Defaults::shared(), false};
  UpdateLab::LabModels models() {
    return {moments, triggers, hub, liveWindow, kits, store, data, alerts, library, momentRows, itemSettings,
            Defaults::shared()};
  }
};

}  // namespace pellavo::test
