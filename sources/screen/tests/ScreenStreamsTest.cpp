// Screen capture for real on a private X server that the test starts (and
// stops by its PID): the test is the window manager, writes the stacking list
// itself, paints known colours into its windows and checks the pictures the
// captures deliver.

#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/capture/X11ScreenCapture.h"
#include "sources/screen/tests/PrivateDesktop.h"
#include "test/support/WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "sources/screen/capture/XcbReplies.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace pellavo::screen {
namespace {

// The whole screen streamed through the X11 capture, every picture kept.
struct WholeScreenStream {
  explicit WholeScreenStream(const QByteArray& display) {
    ScreenSources::Services ss;
    ss.filePath = dir.filePath(QStringLiteral("screens.json"));
    sources = std::make_unique<ScreenSources>(ss);
    whole.id = QStringLiteral("screen:D");
    whole.name = QStringLiteral("Ekran 1");
    sources->add(whole);
    ScreenStreams::Services services;
    services.capture = std::make_shared<X11ScreenCapture>(display);
    services.sources = sources.get();
    services.submit = [this](const QString&, PixelBufferRef frame) {
      std::lock_guard hold(lock);
      submitted.push_back(std::move(frame));
    };
    services.touch = [](const QString&) {};
    streams = std::make_unique<ScreenStreams>(services);
    streams->sync({whole.id});
  }

  QTemporaryDir dir;
  std::unique_ptr<ScreenSources> sources;
  ScreenSource whole;
  std::mutex lock;
  std::vector<PixelBufferRef> submitted;
  std::unique_ptr<ScreenStreams> streams;
};

TEST_F(Desktop, ContentAndPicturesOfDisplaysAndWindows) {
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash", QRect(100, 50, 300, 200));
  paint(term, 0x3366CC, QRect(0, 0, 300, 200));
  paint(term, 0xFF0000, QRect(10, 10, 20, 20));
  const xcb_window_t self = makeWindow("pellavo\0pellavo\0", 16, "Pellavo", QRect(500, 300, 200, 150));
  paint(self, 0x00FF00, QRect(0, 0, 200, 150));

  X11ScreenCapture capture(display);
  ASSERT_TRUE(capture.connected());
  const std::optional<ShareableContent> content = capture.content();
  ASSERT_TRUE(content);
  ASSERT_EQ(content->displays.size(), 1u);
  EXPECT_EQ(content->displays[0].frame, QRectF(0, 0, 800, 600));
  ASSERT_EQ(content->windows.size(), 2u);
  EXPECT_EQ(content->windows[0].id, self);  // front first
  EXPECT_EQ(content->windows[1].title, QStringLiteral("bash"));
  EXPECT_EQ(content->windows[1].bundleID, QStringLiteral("xterm"));
  EXPECT_EQ(content->windows[1].frame, QRectF(100, 50, 300, 200));
  EXPECT_EQ(content->applications, (QStringList{QStringLiteral("pellavo"), QStringLiteral("xterm")}));

  // The whole display, the studio left out: its window is black.
  ScreenSource whole;
  whole.id = QStringLiteral("screen:D");
  whole.name = QStringLiteral("Ekran 1");
  const std::optional<CapturePlan> displayPlan = planCapture(whole, *content, false, QStringLiteral("pellavo"), 1.0);
  ASSERT_TRUE(displayPlan);
  EXPECT_EQ(displayPlan->size, QSize(800, 600));
  PixelBufferRef shot = capture.grab(*displayPlan, false);
  ASSERT_TRUE(shot);
  EXPECT_EQ(pixel(*shot, 200, 150), 0x3366CCu);
  EXPECT_EQ(pixel(*shot, 115, 65), 0xFF0000u);
  EXPECT_EQ(pixel(*shot, 600, 400), 0x000000u);
  EXPECT_EQ(shot->row(0)[3], 255);
  // With the studio shown, its window's own colour.
  const std::optional<CapturePlan> withSelf = planCapture(whole, *content, true, QStringLiteral("pellavo"), 1.0);
  shot = capture.grab(*withSelf, false);
  ASSERT_TRUE(shot);
  EXPECT_EQ(pixel(*shot, 600, 400), 0x00FF00u);

  // One window at twice its size (a device-pixel ratio of 2).
  ScreenSource window;
  window.id = QStringLiteral("screen:W");
  window.name = QStringLiteral("bash");
  window.kind = ScreenSource::Kind::window;
  window.bundleID = QStringLiteral("xterm");
  window.windowTitle = QStringLiteral("bash");
  const std::optional<CapturePlan> windowPlan = planCapture(window, *content, false, QStringLiteral("pellavo"), 2.0);
  ASSERT_TRUE(windowPlan);
  EXPECT_EQ(windowPlan->windowID, term);
  EXPECT_EQ(windowPlan->size, QSize(600, 400));
  shot = capture.grab(*windowPlan, false);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 600);
  EXPECT_EQ(pixel(*shot, 300, 200), 0x3366CCu);
  EXPECT_EQ(pixel(*shot, 40, 40), 0xFF0000u);

