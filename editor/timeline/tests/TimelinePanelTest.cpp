// The timeline panel and canvas on a real recording: a take folder with its
// program picture and two sound tracks, opened as an editor document.

#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/EditorEffects.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineToolbar.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "output/takes/TakeReader.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;
using K = TimelineLane::Kind;

// An effects catalogue with nothing installed, for the panels' drops.
struct EmptyCatalogue {
  // Declared before effects, which is built from it; members are initialised in the order of their
  // declaration.
  EditorKitItems items;
  EditorEffects effects{items};
};

// 10 s of recording in two scenes, a microphone and a system track, one fired and one held moment.
class Recording : public ::testing::Test {
 protected:
  // A closed panel's reading of a sound's peaks may still run on the pool and
  // write its cache into the project folder: it ends before the folder goes.
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
  // Builds the take on disk with ffmpeg and opens it through the same reader path as a real one.
  // Times in the take are on a clock that starts at 100, so 104 is 4 s into the recording. A
  // failed ASSERT here makes gtest skip the test's body, so the tests can use doc without checking
  // it.
  void SetUp() override {
    const QString t = dir.path();
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=10",
                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                                   t + "/program.mp4"}));
    // A tone and a noise, each swelling and fading, so the waveforms have a shape.
    for (auto [name, sound] : {std::pair{"mic.wav", "0.9*sin(2*PI*300*t)*abs(sin(1.3*t))"},
                               std::pair{"sys.wav", "0.6*(random(0)-0.5)*abs(cos(0.7*t))"}})
      ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QString("aevalsrc=%1:s=48000:d=10").arg(sound), "-ac", "1", t + "/" + name}));
    using MomentEngine::Event;
    // Two states and three marks on the clock: the first state holds from 100 to 104, the second
    // from 104 to 110. The hold is a pair of events with the same name and source, down at 105 and
    // up at 108.
    editortest::writeTake(t, {editortest::stateLine(0, QUuid::createUuid()), editortest::stateLine(1, QUuid::createUuid())},
                          {{100, 0}, {104, 1}, {110, 1}},
                          [](TakeFormat::Manifest& m) {
                            // Picture and both sounds start at 100, the same moment as the first
                            // mark, so nothing is offset against anything else.
                            m.program = TakeFormat::Manifest::Program{"program.mp4", 100, 0};
                            m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", 100.0});
                            m.audio.push_back({"sys", "Sistem", "system", "sys.wav", 100.0});
                          },
                          {Event{"fire", "alkis", 101, 0, false, false, "", std::nullopt, std::nullopt, std::nullopt},
                           Event{"hold", "kalp", 105, 0, false, true, "fare", std::nullopt, std::nullopt, std::nullopt},
                           Event{"hold", "kalp", 108, 0, false, false, "fare", std::nullopt, std::nullopt, std::nullopt}});
    // The libraries keep a pointer to the fixture's own settings, which therefore have to be set
    // before the document opens and outlive it.
    libraries.defaults = &defaults;
    doc = EditorDocument::open(t, libraries);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->takeLanes().size(), 2u);
  }

  // Titles, a card, captions, a photo over the picture, music past the story's end, a look,
  // a fade on the microphone and the system track muted.
  void dressUp() {
    const QString photo = dir.filePath("foto.png");
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 60));
    // The painter is a temporary and ends with this statement, so the image is no longer being
    // painted when it is saved.
    QPainter(&img).fillRect(40, 40, 120, 80, QColor(40, 90, 200));
    ASSERT_TRUE(img.save(photo));
    // The music item below names its file without a folder, so the copy has to lie in the project
    // folder.
    ASSERT_TRUE(QFile::copy(dir.filePath("mic.wav"), dir.filePath("muzik.wav")));
    const QUuid photoID = QUuid::createUuid();
    doc->history().change([&](EditorEdit& e) {
      EditorEdit::TitleItem title;
      title.id = QUuid::createUuid();
      title.text = "\n\nHoş geldiniz";
      title.at = 0.5;
      title.length = 3;
      e.titles.push_back(title);
      EditorEdit::TitleItem card;
      card.id = QUuid::createUuid();
      card.at = 5;
      card.length = 3;
      // Runs from 5 to 8 s and the title from 0.5 to 3.5, so the two don't overlap in time.
      card.card = EditorEdit::Card{"chat", "twitch", "Dizo", "merhaba herkese", ""};
      e.titles.push_back(card);
      // The first three words follow each other within a tenth of a second; the last comes after a
      // gap of 3.4 s.
      e.captions = std::vector<SilenceCut::Span>{{1.0, 1.4, QString("bugün"), {}, {}},
                                                 {1.4, 1.9, QString("burada"), {}, {}},
                                                 {2.0, 2.6, QString("yayındayız"), std::nullopt, true},
                                                 {6.0, 6.5, QString("teşekkürler"), {}, {}}};
      EditorEdit::MediaItem m;
      m.id = photoID;
      m.path = photo;
      m.name = "foto";
      m.duration = 3600;
      m.width = 320;
      m.height = 200;
      m.image = true;
      e.media.push_back(m);
      EditorEdit::Overlay ov;
      ov.id = QUuid::createUuid();
      ov.media = photoID;
      // Three seconds of the photo, shown from 2 to 5 s on the timeline.
      ov.a = 0;
      ov.b = 3;
      ov.at = 2;
      ov.frame = NRect{0.6, 0.6, 0.35, 0.35};
      e.overlays.push_back(ov);
      EditorEdit::MusicItem music;
      music.id = QUuid::createUuid();
      music.file = "muzik.wav";
      music.title = "Arka müzik";
      // Ends at 7 + 6 = 13 s, later than the 10 s of recording can reach, which leaves a stretch
      // of the edit without a picture.
      music.start = 7;
      music.length = 6;
      music.mix.fadeOut = 2;
      e.music.push_back(music);
      EditorEdit::LookItem look;
      look.id = QUuid::createUuid();
      look.effect = "sicak";
      // The look covers exactly the first clip's source range and is also tied to it by id.
      look.a = e.clips[0].a;
      look.b = e.clips[0].b;
      look.clip = e.clips[0].id;
      e.looks.push_back(look);
      // Mixes are keyed by the sound's file name, here for one clip and below for a whole lane.
      e.clips[0].audio.insert("mic.wav", EditorEdit::AudioMix{0, 1.5, 1, false});
      // At double speed the clip takes half its source time on the timeline, so 6 s would become 3
      // s.
      e.clips[1].speed = 2;
      e.lanes.insert("sys.wav", EditorEdit::LaneMix{true, 0});
    });
  }

  // Members are destroyed from the bottom up: the document goes first, then what it points to, and
  // the temporary folders last. Keep that order when adding a member.
  QTemporaryDir dir;
  QTemporaryDir settingsDir;
  // Settings live in a temporary file of their own, so a test neither reads nor changes those of
  // the user, and starts without the values another test stored.
  Defaults defaults{settingsDir.filePath(QStringLiteral("defaults.json")), {}};
  EditorLibraries libraries;
  std::unique_ptr<EditorDocument> doc;
};

