// The editor's player on a project of one recorded file (made with ffmpeg):
// transport, seeking, edit tracking and stills on a fake clock, and the
// sound on a private PulseAudio null sink.

#include "audio/devices/AudioDevice.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorLibraries.h"
#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "editor/document/EditorDocument.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/panels/EditorEffects.h"
#include "editor/player/EditorPlayer.h"
#include "editor/caches/EditorPeaks.h"
#include "editor/player/EditorPlayerView.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/MediaClock.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "test/support/WaitUntil.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;

// A 4 s project at 25 frames a second over one file with a 440 Hz tone.
class PlayerProject : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString file = dir.filePath("ton.mp4");
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4",
                                   "-f", "lavfi", "-i", "sine=frequency=440:duration=4:sample_rate=48000", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac",
                                   "-shortest", file}));
    const auto folder = EditorDocument::createProject("Oynatıcı", {file}, dir.path());
    ASSERT_TRUE(folder);
    doc = EditorDocument::open(*folder, drawn.libraries);
    ASSERT_TRUE(doc);
    ASSERT_NEAR(doc->fps(), 25, 1e-9);
  }

  void makePlayer(std::optional<AudioDevice> device = std::nullopt) {
    player = std::make_unique<EditorPlayer>(*doc, frames, std::move(device));
    ASSERT_TRUE(test::waitUntil([&] { return player->itemReady() && !player->seekPending(); }));
  }

  // Moves the fake clock in observer-sized steps; after each the player has
  // run what the step made due.
  void advance(FakeMediaClock& clock, double seconds) {
    for (double done = 0; done < seconds - 1e-9; done += 1.0 / 60) {
      clock.advance(1.0 / 60);
      player->catchUp();
    }
  }

  // Moves the clock in small steps until `done` holds; false when it does not
  // within `limit` seconds of the clock, which is what the caller asserts.
  // Before each look the player has run what the clock made due, and the seek
  // that may have set going has presented its frame (which takes real time),
  // unless the test holds the frames.
  template <class F>
  bool advanceUntil(FakeMediaClock& clock, F&& done, double limit, bool framesHeld = false) {
    for (double moved = 0;; moved += 1.0 / 60) {
      player->catchUp();
      if (!framesHeld && !test::waitUntil([&] { return !player->seekPending(); })) return false;
      if (done()) return true;
      if (moved > limit + 1e-9) return false;
      clock.advance(1.0 / 60);
    }
  }

  double frame() const { return 1.0 / 25; }

  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  std::unique_ptr<EditorDocument> doc;
  FrameStore frames;  // where the players present
  std::unique_ptr<EditorPlayer> player;
};

