/*
 * Puts one page view through a series of window situations and reports how many frames the page
 * still makes in each and how fast its picture can be read. Page messages arrive through the event
 * loop and raise a shared frame counter, so each measurement pumps events and takes the
 * difference. Snapshots and window captures read a frame number out of the picture and match it
 * with the time the page posted for it, which gives the latency. The view must be made before
 * anything is measured, and the window shown before it is captured. One situation needs different
 * engine flags and runs in a child process, whose lines are merged into the same report.
 */
#include "diagnostics/labs/weblab/WebLabRunner.h"

#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/weblab/KitScheme.h"
#include "diagnostics/labs/weblab/NativeStep.h"
#include "diagnostics/labs/weblab/ProcessLoad.h"
#include "platform/MediaClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <thread>

namespace pellavo::WebLayerLab {

namespace {

// The child's report may take this long: page load, waits, three probes.
constexpr int kChildMilliseconds = 120'000;

// Without a screen the rectangle is empty; callers test for that before placing windows by its
// edges.
QRect firstScreen() {
  const auto screens = QGuiApplication::screens();
  return screens.isEmpty() ? QRect() : screens.first()->geometry();
}

}  // namespace

// The host is built from the member, not the parameter, which has been moved from by then. This
// relies on the member being declared before host_.
Runner::Runner(QString pageFolder, QString outFolder, std::function<void(const QString&)> print)
    : page(std::move(pageFolder)), out(std::move(outFolder)), report(std::move(print)),
      host_(std::make_unique<PageHost>(page)) {}

Runner::~Runner() {
  // Views and pages go before their profile.
  delete window.data();
  // If the window took the view down with it, the guarded pointer is already null and this does
  // nothing.
  delete web.data();
  host_.reset();
}

// Meant to be called once per runner: window and web remember just the latest pair, and the
// destructor deletes no other. The message callback captures this runner, so the view must not
// outlive it.
QWebEngineView* Runner::makeWebView() {
  // Borderless, see-through, without shadow, never taking the mouse, placed
  // wherever the lab puts it.
  auto* w = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                     Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
  w->setAttribute(Qt::WA_TranslucentBackground);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->resize(1920, 1080);
  window = w;
  web = host_->makeView([this](const QJsonValue& body) { frames.receive(body); }, w);
  return web;
}

// The difference of the counter over the requested time: 90 messages in 3 s give 30. A length of
// zero or less gives 0 instead of a division by zero.
double Runner::measure(double seconds) {
  const qint64 c0 = frames.count;
  UpdateLab::pumpEvents(seconds);
  return seconds > 0 ? double(frames.count - c0) / seconds : 0;
}

// Waits a tenth of a second per poll, so 60 polls last about six seconds. A page that never
// reports ready does not stop the run; the steps go on and measure what there is.
void Runner::waitReady(int polls) {
  for (int i = 0; i < polls && !frames.ready; ++i) UpdateLab::pumpEvents(0.1);
}

void Runner::showWindowAt(QPoint topLeft) {
  if (!window) return;
  window->move(topLeft);
  window->show();
  window->raise();
}

// Before the window is first shown it may have no native handle, which counts as "hayır".
QString Runner::visible() const {
  const QWindow* handle = window ? window->windowHandle() : nullptr;
  return handle && handle->isExposed() ? QStringLiteral("evet") : QStringLiteral("hayır");
}

// A single shared pixel is enough, which the one-column strip of step 3d depends on.
bool Runner::windowOnScreen() const {
  if (!window || !window->isVisible()) return false;
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().intersects(window->frameGeometry())) return true;
  return false;
}