// Without PELLAVO_SNAPSHOTS this does nothing, so ordinary runs write no pictures. With it, the
// variable names an existing folder that receives one PNG per call.
void snapshot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(dir + "/" + name + ".png"));
  }
}

TEST_F(Recording, PanelShowsEveryLaneAndLoadsPeaksAndThumbnails) {
  dressUp();
  EmptyCatalogue none;
  EditorTimelinePanel panel(*doc, nullptr, none.effects);
  panel.resize(1200, 420);
  panel.show();
  std::vector<K> kinds;
  for (const auto& l : panel.lanes()) kinds.push_back(l.kind);
  // All eight lanes in their fixed order from top to bottom. The muted system track keeps its lane
  // like any other.
  EXPECT_EQ(kinds, (std::vector<K>{K::moments, K::titles, K::captions, K::overlays, K::scenes, K::audio, K::audio,
                                   K::music}));
  EXPECT_EQ(panel.lanes()[1].title, localized("Yazı ve katmanlar"));
  // Peaks and thumbnails load in the background, so the test has to wait for both. The check for
  // tiles is needed as well: before the first tile is drawn no thumbnail is awaited either, and
  // the condition would hold too early.
  ASSERT_TRUE(test::waitUntil([&] {
    return panel.peaks().size() == 3 && !panel.peaksLoading() && !panel.canvas().tileIndexes().isEmpty() &&
           panel.canvas().waitingThumbs().isEmpty();
  }));
  for (const char* name : {"mic.wav", "sys.wav", "muzik.wav"}) EXPECT_FALSE(panel.peaks().value(name)->empty()) << name;
  // The first showing fits the edit to the canvas.
  EXPECT_NEAR(doc->zoom(), (panel.canvas().visibleWidth() - 72) / doc->duration(), 1e-9);
  EXPECT_GT(doc->duration(), doc->timeline().storyEnd + 0.05);  // the black box after the story
  // Selection and in and out points are set so that the snapshots show them too.
  doc->setSelection({EditorItem::music(doc->edit().music[0].id), EditorItem::title(doc->edit().titles[0].id)});
  doc->setInPoint(1);
  doc->setOutPoint(3);
  QApplication::processEvents();
  for (bool dark : {true, false}) {
    panel.setDark(dark);
    // A change of theme draws the tiles anew, so thumbnails may be awaited once more before the
    // picture is complete.
    ASSERT_TRUE(test::waitUntil([&] { return panel.canvas().waitingThumbs().isEmpty(); }));
    snapshot(panel, QString("timeline-recording-") + (dark ? "dark" : "light"));
  }
  // The keys help, open.
  panel.setDark(true);
  panel.toolbar().setShowKeys(true);
  ASSERT_TRUE(panel.toolbar().keysPopup());
  // The popup is grabbed separately from the panel, so the two are put together in one image, the
  // popup below at the right edge.
  QImage both(panel.width(), panel.height() + panel.toolbar().keysPopup()->height(), QImage::Format_ARGB32);
  both.fill(Qt::black);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&both);
    p.drawPixmap(0, 0, panel.grab());
    p.drawPixmap(panel.width() - panel.toolbar().keysPopup()->width(), panel.height(), panel.toolbar().keysPopup()->grab());
  }
  if (const QString d = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !d.isEmpty()) both.save(d + "/timeline-keys-help.png");
  panel.toolbar().setShowKeys(false);
  EXPECT_FALSE(panel.toolbar().showKeys());
}

