// Videos whose sample tables are damaged, on the road a user takes: added to
// a new project, and exported from one. A clip whose times cannot be trusted
// stays out of the project with its reason; one whose damage shows only when
// it is read ends its export with the reason instead of crawling through it.

#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorOperations.h"
#include "editor/export/EditorExport.h"
#include "editor/media/MediaProbe.h"
#include "platform/media/Demuxer.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

class DamagedClip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four seconds with a keyframe each second and B-frames: tables of keyframes and composition offsets.
    ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc2=size=320x240:rate=30:duration=4", "-f", "lavfi", "-i",
                                              "sine=frequency=440:duration=4", "-c:v", "libx264", "-preset", "veryfast",
                                              "-bf", "2", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", clip}));
  }

  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  const QString clip = dir.filePath("klip.mp4");
};

TEST_F(DamagedClip, TimesThousandsOfSecondsBeforeTheStartKeepTheFileOutOfTheProject) {
  const QString early = dir.filePath("erken.mp4");
  ASSERT_TRUE(mediatest::shiftVideoTimes(clip, early, -3000));
  const Result<EditorEdit::MediaItem> read = readMedia(early);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().message, Demuxer::damagedTimes().message);

  const auto project = EditorDocument::createProject("Bozuk", {early, clip}, dir.path());
  ASSERT_TRUE(project);
  const auto document = EditorDocument::open(*project, drawn.libraries);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->edit().media.size(), 1u);
  EXPECT_EQ(document->edit().media.front().path, clip);
  EXPECT_EQ(document->edit().clips.size(), 1u);
}

TEST_F(DamagedClip, AnExportWhoseSeeksKeepMissingEndsWithTheReason) {
  // Every picture called a keyframe: nothing shows at import, but a seek
  // lands where the decoder cannot start, at every frame of a trimmed clip.
  const QString keyless = dir.filePath("anahtarsiz.mp4");
  ASSERT_TRUE(mediatest::forgetKeyframes(clip, keyless));
  ASSERT_TRUE(readMedia(keyless).ok());
  const auto project = EditorDocument::createProject("Anahtarsız", {keyless}, dir.path());
  ASSERT_TRUE(project);
  const auto document = EditorDocument::open(*project, drawn.libraries);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->edit().clips.size(), 1u);
  // The clip from inside its third second, as a user trims it.
  document->setPlayhead(2.5);
  document->operations().trimStartToPlayhead();
  ASSERT_EQ(document->timeline().clips.size(), 1u);

  EditorExport model;
  const QString out = dir.filePath("cikti.mp4");
  model.start(*document, out, ExportJob::Codec::h264, QSize(320, 240));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  EXPECT_FALSE(model.finished());
  EXPECT_EQ(model.failure(), std::optional(Demuxer::damagedTimes().message));
  EXPECT_FALSE(QFileInfo::exists(out));
}

}  // namespace
}  // namespace pellavo
