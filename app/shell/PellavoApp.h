#pragma once
// The studio application: the start-up steps in their fixed order, then the
// windows. The Switcher is made the first time it is read, which is when the
// main window is built, so no command-line mode ever makes one.

#include "app/shell/AppWindows.h"
#include "app/shell/Neighbours.h"
#include "support/CommandLine.h"

#include <QHash>
#include <QLocale>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class Defaults;

struct AppParts {
  std::function<void()> applyLanguage;
  // The crash-report flags; a status when they ran (and the process ends).
  std::function<std::optional<int>(const CommandLine&)> crashCommandLine;
  // The command-line mode table; a status when a mode ran.
  std::function<std::optional<int>(const CommandLine&)> modes;
  // The single-instance step; a status when a running studio took over.
  std::function<std::optional<int>(const CommandLine&)> singleInstance;
  // The launch film: whether it plays, loading its sound before any window,
  // and its hook on the main window, given the window before its first show.
  // Left empty, no film plays.
  std::function<bool()> launchFilmEnabled;
  std::function<void()> prepareLaunchSound;
  std::function<void(QWidget& window)> mainWindowWillShow;
  std::function<std::unique_ptr<SwitcherModel>()> makeSwitcher;
  ShellServices neighbours;
  std::shared_ptr<WindowContents> contents;
  QLocale locale;
  Defaults* defaults = nullptr;  // required before the first window opens; keeps the main window's frame

  // The parts of the real studio.
  static AppParts studio(Defaults& defaults);
};

class PellavoApp {
 public:
  explicit PellavoApp(AppParts parts);
  ~PellavoApp();

  // Runs the start-up steps; a status when the process is to end with it.
  std::optional<int> start(const CommandLine& line);
  // What runs after start-up and before the windows: the scheduled-stream
  // reminders (with their demonstration plans for a UI snapshot).
  void willFinishLaunching(const QHash<QString, QString>& snapshotOptions);
  // Builds (once) and shows the main window; this reads the Switcher.
  MainWindow& showMainWindow();

  SwitcherModel& sw();
  bool hasSwitcher() const { return sw_ != nullptr; }
  WindowOpener& opener();
  MainWindow* mainWindow() const { return main_.get(); }

 private:
  AppParts parts_;
  std::unique_ptr<SwitcherModel> sw_;
  std::unique_ptr<WindowOpener> opener_;
  std::unique_ptr<MainWindow> main_;
};

}  // namespace pellavo
