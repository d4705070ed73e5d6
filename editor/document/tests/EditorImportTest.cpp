// Imported media on a real document: insertion points, music beds, the first
// media's format, relinks, the media shelf's queries, the import of real files,
// new projects and the output size.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/ops/MediaOps.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/document/tests/EditorOpsFixture.h"
#include "editor/model/ProjectInfo.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellavo;
using namespace pellavo::editortest;

namespace {

EditorEdit::MediaItem soundItem(const QString& path, double duration) {
  EditorEdit::MediaItem m;
  m.id = QUuid::createUuid();
  m.path = path;
  m.name = QFileInfo(path).completeBaseName();
  m.duration = duration;
  m.hasAudio = true;
  return m;
}

QUuid addMedia(Project& p, const EditorEdit::MediaItem& m) {
  p->history().change([&](EditorEdit& e) { e.media.push_back(m); });
  return m.id;
}

bool makeSound(const QString& path, double seconds) {
  return mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       QStringLiteral("sine=duration=%1").arg(seconds), "-c:a", "aac", path})
      .has_value();
}

}  // namespace

TEST(EditorImport, MediaGoToTheNearerClipEdgeAndSoundBecomesMusicAtTheDropTime) {
  Project p;  // clips 0–10 and 10–20 on the story
  EXPECT_EQ(p->insertionIndex(4.9), 0);
  EXPECT_EQ(p->insertionIndex(5), 1);
  EXPECT_EQ(p->insertionIndex(-3), 0);
  EXPECT_EQ(p->insertionIndex(25), 2);
  EXPECT_DOUBLE_EQ(p->insertionTime(16), 20);
  EXPECT_DOUBLE_EQ(p->insertionTime(14), 10);

  p->setPlayhead(2);
  p->operations().insertMedia({p.picture}, 5);
  ASSERT_EQ(p.edit().clips.size(), 3u);
  EXPECT_EQ(p.edit().clips[1].media, p.picture);
  EXPECT_DOUBLE_EQ(p.edit().clips[1].b, 4);
  EXPECT_DOUBLE_EQ(p->playhead(), 10);
  EXPECT_EQ(p->selection(), QSet<EditorItem>{EditorItem::clip(p.edit().clips[1].id)});

  const QUuid a = addMedia(p, soundItem("/a.wav", 7)), b = addMedia(p, soundItem("/b.wav", 3));
  p->operations().insertMedia({a, QUuid::createUuid(), b}, 3);
  ASSERT_EQ(p.edit().music.size(), 2u);
  EXPECT_DOUBLE_EQ(p.edit().music[0].start, 3);
  EXPECT_DOUBLE_EQ(p.edit().music[1].start, 10);
  EXPECT_EQ(p.edit().music[0].file, "/a.wav");
  EXPECT_DOUBLE_EQ(p.edit().music[1].length, 3);
  EXPECT_DOUBLE_EQ(p->playhead(), 10);  // music does not move the playhead
  EXPECT_EQ(p->selection().size(), 2);

  // Put in front of the story, the new first clip carries no transition.
  p->operations().setTransition(p.clip(1), EditorEdit::Transition{});
  p->operations().insertMedia({p.video}, 0);
  EXPECT_FALSE(p.edit().clips.front().transition);
  p->operations().appendAtEnd({p.picture});
  EXPECT_EQ(p.edit().clips.back().media, p.picture);
  const size_t steps = p->history().undoDepth();
  p->operations().insertMedia({}, 0);
  p->operations().insertMedia({QUuid::createUuid()}, 0);
  EXPECT_EQ(p->history().undoDepth(), steps);
}

TEST(EditorImport, OnlyTheFirstMediaOfAnEmptyPlainProjectSetsRateAndSuggestion) {
  Project p(kNoClips);
  EditorEdit::MediaItem upright;
  upright.id = QUuid::createUuid();
  upright.path = "/dik.mp4";
  upright.duration = 5;
  upright.width = 1080;
  upright.height = 1920;
  upright.fps = 59.94;
  upright.hasVideo = true;
  addMedia(p, upright);
  p->operations().insertMedia({upright.id}, 0);
  EXPECT_DOUBLE_EQ(p->fps(), 60);
  ASSERT_TRUE(p->formatSuggestion());
  EXPECT_EQ(*p->formatSuggestion(), QSizeF(1080, 1920));
  EXPECT_DOUBLE_EQ(readProjectInfo(p.dir.path())->fps, 60);
  // With a clip on the story, further media change neither.
  EditorEdit::MediaItem wide = upright;
  wide.id = QUuid::createUuid();
  wide.width = 1920;
  wide.height = 1080;
  wide.fps = 25;
  addMedia(p, wide);
  p->operations().insertMedia({wide.id}, 0);
  EXPECT_DOUBLE_EQ(p->fps(), 60);
  EXPECT_EQ(*p->formatSuggestion(), QSizeF(1080, 1920));

  Project same(kNoClips);
  wide.fps = 30;
  addMedia(same, wide);
  same->operations().insertMedia({wide.id}, 0);
  EXPECT_FALSE(same->formatSuggestion());
  EXPECT_DOUBLE_EQ(same->fps(), 30);
}

