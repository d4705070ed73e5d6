// The editor's windows: one per folder, the keys of the editor, the side
// panels' stored widths, the viewer's box and the export from the window.

#include "editor/render/testing/DrawnEditor.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/export/EditorExportView.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/panels/EditorEffects.h"
#include "editor/export/tests/EditorWindowPictures.h"
#include "editor/player/EditorPlayer.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/timeline/TimelineEditing.h"
#include "editor/window/EditorStageHandles.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/CaptionTextEditor.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "output/takes/Take.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace pellavo {
namespace {

using mediatest::runTool;

// The registry's surroundings for a test: the callbacks stand in for its dialogs, so an alert
// lands in `seen` as "message / detail" and the export asks no one for a file. Members are
// destroyed in reverse order, so `windows` has to stay last: its callbacks capture `this`, and its
// windows use the members above it.
struct Alerts {
  // What the windows' documents draw with, text and all.
  const editortest::DrawnEditor drawn;
  EditorKitItems kitItems;
  // Built from `kitItems`, which must therefore stay declared above it.
  EditorEffects effects{kitItems};
  QStringList seen;
  // Read when the export asks for its file, not when the registry is made, so a test may set it at
  // any time before that.
  QString exportTo;
  FrameStore frames;
  // Closes the windows a test opened before the catalogue goes.
  VideoEditorWindows windows{Defaults::shared(), frames, {.alert = [this](const QString& m, const QString& d) { seen << m + " / " + d; },
                              .chooseExport = [this](QWidget*, const QString&) { return exportTo; },
                              .effects = &effects,
                              .libraries = &drawn.libraries}};
};

// Makes a 640x360 clip at 25 pictures a second with a 440 Hz tone, a key frame at least every 25
// pictures, that is each second. The name is fixed, so a second call with the same folder
// overwrites the first clip. Returns an empty string when ffmpeg fails, which the caller has to
// check.
QString makeClip(const QTemporaryDir& dir, double seconds) {
  const QString file = dir.filePath("ton.mp4");
  const QString d = QString::number(seconds);
  if (!runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + d, "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=" + d + ":sample_rate=48000", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-shortest", file}))
    return {};
  return file;
}

// Pictures of the window for looking at, when asked for.
void snapshot(QWidget* w, const QString& name) {
  // Without the variable this does nothing, so the tests can call it freely at any point of their
  // course.
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (dir.isEmpty()) return;
  EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png"));
}

// Keys go where the desktop would send them: the focus widget, else the window.
void typeKey(EditorWindow& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The focus widget counts only when it belongs to this window. With no focus, or focus in
  // another window, the key goes to the window itself.
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == &w ? focus : static_cast<QWidget*>(&w), key, mods);
}

// Prepares one folder of each kind, opens them from a table, then goes on with the windows the
// table left open: the same take under another spelling, closed and opened again, and chosen in
// the folder panel. The later steps rely on the take and the project still being open after the
// loop.
TEST(EditorWindows, OpenTable) {
  Alerts alerts;
  QTemporaryDir dir;
  const QString take = dir.filePath("Kayıt");
  QDir().mkpath(take);
  editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {102, 0}});
  const auto project = EditorDocument::createProject("Boş", {}, dir.path());
  ASSERT_TRUE(project);
  const QString none = dir.filePath("hiçbiri");
  QDir().mkpath(none);
  // Stopped before a picture reached its program file, as the take writer
  // leaves it: its decision list has frames, its file none.
  const QString emptyTake = dir.filePath("Boş kayıt");
  {
    auto written = Take::init(emptyTake, "Kayıt", false, {640, 360}, false);
    ASSERT_TRUE(written);
    // Only the time of each frame is set, from 100.0 to 100 + 29/30, about 100.97, and no picture
    // goes with it. That gives the take a list of frames beside a program file without any.
    written->start({});
    for (int n = 0; n < 30; ++n) {
      TakeProgramFrame frame;
      frame.time = 100.0 + n / 30.0;
      written->handleProgramFrame(frame);
    }
    // The stop reports through a callback that holds this flag by reference, so the wait has to
    // end inside the block, and before the table opens the folder.
    std::atomic<bool> stopped{false};
    written->stop(100.0, [&](const Result<QString>&) { stopped = true; });
    ASSERT_TRUE(test::waitUntil([&] { return stopped.load(); }));
  }
  const QString broken = dir.filePath("Bozuk.pellavo");
  QDir().mkpath(broken);
  QFile f(broken + "/proje.json");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ bozuk");
  // `f` lives until the test ends, so it is closed here: otherwise the broken text could still sit
  // in its buffer when the table opens the project.
  f.close();

  // `alert` is the source text of the message and goes through `localized` only when compared. It
  // stays empty for the folders that open.
  struct Case {
    const char* name;
    QString folder;
    bool opens;
    const char* alert;
  };
  for (const Case& c : {Case{"a take", take, true, ""}, Case{"a project", *project, true, ""},
                        Case{"neither", none, false, "Bu klasör bir Pellavo kaydı ya da projesi değil."},
                        Case{"an empty take", emptyTake, false, "Kayıt boş kaldı."},
                        Case{"a broken project", broken, false, "Açılamadı."}}) {
    SCOPED_TRACE(c.name);
    // Cleared for each folder, so that the count of one below means this folder's own alert.
    alerts.seen.clear();
    EditorWindow* w = alerts.windows.open(c.folder);
    EXPECT_EQ(w != nullptr, c.opens);
    // The lookup has to agree with the open: a folder that was refused leaves no window registered
    // under its path.
    EXPECT_EQ(alerts.windows.window(c.folder) != nullptr, c.opens);
    if (c.opens) {
      EXPECT_TRUE(alerts.seen.isEmpty());
      EXPECT_TRUE(alerts.windows.isEditorWindow(w));
      EXPECT_TRUE(w->isVisible());
    } else {
      // A fatal check, since the next line reads the first entry.
      ASSERT_EQ(alerts.seen.size(), 1);
      // Only the start is compared, because the detail follows the message in the same string.
      EXPECT_TRUE(alerts.seen[0].startsWith(localized(c.alert))) << alerts.seen[0].toStdString();
    }
  }
  // Another spelling of the same folder brings its window, with no second document.
  EditorWindow* first = alerts.windows.window(take);
  // The path goes up from the take and down into it again, so it differs as text but names the
  // same folder.
  EXPECT_EQ(alerts.windows.open(take + "/../Kayıt/."), first);
  // Two are the take and the project from the table. The three refused folders and the second open
  // of the take added none.
  EXPECT_EQ(alerts.windows.all().size(), 2u);
  // Closing forgets it; opening again makes a fresh window.
  first->close();
  // Closing only queues the window's deletion, so the queued deletion is carried out here. From
  // this line on `first` points to nothing and must not be used.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(alerts.windows.window(take), nullptr);
  // The folder panel opens what is chosen in it.
  QTimer::singleShot(0, [&] {
    // This has to be queued before the call below, which returns only once the panel is done: the
    // timer fires while the panel is up and answers it in the user's place.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* panel = qobject_cast<QFileDialog*>(top); panel && panel->isVisible()) {
        panel->selectFile(take);
        // `accept` is protected in QFileDialog, so it is called by its name through the
        // meta-object.
        QMetaObject::invokeMethod(panel, "accept");
      }
  });
  EditorWindow* again = alerts.windows.openRecordingOrProject(dir.path());
  ASSERT_NE(again, nullptr);
  // The window opened through the panel is registered under the take's own path, just as one
  // opened directly.
  EXPECT_EQ(again, alerts.windows.window(take));
  EXPECT_FALSE(alerts.windows.isEditorWindow(nullptr));

  // A take named by its minute keeps the whole name in its title, dot and all.
  const QString minute = dir.filePath("Kayıt 2027-01-03 17.51");
  QDir().mkpath(minute);
  // The manifest's title is emptied, so the window's title has to come from the folder's name.
  editortest::writeTake(minute, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}},
                        [](TakeFormat::Manifest& m) { m.title.clear(); });
  EditorWindow* named = alerts.windows.open(minute);
  ASSERT_NE(named, nullptr);
  // Taking the part after the last dot for a file suffix would cut the title to "Kayıt 2027-01-03
  // 17".
  EXPECT_EQ(named->windowTitle(), QStringLiteral("Kayıt 2027-01-03 17.51"));
}