TEST_F(Recording, MuteFromTheHeaderIsOneUndoStepEachAndLeavesTheLanesAsTheyWere) {
  EmptyCatalogue none;
  EditorTimelinePanel panel(*doc, nullptr, none.effects);
  panel.resize(1000, 360);
  panel.show();
  auto* headers = panel.findChild<TimelineLaneHeaders*>();
  ASSERT_TRUE(headers);
  QAbstractButton* mute = headers->muteButton("mic.wav");
  ASSERT_TRUE(mute);
  // The whole map is kept for comparison. After the second click it must be equal again, so an
  // entry left behind for the microphone with default values would make the test fail.
  const auto lanes = doc->edit().lanes;
  const size_t depth = doc->history().undoDepth();
  mute->click();
  EXPECT_TRUE(doc->edit().lanes.value("mic.wav").muted);
  EXPECT_EQ(doc->history().undoDepth(), depth + 1);
  EXPECT_EQ(mute->toolTip(), localized("%1: sesi aç").arg("Mikrofon"));
  headers->muteButton("mic.wav")->click();
  EXPECT_EQ(doc->edit().lanes, lanes);
  // Unmuting is a step of its own, although the edit is then back where it began.
  EXPECT_EQ(doc->history().undoDepth(), depth + 2);
}

