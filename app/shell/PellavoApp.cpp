/*
 * Drives the program's start from a set of replaceable functions and builds its windows on demand.
 * start() tries the steps in order, and the first one that returns a status ends the run there; a
 * step left unset is skipped. showMainWindow() then draws in the switcher and the opener, which
 * are made on first use and kept.
 */
#include "app/shell/PellavoApp.h"

#include "app/CommandLineModes.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QThread>
#include <QCoreApplication>

namespace pellavo {

AppParts AppParts::studio(Defaults& defaults) {
  AppParts parts;
  parts.applyLanguage = [] { applyAppLanguage(); };
  parts.crashCommandLine = [](const CommandLine&) -> std::optional<int> { return std::nullopt; };
  parts.modes = [](const CommandLine& line) { return runModes(line); };
  parts.singleInstance = [](const CommandLine&) -> std::optional<int> { return std::nullopt; };
  parts.makeSwitcher = [] { return std::make_unique<SwitcherModel>(); };
  parts.contents = std::make_shared<WindowContents>();
  parts.defaults = &defaults;
  parts.locale = appLocale();
  return parts;
}

PellavoApp::PellavoApp(AppParts parts) : parts_(std::move(parts)) {
  if (!parts_.contents) parts_.contents = std::make_shared<WindowContents>();
}

PellavoApp::~PellavoApp() {
  // Taken down in the reverse order of building: the window was given the opener, and both were
  // given the switcher, which goes later as a member.
  main_.reset();
  opener_.reset();
}

std::optional<int> PellavoApp::start(const CommandLine& line) {
  if (parts_.applyLanguage) parts_.applyLanguage();
  if (parts_.crashCommandLine)
    if (auto status = parts_.crashCommandLine(line)) return status;
  if (parts_.modes)
    if (auto status = parts_.modes(line)) return status;
  if (parts_.singleInstance)
    if (auto status = parts_.singleInstance(line)) return status;
  // Reached only when no step above ended the process, so a command-line mode that ran loads no
  // sound.
  if (parts_.launchFilmEnabled && parts_.launchFilmEnabled() && parts_.prepareLaunchSound) parts_.prepareLaunchSound();
  return std::nullopt;
}

void PellavoApp::willFinishLaunching(const QHash<QString, QString>& snapshotOptions) {
  StreamPlansModel* plans = parts_.neighbours.withNullForms().plans;
  if (snapshotOptions.contains(QStringLiteral("plandemo"))) plans->loadDemo();
  plans->start();
}

SwitcherModel& PellavoApp::sw() {
  Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
  if (!sw_) sw_ = parts_.makeSwitcher ? parts_.makeSwitcher() : std::make_unique<SwitcherModel>();
  return *sw_;
}

WindowOpener& PellavoApp::opener() {
  if (!opener_)
    opener_ = std::make_unique<WindowOpener>(sw(), *parts_.contents, parts_.locale, *parts_.defaults);
  return *opener_;
}

MainWindow& PellavoApp::showMainWindow() {
  if (!main_) {
    main_ = std::make_unique<MainWindow>(sw(), parts_.neighbours, *parts_.contents, opener(), parts_.locale,
                                         parts_.defaults);
    // Inside the branch that builds the window, so showing it again does not run the hook a second
    // time.
    if (parts_.mainWindowWillShow) parts_.mainWindowWillShow(*main_);
  }
  main_->show();
  return *main_;
}

}  // namespace pellavo