// A window tells the registry that made it when it goes: the registry's end
// deletes every window it made, one closed but not yet deleted too.
TEST(EditorWindows, EndingTheirRegistryDeletesEveryWindowItMade) {
  QTemporaryDir dir;
  const QString one = dir.filePath("Bir"), two = dir.filePath("Iki");
  for (const QString& take : {one, two})
    editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}});
  // A QPointer turns null when its object is deleted, which is how the checks after the block can
  // ask about windows that no longer exist.
  QPointer<EditorWindow> open, closed;
  {
    Alerts alerts;
    open = alerts.windows.open(one);
    closed = alerts.windows.open(two);
    ASSERT_TRUE(open && closed);
    // No event loop runs between here and the end of the block, so the queued deletion cannot
    // happen first and the registry's end is what deletes this window.
    closed->close();
    ASSERT_TRUE(closed) << "its deletion is still due";
    // The list drops a window as soon as it is closed, although the object is still alive.
    EXPECT_EQ(alerts.windows.all(), std::vector<EditorWindow*>{open.data()});
  }
  EXPECT_FALSE(open);
  EXPECT_FALSE(closed);
}

// Gives each test its own window on a new project with a single clip of two seconds. A fatal
// failure in `SetUp` keeps the test's body from running, so the bodies use `w` without checking
// it.
class EditorWindowProject : public ::testing::Test {
 protected:
  void SetUp() override {
      const QString file = makeClip(dir, 2);
    ASSERT_FALSE(file.isEmpty());
    const auto folder = EditorDocument::createProject("Pencere", {file}, dir.path());
    ASSERT_TRUE(folder);
    w = alerts.windows.open(*folder, QRect(80, 60, 1440, 900));
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w);
    // The player builds its item and seeks after the window has opened. The tests press transport
    // keys and read the playhead at once, so they start only when both are done.
    ASSERT_TRUE(test::waitUntil([&] { return w->player().itemReady() && !w->player().seekPending(); }));
  }
  // Declared before `alerts`, so the windows are gone before the folder with their project is
  // removed.
  QTemporaryDir dir;
  Alerts alerts;
  // Owned by the registry in `alerts`; a test never deletes it.
  EditorWindow* w = nullptr;
};

