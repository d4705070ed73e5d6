// The studio's File menu with its own models: every item the menus offer is
// enabled; new projects open in the editor, recordings open in theirs, and
// what cannot be done is said.

#include "app/StudioFiles.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorLibraries.h"

#include "app/EditorNoticeView.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/EditorEffects.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/silence/SilenceResultBar.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "app/shell/StudioMenus.h"
#include "platform/gfx/WindowPng.h"
#include "engine/recording/RecordCenter.h"
#include "engine/recording/TakeCapture.h"
#include "output/encoder/LiveOutput.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;

namespace {

// Plays the desktop around the editor and records what it is asked to do. The callbacks from
// desktop() hold this object's address, so a Desk must stay in place and outlive the editor given
// them; that is why the tests declare it before the editor.
struct Desk {
  // The answer given to each request to show a folder. It is read at call time, so a test could
  // change it after the editor is made; the tests here leave it true.
  bool showWorks = true;
  QStringList shown;
  QStringList told;
  QStringList offered;  // folders a message offers to show
  QString exportTo;     // the file the export sheet is given
  // The callbacks are matched to the Desktop's members by position: show a folder, tell a message
  // with a folder, choose the export file, alert. The last member is left empty. Swapping the two
  // message callbacks would still compile when their signatures agree, and would send texts to the
  // wrong list.
  FolderVideoEditor::Desktop desktop() {
    return {[this](const QString& folder) {
              shown << folder;
              return showWorks;
            },
            [this](const QString& message, const QString& folder) {
              told << message;
              // Appended together with the message, so told[i] and offered[i] belong to the same
              // call.
              offered << folder;
            },
            [this](QWidget*, const QString&) { return exportTo; },
            [this](const QString& message, const QString&) { alerts << message; },
            {}};
  }
  QStringList alerts;  // what the editor windows say when a folder does not open
};

// The studio's menus over its own records and editor, with no take of this run.
struct FileMenu {
  // The order of the members is the order they are built in: the editor takes references to
  // windows, rc and effects and the callbacks of desk, and services takes the addresses of records
  // and editor. Moving one above something it uses would hand over an object not built yet. Those
  // addresses also mean a FileMenu must not be copied or moved.
  SwitcherModel sw;
  // No record services are given, so this recorder has no output or folder of its own. The shared
  // Defaults are what it has in common with a recorder that ran earlier in the process.
  RecordCenter rc{RecordServices{}, Defaults::shared()};
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  StudioRecords records{rc};
  Desk desk;
  FrameStore frames;
  VideoEditorWindows windows{Defaults::shared(), frames};
  FolderVideoEditor editor{windows, rc, effects, EditorLibraries::none(), desk.desktop()};
  // Filled by a lambda called on the spot, because the pointers must be in place before menus, the
  // last member, is built from them. Services that stay unset keep the values ShellServices gives
  // them.
  ShellServices services = [this] {
    ShellServices n;
    n.records = &records;
    n.videoEditor = &editor;
    return n;
  }();
  QMenuBar bar;
  // Last, so it is destroyed first, while the bar and the services it was built from still exist.
  StudioMenus menus{&bar, sw, services};
};

// Finds an item by its exact shown text, so the running language must be Turkish and the ellipsis
// must be the single character. The menu's actions are read afresh at each call. Null means that
// the menu has no such item; a disabled item is still returned, which is why the tests check
// isEnabled() separately.
QAction* fileItem(StudioMenus& menus, const char* title) {
  for (QAction* a : menus.menu(QStringLiteral("file"))->actions())
    if (a->text() == QString::fromUtf8(title)) return a;
  return nullptr;
}

}  // namespace