// Grabs the view back to back for three seconds while the load probe samples beside it, so that
// the processor figures include the cost of the grabbing.
void Runner::snapshotTest(const QString& label) {
  if (!web) return;
  std::vector<double> durations, latencies;
  int images = 0;
  QSet<int> numbers;
  bool transparent = false;
  auto load = startBeside([] { return processLoad(); });
  const auto end = std::chrono::system_clock::now() + std::chrono::seconds(3);
  while (std::chrono::system_clock::now() < end) {
    const double t0 = MediaClock::now();
    const QImage image = web->grab().toImage();
    const double elapsed = MediaClock::now() - t0;
    // A grab this slow ends the test, and its duration is left out of the averages.
    if (elapsed > 1.9) {
      say(QStringLiteral("   anlık görüntü 2 sn'de dönmedi"));
      break;
    }
    durations.push_back(elapsed * 1000);
    if (!image.isNull()) {
      ++images;
      if (const auto marker = readSnapshotMarker(image)) {
        numbers.insert(marker->number);
        // Latency needs the page's own message for that frame; a picture that overtakes its
        // message adds no value. The clock is read after the grab, so the grab's own time is
        // included.
        if (frames.times.contains(marker->number))
          latencies.push_back(wallMilliseconds() - frames.times.value(marker->number));
        transparent = transparent || marker->transparent;
      }
      if (images == 10) (void)image.save(QDir(out).filePath(QStringLiteral("anlik-%1.png").arg(label)), "PNG");
    }
    // The page's messages between two snapshots.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  const QString loadText = awaitBeside(load);
  // A latency of -1 means that no snapshot could be matched with a posted frame.
  say(format("   anlık görüntü: %.1f kare/sn (bir tanesi ort. %.1f ms, orta %.1f ms), farklı kare %d, saydam: %s, "
             "gecikme orta %.0f ms",
             images / 3.0, meanOf(durations), sortedAt(durations, 0.5), int(numbers.size()),
             transparent ? "evet" : "HAYIR", latencies.empty() ? -1.0 : sortedAt(latencies, 0.5)));
  say(QStringLiteral("   ") + loadText);
}

void Runner::countFrame(const QImage& frame, double now) {
  const MarkerReading reading = readCapturedMarker(frame);
  ++captured;
  capturedAlpha = capturedAlpha || reading.transparent;
  capturedIDs.insert(reading.number);
  if (frames.times.contains(reading.number)) capturedLatency.push_back(now - frames.times.value(reading.number));
  if (captured == 20 && !frame.isNull()) (void)frame.save(QDir(out).filePath(QStringLiteral("yakalama.png")), "PNG");
}

// The window must overlap a screen; otherwise one line says so and neither the captures nor the
// load probe start. That is the expected outcome at (-10000, -10000). The counters are reset here
// because countFrame adds to members shared by all capture tests.
void Runner::captureTest(const QString& label, bool withLoad, double seconds) {
  if (!window) return;
  if (!windowOnScreen()) {
    say(label + QStringLiteral(". Ekran yakalama: pencere listede yok (ekran dışı pencere yakalanamıyor)"));
    return;
  }
  captured = 0;
  capturedLatency.clear();
  capturedAlpha = false;
  capturedIDs.clear();
  QTimer stream;
  stream.setTimerType(Qt::PreciseTimer);
  // Integer division gives 33 ms, a ceiling of about 30.3 captures a second.
  stream.setInterval(1000 / 30);
  QObject::connect(&stream, &QTimer::timeout, [this] {
    // Read before the grab, so unlike in snapshotTest the latency leaves out the time the capture
    // takes.
    const double now = wallMilliseconds();
    countFrame(UpdateLab::grabWindow(window), now);
  });
  std::future<QString> load;
  if (withLoad) load = startBeside([] { return processLoad(); });
  const qint64 c0 = frames.count;
  stream.start();
  UpdateLab::pumpEvents(seconds);
  stream.stop();
  // Taken before waiting for the probe, so that messages arriving during that wait do not raise
  // the page's rate.
  const qint64 pageFrames = frames.count - c0;
  const QString loadText = withLoad ? awaitBeside(load) : QString();
  const bool none = capturedLatency.empty();
  say(label + format(". Ekran yakalama: %.1f kare/sn (sayfa %.1f), farklı kare %d, saydam: %s, gecikme orta %.0f ms, "
                     "%%95 %.0f ms",
                     seconds > 0 ? captured / seconds : 0, seconds > 0 ? pageFrames / seconds : 0,
                     int(capturedIDs.size()), capturedAlpha ? "evet" : "HAYIR",
                     none ? -1.0 : sortedAt(capturedLatency, 0.5), none ? -1.0 : sortedAt(capturedLatency, 0.95)));
  if (withLoad) say(QStringLiteral("   ") + loadText);
}

void Runner::occlusionStep() {
  // Occlusion handling is a flag of the engine's whole process: a child of
  // our own program measures that situation and its lines are read back.
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child gets the same arguments as a normal run; this variable alone sends it to
  // runOcclusionOff and its engine flags.
  environment.insert(QStringLiteral("PELLAVO_WEBLAB_STEP"), QStringLiteral("2c"));
  child.setProcessEnvironment(environment);
  child.setStandardErrorFile(QProcess::nullDevice());
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--weblab"), page, out});
  QEventLoop wait;
  QObject::connect(&child, &QProcess::finished, &wait, &QEventLoop::quit);
  QObject::connect(&child, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
  QTimer::singleShot(kChildMilliseconds, &wait, &QEventLoop::quit);
  // A child that failed to start may have signalled before the connections were made. Entering the
  // loop then would wait out the whole timeout, so the state is checked first.
  if (child.state() != QProcess::NotRunning) wait.exec();
  // Still running means the timeout struck. Lines printed before the kill are still read and used.
  if (child.state() != QProcess::NotRunning) {
    child.kill();
    child.waitForFinished(5000);
  }
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  bool measured = false;
  // The prefix must match the measurement line printed by runOcclusionOff; without such a line the
  // child's output is discarded.
  for (const QString& line : lines) measured = measured || line.startsWith(QLatin1String("2c. "));
  if (!measured) {
    say(QStringLiteral("2c. WebKit'te örtülme denetimini kapatma yok"));
    return;
  }
  say(QStringLiteral("   örtülme denetimi kapatıldı"));
  for (const QString& line : lines) say(line);
}

// Runs in the child. It writes no results file: the parent repeats these lines in its own report.
void Runner::runOcclusionOff() {
  makeWebView();
  waitReady(60);
  UpdateLab::pumpEvents(1.5);
  showWindowAt(QPoint(-10000, -10000));
  UpdateLab::pumpEvents(2);
  say(format("2c. Ekran dışı pencere, örtülme denetimi kapalı: sayfa %.1f kare/sn", measure(3)));
  snapshotTest(QStringLiteral("2c"));
  captureTest(QStringLiteral("3c"), true, 4);
}

void Runner::endWeb() {
  if (window) window->hide();
  delete web.data();
}

// The order matters: the idle load is taken before a page exists, step 1 before the window is
// first shown, and the native drawing after the view is gone, so that the page's cost does not mix
// into it.
void Runner::run() {
  const QString host = QSysInfo::machineHostName();
  say(QStringLiteral("Web katmanı ölçümü · %1 · %2 çekirdek")
          .arg(host.isEmpty() ? QStringLiteral("Linux") : host)
          .arg(std::thread::hardware_concurrency()));
  auto idle = startBeside([] { return processLoad(); });
  say(QStringLiteral("0. Dinlenik: ") + awaitBeside(idle));

  makeWebView();
  waitReady(60);
  UpdateLab::pumpEvents(1.5);
  say(format("1. Pencerede olmayan görünüm: sayfa %.1f kare/sn", measure(3)));
  snapshotTest(QStringLiteral("1"));

  showWindowAt(QPoint(-10000, -10000));
  UpdateLab::pumpEvents(2);
  const double offScreen = measure(3);
  say(format("2. Ekran dışındaki pencere: sayfa %.1f kare/sn (görünür sayılıyor mu: %s)", offScreen,
             visible().toUtf8().constData()));
  snapshotTest(QStringLiteral("2"));
  captureTest(QStringLiteral("3"), true, 4);

  occlusionStep();

  const QRect s = firstScreen();
  if (!s.isEmpty()) {
    // One column of the window on the screen's right edge, its bottom on the screen's.
    showWindowAt(QPoint(s.right(), s.bottom() + 1 - 1080));
    UpdateLab::pumpEvents(2);
    const double strip = measure(3);
    say(format("3d. Pencerenin 1 piksellik şeridi ekranda: sayfa %.1f kare/sn (görünür: %s)", strip,
               visible().toUtf8().constData()));
    captureTest(QStringLiteral("3d"), true, 4);

    showWindowAt(QPoint(s.left() + 40, s.bottom() + 1 - 40 - 1080));
    QWidget cover(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
    cover.setAttribute(Qt::WA_ShowWithoutActivating);
    cover.setAutoFillBackground(true);
    QPalette black = cover.palette();
    black.setColor(QPalette::Window, Qt::black);
    cover.setPalette(black);
    // On a 1080-high screen the window spans x 40 to 1959 and y -40 to 1039; the cover spans x 20
    // to 1999 and y -80 to 1059, so it overlaps by at least 20 pixels on every side.
    cover.setGeometry(s.left() + 20, s.bottom() + 1 - 20 - 1140, 1980, 1140);
    cover.show();
    cover.raise();
    UpdateLab::pumpEvents(2);
    const double covered = measure(3);
    say(format("3e. Pencere ekranda, önü opak bir pencereyle kapalı: sayfa %.1f kare/sn (görünür: %s)", covered,
               visible().toUtf8().constData()));
    captureTest(QStringLiteral("3e"), true, 4);
    cover.hide();
  }

  // Almost see-through and below every other window; without a compositor
  // the opacity does nothing, and the line says what was measured.
  if (window) {
    // The changed flag takes effect when the window is shown again, which showWindowAt does.
    window->hide();
    window->setWindowFlag(Qt::WindowStaysOnBottomHint, true);
    window->setWindowOpacity(0.02);
    showWindowAt(QPoint(s.left(), s.isEmpty() ? 0 : s.bottom() + 1 - 1080));
    // Must follow showWindowAt, which raises the window.
    window->lower();
  }
  UpdateLab::pumpEvents(2);
  const double behind = measure(3);
  say(format("3b. Pencere ekranda, %%1 saydamlıkta, en arkada: sayfa %.1f kare/sn (görünür: %s)", behind,
             visible().toUtf8().constData()));
  captureTest(QStringLiteral("3b"), true, 4);
  endWeb();

  nativeTest(true, 5);

  QSaveFile results(QDir(out).filePath(QStringLiteral("sonuc.txt")));
  if (results.open(QIODevice::WriteOnly)) {
    results.write(report.lines().join(QLatin1Char('\n')).toUtf8());
    (void)results.commit();
  }
}

// One second goes to settling and the rest to capturing: 25 s are 1 + 24. The wait for the page,
// up to about ten seconds, comes on top.
void Runner::holdWebKit(double seconds) {
  makeWebView();
  const QRect s = firstScreen();
  showWindowAt(s.isEmpty() ? QPoint(0, 0) : QPoint(s.right(), s.bottom() + 1 - 1080));
  waitReady(100);
  UpdateLab::pumpEvents(1);
  captureTest(QStringLiteral("WebKit"), false, seconds - 1);
}

// The qualified name reaches the free function; unqualified, the lookup would stop at this member.
void Runner::nativeTest(bool withLoad, double seconds) { WebLayerLab::nativeTest(report, withLoad, seconds); }

}  // namespace pellavo::WebLayerLab
