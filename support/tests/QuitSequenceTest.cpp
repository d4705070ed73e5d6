// The quit sequence on its own: the order of its steps, the questions of a
// user's quit and a signal that does not wait for them, a step that never
// reports, and the watchdog that ends a process the quit cannot end.

#include "support/QuitSequence.h"

#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace pellavo;
using test::waitUntil;

namespace {

using Way = QuitSequence::Way;

// A step that records its name and reports at once, or after `ms`.
QuitSequence::Step step(QStringList& log, const QString& name, int ms = 0) {
  return [&log, name, ms](QuitSequence::Done done) {
    log << name;
    if (ms == 0) done();
    else QTimer::singleShot(ms, done);
  };
}

}  // namespace

TEST(QuitSequence, StepsRunOneAfterTheOtherInTheOrderOfTheirRanks) {
  QuitSequence quit;
  QStringList ran;
  quit.addStep(QuitSequence::kTasksRank, "tasks", step(ran, "tasks"));
  quit.addStep(QuitSequence::kBroadcastRank, "broadcast", step(ran, "broadcast", 50));
  quit.addStep(QuitSequence::kRecordingRank, "recording", step(ran, "recording", 20));
  quit.addStep(QuitSequence::kBroadcastRank, "broadcast 2", step(ran, "broadcast 2"));
  QSignalSpy ended(&quit, &QuitSequence::ended);
  quit.request(Way::system);
  // The second waits for the first to report.
  EXPECT_EQ(ran, QStringList{"broadcast"});
  EXPECT_TRUE(quit.inProgress());
  ASSERT_TRUE(waitUntil([&] { return quit.finished(); }));
  EXPECT_EQ(ran, (QStringList{"broadcast", "broadcast 2", "recording", "tasks"}));
  EXPECT_EQ(ended.count(), 1);
  quit.request(Way::user);  // over: nothing runs again
  EXPECT_EQ(ran.size(), 4);
}

TEST(QuitSequence, AUserQuitAsksFirstAndANoKeepsEverythingRunning) {
  QuitSequence quit;
  QStringList ran;
  QuitSequence::Answer pending;
  int asked = 0;
  quit.addQuestion("first", [&](QuitSequence::Answer answer) {
    ++asked;
    answer(true);
  });
  quit.addQuestion("broadcast", [&](QuitSequence::Answer answer) { pending = answer; });
  quit.addStep(QuitSequence::kRecordingRank, "recording", step(ran, "recording"));
  QSignalSpy declined(&quit, &QuitSequence::declined);

  quit.request(Way::user);
  ASSERT_TRUE(pending);
  quit.request(Way::user);  // a second press while the question is open asks nothing more
  EXPECT_EQ(asked, 1);
  std::exchange(pending, nullptr)(false);
  EXPECT_EQ(declined.count(), 1);
  EXPECT_FALSE(quit.inProgress());
  EXPECT_TRUE(ran.isEmpty());

  quit.request(Way::user);  // asked again, and this time yes
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(pending);
  pending(true);
  ASSERT_TRUE(waitUntil([&] { return quit.finished(); }));
  EXPECT_EQ(ran, QStringList{"recording"});
}

TEST(QuitSequence, ASignalAsksNobodyAndCutsAnOpenQuestionShort) {
  QuitSequence quit;
  QStringList ran;
  QuitSequence::Answer pending;
  quit.addQuestion("broadcast", [&](QuitSequence::Answer answer) { pending = answer; });
  quit.addStep(QuitSequence::kRecordingRank, "recording", step(ran, "recording"));
  quit.request(Way::user);
  ASSERT_TRUE(pending);
  quit.request(Way::system);
  ASSERT_TRUE(waitUntil([&] { return quit.finished(); }));
  EXPECT_EQ(ran, QStringList{"recording"});
  pending(false);  // the dialog closed late: too late to keep the studio
  EXPECT_TRUE(quit.finished());
}

TEST(QuitSequence, AStepThatNeverReportsIsLeftBehindAndTheNextStillRuns) {
  QuitSequence quit;
  QStringList ran;
  QuitSequence::Done hung;
  quit.addStep(
      QuitSequence::kBroadcastRank, "broadcast",
      [&](QuitSequence::Done done) {
        ran << "broadcast";
        hung = done;
      },
      0.3);
  quit.addStep(QuitSequence::kRecordingRank, "recording", step(ran, "recording"));
  quit.request(Way::system);
  ASSERT_TRUE(waitUntil([&] { return quit.finished(); }));
  EXPECT_EQ(ran, (QStringList{"broadcast", "recording"}));
  hung();  // its late report changes nothing
  EXPECT_TRUE(quit.finished());
}

TEST(QuitSequence, AnEndFromOutsideStillRunsTheStepsBeforeItReturns) {
  QuitSequence quit;
  QStringList ran;
  quit.addStep(QuitSequence::kRecordingRank, "recording", step(ran, "recording", 30));
  quit.finishNow();  // as on aboutToQuit: the steps have run when it returns
  EXPECT_TRUE(quit.finished());
  EXPECT_EQ(ran, QStringList{"recording"});
}

TEST(QuitSequenceDeathTest, TheWatchdogEndsAProcessThatDoesNotEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QuitSequence quit;
        quit.armWatchdog(0.2);
        quit.request(Way::system);
        // Held as a hung encoder or a thread a destructor waits for would hold it.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      ::testing::ExitedWithCode(1), "kapanılamadı");
}
