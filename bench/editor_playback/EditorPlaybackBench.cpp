// Plays 10 s of a 1080p30 edit with two sources on screen at once (a clip and
// a second video over a quarter of the picture) through the editor's
// composition player on the real clock, and prints the frames presented per
// second and the late frames. Reference: 30 frames a second, under 1 % late.
//
//   editor_playback_bench [seconds]

#include "editor/render/testing/DrawnEditor.h"
#include "engine/frames/FrameStore.h"
#include "editor/playback/CompositionPlayer.h"
#include "editor/playback/EditorComposition.h"
#include "editor/playback/EditorRenderEngine.h"
#include "editor/render/EditorRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace pellavo;

namespace {

// Makes two test clips with the ffmpeg tool, lays one over the other in a hand-built
// EditorSnapshot and plays the result in real time. The snapshot goes two ways:
// EditorPlayback::build turns it into the player's item, and EditorRenderEngine holds it to draw
// the frames. Engine and player share one FrameStore. The player must report the item ready and
// finish a seek to 0 before the measured run starts. This helper succeeds only if the tool ends
// normally with code 0 within ten minutes.
bool playbackTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits in an event loop instead of sleeping, so timers and queued calls on this thread keep
// running meanwhile. The time is cut to whole milliseconds.
void runFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const editortest::DrawnEditor drawn;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  QTemporaryDir dir;
  const QString a = dir.filePath("a.mp4"), b = dir.filePath("b.mp4");
  std::printf("making two %.0f s 1080p30 sources…\n", seconds + 1);
  std::fflush(stdout);
  for (const QString& path : {a, b})
    if (!playbackTool({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds + 1),
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", path})) {
      std::fprintf(stderr, "the ffmpeg tool could not make the sources\n");
      return 1;
    }
  // One second more than is played, so the end of the edit is not reached during the measurement:
  // 10 s are played of 11.
  const double length = seconds + 1;
  auto snap = std::make_shared<EditorSnapshot>();
  snap->renderer = &drawn.renderer;
  snap->folder = dir.path();
  auto item = [length](const QString& path) {
    return EditorEdit::MediaItem{QUuid::createUuid(), path, QStringLiteral("klip"), length, 1920, 1080, 30, true, false,
                                 std::nullopt, std::nullopt};
  };
  const auto ia = item(a), ib = item(b);
  snap->media = {ia, ib};
  EditorSnapshot::Clip clip;
  clip.id = QUuid::createUuid();
  clip.media = ia.id;
  clip.ds = 0, clip.de = length, clip.a = 0, clip.b = length;
  snap->clips = {clip};
  EditorSnapshot::OverlayShow over;
  over.item.id = QUuid::createUuid();
  over.item.media = ib.id;
  over.item.b = length;
  // At 1920x1080 this is 864 by 486 pixels with its corner at (960, 540), so both videos are
  // visible at once.
  over.item.frame = NRect{0.5, 0.5, 0.45, 0.45};
  over.key = QStringLiteral("ov:") + over.item.id.toString(QUuid::WithoutBraces);
  over.ds = 0, over.de = length;
  snap->overlays = {over};
  snap->duration = snap->storyEnd = length;
  snap->fps = 30;
  snap->output = QSizeF(1920, 1080);

  auto built = std::make_shared<const EditorPlayback::Built>(EditorPlayback::build(*snap));
  FrameStore store;  // where the bench's player presents
  auto engine = std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(nullptr, snap, true), store);
  engine->setSnapshot(snap);
  CompositionPlayer player(QStringLiteral("__editor-bench-play__"), std::nullopt, store);
  auto playing = std::make_shared<CompositionPlayer::Item>(built);
  playing->videoComposition = CompositionPlayer::VideoComposition{engine, QSize(1920, 1080), 30};
  bool ready = false, sought = false;
  // Set before the item is handed over, so a status reported during that call is not missed.
  player.onStatus = [&](std::shared_ptr<CompositionPlayer::Item>) { ready = true; };
  player.replaceCurrentItem(playing);
  // Polls in 10 ms steps and stops as soon as the flag is set. 3000 steps give up after about 30
  // s, and the seek below has the same limit.
  for (int i = 0; i < 3000 && !ready; ++i) runFor(0.01);
  player.seek(0, [&] { sought = true; });
  for (int i = 0; i < 3000 && !sought; ++i) runFor(0.01);
  if (!ready || !sought) {
    std::fprintf(stderr, "the item did not become ready\n");
    return 1;
  }
  // Frames presented while getting ready and seeking must not count, so the figures are cleared
  // just before the clock and playback start.
  player.resetPresentStats();
  QElapsedTimer clock;
  clock.start();
  player.setRate(1);
  runFor(seconds);
  const auto stats = player.presentStats();
  // The measured time, not the requested one, divides the frame count, because the event loop can
  // return late. 300 frames in 10.00 s print as 30.0 a second.
  const double took = clock.elapsed() / 1000.0;
  player.pause();
  std::printf("presented %d frames in %.2f s: %.1f a second, %d late (%.2f %%); reference: 30 a second, under 1 %% late\n",
              stats.presented, took, stats.presented / took, stats.late,
              stats.presented > 0 ? 100.0 * stats.late / stats.presented : 0.0);
  return 0;
}