TEST(StudioFiles, TheFileMenuIsEnabledAndEveryCommandAnswers) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  FileMenu files;
  Desk& desk = files.desk;
  FolderVideoEditor& editor = files.editor;
  StudioMenus& menus = files.menus;

  for (const char* title : {"Yeni Video Projesi", "Video Aç…", "Kaydı ya da Projeyi Aç…", "Medya İçe Aktar…"}) {
    SCOPED_TRACE(title);
    QAction* item = fileItem(menus, title);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
  }
  EXPECT_EQ(fileItem(menus, "Son Kaydı Düzenle"), nullptr) << "no take in this run yet";

  // "Yeni Video Projesi" makes an empty project in the projects folder and opens it.
  QTemporaryDir projects;
  // An unset variable and one set to nothing both read as an empty value, so wasSet is kept as
  // well to choose between restoring and unsetting at the end.
  const QByteArray saved = qgetenv("PELLAVO_PROJECTS_DIR");
  const bool wasSet = qEnvironmentVariableIsSet("PELLAVO_PROJECTS_DIR");
  qputenv("PELLAVO_PROJECTS_DIR", projects.path().toUtf8());
  fileItem(menus, "Yeni Video Projesi")->trigger();
  ASSERT_NE(editor.document(), nullptr) << desk.alerts.join('\n').toStdString();
  // absolutePath() of the project's folder is the folder that holds it. The temporary path is
  // resolved through symbolic links first, or the same place could compare as two different
  // strings.
  EXPECT_EQ(QFileInfo(editor.document()->folder()).absolutePath(), QFileInfo(projects.path()).canonicalFilePath());
  EXPECT_TRUE(desk.told.isEmpty());

  // "Medya İçe Aktar…" in the editor window imports the chosen files into its media, placing none.
  QTemporaryDir media;
  const QString video = media.filePath("ekle.mp4");
  // One second of a 320 by 180 test picture at 25 frames a second; the test needs ffmpeg with
  // libx264 to make it.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=1",
                                            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video}));
  // The same menu item imports into this window or asks for a new project's videos, depending on
  // whether the studio is in an editor window, so the window must really be active before the item
  // is triggered.
  EditorWindow* window = editor.editorWindow();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Queued before the trigger, because the file panel holds the trigger call until it is closed.
  // The timer fires in the panel's own event loop; queued after the trigger, it would come too
  // late to answer the panel.
  QTimer::singleShot(0, [&video] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* panel = qobject_cast<QFileDialog*>(top); panel && panel->isVisible()) {
        // The folder goes first, since the bare file name is looked up in the panel's current
        // directory.
        panel->setDirectory(QFileInfo(video).absolutePath());
        panel->selectFile(QFileInfo(video).fileName());
        // accept() is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(panel, "accept");
      }
  });
  fileItem(menus, "Medya İçe Aktar…")->trigger();
  // The import ends after the trigger has returned, so its result is waited for rather than read
  // at once.
  EXPECT_TRUE(test::waitUntil([&] { return editor.document()->edit().media.size() == 1; }));
  EXPECT_TRUE(editor.document()->edit().clips.empty());
  EXPECT_EQ(QDir(projects.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "no second project";
  editor.editorWindow()->close();
  // close() leaves the window's deletion as a posted event, which this call delivers now. Without
  // it the old window and its document could still be there when the next items are triggered.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // "Video Aç…", and "Medya İçe Aktar…" outside an editor window, ask for the videos of a new project.
  for (const char* title : {"Video Aç…", "Medya İçe Aktar…"}) {
    SCOPED_TRACE(title);
    // Made anew for each title, so the comparison below also proves that exactly one panel came up
    // for that item.
    QStringList panels;
    QTimer::singleShot(0, [&panels] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<QFileDialog*>(top); panel && panel->isVisible()) {
          panels << panel->windowTitle();
          panel->reject();
        }
    });
    fileItem(menus, title)->trigger();
    EXPECT_EQ(panels, QStringList{localized("Düzenlemek istediğin videoları seç; sırayla zaman çizelgesine konur.")});
  }
  EXPECT_EQ(QDir(projects.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "a cancelled panel makes none";
  if (wasSet) qputenv("PELLAVO_PROJECTS_DIR", saved);
  else qunsetenv("PELLAVO_PROJECTS_DIR");
}

TEST(StudioFiles, OpeningATakeOpensItAsAnEditorDocument) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {130, 0}});
  RecordCenter rc{RecordServices{}, Defaults::shared()};
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  Desk desk;
  FrameStore frames;
  VideoEditorWindows windows{Defaults::shared(), frames};
  FolderVideoEditor editor(windows, rc, effects, EditorLibraries::none(), desk.desktop());
  editor.open(dir.path());
  ASSERT_NE(editor.document(), nullptr);
  // A take with no edit of its own opens as a single clip.
  EXPECT_EQ(editor.document()->edit().clips.size(), 1u);
  EXPECT_TRUE(desk.told.isEmpty());

  // A broken edit is kept aside, and the user is told where, when the folder opens again.
  editor.editorWindow()->close();
  // The deletion has to be delivered before the check that no document is left, and before the
  // file is overwritten, so that the next open reads the folder afresh.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(editor.document(), nullptr);
  QFile f(dir.filePath(QStringLiteral("edit.json")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Valid JSON with the wrong shape: clips is a number where a list belongs. The text parses, so
  // the reader has to refuse it by its content.
  f.write(R"({"version":3,"clips":7})");
  // Closed before the folder is opened, so the bytes are on disk when the editor reads them.
  f.close();
  editor.open(dir.path());
  ASSERT_NE(editor.document(), nullptr);
  ASSERT_EQ(desk.told.size(), 1);
  // Only the start of the name is compared, since what follows the dash differs from run to run.
  EXPECT_TRUE(desk.told[0].contains(QStringLiteral("edit.json.okunamadı-")));

  QTemporaryDir empty;
  // The take opened above still has its window, yet a folder that cannot be opened leaves
  // document() null. The reason arrives through the alerts, not through told, which is kept for
  // messages that come with a folder.
  editor.open(empty.path());
  EXPECT_EQ(editor.document(), nullptr);
  EXPECT_EQ(desk.alerts, QStringList{QStringLiteral("Bu klasör bir Pellavo kaydı ya da projesi değil.")});
}

TEST(StudioFiles, AnOpenedRecordingPlaysInItsEditorWindowWithTheEditorKeys) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {102, 0}, {104, 0}});
  RecordCenter rc{RecordServices{}, Defaults::shared()};
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  Desk desk;
  FrameStore frames;
  VideoEditorWindows windows{Defaults::shared(), frames};
  FolderVideoEditor editor(windows, rc, effects, EditorLibraries::none(), desk.desktop());
  editor.open(dir.path());
  ASSERT_NE(editor.document(), nullptr);
  // A guarded pointer: it turns null if the window is deleted, so the comparison at the end cannot
  // match a stale address.
  QPointer<QWidget> window = editor.editorWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(desk.shown.isEmpty()) << "the editor opens instead of the file manager";
  auto* view = window->findChild<QWidget*>(QStringLiteral("editorPlayer"));
  ASSERT_TRUE(view);
  view->setFocus();
  const auto* doc = editor.document();
  // Space plays; the right arrow, after a pause, steps one frame.
  QTest::keyClick(view, Qt::Key_Space);
  // Playback advances with the event loop, so the test waits for 0.2 seconds to pass before it
  // pauses; this shows that the playhead really moves.
  ASSERT_TRUE(test::waitUntil([&] { return doc->playhead() > 0.2; }));
  QTest::keyClick(view, Qt::Key_K);
  const double paused = doc->playhead();
  QTest::keyClick(view, Qt::Key_Right);
  // The step adds one frame's length to the paused position. At 30 frames a second, a pause at
  // 0.25 would step to about 0.2833. The tolerance covers rounding alone, so a playhead still
  // running after K would fail here.
  EXPECT_NEAR(doc->playhead(), paused + 1 / doc->fps(), 1e-9);
  // Opening again brings the same window.
  editor.open(dir.path());
  EXPECT_EQ(editor.editorWindow(), window.data());
  EXPECT_EQ(editor.document(), doc);
}