  // A window that is gone gives no picture.
  xcb_destroy_window(c, term);
  settle();
  EXPECT_FALSE(capture.grab(*windowPlan, false));
  EXPECT_FALSE(X11ScreenCapture(":99999").content());
}

TEST_F(Desktop, ACoveredWindowShowsItsOwnPixelsAndUntouchedOnesOnlyTouch) {
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash", QRect(100, 50, 300, 200));
  paint(term, 0x3366CC, QRect(0, 0, 300, 200));
  auto capture = std::make_shared<X11ScreenCapture>(display);
  ASSERT_TRUE(capture->composite());
  ASSERT_TRUE(capture->damage());
  CapturePlan plan;
  plan.size = QSize(300, 200);
  plan.windowID = term;
  std::atomic<int> submitted = 0, touched = 0;
  ScreenOutput output(
      QStringLiteral("screen:W"), capture, [&](const QString&, PixelBufferRef) { ++submitted; },
      [&](const QString&) { ++touched; });
  output.setPlan(plan, false);
  output.handle();
  EXPECT_EQ(submitted, 1);

  // Another window in front; the covered one paints on and is read with its own pixels.
  const xcb_window_t cover = makeWindow("gedit\0Gedit\0", 12, "Notlar", QRect(50, 20, 400, 300));
  paint(cover, 0x00AA00, QRect(0, 0, 400, 300));
  paint(term, 0xFF0000, QRect(10, 10, 20, 20));
  PixelBufferRef shot = capture->grab(plan, false);
  ASSERT_TRUE(shot);
  EXPECT_EQ(pixel(*shot, 150, 100), 0x3366CCu);
  EXPECT_EQ(pixel(*shot, 15, 15), 0xFF0000u);

  // Damage decides: a painted window is read again, an untouched one only re-stamped.
  ASSERT_TRUE(test::waitUntil([&] {
    output.handle();
    return submitted == 2;
  }));
  const int before = touched;
  for (int i = 0; i < 3; ++i) output.handle();
  EXPECT_EQ(submitted, 2);
  EXPECT_EQ(touched, before + 3);
  paint(term, 0x00FFFF, QRect(50, 50, 10, 10));
  ASSERT_TRUE(test::waitUntil([&] {
    output.handle();
    return submitted == 3;
  }));
  // Damage of another window leaves this capture alone.
  paint(cover, 0x123456, QRect(0, 0, 10, 10));
  output.handle();
  EXPECT_EQ(submitted, 3);

  // Redirected while read; a window read once, or no longer read, is back on screen.
  // Only a redirected window has a pixmap of its own to name.
  std::free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  auto windowRedirected = [&](xcb_window_t w) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb::Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, w, pixmap)));
    if (!error) xcb_free_pixmap(c, pixmap);
    return !error;
  };
  EXPECT_TRUE(windowRedirected(term));
  CapturePlan coverPlan = plan;
  coverPlan.windowID = cover;
  coverPlan.size = QSize(400, 300);
  ASSERT_TRUE(capture->grab(coverPlan, false));
  EXPECT_FALSE(windowRedirected(cover));
  output.stop();
  capture->forget(&output);
  EXPECT_FALSE(windowRedirected(term));
}

