// Draws every tile of the timeline of a 10-minute recording (program picture,
// a microphone and a system track, moments every 20 s, titles and music) at
// zoom 6 and 40 points a second, once the thumbnails are made, and prints the
// mean and worst milliseconds a tile. Reference: mean under 10 ms, worst
// under 40 ms after the first tile. Tiles are drawn at the screen's pixel
// ratio: run with QT_SCALE_FACTOR=2 for the 2× figures.
//
//   QT_QPA_PLATFORM=offscreen timeline_tiles_bench [seconds of recording]

#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/EditorEffects.h"
#include "editor/timeline/TimelineCanvas.h"
#include "editor/timeline/TimelineLanes.h"
#include "editor/timeline/TimelineViewport.h"
#include "editor/caches/EditorPeaks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace pellavo;

namespace {

// Makes a recording out of ffmpeg test signals and the take fixture, opens it as an editor
// document, adds titles and music, and times the tiles a timeline canvas draws for it. The canvas
// first gets its lanes, thumbnails and sound peaks. At each zoom a first pass scrolls along until
// no thumbnail is awaited; then the tile statistics are reset, read for the first tile, reset
// again and read for a walk over the whole width.
bool ffmpeg(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Keeps the event loop turning while it waits, so queued work on this thread, such as repaints,
// gets done; a plain sleep would hold it up.
void pump(double seconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < seconds * 1000) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Text that is not a number counts as 0 and so becomes the minimum of 10 seconds.
  const int seconds = argc > 1 ? std::max(atoi(argv[1]), 10) : 600;
  QTemporaryDir dir;
  const QString t = dir.path();
  const QString d = QString::number(seconds);
  // At 10 pictures a second, -g 10 puts a keyframe at least once a second, so reaching any picture
  // takes the decoding of few others.
  if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10:duration=" + d, "-c:v", "libx264", "-preset",
               "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", t + "/program.mp4"}) ||
      !ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*220*t)*abs(sin(t)):s=8000:d=" + d, t + "/mic.wav"}) ||
      !ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=" + d + ":a=0.3:r=8000", t + "/sys.wav"})) {
    std::fprintf(stderr, "timeline_tiles_bench: ffmpeg failed\n");
    return 1;
  }
  std::vector<QByteArray> states;
  std::vector<std::pair<double, int>> frames;
  std::vector<MomentEngine::Event> moments;
  // One state for every 30 s: 600 s give 20 states, at the times 100, 130 and so on up to 670.
  for (int i = 0; i * 30 < seconds; ++i) {
    states.push_back(editortest::stateLine(i, QUuid::createUuid()));
    frames.push_back({100.0 + i * 30, i});
  }
  // A closing entry at the end of the recording, 700 for 600 s, names the last state once more.
  frames.push_back({100.0 + seconds, int(states.size()) - 1});
  for (int s = 5; s < seconds; s += 20)
    moments.push_back({"fire", "alkis", 100.0 + s, 0, false, false, "", std::nullopt, std::nullopt, std::nullopt});
  editortest::writeTake(t, states, frames,
                        [](TakeFormat::Manifest& m) {
                          // The 100 is the same starting time the frames, moments and sound tracks
                          // use; change them together or they no longer line up.
                          m.program = TakeFormat::Manifest::Program{"program.mp4", 100, 0};
                          m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                          m.audio.push_back({"sys", "Sistem", "system", "sys.wav", 100.0});
                        },
                        moments);
  auto doc = EditorDocument::open(t, EditorLibraries::none());
  if (!doc) {
    std::fprintf(stderr, "timeline_tiles_bench: the recording does not open\n");
    return 1;
  }
  doc->history().change([&](EditorEdit& e) {
    // Edit times count from 0, not from 100. The condition keeps each 4 s title inside the
    // recording: for 600 s the last of the 14 starts at 595.
    for (int s = 10; s + 4 < seconds; s += 45) {
      EditorEdit::TitleItem title;
      title.id = QUuid::createUuid();
      title.text = QStringLiteral("Başlık %1").arg(s);
      title.at = s;
      title.length = 4;
      e.titles.push_back(title);
    }
    EditorEdit::MusicItem music;
    music.id = QUuid::createUuid();
    music.file = QStringLiteral("mic.wav");
    music.title = QStringLiteral("Müzik");
    music.length = seconds;
    e.music.push_back(music);
  });
  TimelinePeaks peaks;
  // The keys are the file names used in the manifest, and the music item names mic.wav too, so one
  // entry stands for both.
  for (const char* name : {"mic.wav", "sys.wav"})
    peaks.insert(name, std::make_shared<const std::vector<float>>(EditorPeaks::load(t + "/" + name, t, 20)));

  TimelineViewport viewport;
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  TimelineScrollView view(*doc, nullptr, viewport, effects);
  view.resize(1200, 320);
  view.show();
  TimelineCanvas& canvas = view.canvas();
  // The 320 is the height given to view.resize above and has to follow it.
  const auto lanes = timeline::buildLanes(timeline::laneInputs(*doc), 320 - 30);
  canvas.update(lanes, true, std::make_shared<EditorThumbs>(*doc->reader()), peaks);
  for (double zoom : {6.0, 40.0}) {
    canvas.setZoom(zoom);
    pump(0.2);
    // First pass: every thumbnail made.
    for (double x = 0; x < canvas.contentWidth(); x += canvas.visibleWidth()) {
      canvas.scrollTo(x);
      // Waits at most 400 × 0.05 s, about 20 s, at each stop, so a thumbnail that never arrives
      // cannot hang the run.
      for (int i = 0; i < 400 && !canvas.waitingThumbs().isEmpty(); ++i) pump(0.05);
    }
    canvas.scrollTo(0);
    canvas.labResetTileStats();
    canvas.invalidateRange(0, 512);  // the first tile, on its own
    // A copy of the figures, so the reset on the next line leaves it as it is.
    const auto first = canvas.tileStats();
    canvas.labResetTileStats();
    // Moves on in steps of 512, the width of the first range above, and marks one point at each
    // stop for redrawing.
    for (double x = 0; x < canvas.contentWidth(); x += 512) {
      canvas.scrollTo(x);
      canvas.invalidateRange(x, x + 1);
    }
    const auto s = canvas.tileStats();
    // With no tile counted the mean prints as 0 instead of dividing by zero.
    std::printf("zoom %.0f: %d tiles, first %.2f ms, mean %.2f ms, worst %.2f ms\n", zoom, s.count, first.totalMs,
                s.count ? s.totalMs / s.count : 0.0, s.maxMs);
  }
  return 0;
}