// The recording's pauses cut in its editor window: the timeline's "Sessizlikleri
// Kes" analyses the microphone lane, the bar over the viewer says what was
// cut, "Geri Al" takes it back.
TEST(StudioFiles, TheSilenceCutterCutsARecordingInItsEditorWindow) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  // The take runs from 100 to 108, and the microphone lane carries the same 100.0 as the take's
  // first entry, so the eight seconds of sound made below cover the whole picture.
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {108, 0}},
                        [](TakeFormat::Manifest& m) { m.audio.push_back({"mic", "Mikrofon", "mic", "audio/mic.wav", 100.0}); });
  // ffmpeg does not create missing folders, and the manifest names the file as audio/mic.wav
  // inside the take.
  QDir(dir.path()).mkpath("audio");
  // A 300 Hz tone at 0.4 that is silent from second 3 to 5.5, which gives the cutter one pause of
  // 2.5 seconds. The single quotes are for ffmpeg's own filter parser, where a bare comma would
  // separate two filters.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "aevalsrc='if(between(t,3,5.5),0,0.4*sin(2*PI*300*t))':s=16000:d=8",
                                            "-c:a", "pcm_s16le", dir.filePath("audio/mic.wav")}));
  RecordCenter rc{RecordServices{}, Defaults::shared()};
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  Desk desk;
  FrameStore frames;
  VideoEditorWindows windows{Defaults::shared(), frames};
  FolderVideoEditor editor(windows, rc, effects, EditorLibraries::none(), desk.desktop());
  editor.open(dir.path());
  EditorWindow* window = editor.editorWindow();
  ASSERT_TRUE(window);
  SilenceCutter& cutter = window->silence();
  QWidget* viewer = &window->view().viewer();
  auto* start = window->findChild<QAbstractButton*>(QStringLiteral("silence"));  // the timeline's
  auto* bar = viewer->findChild<SilenceResultBar*>(QStringLiteral("silenceResultBar"));
  ASSERT_TRUE(start && bar);
  ASSERT_TRUE(test::waitUntil([&] { return start->isVisible(); }));
  const double length = editor.document()->duration();
  start->click();
  // Read right after the click, with no wait: the bar has to announce the analysis before any
  // result can arrive.
  EXPECT_EQ(bar->text(), "Konuşma çözümleniyor…");
  ASSERT_TRUE(test::waitUntil([&] { return !cutter.running(); }));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->text().startsWith("1 duraklama kesildi \u00b7 video 2 sn kısaldı")) << bar->text().toStdString();
  // The bar names 2 seconds, while the pause lasts 2.5. From a length of 8 the video must drop
  // below 6, which leaves up to half a second of the pause that may stay around the cut.
  EXPECT_LT(editor.document()->duration(), length - 2);
  if (const QString folder = qEnvironmentVariable("PELLAVO_SILENCE_PNG"); !folder.isEmpty()) {
    EXPECT_TRUE(gfx::writeWindowPng(window, QDir(folder).filePath("silence-editor-window.png")));
  }
  QAbstractButton* undo = nullptr;
  for (auto* b : bar->findChildren<QAbstractButton*>())
    if (b->text() == "Geri Al") undo = b;
  ASSERT_TRUE(undo);
  undo->click();
  // Undo has to restore the length itself, not merely add back the rounded 2 seconds the bar
  // shows, and has to return the cutter to idle.
  EXPECT_NEAR(editor.document()->duration(), length, 1e-9);
  EXPECT_EQ(cutter.state().kind, SilenceCutter::State::Kind::idle);
}