TEST_F(Desktop, ThePointerIsDrawnInWhenAsked) {
  xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 600, 400);
  settle();
  X11ScreenCapture capture(display);
  CapturePlan plan;
  plan.size = QSize(800, 600);
  plan.displayID = capture.content()->displays.front().id;
  const PixelBufferRef bare = capture.grab(plan, false);
  const PixelBufferRef pointed = capture.grab(plan, true);
  ASSERT_TRUE(bare && pointed);
  int changed = 0;
  for (int y = 380; y < 420; ++y)
    for (int x = 580; x < 620; ++x) changed += pixel(*bare, x, y) != pixel(*pointed, x, y);
  EXPECT_GT(changed, 10);
  EXPECT_EQ(pixel(*pointed, 100, 100), pixel(*bare, 100, 100));
  EXPECT_EQ(pointed->row(400)[600 * 4 + 3], 255);
}

TEST_F(Desktop, StreamsDeliverChangedPicturesAndTouchUnchangedOnes) {
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash", QRect(100, 50, 300, 200));
  paint(term, 0x3366CC, QRect(0, 0, 300, 200));

  QTemporaryDir dir;
  ScreenSources::Services ss;
  ss.filePath = dir.filePath(QStringLiteral("screens.json"));
  ScreenSources sources(ss);
  ScreenSource window;
  window.id = QStringLiteral("screen:W");
  window.name = QStringLiteral("bash");
  window.kind = ScreenSource::Kind::window;
  window.bundleID = QStringLiteral("xterm");
  window.windowTitle = QStringLiteral("bash");
  ScreenSource gone = window;
  gone.id = QStringLiteral("screen:G");
  gone.bundleID = QStringLiteral("gimp");
  sources.add(window);
  sources.add(gone);

  std::mutex lock;
  std::vector<PixelBufferRef> submitted;
  std::atomic<int> touched = 0;
  std::vector<QString> attached;
  ScreenStreams::Services services;
  services.capture = std::make_shared<X11ScreenCapture>(display);
  services.sources = &sources;
  services.attach = [&](const QString& id, std::optional<uint32_t>, std::optional<uint32_t> w) {
    attached.push_back(id);
    EXPECT_EQ(w, term);
  };
  services.submit = [&](const QString& id, PixelBufferRef frame) {
    EXPECT_EQ(id, window.id);
    std::lock_guard hold(lock);
    submitted.push_back(std::move(frame));
  };
  services.touch = [&](const QString&) { ++touched; };
  ScreenStreams streams(services);

  // Two syncs while the start is pending start it once; a source whose window
  // is missing does not run.
  streams.sync({window.id, gone.id});
  streams.sync({window.id, gone.id});
  EXPECT_TRUE(streams.startPending(window.id));
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(window.id) && !streams.startPending(gone.id); }));
  EXPECT_FALSE(streams.running(gone.id));
  EXPECT_EQ(attached, std::vector<QString>{window.id});

  ASSERT_TRUE(test::waitUntil([&] { return touched >= 3; }));
  {
    std::lock_guard hold(lock);
    ASSERT_EQ(submitted.size(), 1u);  // unchanged pictures only touch
    EXPECT_EQ(pixel(*submitted[0], 150, 100), 0x3366CCu);
  }
  paint(term, 0xFFFF00, QRect(0, 0, 300, 200));
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard hold(lock);
    return submitted.size() == 2;
  }));
  EXPECT_EQ(pixel(*submitted[1], 150, 100), 0xFFFF00u);

  // No longer wanted: stopped.
  streams.sync({});
  EXPECT_FALSE(streams.running(window.id));
}