TEST(EditorImport, RelinkKeepsATenthOfASecondAndFollowsMusic) {
  Project p({{5, 12}, {9, 12}});
  p.addOverlay(1, 20, 30);
  const QUuid song = addMedia(p, soundItem("/eski.wav", 30));
  p->operations().insertMedia({song}, 0);
  EditorEdit::MediaItem shorter = *p->mediaItem(p.video);
  shorter.id = QUuid::createUuid();
  shorter.path = "/yeni.mp4";
  shorter.duration = 8;
  p->history().change([&](EditorEdit& e) { relinkMediaBody(e, p.video, shorter, "/v.mp4"); });
  EXPECT_EQ(p->mediaItem(p.video)->path, "/yeni.mp4");
  EXPECT_DOUBLE_EQ(p.edit().clips[0].a, 5);
  EXPECT_DOUBLE_EQ(p.edit().clips[0].b, 8);
  EXPECT_NEAR(p.edit().clips[1].a, 7.9, 1e-9);
  EXPECT_DOUBLE_EQ(p.edit().clips[1].b, 8);
  EXPECT_GE(p.edit().overlays[0].b - p.edit().overlays[0].a, 0.1 - 1e-9);
  p->history().change([&](EditorEdit& e) { relinkMediaBody(e, song, soundItem("/yeni.wav", 30), "/eski.wav"); });
  EXPECT_EQ(p.edit().music[0].file, "/yeni.wav");

  // Unknown ids and unreadable files change nothing.
  const size_t steps = p->history().undoDepth();
  EXPECT_FALSE(QCoro::waitFor(p->operations().relinkMedia(QUuid::createUuid(), "/yok.mp4")));
  EXPECT_FALSE(QCoro::waitFor(p->operations().relinkMedia(p.video, p.dir.filePath("yok.mp4"))));
  EXPECT_EQ(p->history().undoDepth(), steps);
}

TEST(EditorImport, UsedRangesAndUseOfMediaItems) {
  Project p;  // the video's 0–10 and 20–30 of 60 s
  const auto ranges = p->usedRanges(p.video);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_DOUBLE_EQ(ranges[1].first, 1.0 / 3);
  EXPECT_DOUBLE_EQ(ranges[1].second, 0.5);
  EXPECT_TRUE(p->usedRanges(p.picture).empty());
  EXPECT_TRUE(p->usedRanges(QUuid::createUuid()).empty());
  const QUuid empty = addMedia(p, soundItem("/bos.wav", 0));
  EXPECT_TRUE(p->usedRanges(empty).empty());
  EXPECT_TRUE(p->isMediaUsed(p.video));
  EXPECT_FALSE(p->isMediaUsed(p.picture));
  EXPECT_FALSE(p->isMediaUsed(QUuid::createUuid()));
  const QUuid song = addMedia(p, soundItem("/s.wav", 9));
  p->operations().insertMedia({song}, 0);
  EXPECT_TRUE(p->isMediaUsed(song));
  p->operations().removeMedia(p.picture);
  EXPECT_FALSE(p->mediaItem(p.picture));
}

