#pragma once
// The studio's wiring, made once per test process by the calls the studio's
// main makes, with the maker's account service on a loopback address that
// nothing answers (so that its branch is wired too), or the one that
// PELLAVO_WIRING_SERVICE names, and the control API on a free loopback port.
// With PELLAVO_WIRING_DEFAULT_INSTALL set, it is wired as
// the default install is: without the maker's service.

#include "app/AccountLink.h"
#include "app/shell/PellavoApp.h"
#include "app/wiring/AgentWiring.h"
#include "app/wiring/LiveWiring.h"
#include "app/wiring/ModelsWiring.h"
#include "app/wiring/ShellWiring.h"
#include "app/wiring/StoreWiring.h"
#include "app/wiring/StudioWiring.h"
#include "control/api/ControlServer.h"
#include "engine/switcher/QuitSignals.h"
#include "platform/StudioTasks.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"
#include "support/QuitSequence.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace pellavo::test {

// The parts the wiring filled, kept for the process (the models are left to
// the process's end: they would otherwise outlive the application object).
inline AppParts& wiredParts() {
  static AppParts* parts = new AppParts;
  return *parts;
}
inline StudioModels& wiredModels() {
  static StudioModels* models = new StudioModels(Defaults::shared(), studioModelMakers());
  return *models;
}

// The models are left to the process's end, but the studio's long work (a
// speech model's download and load on a thread of its own) must end before
// it: a step still running at the exit reads tables the exit destroys. After
// the last test, the work is cancelled and waited for as the studio's quit
// does, bounded only by the test's own timeout.
class StudioLongWorkEnd final : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(StudioTasks::shared().quit(kWait)) << "the studio's long work did not end"; }

 private:
  static constexpr double kWait = 120;
};
inline ::testing::Environment* const studioLongWorkEnd = ::testing::AddGlobalTestEnvironment(new StudioLongWorkEnd);

inline bool wiredAsDefaultInstall() { return qEnvironmentVariableIsSet("PELLAVO_WIRING_DEFAULT_INSTALL"); }

// A SIGTERM or SIGINT ends a test binary that wires the studio, as it ends
// the studio. The studio's handler runs the quit's steps and then asks the
// event loop to end, which no test runs (a test's waits run loops of their
// own), so the binary would go on waiting, for ever where what it waits for
// never comes. Once the steps are over the signal is raised again, with its
// default action back: the binary ends by it, naming the test it was in.
inline void endOnQuitSignals() {
  QObject::connect(&QuitSignals::shared(), &QuitSignals::received, &QuitSequence::shared(), [](int number) {
    QObject::connect(&QuitSequence::shared(), &QuitSequence::ended, &QuitSequence::shared(), [number] {
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::fprintf(stderr, "signal %d ended the test binary in %s.%s\n", number, test ? test->test_suite_name() : "",
                   test ? test->name() : "(no test)");
      std::fflush(stderr);
      std::signal(number, SIG_DFL);
      std::raise(number);
    });
  });
}

inline void wireStudioOnce() {
  static bool wired = false;
  if (wired) return;
  wired = true;
  endOnQuitSignals();
  StudioModels* models = &wiredModels();
  Defaults& defaults = Defaults::shared();
  if (wiredAsDefaultInstall()) (void)defaults.remove(QStringLiteral("account.service"));
  else
    (void)defaults.set(QStringLiteral("account.service"),
                       qEnvironmentVariable("PELLAVO_WIRING_SERVICE", QStringLiteral("http://127.0.0.1:9")));
  AppParts& parts = wiredParts();
  wireStudioServices(parts, *models, CommandLine::process());
  if (wiredAsDefaultInstall()) {
    ASSERT_FALSE(AccountLink::enabled(defaults, {}));
  } else {
    ASSERT_TRUE(AccountLink::enabled(defaults, {}));
    wireAccountServices(parts, *models, [] {});
  }
  wireStudioViews(*models);
  // Test binaries run side by side: the control server takes whatever port
  // the kernel gives it at each start, so none can be taken in between.
  models->control->anyFreePort = true;
  // The pages of the studio's wiring that main registers with the others.
  registerAgentPage(*models);
  registerStorePage(*models);
  // What the main window's showing wires, over a window of the process's lifetime.
  wireMainWindow(*models, *new QWidget);
  // The start task's step that gives the plans their hooks.
  StudioPlans plans(*models);
  plans.start();
}

}  // namespace pellavo::test
