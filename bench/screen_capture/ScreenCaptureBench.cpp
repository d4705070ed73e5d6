// A 1920×1080 display captured at 30 pictures a second on a private X server,
// the secret guard left out: the studio's CPU time per second of capture
// (target: at most 5 % of one core) with the screen still and with a
// window that changes every frame, and the time of one picture.
//
//   screen_capture_bench [--seconds N]     (needs Xvfb)

#include "bench/BenchFigures.h"
#include "platform/SerialQueue.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/capture/X11ScreenCapture.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include <unistd.h>

using namespace pellavo;
using namespace pellavo::screen;

namespace {

// Counts the processor time of all threads in this process, so the painter thread of capture() is
// part of the figure.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Cutting at the closing bracket skips the process name. The rest begins with a space, so f[0] is
// empty and field k of the line sits at index k - 2. Clock ticks become seconds: 250 ticks at 100
// a second are 2.5 s. A file that cannot be opened gives 0.
double serverCpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> f = stat.readAll().split(')').value(1).split(' ');
  // Fields after the name: state is [1]; utime and stime are fields 14 and 15 of the line.
  return (f.value(12).toDouble() + f.value(13).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The two counters hold callback calls. cpu and server are seconds of processor time spent during
// the run, not percentages; main divides them by the run's length.
struct Run {
  int submitted = 0;
  int touched = 0;
  double cpu = 0;
  double server = 0;
};

// Runs one ScreenOutput for the given time while a painter thread changes the screen, and returns
// the differences between readings taken before the start and after the stop. The cost of starting
// and stopping is therefore included.
Run capture(X11ScreenCapture& x11, std::shared_ptr<X11ScreenCapture> shared, double seconds, qint64 serverPid,
            const std::function<void()>& everyFrame) {
  // Declared before output, so they are destroyed after it, since its callbacks hold references to
  // them. They are atomic so that the callbacks may count from another thread.
  std::atomic<int> submitted{0}, touched{0};
  ScreenOutput output(
      QStringLiteral("screen:bench"), std::move(shared),
      [&](const QString&, PixelBufferRef) { ++submitted; }, [&](const QString&) { ++touched; });
  const std::optional<ShareableContent> content = x11.content();
  CapturePlan plan;
  plan.size = QSize(1920, 1080);
  plan.displayID = content->displays.front().id;
  std::atomic<bool> running{true};
  // An empty everyFrame makes the loop condition false at once, which is how the still-screen run
  // paints nothing. Otherwise the 33 ms sleep comes on top of the drawing time, so the rate stays
  // slightly under 30.3 changes a second.
  std::thread painter([&] {
    while (running && everyFrame) {
      everyFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  });
  const double cpu0 = cpuSeconds();
  const double server0 = serverCpuSeconds(serverPid);
  // Display captures draw the pointer, as the studio's do.
  output.start(plan, true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  output.stop();
  Run run;
  run.cpu = cpuSeconds() - cpu0;
  run.server = serverCpuSeconds(serverPid) - server0;
  // The painter refers to locals of this function and to the caller's callback, so it must be
  // joined before the return.
  running = false;
  painter.join();
  run.submitted = submitted;
  run.touched = touched;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QGuiApplication is constructed, because Qt chooses its platform plugin
  // there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  double seconds = 10;
  // Stopping at argc - 1 means a value always follows the option; a trailing --seconds is ignored.
  // Text that is not a number reads as 0 and is raised to 1, which also keeps the later divisions
  // away from zero.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1.0, std::atof(argv[i + 1]));

  QProcess server;
  // With -displayfd 1 the server picks a free display number itself and writes it to its standard
  // output, so the bench does not collide with a display already in use.
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1920x1080x24")});
  if (!server.waitForStarted(5000)) {
    std::printf("Xvfb did not start\n");
    return 1;
  }
  // A started process is not yet a ready server; the number arrives when it can take connections.
  // It may come in pieces, so reading goes on to the newline or until 10 s pass without output.
  // "99\n" becomes the display name ":99".
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  const QByteArray display = ':' + number.trimmed();

  // A window to change, on a connection of its own.
  xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  // The window covers 1280 x 720 of the 1920 x 1080 screen, about 44 % of its pixels, so the
  // moving run changes that part and leaves the rest still.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 200, 150, 1280, 720, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_map_window(c, w);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  uint32_t colour = 0x336699;
  xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &colour);
  // xcb only queues requests. Without the flush the window might not exist on the server when the
  // first pictures are taken.
  xcb_flush(c);

  auto x11 = std::make_shared<X11ScreenCapture>(display);
  std::printf("extensions: shm=%d composite=%d damage=%d\n", x11->sharedMemory(), x11->composite(), x11->damage());

  const std::optional<ShareableContent> content = x11->content();
  CapturePlan plan;
  plan.size = QSize(1920, 1080);
  plan.displayID = content->displays.front().id;
  std::vector<double> grabs;
  // Each grab is a direct call on this thread, with no ScreenOutput involved. The frame lives to
  // the end of the iteration, so letting go of it is not in the measured time.
  for (int i = 0; i < 60; ++i) {
    const auto start = std::chrono::steady_clock::now();
    PixelBufferRef frame = x11->grab(plan, true);
    grabs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  printFigures("one 1920x1080 picture (read, copy, pointer)", grabs);

  const Run still = capture(*x11, x11, seconds, server.processId(), {});
  int frame = 0;
  // Only the painter thread touches frame and this connection during the run, and capture() joins
  // it before returning, so capturing by reference holds. The first call makes frame 1 and fills
  // with 0xCC3344, the second with 0x2255AA, so consecutive fills always differ.
  const Run moving = capture(*x11, x11, seconds, server.processId(), [&] {
    uint32_t value = (++frame & 1) ? 0xCC3344 : 0x2255AA;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &value);
    const xcb_rectangle_t r{0, 0, 1280, 720};
    xcb_poly_fill_rectangle(c, w, gc, 1, &r);
    xcb_flush(c);
  });
  // Processor seconds over wall seconds: 0.5 s of CPU in a 10 s run prints as 5 %. Several busy
  // threads can take it past 100 %.
  for (const auto& [name, run] : {std::pair{"still screen", still}, std::pair{"changing window", moving}})
    std::printf("%s: %.1f s, %d pictures, %d touched, studio CPU %.2f %% of one core (target <= 5 %%), X server %.2f %%\n",
                name, seconds, run.submitted, run.touched, 100.0 * run.cpu / seconds, 100.0 * run.server / seconds);

  // The capture reference and the drawing connection are given up while the server still runs;
  // killing it first would break connections still in use.
  x11.reset();
  xcb_disconnect(c);
  server.kill();
  server.waitForFinished(5000);
  return 0;
}
