#pragma once
// The shell's neighbours over the studio's models, which StudioModels holds
// (its held()) and ShellWiring hands the shell, and the seams between the
// window contents and the areas above them, which the wiring fills there.

#include "app/StudioFiles.h"
#include "app/content/StudioContent.h"
#include "app/crash/CrashNeighbour.h"
#include "app/engine/StudioModels.h"
#include "app/launchfilm/LaunchFilmHook.h"
#include "app/shell/Neighbours.h"
#include "app/shell/StudioAudio.h"
#include "app/wiring/GuestWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ScreensWiring.h"
#include "app/wiring/StoreWiring.h"

#include <QPointer>

#include <memory>

namespace pellavo {

namespace updater {
class UpdateOffers;
}

class AccountLink;
class StudioSwitcherServices;
class Switcher;

// The start task's steps: the launch film's wait, the virtual camera's check
// and the polling of the user's data sources.
class StudioStart final : public LaunchFilmStartServices {
 public:
  explicit StudioStart(StudioModels& models) : LaunchFilmStartServices(models.launchFilm), models_(models) {}
  void probeVirtualCamera() override;
  void startDataSources() override;
  void rehearseUpdateForSnapshot() override;

 private:
  StudioModels& models_;
};

// The live menu's command over the floating live window, which the wiring
// makes with the go-live engine. The model is made when the studio's
// switcher is, after the command-line modes.
class StudioLiveWidget final : public LiveWidgetModel {
 public:
  explicit StudioLiveWidget(const std::unique_ptr<LiveWidget>& widget) : widget_(widget) {}
  void attach(Switcher& sw);
  bool isOpen() const override;
  void open() override;
  void close() override;

 private:
  const std::unique_ptr<LiveWidget>& widget_;
};

// Declared in the order main made them, so that they end in the reverse one.
struct StudioModels::Held {
  // Both in ShellWiring.cpp, where the types held by pointer are whole.
  explicit Held(StudioModels& models);
  ~Held();

  // The screen sources and captures: made first and ended last, after the switcher's services that sync them.
  StudioScreens screens;
  StudioAudio audio;
  CrashNeighbour crashReports;
  StudioStart start;
  StudioEditorTools editorTools;
  StudioLiveWidget liveWidget;
  // The go-live cover's program picture, from the engine of the switcher makeSwitcher made.
  std::shared_ptr<LiveCover> liveCover = std::make_shared<LiveCover>();
  // The shell's switcher once makeSwitcher has made it: what is made before it reaches it here.
  QPointer<Switcher> switcher;
  StudioPlans plans;
  StudioRecords records;
  std::unique_ptr<FolderVideoEditor> videoEditor;
  std::unique_ptr<AccountLink> account;
  std::unique_ptr<StudioGuestModel> guests;
  // The shell's blur-all over the models' secret guard, made by wireSecretGuard.
  std::unique_ptr<SecretGuardModel> blurAll;
  // The shell's neighbours over the review, moment and page centres and the two servers' start, made
  // by the shell's and studio's wiring, and the account's update offers, made by wireAccountGate.
  std::unique_ptr<ReviewModel> review;
  std::unique_ptr<MomentModel> moments;
  std::unique_ptr<PageModel> pages;
  std::unique_ptr<ServerModel> remoteStart;
  std::unique_ptr<ServerModel> controlStart;
  std::unique_ptr<updater::UpdateOffers> updateOffers;
  // What the window contents reach above them: filled by the review and store wiring.
  ContentLinks contents;
  // What the store section reaches beyond the store: filled by the agent wiring.
  StorePageLinks storePage;
  // The switcher's services, made with its first set-up: ended first, after the switcher has gone.
  std::unique_ptr<StudioSwitcherServices> switcherServices;
};

// The models' maker of these, which alone sees them whole (StudioModels holds them by pointer).
StudioModels::HeldPtr makeShellHeld(StudioModels& models);

}  // namespace pellavo
