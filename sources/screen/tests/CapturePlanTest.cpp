// Capture plans: the size rule, an application's main window, and which
// display or window a source is captured from.

#include "sources/screen/capture/CapturePlan.h"

#include <gtest/gtest.h>

namespace pellavo::screen {
namespace {

TEST(CapturePlan, SizeRule) {
  const struct {
    QSizeF points;
    double ratio;
    QSize pixels;
  } cases[] = {
      {{1000, 700}, 2, {2000, 1400}},  {{1512, 982}, 2, {3024, 1964}}, {{2500, 1400}, 2, {3840, 2150}},
      {{0.4, 0.4}, 2, {2, 2}},         {{1920, 1080}, 1, {1920, 1080}}, {{4000, 100}, 1, {3840, 96}},
      {{100.25, 50.25}, 2, {201, 101}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(captureSize(c.points, c.ratio), c.pixels) << c.points.width() << "×" << c.points.height();
}

ContentWindow window(uint32_t id, const char* app, QRectF frame, const char* title = nullptr, bool onScreen = true,
                     int layer = 0) {
  ContentWindow w;
  w.id = id;
  if (app) w.bundleID = QString::fromUtf8(app);
  w.frame = frame;
  if (title) w.title = QString::fromUtf8(title);
  w.onScreen = onScreen;
  w.layer = layer;
  return w;
}

TEST(CapturePlan, MainWindowIsTheLargestNormalWindow) {
  ShareableContent c;
  c.windows = {
      window(1, "xterm", {0, 0, 121, 81}),
      window(2, "xterm", {0, 0, 120, 500}),       // not wider than 120
      window(3, "xterm", {0, 0, 900, 600}, nullptr, false),  // hidden
      window(4, "xterm", {0, 0, 900, 600}, nullptr, true, 3),  // not a normal window
      window(5, "xterm", {0, 0, 300, 200}),
      window(6, "xterm", {0, 0, 200, 300}),       // same area, later
      window(7, "code", {0, 0, 1900, 1000}),
      window(8, nullptr, {0, 0, 1000, 1000}),
  };
  EXPECT_EQ(mainWindow(QStringLiteral("xterm"), c)->id, 5u);
  EXPECT_EQ(mainWindow(std::nullopt, c)->id, 8u);
  EXPECT_FALSE(mainWindow(QStringLiteral("gimp"), c));
}

TEST(CapturePlan, DisplaysWindowsAndApplications) {
  ShareableContent c;
  c.displays = {{10, {0, 0, 1920, 1080}}, {11, {1920, 0, 1280, 1024}}};
  c.windows = {window(1, "xterm", {0, 0, 40, 40}, "bash"), window(2, "xterm", {0, 0, 800, 600}, "top"),
               window(3, "xterm", {0, 0, 640, 480}, "bash"), window(4, "pellavo", {0, 0, 1400, 880}, "Pellavo")};
  c.applications = {QStringLiteral("xterm"), QStringLiteral("pellavo")};

  ScreenSource display;
  display.displayID = 11;
  auto p = planCapture(display, c, false, QStringLiteral("pellavo"), 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->displayID, 11u);
  EXPECT_EQ(p->size, QSize(1280, 1024));
  EXPECT_EQ(p->excludedApplications, QStringList{QStringLiteral("pellavo")});
  EXPECT_TRUE(planCapture(display, c, true, QStringLiteral("pellavo"), 1)->excludedApplications.isEmpty());
  // Before the studio shows a window (a capture restored at start) it is left
  // out all the same, by its program and its process.
  ShareableContent before = c;
  before.windows.pop_back();
  before.applications = {QStringLiteral("xterm")};
  p = planCapture(display, before, false, QStringLiteral("pellavo"), 1, 4242);
  EXPECT_EQ(p->excludedApplications, QStringList{QStringLiteral("pellavo")});
  EXPECT_EQ(p->excludedProcesses, QList<int64_t>{4242});
  EXPECT_TRUE(planCapture(display, before, true, QStringLiteral("pellavo"), 1, 4242)->excludedProcesses.isEmpty());
  display.displayID = 99;  // gone: the first display
  EXPECT_EQ(planCapture(display, c, true, QStringLiteral("pellavo"), 1)->displayID, 10u);
  EXPECT_FALSE(planCapture(display, ShareableContent{}, true, QStringLiteral("pellavo"), 1));

  ScreenSource win;
  win.kind = ScreenSource::Kind::window;
  win.bundleID = QStringLiteral("xterm");
  win.windowTitle = QStringLiteral("bash");
  p = planCapture(win, c, false, QStringLiteral("pellavo"), 2);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->windowID, 3u);  // the 40-point window is no candidate
  EXPECT_EQ(p->size, QSize(1280, 960));
  EXPECT_FALSE(p->displayID);
  win.windowTitle = QStringLiteral("vim");  // no such title: the first candidate
  EXPECT_EQ(planCapture(win, c, false, QStringLiteral("pellavo"), 2)->windowID, 2u);
  win.bundleID.reset();
  EXPECT_FALSE(planCapture(win, c, false, QStringLiteral("pellavo"), 2));

  ScreenSource app;
  app.kind = ScreenSource::Kind::app;
  app.bundleID = QStringLiteral("xterm");
  EXPECT_EQ(planCapture(app, c, false, QStringLiteral("pellavo"), 1)->windowID, 2u);
  app.bundleID = QStringLiteral("gimp");
  EXPECT_FALSE(planCapture(app, c, false, QStringLiteral("pellavo"), 1));
}

TEST(CapturePlan, DisplayUnderARectangleAndTheMeasuredSizes) {
  ShareableContent c;
  EXPECT_FALSE(displayContaining(QRectF(0, 0, 10, 10), c));
  c.displays = {{1, {0, 0, 1920, 1080}}, {2, {1920, 0, 1280, 1024}}};
  const struct {
    std::optional<QRectF> rect;
    uint32_t display;
  } cases[] = {
      {std::nullopt, 1},
      {QRectF(1800, 100, 400, 300), 2},   // more of it on the second
      {QRectF(1720, 100, 400, 300), 1},   // equal parts: the first
      {QRectF(5000, 5000, 10, 10), 1},    // on none: the first
  };
  for (const auto& k : cases) EXPECT_EQ(displayContaining(k.rect, c)->id, k.display);

  c.windows = {window(7, "xterm", {1900, 50, 640, 480}, "bash"), window(8, "code", {10, 10, 1200, 800}, "main.cpp")};
  ScreenSource display;
  display.displayID = 2;
  EXPECT_EQ(measureSource(display, c), (std::pair{QSizeF(1280, 1024), QSizeF(1280, 1024)}));
  display.displayID = 3;
  EXPECT_FALSE(measureSource(display, c));
  ScreenSource win;
  win.kind = ScreenSource::Kind::window;
  win.bundleID = QStringLiteral("xterm");
  win.windowTitle = QStringLiteral("bash");
  EXPECT_EQ(measureSource(win, c), (std::pair{QSizeF(640, 480), QSizeF(1280, 1024)}));
  win.windowTitle = QStringLiteral("vim");  // another title: not measured, though a plan would fall back
  EXPECT_FALSE(measureSource(win, c));
  ScreenSource app;
  app.kind = ScreenSource::Kind::app;
  app.bundleID = QStringLiteral("code");
  EXPECT_EQ(measureSource(app, c), (std::pair{QSizeF(1200, 800), QSizeF(1920, 1080)}));
}

}  // namespace
}  // namespace pellavo::screen
