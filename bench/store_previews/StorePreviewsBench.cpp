// Main-thread processor time of a store page while its previews move: twelve
// item icons playing frame strips and one media box playing its video, in a
// shown window, beside the same page with still pictures only. The figure to
// keep under is a quarter of one core.

#include "platform/media/tests/MediaTestFiles.h"
#include "store/views/StoreArt.h"
#include "store/views/media/StoreLiveView.h"
#include "studio/widgets/StudioMotion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

using namespace pellavo;

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Sleeps in the event loop between events, as the studio does: a busy loop
// would count as the page's own time.
void pump(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

StoreCenter::Item item(int i, const QString& video) {
  StoreCenter::Item it;
  it.id = QStringLiteral("paket-%1").arg(i);
  it.title = QStringLiteral("Paket %1").arg(i);
  it.video = video;
  return it;
}

struct Figure {
  double share = 0;  // of one core
  int playing = 0;
  int shown = 0;
};

Figure measure(StorePreviewCaches caches, bool stills, const QString& video, double seconds) {
  StoreLive::shared().setStillsOnly(stills);
  QWidget window;
  window.resize(1100, 700);
  auto* grid = new QGridLayout(&window);
  auto* media = new StoreMedia(item(0, video), true, {}, &window, caches);
  media->setFixedSize(480, 270);
  grid->addWidget(media, 0, 0, 1, 6);
  for (int i = 0; i < 12; ++i)
    grid->addWidget(new StoreIcon(item(i + 1, video), 84, true, {}, &window, caches), 1 + i / 6, i % 6);
  window.show();
  // Strips are built and the video file opened before the count starts.
  pump(4);
  const double start = threadSeconds();
  QElapsedTimer wall;
  wall.start();
  pump(seconds);
  Figure f;
  f.share = (threadSeconds() - start) / (wall.elapsed() / 1000.0);
  f.playing = StoreLive::shared().counts().playing;
  for (StoreLiveView* v : window.findChildren<StoreLiveView*>()) f.shown += v->playing() && v->shown();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  StudioMotion::setInstant(false);
  StoreLive::shared().setPlayWhenInactive(true);

  QTemporaryDir dir;
  const QString clip = dir.filePath("klip.mp4");
  if (!mediatest::makeTestVideo(clip, 3.0, 640, 360, 30)) {
    std::fprintf(stderr, "no test clip (ffmpeg)\n");
    return 1;
  }
  // The cache trusts a whole file under its name: the page needs no server.
  const QString address = QStringLiteral("https://bench.invalid/klip.mp4");
  StoreVideos videos(dir.filePath("cache"));
  QDir().mkpath(videos.folder());
  QFile::copy(clip, QDir(videos.folder()).filePath(StoreVideos::fileName(address)));
  StoreFrames frames(videos);
  const StorePreviewCaches caches{videos, frames};

  const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10;
  const Figure still = measure(caches, true, address, seconds);
  const Figure live = measure(caches, false, address, seconds);
  std::printf("store previews: main thread %.1f %% of a core with %d playing (%d shown); stills only %.1f %%; reference 25.0 %%\n",
              live.share * 100, live.playing, live.shown, still.share * 100);
  return 0;
}
