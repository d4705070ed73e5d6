// The input timing test against a private sound server, and with no server.

#include "app/content/InputTiming.h"
#include "app/content/LaunchOptions.h"
#include "audio/devices/AudioDevice.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

using namespace pellavo;

namespace {

// Checks the wording of the timing line, the cap on stored samples, and a run with and without a
// sound server. The fake actions keep the logged lines and put delayed steps on a real Qt timer,
// so a test that expects a later line has to let the event loop run before it reads them.
class TimerActions final : public LaunchActions {
 public:
  void setLightAppearance(bool) override {}
  void after(double seconds, std::function<void()> step) override {
    // The cast cuts fractions of a millisecond. With owner as the timer's context, a step still
    // waiting is dropped when the actions object goes away.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &owner, std::move(step));
  }
  void openEditorWindow() override {}
  void log(const QString& line) override { lines.push_back(line); }
  QObject owner;
  std::vector<QString> lines;
};

TEST(InputTimingTest, LineOfNoBlocksAndOfSome) {
  EXPECT_EQ(inputTimingLine("x", {}),
            "[eşleme] deneme: x · 0 parça · geliş − yakalama: en az 0.0 ms, ortanca 0.0 ms, en çok 0.0 ms");
  // Samples are in seconds and printed in milliseconds: 0.001, 0.002 and 0.010 give 1.0, a median
  // of 2.0, and 10.0.
  EXPECT_EQ(inputTimingLine("x", {0.001, 0.002, 0.010}),
            "[eşleme] deneme: x · 3 parça · geliş − yakalama: en az 1.0 ms, ortanca 2.0 ms, en çok 10.0 ms");
  InputTimingSamples samples;
  for (int i = 0; i < InputTimingSamples::kSlots + 10; ++i) samples.add(i % 7);
  EXPECT_EQ(samples.sorted().size(), size_t(InputTimingSamples::kSlots)) << "extra blocks are dropped, not written past the end";
}

TEST(InputTimingTest, NoServerMeansNoInput) {
  const QByteArray old = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:/nonexistent/pellavo-no-server");
  TimerActions actions;
  runInputTiming(actions);
  // A variable that was unset is removed again instead of being left empty, so later tests in this
  // process see the environment they started with.
  if (old.isNull()) qunsetenv("PULSE_SERVER");
  else qputenv("PULSE_SERVER", old);
  // Nothing waits here: the line has to be logged before runInputTiming returns.
  ASSERT_EQ(actions.lines.size(), 1u);
  EXPECT_EQ(actions.lines[0], "[eşleme] deneme: giriş yok");
}

TEST(InputTimingTest, CountsTheBlocksOfTheDefaultSource) {
  QString why;
  auto daemon = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon) << why.toStdString();
  ASSERT_TRUE(daemon->run("pactl", {"set-default-source", "desktop.monitor"}));
  ASSERT_TRUE(daemon->warmUp());
  PulseServer::shared().start();
  // The run measures the default input, so it must not begin before the new default has been seen.
  ASSERT_TRUE(test::waitUntil([] { return defaultInputUID() == QLatin1String("desktop.monitor"); }));
  TimerActions actions;
  runInputTiming(actions);
  ASSERT_TRUE(test::waitUntil([&] { return !actions.lines.empty(); }));
  const QRegularExpression line(QStringLiteral("^\\[eşleme\\] deneme: varsayılan giriş .* · (\\d+) parça · "));
  const auto match = line.match(actions.lines[0]);
  ASSERT_TRUE(match.hasMatch()) << actions.lines[0].toStdString();
  EXPECT_GT(match.captured(1).toInt(), 0);
}

}  // namespace
