// The pictures of a run's end and of the panel: a thumbnail with its face for
// every candidate that some clip plays, grabbed in turn with progress, and
// the poster frame, tried again after a failed grab.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "vision/faces/BlazeFaceDetector.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

// True only if the program started, ended by itself within 120 seconds and gave exit code 0; a
// missing ffmpeg counts as a failure too. The -y flag overwrites an existing output, so the
// process can't stop at a question nobody answers.
bool ffmpeg(const QStringList& arguments) {
  QProcess p;
  p.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each call makes a fresh id, which matters because the thumbnails and face boxes are looked up by
// it. The times are seconds on the project's story, not in one of the movies.
ShortFinder::Candidate candidate(double start, double end) {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.start = start;
  c.end = end;
  return c;
}

class ShortsPicturesTest : public ::testing::Test {
 protected:
  // Declaration order matters here: defaults takes its path from home, and center holds on to
  // *doc, so it has to be destroyed before doc.
  QTemporaryDir home, dir;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;
  QString face, pattern;

  // A project of two 3-second movies: a face, then a test pattern.
  void SetUp() override {
    face = dir.filePath("yuz.mp4");
    pattern = dir.filePath("desen.mp4");
    // The still is looped for 3 seconds and padded equally on both sides to 640x360. That keeps
    // the face near the middle, which the 0.3 to 0.7 checks rely on, and gives both movies the
    // same size.
    ASSERT_TRUE(ffmpeg({"-loop", "1", "-i", PELLAVO_VISION_TEST_DATA "/portrait.jpg", "-t", "3", "-r", "10", "-vf",
                        "scale=640:360:force_original_aspect_ratio=decrease,pad=640:360:(ow-iw)/2:(oh-ih)/2",
                        "-pix_fmt", "yuv420p", face}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=10:duration=3", "-pix_fmt", "yuv420p", pattern}));
  }

  // Writes the project files, then opens them. The clips play back to back, so firstMovie covers
  // story seconds 0 to 3 and the pattern 3 to 6. The path is only written down here, so it may
  // name a movie that doesn't exist yet.
  void open(const QString& firstMovie) {
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    EditorEdit e;
    for (const QString& path : {firstMovie, pattern}) {
      EditorEdit::MediaItem m;
      m.id = QUuid::createUuid();
      m.path = path;
      m.name = QFileInfo(path).completeBaseName();
      m.duration = 3;
      m.width = 640;
      m.height = 360;
      m.hasVideo = true;
      m.hasAudio = true;
      e.media.push_back(m);
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = m.id;
      c.a = 0;
      c.b = 3;
      e.clips.push_back(c);
    }
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    center = std::make_unique<ShortsCenter>(
        *doc, ShortsEnvironment{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {},
                                {"pellavo"}, {}, {}, {}, {}});
  }
};

TEST_F(ShortsPicturesTest, CandidatesThatAClipPlaysGetThumbnailsOneAfterTheOther) {
  open(face);
  // The first two lie exactly on one clip each; 100 to 110 is far past the 6-second story, so no
  // clip plays it.
  const ShortFinder::Candidate onFace = candidate(0, 3), onPattern = candidate(3, 6), nowhere = candidate(100, 110);
  // The unplayable candidate stands in the middle, so counting it would show up as a total of 3 or
  // a gap between the two steps.
  center->results = {onFace, nowhere, onPattern};
  std::vector<QString> details;
  QObject::connect(center.get(), &ShortsCenter::changed, [&] { details.push_back(center->live.detail); });
  bool done = false;
  // The lambda captures nothing and gets its references as parameters. Captures would live in the
  // temporary lambda, which is gone after this statement while the coroutine may still be
  // suspended; parameters are kept in the coroutine's own frame.
  [](ShortsCenter& c, bool& flag) -> QCoro::Task<> {
    co_await c.makeThumbnails();
    flag = true;
  }(*center, done);
  ASSERT_TRUE(test::waitUntil([&] { return done; }));

  // Only the two candidates with a source count.
  EXPECT_EQ(details, (std::vector<QString>{"1/2", "2/2"}));
  EXPECT_DOUBLE_EQ(center->live.fraction.value_or(0), 1.0);
  ASSERT_EQ(center->thumbs.size(), 2);
  EXPECT_FALSE(center->thumbs.contains(nowhere.id));
  for (const QImage& thumb : center->thumbs) EXPECT_LE(std::max(thumb.width(), thumb.height()), 480);
  EXPECT_FALSE(center->faceBoxes.contains(onPattern.id));
  // The checks above hold without a face model and have already run; only the ones below need a
  // detected face.
  if (!BlazeFaceDetector().available()) GTEST_SKIP() << "no face model in this tree";
  ASSERT_TRUE(center->faceBoxes.contains(onFace.id));
  const ShortInfo::FaceKey box = center->faceBoxes.value(onFace.id);
  EXPECT_GT(box.x, 0.3);
  EXPECT_LT(box.x, 0.7);
}

TEST_F(ShortsPicturesTest, ThePosterComesFromTheFirstClipsMovieAndAFailedGrabIsTriedAgain) {
  const QString later = dir.filePath("sonra.mp4");
  open(later);  // not there yet
  center->bind();
  // Waiting for the pool and then delivering the queued events lets the grab finish. Without both
  // steps the missing poster could just mean that the work was still under way.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(center->poster);

  // The movie now appears under the path the project already names, so the second bind() can
  // succeed without any change to the document.
  ASSERT_TRUE(QFile::copy(face, later));
  center->bind();
  ASSERT_TRUE(test::waitUntil([&] { return center->poster.has_value(); }));
  EXPECT_LE(std::max(center->poster->image.width(), center->poster->image.height()), 960);
  // The aspect is that of the 640x360 movie.
  EXPECT_DOUBLE_EQ(center->poster->aspect, 640.0 / 360.0);
  if (BlazeFaceDetector().available()) {
    EXPECT_GT(center->poster->cx, 0.3);
    EXPECT_LT(center->poster->cx, 0.7);
  }
  // Once set, the poster stays: removing the movie changes nothing.
  const QImage first = center->poster->image;
  ASSERT_TRUE(QFile::remove(later));
  center->bind();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  ASSERT_TRUE(center->poster);
  EXPECT_EQ(center->poster->image, first);
}

}  // namespace
