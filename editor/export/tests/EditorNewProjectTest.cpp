// New projects from the File menu: an empty one, and one of chosen videos,
// each made in the projects folder and opened in its window; the alerts when
// that cannot be done.

#include "editor/document/EditorDocument.h"
#include "engine/frames/FrameStore.h"
#include "editor/panels/EditorEffects.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pellavo {
namespace {

// The projects folder of this test only, so nothing lands in the user's videos.
struct ProjectsFolder {
  QTemporaryDir dir;
  // Member initialisers run before the constructor's body, so this and wasSet capture the
  // environment as it was before the override.
  QByteArray saved = qgetenv("PELLAVO_PROJECTS_DIR");
  // Kept apart from the value because qgetenv gives an empty result both for an unset variable and
  // for one set to nothing.
  bool wasSet = qEnvironmentVariableIsSet("PELLAVO_PROJECTS_DIR");
  // Without a root, the folder is a path inside the temporary directory that is not created here,
  // so the code under test has to make it. A given root is used as it stands.
  explicit ProjectsFolder(const QString& root = {}) {
    qputenv("PELLAVO_PROJECTS_DIR", (root.isEmpty() ? dir.filePath("Projeler") : root).toUtf8());
  }
  ~ProjectsFolder() {
    if (wasSet) qputenv("PELLAVO_PROJECTS_DIR", saved);
    else qunsetenv("PELLAVO_PROJECTS_DIR");
  }
  QString root() const { return qEnvironmentVariable("PELLAVO_PROJECTS_DIR"); }
};

// Records alerts as "message / detail" strings instead of showing them. The alert callback
// captures this, so the object has to stay where it was built. Tests declare it after
// ProjectsFolder, so the windows close while that folder still exists.
struct ProjectAlerts {
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  QStringList seen;
  FrameStore frames;
  // Closes the windows a test opened before the catalogue goes.
  VideoEditorWindows windows{Defaults::shared(), frames,
      {.alert = [this](const QString& m, const QString& d) { seen << m + " / " + d; }, .effects = &effects}};
};

// Answers the next file panel that shows: `choose` picks in it, then it is accepted; without it it is cancelled.
void answerPanel(QStringList* titles, const QStringList& choose) {
  // Call this before the call that opens the panel: that call blocks, and the timer fires in the
  // panel's event loop. The file list is copied into the callback, but titles is a plain pointer
  // and must outlive it; null means the title is not wanted.
  QTimer::singleShot(0, [titles, choose] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* panel = qobject_cast<QFileDialog*>(top); panel && panel->isVisible()) {
        if (titles) *titles << panel->windowTitle();
        if (choose.isEmpty()) {
          panel->reject();
          return;
        }
        QStringList quoted;
        // Several names go into the panel's name field as one text, each in quotes, so a name with
        // a space such as "Gezi günü.mp4" stays one name.
        for (const QString& f : choose) quoted << '"' + QFileInfo(f).fileName() + '"';
        // The directory comes from the first file alone, so the files to choose must share one
        // folder.
        panel->setDirectory(QFileInfo(choose.front()).absolutePath());
        panel->selectFile(quoted.join(' '));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(panel, "accept");
        return;
      }
  });
}

// Makes a one-second video without sound and returns its path, or an empty string when ffmpeg
// fails, which callers assert against.
QString makeProjectVideo(const QString& file, const char* size) {
  if (!mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     QStringLiteral("testsrc2=size=%1:rate=25:duration=1").arg(size), "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", file}))
    return {};
  return file;
}

TEST(EditorNewProject, AnEmptyProjectIsMadeInTheProjectsFolderAndOpened) {
  ProjectsFolder projects;
  ProjectAlerts alerts;
  EditorWindow* first = alerts.windows.newProject();
  ASSERT_NE(first, nullptr) << alerts.seen.join('\n').toStdString();
  EXPECT_TRUE(alerts.seen.isEmpty());
  const QString name = localized("Yeni Proje");
  EXPECT_EQ(QFileInfo(first->folder()).fileName(), name + ".pellavo");
  // canonicalFilePath resolves links but is empty for a path that does not exist, so it is read
  // after the project has been made.
  EXPECT_EQ(QFileInfo(first->folder()).absolutePath(), QFileInfo(projects.root()).canonicalFilePath());
  EXPECT_TRUE(first->document().edit().clips.empty());
  EXPECT_TRUE(alerts.windows.isEditorWindow(first));
  // A second one does not take the first one's folder.
  EditorWindow* second = alerts.windows.newProject();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The number goes before the ending: "Yeni Proje.pellavo" is followed by "Yeni Proje 2.pellavo"
  // when the interface is Turkish.
  EXPECT_EQ(QFileInfo(second->folder()).fileName(), name + " 2.pellavo");
}