TEST(StudioFiles, TheNoticeOfAKeptEditIsShownInTheStudioLook) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QStringList revealed;
  EditorNoticeView view(localized("edit.json okunamadı, kopyası saklandı: %@",
                                  QStringLiteral("edit.json.okunamadı-20261218-072300")),
                        QDir::tempPath(), [&](const QString& folder) { revealed << folder; });
  auto* reveal = view.findChild<QAbstractButton*>(QStringLiteral("reveal"));
  auto* ok = view.findChild<QAbstractButton*>(QStringLiteral("ok"));
  ASSERT_NE(reveal, nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(reveal->text(), QStringLiteral("Klasörü Göster"));
  view.show();
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")) {
    EXPECT_TRUE(gfx::writeWidgetPng(&view, qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/editor-notice.png")));
  }
  reveal->click();
  EXPECT_EQ(revealed, QStringList{QDir::tempPath()});
  EXPECT_TRUE(view.isVisible());  // showing the folder leaves the word on screen
  ok->click();
  EXPECT_FALSE(view.isVisible());

  // Without a folder there is nothing to show, so no such button.
  EditorNoticeView plain(localized("Düzenleme kaydedilemedi."), QString(), [&](const QString&) {});
  EXPECT_EQ(plain.findChild<QAbstractButton*>(QStringLiteral("reveal")), nullptr);
}

TEST(StudioFiles, TheOpenRecordingExportsFromTheFileMenu) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  // The take gets a folder of its own, so the exported file is written beside it rather than into
  // it.
  const QString take = dir.filePath(QStringLiteral("Kayıt 2026-11-26 16.40"));
  QDir().mkpath(take);
  editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {102, 0}});
  FileMenu files;
  Desk& desk = files.desk;
  // The export callback reads this when the editor asks for a file, so it has to be set before the
  // sheet's button is clicked.
  desk.exportTo = dir.filePath(QStringLiteral("kayit.mp4"));
  FolderVideoEditor& editor = files.editor;
  StudioMenus& menus = files.menus;
  QAction* item = fileItem(menus, "Düzenlemeyi Dışa Aktar…");
  ASSERT_NE(item, nullptr);

  // Nothing open yet, as after a relaunch: the user learns what to open, by
  // an item the File menu shows now.
  item->trigger();
  ASSERT_EQ(desk.told.size(), 1);
  const QString path = QStringLiteral("Dosya › ");
  const qsizetype at = desk.told[0].indexOf(path);
  ASSERT_GE(at, 0) << desk.told[0].toStdString();
  // Takes the item's title out of the sentence: from "Dosya › Video Aç…)." it would leave "Video
  // Aç…". Looking that title up in the menu catches a message that names an item the menu no
  // longer has. The text must end in exactly two closing characters, or the lookup fails.
  const QString named = desk.told[0].mid(at + path.size()).chopped(2);  // without ")."
  QAction* shown = fileItem(menus, named.toUtf8().constData());
  ASSERT_NE(shown, nullptr) << named.toStdString();
  EXPECT_TRUE(shown->isEnabled());
  EXPECT_EQ(editor.exportSheet(), nullptr);

  editor.open(take);
  item->trigger();
  EditorExportView* sheet = editor.exportSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  auto* action = sheet->findChild<QAbstractButton*>(QStringLiteral("action"));
  ASSERT_NE(action, nullptr);
  action->click();
  // Waiting for the end is not enough, since a failed export also stops running; finished() below
  // tells the two apart, and failure() gives the reason.
  ASSERT_TRUE(test::waitUntil([&] { return !editor.exporter().running(); }));
  ASSERT_TRUE(editor.exporter().finished()) << editor.exporter().failure().value_or(QString()).toStdString();
  EXPECT_GT(QFileInfo(desk.exportTo).size(), 0);
  // The window's sheet stays with its window: opening the recording again shows the same one.
  editor.open(take);
  EXPECT_EQ(editor.exportSheet(), sheet);
}