// One long run on a single window: each step starts from the state the one before left, so steps
// cannot be moved or dropped on their own.
TEST_F(EditorWindowProject, TheEditorKeysDriveTheDocumentAndThePlayer) {
  EditorDocument& doc = w->document();
  EditorPlayer& player = w->player();
  // The pictures are optional, so this block puts back the dark look and the in point. The
  // playhead it moved to 1 s is brought back by the Home key below.
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) {
    doc.setPlayhead(1);
    doc.setInPoint(0.5);
    ASSERT_TRUE(test::waitForEditorPicture(*w));
    EXPECT_NEAR(player.av().currentTime(), 1, 1e-9);
    snapshot(w, "editor-window-dark");
    w->view().setDark(false);
    snapshot(w, "editor-window-light");
    w->view().setDark(true);
    doc.setInPoint(std::nullopt);
  }
  const double frame = 1 / doc.fps();
  // Space starts playback from rest and K stops it. It has to be stopped before the steps below,
  // which expect the playhead to stand still between two keys.
  typeKey(*w, Qt::Key_Space);
  EXPECT_NE(player.rate(), 0);
  typeKey(*w, Qt::Key_K);
  EXPECT_EQ(player.rate(), 0);
  typeKey(*w, Qt::Key_Home);
  EXPECT_EQ(doc.playhead(), 0);

  // `holds` is asked right after the key was sent, without waiting, so each key has to take effect
  // at once.
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::function<bool()> holds;
  };
  // The timeline fitted this short edit to the window, up at the zoom's limit; the zoom keys need room above.
  doc.setZoom(40);
  // The rows run in order. Right, Shift+Right and Left lead to frames 1, 11 and 10, and the in
  // point is set on frame 10. Each `was` is taken while the table is built, before the first key:
  // the zoom is 40 then, so zooming in must give 60 and zooming out 40 again.
  const std::vector<Case> cases = {
      {"right steps a frame", Qt::Key_Right, Qt::NoModifier, [&] { return std::abs(doc.playhead() - frame) < 1e-9; }},
      {"shift-right steps ten", Qt::Key_Right, Qt::ShiftModifier,
       [&] { return std::abs(doc.playhead() - 11 * frame) < 1e-9; }},
      {"left steps back", Qt::Key_Left, Qt::NoModifier, [&] { return std::abs(doc.playhead() - 10 * frame) < 1e-9; }},
      {"i marks in", Qt::Key_I, Qt::NoModifier, [&] { return doc.inPoint() == doc.playhead(); }},
      {"down goes to the next edit point", Qt::Key_Down, Qt::NoModifier,
       [&] { return std::abs(doc.playhead() - (doc.duration() - frame)) < 1e-9; }},
      {"o marks out", Qt::Key_O, Qt::NoModifier, [&] { return doc.outPoint() == doc.playhead(); }},
      {"option-x clears both", Qt::Key_X, Qt::AltModifier, [&] { return !doc.inPoint() && !doc.outPoint(); }},
      {"up goes back to the start", Qt::Key_Up, Qt::NoModifier, [&] { return doc.playhead() == 0; }},
      {"b is the blade", Qt::Key_B, Qt::NoModifier, [&] { return doc.tool() == EditorDocument::Tool::blade; }},
      {"a is the arrow", Qt::Key_A, Qt::NoModifier, [&] { return doc.tool() == EditorDocument::Tool::select; }},
      {"n flips snapping", Qt::Key_N, Qt::NoModifier, [&, was = doc.snapping()] { return doc.snapping() != was; }},
      {"ctrl-= zooms in", Qt::Key_Equal, Qt::ControlModifier,
       [&, was = doc.zoom()] { return std::abs(doc.zoom() - std::min(was * 1.5, 240.0)) < 1e-9; }},
      {"ctrl-minus zooms back", Qt::Key_Minus, Qt::ControlModifier, [&, was = doc.zoom()] { return std::abs(doc.zoom() - was) < 1e-9; }},
      {"end goes to the last frame", Qt::Key_End, Qt::NoModifier,
       [&] { return std::abs(doc.playhead() - (doc.duration() - frame)) < 1e-9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    typeKey(*w, c.key, c.mods);
    EXPECT_TRUE(c.holds());
  }

  // T cuts at the playhead, Ctrl+Z takes it back, Shift+Ctrl+Z does it again.
  doc.setPlayhead(1);
  // The counts below only tell a cut from its undo if the edit starts with one clip.
  ASSERT_EQ(doc.timeline().clips.size(), 1u);
  typeKey(*w, Qt::Key_T);
  EXPECT_EQ(doc.timeline().clips.size(), 2u);
  typeKey(*w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc.timeline().clips.size(), 1u);
  typeKey(*w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  // The cut stays in place from here on: the steps below use its first half, which runs from 0 to
  // 1 s.
  EXPECT_EQ(doc.timeline().clips.size(), 2u);
  // M mutes the selected clip on every lane, and again unmutes it.
  const QUuid first = doc.timeline().clips.front().id;
  doc.setSelection({EditorItem::clip(first)});
  // The lane whose mix is read back to see whether the key took hold.
  const QString lane = doc.audioLanes().front().id;
  typeKey(*w, Qt::Key_M);
  EXPECT_TRUE(doc.clipAudioMix(first, lane).muted);
  typeKey(*w, Qt::Key_M);
  EXPECT_FALSE(doc.clipAudioMix(first, lane).muted);
  // "/" plays the selection and stops at its end.
  typeKey(*w, Qt::Key_Slash);
  EXPECT_NE(player.rate(), 0);
  // Checked before it is read below, since it may hold no value. With the first half selected the
  // stop lies at about 1 s, where that clip ends.
  ASSERT_TRUE(player.stopAt());
  EXPECT_NEAR(*player.stopAt(), doc.timeline().clips.front().de, 1e-9);
  // Stops the playhead, so that the position set for the trim is still the one the key finds.
  player.pause();
  doc.setSelection({});
  // Q trims the clip under the playhead to it.
  doc.setPlayhead(0.5);
  // The playhead at 0.5 s lies inside the first half, so the trim has something to remove and the
  // edit gets shorter.
  const double before = doc.duration();
  typeKey(*w, Qt::Key_Q);
  EXPECT_LT(doc.duration(), before);

  // Ctrl+E opens the export sheet of this window.
  typeKey(*w, Qt::Key_E, Qt::ControlModifier);
  ASSERT_NE(w->view().exportSheet(), nullptr);
  EXPECT_TRUE(w->view().exportSheet()->isVisible());
  w->view().exportSheet()->hide();

  // Typing into a text field of the window types there.
  auto* field = new QLineEdit(&w->view());
  field->show();
  field->setFocus();
  // Without the focus, `typeKey` would send the keys to the window, where T cuts and Space plays.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
  typeKey(*w, Qt::Key_T);
  typeKey(*w, Qt::Key_Space);
  EXPECT_EQ(field->text(), "t ");
  // The text shows that the field got the Space; the resting player shows that the editor did not
  // act on it as well.
  EXPECT_EQ(player.rate(), 0);
}

// The user's road on the timeline: the clip's end dragged to the playhead, a
// title dragged to the second row, each one undo step that Ctrl+Z takes back.
TEST_F(EditorWindowProject, TimelineDragsAreUndoneWithTheKeys) {
  EditorDocument& doc = w->document();
  EditorTimelinePanel& timeline = w->view().timeline();
  doc.setPlayhead(0);
  doc.operations().addTitle(TitlePreset::lowerThird);
  doc.setPlayhead(1.2);
  doc.operations().addTitle(TitlePreset::lowerThird);
  // The first title lasts from 0 to 1 s and the second from 1.2 to 1.9 s. They do not overlap, so
  // both fit in the first row and the second row is free for the drag.
  doc.history().change([](EditorEdit& e) {
    e.titles.at(0).length = 1;
    e.titles.at(1).length = 0.7;
    e.titles.at(1).lane = 0;
  });
  doc.setPlayhead(1.5);
  doc.setSelection({});
  // At 200 points a second the clip's end and the playhead, half a second apart, lie 100 points
  // from each other.
  doc.setZoom(200);
  QApplication::processEvents();
  // The positions below are computed from the canvas's geometry, which has to know the new zoom
  // and titles first.
  timeline.canvas().relayout();
  QWidget* vp = timeline.scrollView().viewport();
  const TimelineGeometry geo = timeline.canvas().geometry();
  const auto scenes = geo.laneFrame(TimelineLane::Kind::scenes);
  const auto titles = geo.laneFrame(TimelineLane::Kind::titles);
  ASSERT_TRUE(scenes && titles);
  const double minX = timeline.canvas().visibleMinX();
  // Turns a point of the canvas into one of the viewport, which is what the mouse events need:
  // only x is shifted, by the part scrolled away on the left.
  const auto at = [&](double x, double y) { return QPoint(int(std::lround(x - minX)), int(std::lround(y))); };
  const EditorClip clip = doc.timeline().clips.at(0);
  // Taken after all the preparation, so that two undos must lead back to exactly this edit.
  const EditorEdit before = doc.edit();

  // The end of the clip, 4 points inside it, dragged to within a few points of the playhead.
  const QRectF box = geo.clipBox(clip, scenes->first, scenes->second);
  const QPoint edge = at(box.right() - 4, box.top() + 10);
  // The playhead is at 12 + 300 = 312 and the end of a clip of 2 s at 412, so the pull is 312 -
  // 412 + 5 = -95. That leaves the end 5 points to the right of the playhead.
  const double pull = 12 + 1.5 * 200 - (12 + clip.de * 200) + 5;
  QTest::mousePress(vp, Qt::LeftButton, {}, edge);
  QTest::mouseMove(vp, edge + QPoint(-3, 0));
  QTest::mouseMove(vp, edge + QPoint(int(std::lround(pull)), 0));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(int(std::lround(pull)), 0));
  // Without snapping the end would be 5 points, or 0.025 s, too late, at 1.525. The narrow
  // tolerance therefore checks the snap too.
  EXPECT_NEAR(doc.timeline().clips.at(0).de, 1.5, 1e-9);

  // The second title, at 1.2 s in the first row, dragged one row down.
  const EditorAttached second = doc.timeline().titleClips.at(1);
  ASSERT_EQ(second.row, 0);
  // The geometry is asked for again, because `geo` is a copy from before the clip was trimmed.
  const QRectF tbox = timeline.canvas().geometry().titleBox(second, titles->first, titles->second);
  const QPoint t0 = at(tbox.center().x(), tbox.center().y());
  QTest::mousePress(vp, Qt::LeftButton, {}, t0);
  QTest::mouseMove(vp, t0 + QPoint(0, 6));
  // One row's height and 3 points more, measured from the title's centre, puts the pointer inside
  // the row below.
  QTest::mouseMove(vp, t0 + QPoint(0, int(std::lround(tbox.height() + 3))));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, t0 + QPoint(0, int(std::lround(tbox.height() + 3))));
  EXPECT_EQ(doc.timeline().titleClips.at(1).row, 1);

  // The canvas never keeps the keys: Ctrl+Z reaches the editor's keyboard map.
  typeKey(*w, Qt::Key_Z, Qt::ControlModifier);
  // Undo takes the newest step first: the title goes back to its row while the clip stays trimmed
  // until the next Ctrl+Z.
  EXPECT_EQ(doc.timeline().titleClips.at(1).row, 0);
  typeKey(*w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NEAR(doc.timeline().clips.at(0).de, clip.de, 1e-9);
  // The whole edit is compared, so a drag that wrote a second step for one of its moves would show
  // here.
  EXPECT_EQ(doc.edit(), before);
}

TEST_F(EditorWindowProject, TheSidePanelWidthsAreStoredClampedAndDragged) {
  Defaults& defaults = Defaults::shared();
  // The store is shared by the whole process, so the value found is kept and written back at the
  // end of the test.
  const auto keep = defaults.value("editor.libraryWidth");
  (void)defaults.set("editor.libraryWidth", 400);
  w->resize(1440, 900);
  w->view().resize(1440, 900);
  EXPECT_TRUE(w->view().layoutNow().libraryShown);
  EXPECT_DOUBLE_EQ(w->view().layoutNow().library.width(), 400);
  // A narrow window hides both panels; shown again, the library gives way to the inspector.
  w->view().resize(1040, 800);
  EXPECT_FALSE(w->view().layoutNow().libraryShown);
  w->view().findChild<QAbstractButton*>("libraryToggle")->click();
  w->view().findChild<QAbstractButton*>("inspectorToggle")->click();
  ASSERT_TRUE(w->view().layoutNow().libraryShown);
  // This comes to 356, less than the stored 400, so the panel is narrower than the user's width
  // for want of room.
  EXPECT_DOUBLE_EQ(w->view().layoutNow().library.width(), 1040 - 420 - 24 - 240);
  EXPECT_EQ(w->view().libraryWidth(), 400) << "the clamp changes no stored width";

  // Wide enough again for the stored 400, so that the drag starts from the full width.
  w->view().resize(1440, 900);
  auto* handle = w->view().findChild<QWidget*>("libraryResizer");
  ASSERT_NE(handle, nullptr);
  // The handle moves with the panel it resizes: the drag is read on the screen.
  const QPointF at = handle->mapToGlobal(QPointF(handle->rect().center()));
  // `dx` is counted from the point of the press, on the screen. The local position is worked out
  // anew for each event, as the handle has moved since the last one. A release reports no button
  // as held, as a real one does.
  auto send = [&](QEvent::Type type, double dx) {
    const QPointF global = at + QPointF(dx, 0);
    QMouseEvent e(type, handle->mapFromGlobal(global), global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, 0);
  send(QEvent::MouseMove, 0.4);
  EXPECT_DOUBLE_EQ(w->view().libraryWidth(), 400) << "less than a point is no drag";
  send(QEvent::MouseMove, 30);
  EXPECT_DOUBLE_EQ(w->view().libraryWidth(), 430);
  // 400 + 200 would be 600; the drag is held to 460.
  send(QEvent::MouseMove, 200);
  EXPECT_DOUBLE_EQ(w->view().libraryWidth(), 460);
  // Counted from the last width, the way from +200 to -10 would give 460 - 210 = 250. Counted from
  // the press it is 400 - 10 = 390, so a drag beyond the limit and back loses nothing.
  send(QEvent::MouseMove, -10);
  EXPECT_DOUBLE_EQ(w->view().libraryWidth(), 390) << "the width follows from the drag's start";
  send(QEvent::MouseButtonRelease, -10);
  EXPECT_DOUBLE_EQ(w->view().layoutNow().library.width(), 390);
  (void)defaults.set("editor.libraryWidth", keep);
}

TEST_F(EditorWindowProject, TheExportSheetExportsFromTheWindowAndKeepsItsProgress) {
  alerts.exportTo = dir.filePath("pencere.mp4");
  w->view().findChild<QAbstractButton*>("export")->click();
  EditorExportView* sheet = w->view().exportSheet();
  ASSERT_NE(sheet, nullptr);
  auto* action = sheet->findChild<QAbstractButton*>("action");
  ASSERT_NE(action, nullptr);
  snapshot(sheet, "editor-export-choice");
  // The export runs as soon as the click returns, which the next line relies on: nothing waits in
  // between.
  action->click();
  ASSERT_TRUE(w->view().exporter().running());
  snapshot(sheet, "editor-export-progress");
  typeKey(*w, Qt::Key_E, Qt::ControlModifier);
  // Asking for the sheet again during the export must not replace it, since it shows the progress
  // and the result.
  EXPECT_EQ(w->view().exportSheet(), sheet) << "the running export's sheet stays";
  ASSERT_TRUE(test::waitUntil([&] { return !w->view().exporter().running(); }));
  // No longer running may also mean failed, so the result is asked for separately and the
  // failure's text is printed.
  ASSERT_TRUE(w->view().exporter().finished()) << w->view().exporter().failure().value_or(QString()).toStdString();
  EXPECT_GT(QFileInfo(alerts.exportTo).size(), 0);
  snapshot(sheet, "editor-export-done");
}

TEST_F(EditorWindowProject, TheStageHandlesMoveResizeSnapAndPick) {
  EditorDocument& doc = w->document();
  doc.operations().addOverlays({doc.edit().media.front().id}, true, 0);
  ASSERT_EQ(doc.edit().overlays.size(), 1u);
  const QUuid id = doc.edit().overlays.front().id;
  doc.setPlayhead(0.5);
  doc.setSelection({EditorItem::overlay(id)});
  EditorStageHandles& handles = w->view().viewer().handles();
  ASSERT_TRUE(handles.target());
  const double W = handles.stageSize().width(), H = handles.stageSize().height();
  // The handles' widget reaches beyond the picture by `kReach` on each side, so the picture's own
  // corner lies at this point of it.
  const QPointF origin(EditorStageHandles::kReach, EditorStageHandles::kReach);
  ASSERT_GT(W, 100);
  // Presses, moves halfway, then to the end. With `release` false the button stays down, because
  // the guides can be seen only during a drag; the caller then has to send the release itself.
  auto drag = [&](QPointF from, QPointF to, bool release = true) {
    auto send = [&](QEvent::Type type, QPointF at) {
      QMouseEvent e(type, at, handles.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&handles, &e);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, (from + to) / 2);
    send(QEvent::MouseMove, to);
    if (release) send(QEvent::MouseButtonRelease, to);
  };
  const NRect before = doc.overlayItem(id)->frame;
  const size_t depth = doc.history().undoDepth();
  // A move by a tenth of the picture's width is one undo step.
  const QRectF r = handles.viewRect(before);
  const QPointF inside = r.center() + QPointF(r.width() / 4, 0);
  drag(inside, inside + QPointF(-0.1 * W, 0));
  NRect moved = doc.overlayItem(id)->frame;
  EXPECT_NEAR(moved.x, before.x - 0.1, 1e-6);
  EXPECT_NEAR(moved.y, before.y, 1e-6);
  // The drag came as two moves, yet it must add just one step.
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  doc.history().undo();
  EXPECT_NEAR(doc.overlayItem(id)->frame.x, before.x, 1e-6);

  // The top-left corner grows it with its shape, the bottom-right corner staying.
  const QRectF r2 = handles.viewRect(before);
  // The pointer moves only sideways, by a twentieth of the picture's width. The height has to
  // follow from the overlay's shape, and x and y have to move so that the right and bottom edges
  // stay.
  drag(r2.topLeft(), r2.topLeft() - QPointF(0.05 * W, 0));
  const NRect grown = doc.overlayItem(id)->frame;
  EXPECT_NEAR(grown.w, before.w + 0.05, 1e-6);
  EXPECT_NEAR(grown.h / grown.w, before.h / before.w, 1e-6);
  EXPECT_NEAR(grown.x + grown.w, before.x + before.w, 1e-6);
  EXPECT_NEAR(grown.y + grown.h, before.y + before.h, 1e-6);
  doc.history().undo();

  // Brought within 6 points of the centre, it pins there and shows the guide.
  const QRectF r3 = handles.viewRect(before);
  const QPointF grab = r3.center();
  const QPointF centre = origin + QPointF(W / 2 + 4, H / 2 + 20);
  drag(grab, centre, false);
  EXPECT_TRUE(handles.guideV());
  EXPECT_FALSE(handles.guideH()) << "20 points off is beyond the pull";
  QMouseEvent let(QEvent::MouseButtonRelease, centre, handles.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&handles, &let);
  // Puts the overlay back where `r3` was measured, so that `grab` is its centre again for the next
  // drag.
  doc.history().undo();
  drag(grab, origin + QPointF(W / 2 + 4, H / 2 - 5), false);
  EXPECT_TRUE(handles.guideV());
  EXPECT_TRUE(handles.guideH());
  // The pointer is 4 points beyond the middle, so only a pinned overlay has its centre at exactly
  // 0.5.
  EXPECT_NEAR(doc.overlayItem(id)->frame.x + before.w / 2, 0.5, 1e-6);
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) {
    ASSERT_TRUE(test::waitForEditorPicture(*w));
    snapshot(w, "editor-stage-handles-guide-dark");
  }
  QMouseEvent up(QEvent::MouseButtonRelease, centre, handles.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(&handles, &up);
  EXPECT_FALSE(handles.guideV());
  doc.history().undo();

  // A click beside the overlay picks the clip under it; with playback running there is no outline.
  const QRectF r4 = handles.viewRect(doc.overlayItem(id)->frame);
  // Picks a corner of the picture that the overlay leaves free: the top left one if the overlay
  // begins more than 20 points in, else the bottom right one, each 10 points inside.
  const QPointF beside = origin + (r4.left() > 20 + origin.x() ? QPointF(10, 10) : QPointF(W - 10, H - 10));
  QTest::mouseClick(&handles, Qt::LeftButton, {}, beside.toPoint());
  ASSERT_EQ(doc.selection().size(), 1u);
  EXPECT_EQ(doc.selection().begin()->kind, EditorItem::Kind::clip);
  // A click on the overlay selects it again, although the clip below it is the selection at that
  // moment.
  QTest::mouseClick(&handles, Qt::LeftButton, {}, r4.center().toPoint());
  EXPECT_EQ(*doc.selection().begin(), EditorItem::overlay(id));
}

// The user's way to a misheard word: the project's "Altyazı" section opens the
// caption text editor over the window, which keeps the editor's keys from the
// timeline behind it while it is shown.
TEST_F(EditorWindowProject, TheCaptionTextEditorFixesAMisheardWordOverTheWindow) {
  EditorDocument& doc = w->document();
  // Two captions go in as a step of the history of their own, before the correction. The undo at
  // the end must take back the correction alone and leave them in place.
  doc.history().change([&](EditorEdit& e) {
    e.captionMedia = e.clips.front().media;
    SilenceCut::Span a, b;
    a.start = 0.2;
    a.end = 0.6;
    a.text = "merhba";
    b.start = 0.65;
    b.end = 1.0;
    b.text = QString::fromUtf8("dünya");
    e.captions = std::vector<SilenceCut::Span>{a, b};
  });
  doc.setSelection({});
  EditorInspector& inspector = w->view().inspector();
  // Brings the inspector's content up to date with the cleared selection before its buttons are
  // searched.
  inspector.settle();
  QAbstractButton* open = nullptr;
  // The button is found by its label in the running language, so the test does not depend on which
  // one that is.
  for (QAbstractButton* b : inspector.content()->findChildren<QAbstractButton*>())
    if (b->text() == localized("Metni Düzenle…")) open = b;
  ASSERT_TRUE(open);
  open->click();
  ASSERT_TRUE(inspector.captionTextSheet());
  // The sheet is part of the editor's window and not a window of its own, so `typeKey` finds the
  // focus inside it.
  EXPECT_EQ(inspector.captionTextSheet()->window(), w);
  auto* editor = inspector.captionTextSheet()->findChild<CaptionTextEditor*>();
  ASSERT_TRUE(editor);
  // Delete with the list focused stays in the sheet: the clip is still there.
  doc.setSelection({EditorItem::clip(doc.timeline().clips.front().id)});
  editor->list()->setFocus();
  // The only clip is selected, so a Delete that got through to the timeline would leave none.
  typeKey(*w, Qt::Key_Delete);
  EXPECT_EQ(doc.timeline().clips.size(), 1u);
  doc.setSelection({});
  QCoreApplication::processEvents();
  // Selecting a clip and clearing the selection again must not close the sheet.
  ASSERT_TRUE(inspector.captionTextSheet());
  editor->findField()->setText("merhba");
  editor->replacementField()->setText("merhaba");
  editor->replaceButton()->click();
  EXPECT_EQ(doc.edit().captions->front().text, "merhaba");
  snapshot(w, "editor-window-caption-text");
  // Escape closes it, and the editor keys are back.
  editor->list()->setFocus();
  typeKey(*w, Qt::Key_Escape);
  EXPECT_FALSE(inspector.editingCaptions);
  // The same undo key reaches the document again now that the sheet is closed, and brings back the
  // misspelt word.
  typeKey(*w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc.edit().captions->front().text, "merhba");
}

TEST(EditorViewer, TheBoxTakesTheProjectsShapeAndAsksForItsRenderSize) {
  EXPECT_DOUBLE_EQ(EditorViewerPanel::aspect({1080, 1920}), 1080.0 / 1920);
  // A height of 0 must not be divided by; the shape is held between 0.25 and 4, and the next line
  // checks the lower end with 100 by 1000.
  EXPECT_DOUBLE_EQ(EditorViewerPanel::aspect({1920, 0}), 4) << "a flat output is held to 4";
  EXPECT_DOUBLE_EQ(EditorViewerPanel::aspect({100, 1000}), 0.25);
  struct Case {
    double width, ratio, scale;
    QSize wanted;
  };
  // The width times the scale is held to a range and brought to a multiple of 16: 2000 comes down
  // to 1280, 50 goes up to 160, 600 becomes 608 and 1000 becomes 1008. The height follows from the
  // ratio.
  for (const Case& c : {Case{1000, 16.0 / 9, 2, {1280, 720}}, Case{300, 9.0 / 16, 2, {608, 1080}},
                        Case{50, 16.0 / 9, 1, {160, 90}}, Case{500, 1, 2, {1008, 1008}}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(EditorViewerPanel::previewSize(c.width, c.ratio, c.scale), c.wanted);
  }
  // At 1 the label is a word and not a percentage.
  EXPECT_EQ(EditorViewerPanel::zoomLabel(1), localized("Sığdır"));
  const QString running = runningLanguage();
  // 1.234 is shown as 123; the language decides on which side the sign stands.
  for (const auto& [language, shown] : {std::pair{"tr", "%123"}, std::pair{"en", "123%"}}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    EXPECT_EQ(EditorViewerPanel::zoomLabel(1.234), QString::fromLatin1(shown)) << language;
  }
  // The language holds for the whole process, so it is put back before the window below and the
  // later tests draw.
  forTesting::setRunningLanguage(running);

  Alerts alerts;
  QTemporaryDir dir;
  const auto project = EditorDocument::createProject("Dikey", {}, dir.path());
  ASSERT_TRUE(project);
  EditorWindow* w = alerts.windows.open(*project, QRect(80, 60, 1440, 900));
  ASSERT_NE(w, nullptr);
  w->document().setOutputSize(1080, 1920);
  // Lets the viewer take up the new output size before its box is read.
  QApplication::processEvents();
  const QRectF box = w->view().viewer().pictureBox();
  EXPECT_NEAR(box.width() / box.height(), 9.0 / 16, 0.01);
  // The project was made without media, so the viewer shows its empty state.
  EXPECT_TRUE(w->view().viewer().findChild<QWidget*>("emptyState")->isVisible());
  snapshot(w, "editor-window-empty-916-dark");
  w->view().setDark(false);
  snapshot(w, "editor-window-empty-916-light");
}

}  // namespace
}  // namespace pellavo
