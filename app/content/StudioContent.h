#pragma once
// The studio's window contents over the real switcher: the shell's switcher
// model as an adapter, the content view, the start task's options and the
// snapshot harness.

#include "app/content/LaunchOptions.h"
#include "app/content/SectionPages.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Neighbours.h"

#include <functional>
#include <memory>

namespace pellavo {

class Switcher;
class RailSources;
class LivePageRequest;
class StudioModels;

class SwitcherAdapter : public SwitcherModel {
 public:
  explicit SwitcherAdapter(std::unique_ptr<Switcher> sw);
  ~SwitcherAdapter() override;
  Switcher& switcher() { return *sw_; }

  bool isEditing() const override;
  void setEditing(bool on) override;
  bool camerasOff() const override;
  void setCamerasOff(bool off) override;
  bool studioMode() const override;
  AppSection section() const override;
  void setSection(AppSection s) override;
  void goToScene(const QString& id) override;
  void setPreviewScene(const QString& id) override;
  void editProgramScene() override;
  std::vector<Shot> visibleShots() const override;
  bool undoOrRedo(bool undo) override;
  bool cutSelectedLayers() override;
  bool copySelectedLayers() override;
  bool pasteLayers() override;
  bool duplicateSelectedLayers() override;
  bool removeSelectedLayers(bool includeLocked) override;
  bool selectAllLayers() override;
  bool groupSelectedLayers() override;
  bool ungroupSelectedLayers() override;
  void syncCaptionLayers() override;

 private:
  std::unique_ptr<Switcher> sw_;
};

// The scene editor's keys over the real switcher, installed by the start task;
// its focus test is the one the Edit menu asks.
class StudioEditorTools : public EditorToolsModel {
 public:
  void install(SwitcherModel& sw) override;
  bool isEditorFocused() const override;
};

// What the window contents reach in the areas above them, filled by the wiring.
struct ContentLinks {
  // The staff review window's content, as the review wiring makes it.
  std::function<QWidget*()> reviewWindow;
  // The kit store as the start task hands it the switcher; with the maker's account service only.
  std::shared_ptr<LaunchActions::Store> launchStore;
  // The side rail's companion app cell, with the phone remote.
  std::function<QWidget*(QWidget* parent)> deckCell;
  // The sections' pages and the inline scene editor, each added by its subsystem.
  SectionPages sections;
  // The settings section's neighbours and the pages other subsystems add to it.
  SettingsServices settings;

  explicit ContentLinks(Defaults& defaults);

  QStringList unset() const;
};

class StudioContents : public WindowContents {
 public:
  StudioContents(StudioModels& models, ContentLinks& links);
  ~StudioContents() override;
  QWidget* makeContentView(SwitcherModel& sw, WindowOpener& opener) override;
  // The scene editor as the editor window's whole content.
  QWidget* makeSceneEditor(SwitcherModel& sw, int inspectorWidth) override;
  // The staff review window's content, as the review wiring makes it.
  QWidget* makeReviewWindow() override;

 private:
  StudioModels& models_;
  ContentLinks& links_;
  std::unique_ptr<RailSources> sources_;
  std::unique_ptr<LivePageRequest> liveRequest_;
};

// The wait before the snapshot when "snapdelay" is not given: 1.5 s, later
// when a stage hook ("layers", "stripscroll") is to act first.
double defaultSnapDelay(const QHash<QString, QString>& options);

// Under the harness with "snap=<name>": after the options were applied and
// "snapdelay" seconds (defaultSnapDelay when absent), writes each visible top-level window
// (not one faded to nothing) at 2× to <bench>/<name>.png, <name>-2.png, … and quits with 0.
void scheduleSnapshots(const QHash<QString, QString>& options);

}  // namespace pellavo