TEST_F(PlayerProject, TransportPlaysPausesStepsShuttlesAndStopsRanges) {
  FakeMediaClock clock;
  makePlayer();
  ASSERT_NEAR(doc->duration(), 4, 0.05);
  // Play from the last frame starts over.
  doc->setPlayhead(doc->duration() - frame());
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  player->play(1);
  EXPECT_EQ(doc->playhead(), 0);
  EXPECT_EQ(player->rate(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  advance(clock, 1.01);
  ASSERT_TRUE(test::waitUntil([&] { return doc->playhead() > 0.9; }));
  // A pause snaps the playhead onto a frame.
  player->pause();
  EXPECT_EQ(player->rate(), 0);
  const double frames = doc->playhead() * 25;
  EXPECT_NEAR(frames, std::round(frames), 1e-9);
  const double paused = doc->playhead();
  player->step(1);
  EXPECT_NEAR(doc->playhead(), paused + frame(), 1e-9);
  player->step(-1);
  EXPECT_NEAR(doc->playhead(), paused, 1e-9);
  player->step(-1000);
  EXPECT_EQ(doc->playhead(), 0);
  player->step(1000);
  EXPECT_NEAR(doc->playhead(), doc->duration() - frame(), 1e-9);

  // L doubles up to four times; J pauses (nothing plays backwards here).
  doc->setPlayhead(1);
  for (double want : {1.0, 2.0, 4.0, 4.0}) {
    player->shuttle(true);
    EXPECT_EQ(player->rate(), want);
  }
  player->shuttle(false);
  EXPECT_EQ(player->rate(), 0);
  player->play(-1);
  EXPECT_EQ(player->rate(), 0);

  // Range play rests on the frame before the range's end.
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  player->playRange(1, 2);
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  for (int i = 0; i < 200 && player->rate() != 0; ++i) advance(clock, 1.0 / 60);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_NEAR(doc->playhead(), 2 - frame(), 1e-9);
  EXPECT_FALSE(player->stopAt());

  // After closing, nothing reaches the player any more.
  player->play(1);
  player->close();
  const int seeks = player->seeksIssued();
  const double at = doc->playhead();
  advance(clock, 0.5);
  EXPECT_EQ(doc->playhead(), at);
  doc->setPlayhead(3);
  player->catchUp();
  EXPECT_EQ(player->seeksIssued(), seeks);
}

TEST_F(PlayerProject, SeeksNeverPileUpAndAHangingSeekIsIssuedAgain) {
  FakeMediaClock clock;
  makePlayer();
  const int before = player->seeksIssued();
  player->av().holdFrames(true);
  for (int i = 1; i <= 50; ++i) doc->setPlayhead(i * 0.05);
  EXPECT_EQ(player->seeksIssued(), before + 1);
  player->av().holdFrames(false);
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  EXPECT_EQ(player->seeksIssued(), before + 2);
  EXPECT_NEAR(player->av().currentTime(), std::round(doc->playhead() * 25) / 25, 1e-9);

  // A seek that does not come back within a second is given up and issued afresh.
  player->av().holdFrames(true);
  doc->setPlayhead(1);
  const int issued = player->seeksIssued();
  clock.advance(1.01);
  ASSERT_TRUE(test::waitUntil([&] { return player->seeksIssued() == issued + 1; }));
  player->av().holdFrames(false);
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  EXPECT_NEAR(player->av().currentTime(), 1, 1e-9);
}

TEST_F(PlayerProject, EditsAreFollowedByStillsRefreshesLevelsAndRebuilds) {
  FakeMediaClock clock;
  makePlayer();
  // A title while paused: a still, then one refresh of the composition and no rebuild.
  doc->operations().addTitle(TitlePreset::title);
  ASSERT_TRUE(test::waitUntil([&] { return player->showsStill(); }));
  const int rebuilds = player->rebuildCount, refreshes = player->refreshCount;
  ASSERT_TRUE(advanceUntil(clock, [&] { return player->refreshCount == refreshes + 1; }, 0.5));
  ASSERT_TRUE(advanceUntil(clock, [&] { return !player->showsStill(); }, 1.0));
  EXPECT_EQ(player->rebuildCount, rebuilds);
  EXPECT_EQ(player->refreshCount, refreshes + 1);

  // A gain slider of 40 steps while playing: levels only.
  ASSERT_TRUE(test::waitUntil([&] { return !player->seekPending(); }));
  player->play(1);
  const QString lane = EditorDocument::mediaLane().id;
  for (int i = 0; i < 40; ++i) {
    doc->history().change([&](EditorEdit& e) { e.clips[0].audio[lane].gain = -0.5 * (i + 1); });
    player->catchUp();
  }
  ASSERT_TRUE(test::waitUntil([&] { return player->levelCount >= 1; }));
  advance(clock, 0.5);
  EXPECT_EQ(player->rebuildCount, rebuilds);

  // Adding a clip while playing at 2: one rebuild after 0.25 s; playhead and rate kept.
  player->play(2);
  doc->history().change([](EditorEdit& e) {
    auto copy = e.clips[0];
    copy.id = QUuid::createUuid();
    e.clips.push_back(copy);
  });
  // Not yet: no step the clock made due rebuilt it.
  player->catchUp();
  EXPECT_EQ(player->rebuildCount, rebuilds);
  // In steps, as a real clock moves: the document's playhead follows the
  // player a tick behind, and one jump of a quarter second would leave the two
  // half a second apart (at rate 2) when the rebuild comes.
  ASSERT_TRUE(advanceUntil(clock, [&] { return player->rebuildCount == rebuilds + 1; }, 0.5));
  const double at = doc->playhead();
  ASSERT_TRUE(test::waitUntil([&] { return player->itemReady() && !player->seekPending(); }));
  EXPECT_NEAR(player->av().currentTime(), at, 0.1);
  EXPECT_EQ(player->rate(), 2);
  EXPECT_EQ(player->av().rate(), 2);
  EXPECT_NEAR(doc->duration(), 8, 0.1);
}

TEST_F(PlayerProject, SkimmingShowsApproximateStillsAndAStillHidesWithoutAFreshFrame) {
  FakeMediaClock clock;
  makePlayer();
  const double at = doc->playhead();
  player->skim(2.0);
  player->skim(2.01);  // under half a frame: ignored
  EXPECT_EQ(player->skimStills(), 1);
  player->skim(2.03);
  EXPECT_EQ(player->skimStills(), 2);
  ASSERT_TRUE(test::waitUntil([&] { return player->showsStill(); }));
  EXPECT_TRUE(frames.latest(player->frameID()).has_value());
  player->endSkim();
  EXPECT_FALSE(player->showsStill());
  EXPECT_EQ(doc->playhead(), at);

  // No composed frame arrives after the edit: the still goes after 1.55 s all the same.
  player->av().holdFrames(true);
  doc->operations().addTitle(TitlePreset::title);
  ASSERT_TRUE(test::waitUntil([&] { return player->showsStill(); }));
  ASSERT_TRUE(advanceUntil(clock, [&] { return player->refreshCount > 0; }, 0.5, true));
  advance(clock, 1.4);
  EXPECT_TRUE(player->showsStill());
  ASSERT_TRUE(advanceUntil(clock, [&] { return !player->showsStill(); }, 0.3, true));
  player->av().holdFrames(false);
}

TEST_F(PlayerProject, PlaysTheEditsToneOnANullSinkInStepWithTheSound) {
  QString why;
  auto daemon = PulseDaemon::start(&why);
  if (!daemon) GTEST_SKIP() << why.toStdString();
  ASSERT_TRUE(daemon->warmUp());
  PulseServer::shared().start();
  ASSERT_TRUE(PulseServer::shared().waitForAnswer(10));
  std::optional<AudioDevice> device;
  ASSERT_TRUE(test::waitUntil([&] {
    for (const auto& d : PulseServer::shared().devices())
      if (d.uid == "desktop") device = d;
    return device.has_value();
  }));
  makePlayer(*device);
  ASSERT_TRUE(test::waitUntil([&] { return player->av().soundRuns(); }));
  const QString recording = dir.filePath("kayit.raw");
  auto parec = daemon->launch("parec", {"--device=desktop.monitor", "--format=float32le", "--rate=48000", "--channels=1",
                                        "--latency-msec=20", "--raw", "--file-format=raw", recording});
  ASSERT_TRUE(parec && parec->waitForStarted());
  player->play(1);
  const double start = doc->playhead();
  double worst = 0;
  int checks = 0;
  ASSERT_TRUE(test::waitUntil([&] {
    const double heard = double(player->av().framesPlayed()) / 48000 - std::max(0.0, player->av().audioLatency());
    if (player->av().framesPlayed() > 0) {
      worst = std::max(worst, std::abs(player->av().currentTime() - (start + std::max(0.0, heard))));
      ++checks;
    }
    return doc->playhead() >= start + 2;
  }));
  player->pause();
  parec->terminate();
  parec->waitForFinished(5000);
  EXPECT_GT(checks, 10);
  EXPECT_LE(worst, frame());
  QFile raw(recording);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  const auto* samples = reinterpret_cast<const float*>(bytes.constData());
  const qsizetype n = bytes.size() / 4;
  ASSERT_GT(n, 48000);
  // Goertzel power at the tone and well away from it, over the loudest second.
  const auto power = [&](double hz) {
    const double w = 2 * M_PI * hz / 48000, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qsizetype i = n - 48000; i < n; ++i) {
      const double s0 = samples[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  };
  EXPECT_GT(power(440), 100 * power(1000));
  EXPECT_GT(power(440), 1.0);
}

TEST_F(PlayerProject, TheViewShowsThePlayingPictureAndTheStillOverIt) {
  makePlayer();
  EditorPlayerView view(*player);
  view.resize(640, 390);
  view.show();
  player->play(1);
  ASSERT_TRUE(test::waitUntil([&] { return doc->playhead() > 0.3; }));
  ASSERT_TRUE(test::waitUntil([&] { return frames.latest(player->outputID()).has_value(); }));
  const QString snaps = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  // The view reads the player's pictures at the screen's pace: its picture
  // shows the played frame, not the bare stage, once it has read one.
  if (!snaps.isEmpty())
    ASSERT_TRUE(test::waitUntil([&] {
      const QImage shown = view.grab().toImage();
      return shown.pixelColor(shown.width() / 2, shown.height() / 2) != QColor(0x0b, 0x0b, 0x0d);
    }));
  const auto snapshot = [&](const char* name) {
    if (snaps.isEmpty()) return;
    for (bool dark : {true, false}) {
      view.setDark(dark);
      view.grab().save(snaps + "/editor-player-" + name + (dark ? "-dark.png" : "-light.png"));
    }
  };
  snapshot("playing");
  player->pause();
  EXPECT_FALSE(view.showsStillLayer());
  player->skim(2.5);
  // The still layer reads its picture as it is shown.
  ASSERT_TRUE(test::waitUntil([&] { return view.showsStillLayer(); }));
  snapshot("still");
  player->endSkim();
  EXPECT_FALSE(view.showsStillLayer());
  EXPECT_EQ(EditorPlayerView::timecode(3723.48, 25), "01:02:03:12");
}

TEST_F(PlayerProject, TheWindowsTimelineDrawsThumbnailsAndTheWaveform) {
  EditorPlayer player(*doc, frames);
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  InspectorFolds folds(Defaults::shared());
  const VideoEditorWindows windows{Defaults::shared(), frames};
  EditorView window(windows, *doc, player, {}, nullptr, effects, folds, nullptr, nullptr);
  window.resize(1100, 720);
  window.show();
  EditorTimelinePanel& timeline = window.timeline();
  const QString media = doc->edit().media.front().path;
  // The clip's thumbnails arrive after the first drawing: the tiles that lacked them are drawn again.
  ASSERT_TRUE(test::waitUntil([&] {
    const auto found = timeline.peaks().constFind(media);
    return found != timeline.peaks().constEnd() && !(*found)->empty() &&
           !timeline.canvas().tileIndexes().isEmpty() && timeline.canvas().waitingThumbs().isEmpty();
  }));
  EXPECT_TRUE(QFileInfo::exists(QDir(doc->folder()).filePath(".editor/" + EditorPeaks::fileName(media))));
  const QString snaps = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (!snaps.isEmpty()) window.grab().save(snaps + "/editor-player-window-dark.png");
  window.setDark(false);
  if (!snaps.isEmpty()) window.grab().save(snaps + "/editor-player-window-light.png");
}

}  // namespace
}  // namespace pellavo