TEST(StudioFiles, TheLastTakeIsOfferedAgainAfterARestart) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  QString take;
  {  // the first run records a second of program and ends
    // Declared before the recorder, which holds its address through the services, so it is
    // destroyed after it.
    LiveOutput output;  // where the compositor would find the take's encoder
    RecordServices n;
    n.output = &output;
    n.defaultFolder = [&dir] { return dir.filePath(QStringLiteral("Videolar/Pellavo")); };
    std::shared_ptr<Take> running;
    n.attachTake = [&running](const std::shared_ptr<Take>& take) {
      running = take;
      // The function returned here is for undoing the attachment. It does nothing in this test,
      // which drops its own share of the take by hand before stopping.
      return std::function<void()>([] {});
    };
    RecordCenter first(n, Defaults::shared());
    first.startRecording();
    ASSERT_TRUE(first.isRecording()) << first.notice().value_or("").toStdString();
    ASSERT_TRUE(running && output.recording());
    // What the compositor hands a take each frame: the picture to the encoder, the state to the log.
    TakeFrameCapture capture;
    const double start = MediaClock::now();
    // Thirty frames 1/30 second apart, the last stamped 29/30 after the start. The times are
    // computed rather than waited for, so a second of program is handed over as fast as the loop
    // runs.
    for (int i = 0; i < 30; ++i) {
      ProgramFrame frame;
      frame.buffer = PixelBuffer::make(1280, 720, PixelFormat::bgra);
      frame.time = start + i / 30.0;
      output.recording()->pushVideo(frame.buffer, frame.time);
      running->handleProgramFrame(capture.capture(frame));
    }
    // Lets go of the test's share first, so that it does not keep the take alive while the
    // recorder closes it.
    running.reset();
    first.stop();
    // stop() returns before the take is finished; lastTake() is read once the recorder is no
    // longer busy, and copied out because the recorder ends with this block.
    ASSERT_TRUE(test::waitUntil([&] { return !first.busy(); }));
    ASSERT_TRUE(first.lastTake());
    take = *first.lastTake();
  }

  {  // the next run offers it, enabled, and opens that take
    FileMenu files;
    QAction* item = fileItem(files.menus, "Son Kaydı Düzenle");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(files.editor.document(), nullptr) << files.desk.alerts.join('\n').toStdString();
    // Both sides are resolved through symbolic links, as the temporary folder may be reached by
    // more than one path.
    EXPECT_EQ(QFileInfo(files.editor.document()->folder()).canonicalFilePath(), QFileInfo(take).canonicalFilePath());
    EXPECT_EQ(files.editor.recordingsFolder(), QFileInfo(take).absolutePath());
  }

  // A take removed between runs is not offered.
  ASSERT_TRUE(QDir(take).removeRecursively());
  // Nothing here clears what the earlier run remembered; only the folder is gone. A new FileMenu
  // must therefore find that the take no longer exists and leave the item out instead of showing
  // it disabled.
  FileMenu files;
  EXPECT_EQ(fileItem(files.menus, "Son Kaydı Düzenle"), nullptr);
}
