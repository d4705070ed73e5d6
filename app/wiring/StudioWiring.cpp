#include "app/wiring/StudioWiring.h"

#include "app/StudioCaptions.h"
#include "app/content/EditorPanels.h"
#include "app/StudioGuard.h"
#include "app/StudioScreens.h"
#include "app/shell/PellavoApp.h"
#include "app/StudioGuests.h"
#include "app/StudioInteractions.h"
#include "app/StudioKitLibrary.h"
#include "app/StudioKits.h"
#include "app/StudioLive.h"
#include "app/StudioMoments.h"
#include "app/StudioPages.h"
#include "app/settings/SettingsServices.h"
#include "app/wiring/ChatWiring.h"
#include "app/wiring/ControlWiring.h"
#include "app/wiring/EditorWiring.h"
#include "app/wiring/KitWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/RemoteWiring.h"
#include "app/wiring/RendererWiring.h"
#include "app/wiring/ScenesWiring.h"
#include "app/wiring/SettingsWiring.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/onair/ChatOnAir.h"
#include "live/account/AccountCenter.h"
#include "live/account/views/AccountButton.h"
#include "live/desk/LiveMeter.h"
#include "live/desk/LiveMeterEngine.h"
#include "live/golive/LiveCenter.h"
#include "studio/recording/RecordCenter.h"

namespace pellavo {

namespace {

// The chat card and the alerts shown on air go into the log of every take,
// and so does the chat that the chat layers draw.
void wireTakeChat() {
  RecordCenter& record = RecordCenter::shared();
  record.setAttachTake([inner = record.attachTake()](const std::shared_ptr<Take>& take) {
    std::function<void()> detach = inner ? inner(take) : std::function<void()>{};
    std::function<void()> overlay = recordOverlayInto(take);
    return [detach, overlay] {
      overlay();
      if (detach) detach();
    };
  });
  record.setTakeFeeds([inner = record.takeFeeds()] {
    TakeFeeds feeds = inner ? inner() : TakeFeeds{};
    feeds.chat = [] { return chatTakeState(ChatFeed::shared()); };
    return feeds;
  });
}

}  // namespace

void wireStudioServices(AppParts& parts, const CommandLine& commandLine) {
  installSecretGuard(parts);
  installScreenCapture();
  configureStudioLive();
  installStudioCaptions();
  installStudioMoments();
  parts.neighbours.moments = studioMomentModel();
  installStudioInteractions();
  wireChat();
  // Page kits: the program inside a platform's watch page, from the side panel, menus and remotes.
  installStudioPages();
  parts.neighbours.pages = studioPageModel();
  wireTakeChat();
  // Installed transition kits in the switcher's styles and the transition pane.
  installStudioKits();
  // The video editor's kit items, transitions, moments, captions and pages; the scene editor's services.
  wireEditor();
  // Package items reach the nine kit libraries and the scene list through the kit library's ports.
  installStudioKitLibrary();
  wireRenderer(commandLine);
  wireKits();
  // The new-scene gallery lists the installed and draft kit scenes.
  wireScenes();
}

void wireAccountServices() {
  settingsServices().makeAccountButton = [](QWidget* parent) -> QWidget* {
    return new AccountButton(AccountCenter::shared(), parent);
  };
  configureStudioGuests();
  installStudioCaptionGuests();
}

void wireStudioViews(bool guests) {
  installStudioLive();
  // The outside controllers' model and the phone server, with the settings' remote pane.
  wireRemote();
  // The local control API for scripts and tools on this machine.
  wireControl(guests);
  wireSettings();
  // The editor's layer panels and what its canvas shows of the chat.
  installEditorPanels();
  // The go-live window's desk and plan parts.
  wireLiveParts(guests);
  // The broadcast report follows the engine and the merged chat.
  attachLiveMeter(LiveCenter::shared(), LiveMeter::shared());
  installChatOnAir(ChatHub::shared(), ChatFeed::shared());
  wireChatOnAir();
}

}  // namespace pellavo