TEST_F(Desktop, IncludeSelfRestartsDisplayCapturesAndRefusesTheStudioItself) {
  makeWindow("pellavo\0pellavo\0", 16, "Pellavo", QRect(0, 0, 300, 200));
  settle();
  QTemporaryDir dir;
  ScreenStreams* live = nullptr;
  ScreenSources::Services ss;
  ss.filePath = dir.filePath(QStringLiteral("screens.json"));
  ss.includeSelfChanged = [&] { live->restartForIncludeSelf(); };
  ScreenSources sources(ss);
  ScreenSource whole;
  whole.id = QStringLiteral("screen:D");
  whole.name = QStringLiteral("Ekran 1");
  ScreenSource self;
  self.id = QStringLiteral("screen:S");
  self.name = QStringLiteral("Pellavo");
  self.kind = ScreenSource::Kind::app;
  self.bundleID = QStringLiteral("pellavo");
  sources.add(whole);
  sources.add(self);

  ScreenStreams::Services services;
  services.capture = std::make_shared<X11ScreenCapture>(display);
  services.sources = &sources;
  services.submit = [](const QString&, PixelBufferRef) {};
  services.touch = [](const QString&) {};
  ScreenStreams streams(services);
  live = &streams;
  streams.sync({whole.id, self.id});
  EXPECT_FALSE(streams.startPending(self.id));  // refused at once
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(whole.id); }));
  EXPECT_EQ(streams.stream(whole.id)->plan.excludedApplications, QStringList{QStringLiteral("pellavo")});

  sources.setIncludeSelf(true);
  EXPECT_TRUE(streams.startPending(whole.id));
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(whole.id); }));
  EXPECT_TRUE(streams.stream(whole.id)->plan.excludedApplications.isEmpty());
  streams.sync({whole.id, self.id});
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(self.id); }));
}

// What the running captures look at: a shared window's frame where it is now,
// a shared display's bounds; a stopped capture no longer counts.
TEST_F(Desktop, CapturedAreasAreTheSharedWindowsAndDisplays) {
  const xcb_window_t term = makeWindow("xterm\0XTerm\0", 12, "bash", QRect(100, 50, 300, 200));
  settle();
  QTemporaryDir dir;
  ScreenSources::Services ss;
  ss.filePath = dir.filePath(QStringLiteral("screens.json"));
  ScreenSources sources(ss);
  ScreenSource whole;
  whole.id = QStringLiteral("screen:D");
  whole.name = QStringLiteral("Ekran 1");
  ScreenSource window;
  window.id = QStringLiteral("screen:W");
  window.name = QStringLiteral("bash");
  window.kind = ScreenSource::Kind::window;
  window.bundleID = QStringLiteral("xterm");
  window.windowTitle = QStringLiteral("bash");
  sources.add(whole);
  sources.add(window);
  ScreenStreams::Services services;
  services.capture = std::make_shared<X11ScreenCapture>(display);
  services.sources = &sources;
  services.submit = [](const QString&, PixelBufferRef) {};
  services.touch = [](const QString&) {};
  ScreenStreams streams(services);
  EXPECT_TRUE(streams.capturedAreas().empty());

  streams.sync({window.id});
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(window.id); }));
  EXPECT_EQ(streams.capturedAreas(), std::vector<QRectF>{QRectF(100, 50, 300, 200)});
  const uint32_t values[] = {400, 300};
  xcb_configure_window(c, term, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  settle();
  EXPECT_EQ(streams.capturedAreas(), std::vector<QRectF>{QRectF(400, 300, 300, 200)});

  streams.sync({whole.id});
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(whole.id) && !streams.running(window.id); }));
  EXPECT_EQ(streams.capturedAreas(), std::vector<QRectF>{QRectF(0, 0, 800, 600)});
}