TEST_F(Recording, ToolbarActsOnTheDocument) {
  EmptyCatalogue none;
  EditorTimelinePanel panel(*doc, nullptr, none.effects);
  panel.resize(1100, 300);
  panel.show();
  auto* del = panel.toolbar().findChild<QAbstractButton*>("delete");
  auto* select = panel.toolbar().findChild<QAbstractButton*>("selectTool");
  auto* blade = panel.toolbar().findChild<QAbstractButton*>("bladeTool");
  auto* skim = panel.toolbar().findChild<QAbstractButton*>("skimming");
  ASSERT_TRUE(del && select && blade && skim);
  // Nothing is selected, so delete has nothing to act on. An in point alone doesn't change that;
  // it takes both ends of a range.
  EXPECT_FALSE(del->isEnabled());
  doc->setInPoint(1);
  EXPECT_FALSE(del->isEnabled());
  doc->setOutPoint(2);
  EXPECT_TRUE(del->isEnabled());
  QSignalSpy views(doc.get(), &EditorDocument::viewChanged);
  select->click();
  // The select tool is already active, and choosing it again must not announce a change.
  EXPECT_EQ(views.count(), 0);
  blade->click();
  EXPECT_EQ(doc->tool(), EditorDocument::Tool::blade);
  EXPECT_EQ(views.count(), 1);
  const bool was = doc->skimming();
  skim->click();
  // Skimming is stored in the settings and not just in the view, so each click is checked there.
  // The second click brings back the value the test found.
  EXPECT_EQ(defaults.boolean("editor.skimming"), !was);
  skim->click();
  EXPECT_EQ(defaults.boolean("editor.skimming"), was);
  EXPECT_EQ(timeline::EditorShortcuts::rows().size(), 16u);
  EXPECT_EQ(timeline::EditorShortcuts::rows().front().first, localized("Boşluk"));
  // Without a cutter there is nothing to analyse with, so no silence button; the recording's microphone offers one.
  auto* silence = panel.toolbar().findChild<QAbstractButton*>("silence");
  EXPECT_FALSE(silence->isVisible());
  SilenceCutter cutter(*doc, defaults, {.language = [] { return QStringLiteral("tr_TR"); }});
  panel.setSilence(&cutter);
  // isVisible() is true only if the parents are shown too, so this relies on panel.show() above.
  EXPECT_EQ(silence->isVisible(), cutter.speechLane().has_value());
  EXPECT_TRUE(cutter.speechLane().has_value());
  // The cutter was created after the panel and is destroyed before it. Taking it back here keeps
  // the panel from holding a pointer to a dead object.
  panel.setSilence(nullptr);
  // The slider's ends give the zoom's limits exactly.
  auto& zoom = *panel.toolbar().findChild<ZoomControls*>();
  // The first and last step of the slider are compared exactly, since rounding in the conversion
  // must not leave the zoom just short of its limits.
  zoom.slider().setValue(0);
  EXPECT_EQ(doc->zoom(), 0.05);
  zoom.slider().setValue(ZoomControls::kSteps);
  EXPECT_EQ(doc->zoom(), 240);
}