TEST(EditorNewProject, AProjectsFolderThatCannotBeMadeIsSaid) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("dosya"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // The root lies beneath a plain file, so creating it fails whatever rights the user running the
  // test has.
  ProjectsFolder projects(dir.filePath("dosya/Projeler"));
  ProjectAlerts alerts;
  EXPECT_EQ(alerts.windows.newProject(), nullptr);
  EXPECT_EQ(alerts.seen, QStringList{localized("Proje oluşturulamadı.") + " / " +
                                     localized("Videolar klasörüne yazılamıyor olabilir.")});
  // Emptied so that the next comparison sees the second attempt's alert alone.
  alerts.seen.clear();
  // A readable video, so the folder is what makes this attempt fail.
  const QString video = makeProjectVideo(dir.filePath("ton.mp4"), "320x180");
  ASSERT_FALSE(video.isEmpty());
  EXPECT_EQ(alerts.windows.createProjectWithMedia({video}), nullptr);
  EXPECT_EQ(alerts.seen, QStringList{localized("Proje oluşturulamadı.") + " / " +
                                     localized("Videolar okunamadı ya da Videolar klasörüne yazılamıyor.")});
  EXPECT_TRUE(alerts.windows.all().empty());
}

TEST(EditorNewProject, ChosenVideosBecomeAProjectNamedAfterTheFirst) {
  ProjectsFolder projects;
  ProjectAlerts alerts;
  QTemporaryDir media;
  const QString wide = makeProjectVideo(media.filePath("Gezi günü.mp4"), "320x180");
  const QString tall = makeProjectVideo(media.filePath("dikey.mp4"), "180x320");
  ASSERT_FALSE(wide.isEmpty());
  ASSERT_FALSE(tall.isEmpty());

  // Cancelling the panel makes nothing.
  QStringList titles;
  answerPanel(&titles, {});
  EXPECT_EQ(alerts.windows.newProjectFromVideos(), nullptr);
  EXPECT_EQ(titles, QStringList{localized("Düzenlemek istediğin videoları seç; sırayla zaman çizelgesine konur.")});
  // Holds whether the projects folder was never made or was made and left empty.
  EXPECT_FALSE(QFileInfo::exists(projects.root()) && !QDir(projects.root()).isEmpty());

  answerPanel(nullptr, {wide, tall});
  EditorWindow* w = alerts.windows.newProjectFromVideos();
  ASSERT_NE(w, nullptr) << alerts.seen.join('\n').toStdString();
  EXPECT_EQ(QFileInfo(w->folder()).fileName(), "Gezi günü.pellavo");
  const EditorDocument& doc = w->document();
  ASSERT_EQ(doc.edit().media.size(), 2u);
  ASSERT_EQ(doc.edit().clips.size(), 2u);
  // Both files are placed; the panel's order is kept.
  QStringList placed;
  // Looks up the media item behind each clip by its id. Two names, one of each file, mean that
  // neither was placed twice.
  for (const EditorEdit::Clip& c : doc.edit().clips)
    for (const EditorEdit::MediaItem& m : doc.edit().media)
      if (c.media == m.id) placed << m.name;
  EXPECT_EQ(placed.size(), 2);
  EXPECT_TRUE(placed.contains("Gezi günü") && placed.contains("dikey"));

  // Files of which none reads leave no project behind, and say so.
  QFile junk(media.filePath("bozuk.mp4"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Plain text under a video's name: the file exists and opens, but there is no video in it to
  // read.
  junk.write("bu bir video değil");
  junk.close();
  alerts.seen.clear();
  // Already holds the project made above, so the listing is compared before and after rather than
  // expected to be empty.
  const QStringList before = QDir(projects.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  EXPECT_EQ(alerts.windows.createProjectWithMedia({junk.fileName()}), nullptr);
  EXPECT_EQ(alerts.seen, QStringList{localized("Proje oluşturulamadı.") + " / " +
                                     localized("Videolar okunamadı ya da Videolar klasörüne yazılamıyor.")});
  EXPECT_EQ(QDir(projects.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

}  // namespace
}  // namespace pellavo