// A capture that starts before the studio shows any window (the launch film
// of a restart with a saved screen layer) never shows one of its windows
// later: they are known by the studio's process as well as its program, on the
// manager's list or only in the window tree (a pop-up, a manager's frame).
TEST_F(Desktop, StudioWindowsMappedAfterTheStartNeverShow) {
  const xcb_window_t desk = makeWindow("desk\0Desk\0", 10, "desk", QRect(0, 0, 800, 600));
  paint(desk, 0x336633, QRect(0, 0, 800, 600));

  WholeScreenStream run(display);
  const ScreenSource& whole = run.whole;
  std::mutex& lock = run.lock;
  std::vector<PixelBufferRef>& submitted = run.submitted;
  ScreenStreams& streams = *run.streams;
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(whole.id); }));

  const uint32_t self = uint32_t(getpid());
  const xcb_atom_t pidAtom = xcb::intern(c, "_NET_WM_PID");
  // A window made whole before it is mapped, so that no picture sees it half described.
  const auto window = [&](xcb_window_t parent, QRect r, const char* wmClass, size_t classLength, bool ours,
                          bool popUp) {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t overrideRedirect = popUp ? 1 : 0;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    if (wmClass)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(classLength),
                          wmClass);
    if (ours) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &self);
    return w;
  };
  const auto list = [&](xcb_window_t w) {
    windows.push_back(w);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, xcb::intern(c, "_NET_CLIENT_LIST_STACKING"),
                        XCB_ATOM_WINDOW, 32, uint32_t(windows.size()), windows.data());
  };
  struct Case {
    const char* what;
    QRect rect;
  };
  const Case cases[] = {{"listed, by its program", {20, 20, 160, 120}},
                        {"listed, by its process", {220, 20, 160, 120}},
                        {"an unlisted pop-up", {420, 20, 160, 120}},
                        {"inside a manager's frame", {20, 220, 160, 120}}};
  std::vector<QRect> shown;
  uint32_t marker = 0x101010;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    xcb_window_t painted = 0;
    if (&k == &cases[0]) {
      painted = window(screen->root, k.rect, "pellavo\0Pellavo\0", 16, false, false);
      list(painted);
      xcb_map_window(c, painted);
    } else if (&k == &cases[1]) {
      painted = window(screen->root, k.rect, "pellavo-live\0Pellavo-live\0", 26, true, false);
      list(painted);
      xcb_map_window(c, painted);
    } else if (&k == &cases[2]) {
      painted = window(screen->root, k.rect, nullptr, 0, true, true);
      xcb_map_window(c, painted);
    } else {
      const xcb_window_t frame = window(screen->root, k.rect, nullptr, 0, false, false);
      painted = window(frame, QRect(0, 0, k.rect.width(), k.rect.height()), "pellavo\0Pellavo\0", 16, true, false);
      list(painted);
      xcb_map_window(c, painted);
      xcb_map_window(c, frame);
    }
    paint(painted, 0xFF00FF, QRect(QPoint(0, 0), k.rect.size()));
    shown.push_back(k.rect);
    // A picture read after the paint: the marker's new colour is in it.
    marker += 0x101010;
    paint(desk, marker, QRect(700, 500, 20, 20));
    ASSERT_TRUE(test::waitUntil([&] {
      std::lock_guard hold(lock);
      return !submitted.empty() && pixel(*submitted.back(), 710, 510) == marker;
    }));
    std::lock_guard hold(lock);
    EXPECT_EQ(pixel(*submitted.back(), k.rect.center().x(), k.rect.center().y()), 0x000000u);
    EXPECT_EQ(pixel(*submitted.back(), 600, 400), 0x336633u);  // the rest of the desktop shows
  }
  std::lock_guard hold(lock);
  for (const PixelBufferRef& frame : submitted)
    for (const QRect& r : shown) {
      EXPECT_NE(pixel(*frame, r.center().x(), r.center().y()), 0xFF00FFu);
      EXPECT_NE(pixel(*frame, r.left() + 1, r.top() + 1), 0xFF00FFu);
    }
}