// The steps build on each other: fitting sets the zoom, the wheel changes it, and the tile counts
// at the end need a canvas that has settled. Moving one of them changes the numbers that follow.
TEST_F(Recording, CanvasFitsZoomsAboutThePointerAndRedrawsOnlyWhatChanged) {
  TimelineViewport viewport;
  EmptyCatalogue none;
  TimelineScrollView view(*doc, nullptr, viewport, none.effects);
  // The view stands alone here without the lane headers, so its full width is the canvas's visible
  // width.
  view.resize(800 + 0, 260);
  view.show();
  TimelineCanvas& canvas = view.canvas();
  const std::vector<TimelineLane> lanes = timeline::buildLanes(timeline::laneInputs(*doc), 200);
  auto thumbs = std::make_shared<EditorThumbs>(*doc->reader());
  canvas.update(lanes, true, thumbs, {});
  ASSERT_EQ(canvas.visibleWidth(), 800);
  viewport.fit();
  // For 10 s this is 728 / 10 = 72.8 points a second.
  EXPECT_NEAR(doc->zoom(), (800 - 72) / doc->duration(), 1e-9);
  EXPECT_EQ(canvas.visibleMinX(), 0);
  EXPECT_EQ(canvas.xAt(0), 12);
  EXPECT_NEAR(viewport.width(), 800, 0.5);

  // Ctrl+wheel zooms about the pointer: the time under it stays put.
  const QPointF at(500, 100);
  // The reverse of xAt: the pointer's position plus the scroll, less the 12 points before time 0,
  // divided by the zoom.
  const double before = (at.x() + canvas.visibleMinX() - 12) / doc->zoom();
  // An angle of 240 is two notches of a common wheel. The zoom grows by exp(0.25), about 1.28, so
  // 72.8 becomes about 93.5.
  QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_NEAR(doc->zoom(), (800 - 72) / doc->duration() * std::exp(0.25), 1e-9);
  const double after = (at.x() + canvas.visibleMinX() - 12) / doc->zoom();
  // The difference is turned back into points; half a point is allowed for the rounding of the
  // scroll position.
  EXPECT_NEAR((after - before) * doc->zoom(), 0, 0.5);
  // A plain wheel scrolls sideways, 24 points a step.
  const double left = canvas.visibleMinX();
  QWheelEvent down(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  // One notch down moves 24 points to the right. This needs the zoom before it, because a fitted
  // edit is no wider than the view and couldn't scroll.
  QApplication::sendEvent(view.viewport(), &down);
  EXPECT_EQ(canvas.visibleMinX(), left + 24);

  doc->setPlayhead(3.3);
  canvas.frameTick();
  ASSERT_TRUE(test::waitUntil([&] { return !canvas.stretched(); }));
  EXPECT_EQ(canvas.labProbe().first, 0);
  EXPECT_LT(std::abs(canvas.labProbe().second), 0.5);

  // Only invalid tiles are drawn again: a range, a change of nothing visible, then a selection.
  ASSERT_TRUE(test::waitUntil([&] { return canvas.waitingThumbs().isEmpty(); }));
  const int tiles = int(canvas.tileIndexes().size());
  // With a single tile the next checks would pass even if everything were drawn again.
  ASSERT_GE(tiles, 2);
  canvas.labResetTileStats();
  // Ten points inside one tile: exactly that tile is drawn, and at once, as no events are
  // processed before the count is read.
  canvas.invalidateRange(canvas.visibleMinX() + 10, canvas.visibleMinX() + 20);
  EXPECT_EQ(canvas.tileStats().count, 1);
  doc->setSnapping(!doc->snapping());  // not drawn
  // Gives a redraw that was merely queued the chance to run, so the unchanged count proves that
  // there was none.
  QApplication::processEvents();
  EXPECT_EQ(canvas.tileStats().count, 1);
  doc->setSelection({EditorItem::clip(doc->timeline().clips[0].id)});
  QApplication::processEvents();
  EXPECT_GT(canvas.tileStats().count, 1);
  // One drawing from the range above, plus at most one for each tile: the selection must not draw
  // a tile twice.
  EXPECT_LE(canvas.tileStats().count, 1 + tiles);
}

TEST_F(Recording, ATileWithoutItsThumbnailsIsDrawnAgainWhenTheyArrive) {
  TimelineViewport viewport;
  EmptyCatalogue none;
  TimelineScrollView view(*doc, nullptr, viewport, none.effects);
  view.resize(400, 200);
  view.show();
  TimelineCanvas& canvas = view.canvas();
  // 12 + 10 × 30 + 60 = 372 points, less than the 400 of the view.
  doc->setZoom(30);  // one tile; a thumbnail cell spans about 3 s
  canvas.relayout();
  // Drawings from showing and relayout are dropped, so the count of 1 below is the first drawing
  // with lanes and thumbnails.
  canvas.labResetTileStats();
  canvas.update(timeline::buildLanes(timeline::laneInputs(*doc), 150), true, std::make_shared<EditorThumbs>(*doc->reader()),
                {});
  ASSERT_EQ(canvas.tileIndexes(), QList<int>{0});
  ASSERT_TRUE(canvas.waitingThumbs().contains(0));
  // Taken before any arrival is handled, because the set empties as the thumbnails come in, and
  // the upper bound below depends on it.
  const int keys = int(canvas.waitingThumbs().value(0).size());
  EXPECT_EQ(canvas.tileStats().count, 1);
  ASSERT_TRUE(test::waitUntil([&] { return canvas.waitingThumbs().isEmpty(); }));
  // Arrivals within 0.06 s share one redraw; never more redraws than keys it waited for.
  EXPECT_GE(canvas.tileStats().count, 2);
  EXPECT_LE(canvas.tileStats().count, 1 + keys);
}

// The project is created with no media and opened without libraries, so the panel must draw its
// hint with neither clips nor settings to rely on.
TEST(TimelineEmpty, AProjectWithoutClipsShowsTheDropHint) {
  QTemporaryDir dir;
  const auto folder = EditorDocument::createProject("Boş", {}, dir.path());
  ASSERT_TRUE(folder);
  auto doc = EditorDocument::open(*folder, EditorLibraries::none());
  ASSERT_TRUE(doc);
  EmptyCatalogue none;
  EditorTimelinePanel panel(*doc, nullptr, none.effects);
  panel.resize(1000, 260);
  panel.show();
  QApplication::processEvents();
  const QRectF hint = panel.emptyHint();
  // An empty rectangle would mean that no hint is shown, and would also pass the width check
  // below.
  ASSERT_FALSE(hint.isEmpty());
  EXPECT_EQ(hint.height(), 54);
  // Just an upper bound, because the width of the text depends on font and language.
  EXPECT_LE(hint.width(), 520);
  snapshot(panel, "timeline-empty-dark");
  panel.setDark(false);
  snapshot(panel, "timeline-empty-light");
}

}  // namespace
}  // namespace pellavo