TEST(EditorImport, ImportReadsFoldersInOrderAndAddsEachFileOnce) {
  Project p(kNoClips);
  QTemporaryDir media;
  const QString folder = media.filePath("klasor");
  QDir().mkpath(folder);
  ASSERT_TRUE(mediatest::makeTestVideo(folder + "/1 klip.mp4", 1, 160, 120, 25));
  ASSERT_TRUE(makeSound(folder + "/2 ses.m4a", 1));
  QImage(20, 10, QImage::Format_RGB32).save(folder + "/3 resim.png");
  QImage(20, 10, QImage::Format_RGB32).save(folder + "/.gizli.png");
  QFile fake(media.filePath("sahte.mp4"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("metin");
  fake.close();

  const auto ids = QCoro::waitFor(p->operations().importMedia({media.filePath("sahte.mp4"), folder}));
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_EQ(p.edit().media.size(), 5u);  // the fixture's two and the three read
  EXPECT_EQ(p->mediaItem(ids[0])->name, "1 klip");
  EXPECT_EQ(p->mediaItem(ids[2])->image, true);
  EXPECT_TRUE(p.edit().clips.empty());  // nothing is placed

  // A file already present keeps its item; one added while the probe ran is not added twice.
  // The import merges from the event loop, which runs only in the wait below, so the item added
  // here lands first. A named pipe among the files is refused at once, without opening it (no
  // writer would ever come), and holds nothing back.
  const QString late = media.filePath("sonra.m4a");
  ASSERT_TRUE(makeSound(late, 1));
  const QByteArray pipe = QFile::encodeName(media.filePath("kanal.wav"));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  const size_t steps = p->history().undoDepth();
  auto pending = p->operations().importMedia({folder + "/2 ses.m4a", late, QFile::decodeName(pipe)});
  const QUuid meanwhile = addMedia(p, soundItem(late, 1));
  const auto again = QCoro::waitFor(std::move(pending));
  EXPECT_EQ(again, (std::vector<QUuid>{ids[1], meanwhile}));
  EXPECT_EQ(p.edit().media.size(), 6u);
  EXPECT_EQ(p->history().undoDepth(), steps + 1);  // only the change made meanwhile
}

TEST(EditorImport, NewProjectsAreNamedNumberedAndFilledWithTheirMedia) {
  QTemporaryDir root;
  struct Case {
    QString title;
    QString folder;
  };
  for (const Case& c : {Case{"  a/b  ", "a-b.pellavo"}, Case{" \t ", localized("Yeni Proje") + ".pellavo"}}) {
    const auto made = EditorDocument::createProject(c.title, {}, root.path());
    ASSERT_TRUE(made) << c.title.toStdString();
    EXPECT_EQ(QFileInfo(*made).fileName(), c.folder);
  }
  QDir(root.path()).mkdir("Demo.pellavo");
  QDir(root.path()).mkdir("Demo 2.pellavo");
  const auto demo = EditorDocument::createProject("Demo", {}, root.path());
  ASSERT_TRUE(demo);
  EXPECT_EQ(QFileInfo(*demo).fileName(), "Demo 3.pellavo");
  EXPECT_EQ(readProjectInfo(*demo)->title, "Demo");

  const QString photo = root.filePath("foto.png"), video = root.filePath("video.mp4"), sound = root.filePath("ses.m4a");
  QImage(64, 48, QImage::Format_RGB32).save(photo);
  ASSERT_TRUE(mediatest::makeTestVideo(video, 1, 160, 120, 25));
  ASSERT_TRUE(makeSound(sound, 2));
  const auto made = EditorDocument::createProject("Karma", {photo, root.filePath("yok.mp4"), video, sound}, root.path());
  ASSERT_TRUE(made);
  const auto doc = EditorDocument::open(*made, EditorLibraries::none());
  ASSERT_TRUE(doc);
  EXPECT_DOUBLE_EQ(doc->fps(), 30);  // the photo comes first
  EXPECT_EQ(doc->output(), QSize(2560, 1440));
  ASSERT_EQ(doc->edit().clips.size(), 2u);
  EXPECT_DOUBLE_EQ(doc->edit().clips[0].b, 4);
  ASSERT_EQ(doc->edit().music.size(), 1u);
  EXPECT_DOUBLE_EQ(doc->edit().music[0].start, 0);
  EXPECT_EQ(doc->edit().media.size(), 3u);

  // A parent that cannot be made gives none.
  QFile blocker(root.filePath("dosya"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(EditorDocument::createProject("X", {}, root.filePath("dosya/alt")));
}

TEST(EditorImport, OutputSizeIsEvenAtLeast64AndAnsweredOnce) {
  Project p;
  const int revision = p->revision(), timeline = p->timelineRevision();
  p->setOutputSize(1919, 1081);
  EXPECT_EQ(p->output(), QSize(1920, 1082));
  EXPECT_TRUE(p->formatDecided());
  EXPECT_EQ(readProjectInfo(p.dir.path())->formatChosen, true);
  EXPECT_EQ(readProjectInfo(p.dir.path())->output, (std::vector<int64_t>{1920, 1082}));
  p->setOutputSize(1920, 1082);
  EXPECT_EQ(p->revision(), revision + 1);
  EXPECT_EQ(p->timelineRevision(), timeline + 1);
  p->setOutputSize(10, 10);
  EXPECT_EQ(p->output(), QSize(64, 64));

  QTemporaryDir take;
  writeTake(take.path(), {stateLine(0, QUuid::createUuid())}, {{0, 0}, {1, 0}});
  auto recording = EditorDocument::open(take.path(), EditorLibraries::none());
  ASSERT_TRUE(recording);
  const QSize before = recording->output();
  recording->setOutputSize(640, 480);
  EXPECT_EQ(recording->output(), before);
  EXPECT_TRUE(recording->formatDecided());
  EXPECT_FALSE(recording->formatSuggestion());
}