// A studio window dragged across the shared screen while it streams, as a
// user moves it: the pixels are read while it moves, yet no picture shows any
// of it, in its old place or its new one.
TEST_F(Desktop, AStudioWindowMovedWhileStreamingNeverShows) {
  const auto background = [&](xcb_window_t w, uint32_t rgb) {
    xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, w, 0, 0, 0, 0);
  };
  // Backgrounds the server itself paints wherever a move uncovers or carries them.
  background(makeWindow("desk\0Desk\0", 10, "desk", QRect(0, 0, 800, 600)), 0x336633);
  const QRect start(0, 240, 160, 120);
  const xcb_window_t studio = makeWindow("pellavo\0Pellavo\0", 16, "Pellavo", start);
  background(studio, 0xFF00FF);
  settle();

  WholeScreenStream run(display);
  const ScreenSource& whole = run.whole;
  std::mutex& lock = run.lock;
  std::vector<PixelBufferRef>& submitted = run.submitted;
  ScreenStreams& streams = *run.streams;
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(whole.id); }));

  // The drag, on a connection of its own: a few pixels a step, every step
  // done by the server before the next, round and round the screen's width.
  std::atomic<bool> stop{false};
  std::atomic<int> steps{0};
  std::thread drag([&] {
    xcb_connection_t* own = xcb_connect(display.constData(), nullptr);
    int x = start.x();
    while (!stop) {
      x = (x + 3) % (800 - start.width());
      const uint32_t at = uint32_t(x);
      xcb_configure_window(own, studio, XCB_CONFIG_WINDOW_X, &at);
      std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
      ++steps;
    }
    xcb_disconnect(own);
  });
  // Pictures read while the window moves: a hundred of them, and steps between them.
  size_t from = 0;
  {
    std::lock_guard hold(lock);
    from = submitted.size();
  }
  const bool enough = test::waitUntil([&] {
    std::lock_guard hold(lock);
    return submitted.size() >= from + 100;
  }, 120);
  stop = true;
  drag.join();
  ASSERT_TRUE(enough);
  EXPECT_GT(steps.load(), 100);
  std::lock_guard hold(lock);
  int showing = 0;
  for (size_t i = from; i < submitted.size(); ++i) {
    const PixelBuffer& frame = *submitted[i];
    int studioPixels = 0;
    for (int y = start.top(); y <= start.bottom(); ++y)
      for (int x = 0; x < frame.width(); ++x) studioPixels += pixel(frame, x, y) == 0xFF00FFu;
    showing += studioPixels > 0;
  }
  EXPECT_EQ(showing, 0) << "the studio's window shows in " << showing << " of " << submitted.size() - from << " pictures";
}

TEST_F(Desktop, TrackerFollowsSizePointerAndTheProgramsMainWindow) {
  const xcb_window_t big = makeWindow("xterm\0XTerm\0", 12, "one", QRect(0, 0, 400, 300));
  const xcb_window_t small = makeWindow("xterm\0XTerm\0", 12, "two", QRect(420, 0, 300, 200));
  const xcb_window_t other = makeWindow("gimp\0Gimp\0", 10, "gimp", QRect(0, 320, 300, 200));
  settle();

  QTemporaryDir dir;
  ScreenSources::Services ss;
  ss.filePath = dir.filePath(QStringLiteral("screens.json"));
  ScreenSources sources(ss);
  ScreenSource app;
  app.id = QStringLiteral("screen:A");
  app.name = QStringLiteral("XTerm");
  app.kind = ScreenSource::Kind::app;
  app.bundleID = QStringLiteral("xterm");
  sources.add(app);

  ScreenStreams::Services services;
  services.capture = std::make_shared<X11ScreenCapture>(display);
  services.sources = &sources;
  services.submit = [](const QString&, PixelBufferRef) {};
  services.touch = [](const QString&) {};
  ScreenStreams streams(services);
  streams.sync({app.id});
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(app.id); }));
  ASSERT_TRUE(streams.tracking());
  EXPECT_EQ(streams.stream(app.id)->plan.windowID, big);
  EXPECT_EQ(streams.stream(app.id)->plan.size, QSize(400, 300));

  const auto resize = [&](xcb_window_t w, uint32_t width, uint32_t height) {
    const uint32_t values[] = {width, height};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    settle();
  };
  const auto activate = [&](xcb_window_t w) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, xcb::intern(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &w);
    settle();
  };
  // Below 4 pixels in total the size stays; from 4 on it follows.
  resize(big, 403, 300);
  streams.track();
  EXPECT_EQ(streams.stream(app.id)->plan.size, QSize(400, 300));
  resize(big, 402, 302);
  streams.track();
  EXPECT_EQ(streams.stream(app.id)->plan.size, QSize(402, 302));

  // The pointer only while the captured program is in front.
  activate(other);
  streams.track();
  EXPECT_FALSE(streams.stream(app.id)->cursor);
  activate(small);
  streams.track();
  EXPECT_TRUE(streams.stream(app.id)->cursor);

  // The main window closes: the capture moves to the program's next one.
  xcb_destroy_window(c, big);
  settle();
  streams.track();
  ASSERT_TRUE(test::waitUntil([&] { return streams.running(app.id); }));
  EXPECT_EQ(streams.stream(app.id)->plan.windowID, small);

  // Once nothing runs the next pass ends the tracker.
  streams.sync({});
  streams.track();
  EXPECT_FALSE(streams.tracking());
}

}  // namespace
}  // namespace pellavo::screen
