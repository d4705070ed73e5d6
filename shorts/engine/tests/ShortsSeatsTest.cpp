// The seats of a multi-camera talk: read from real frames of a movie (faces
// given by a stand-in for the vision model), cached per candidate, and
// applied only while the preview still shows the candidate they were read for.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"
#include "shorts/engine/ShortsSeats.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

// Two people taking turns: the left one talks three seconds of every four, the
// right one the fourth; a talking mouth opens and closes from frame to frame.
std::vector<shorts::ShortGroup::Seen> twoTalking(const PixelBuffer&, double t) {
  const bool leftTalks = std::fmod(t, 4.0) < 3.0;
  const double moving = std::lround(t * 4) % 2 == 0 ? 0.6 : 0.1;
  return {{t, 0.3, 0.45, 0.12, 0.2, leftTalks ? moving : 0.1}, {t, 0.72, 0.45, 0.12, 0.2, leftTalks ? 0.1 : moving}};
}
std::vector<shorts::ShortGroup::Seen> oneFace(const PixelBuffer&, double t) { return {{t, 0.5, 0.45, 0.12, 0.2, 0.3}}; }

class ShortsSeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie = dir.filePath("talk.mp4");
    ASSERT_TRUE(mediatest::makeTestVideo(movie, 12, 320, 180, 30));
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    EditorEdit e;
    EditorEdit::MediaItem m;
    m.id = QUuid::createUuid();
    m.path = movie;
    m.duration = 12;
    m.width = 1920;
    m.height = 1080;
    m.hasVideo = true;
    e.media.push_back(m);
    EditorEdit::Clip clip;
    clip.id = QUuid::createUuid();
    clip.media = m.id;
    clip.a = 0;
    clip.b = 12;
    e.clips.push_back(clip);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    center = std::make_unique<ShortsCenter>(
        *doc, ShortsCenter::Environment{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {},
                                        {"pellavo"}, {}, {}, {}, {}});
    center->cutSilences = false;
    center->captionLanguage = [] { return QStringLiteral("tr_TR"); };
    center->speechSide.language = center->captionLanguage;
  }
  static ShortFinder::Candidate candidate(double a, double b) {
    ShortFinder::Candidate c;
    c.id = QUuid::createUuid();
    c.start = a;
    c.end = b;
    return c;
  }

  QTemporaryDir dir, home;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  QString movie;
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;
};

}  // namespace

TEST_F(ShortsSeatsTest, FramesOfThePiecesGiveTheSeats) {
  const auto seats = detectGroupSeats(movie, {{0, 4}, {6, 10}}, twoTalking);
  ASSERT_TRUE(seats);
  ASSERT_EQ(seats->size(), 2u);
  EXPECT_NEAR((*seats)[0].x, 0.3, 1e-9);
  // Four frames a second over eight seconds.
  EXPECT_NEAR(double((*seats)[0].talk.size()), 32, 2);
  EXPECT_GT(pellavo::ShortGroup::talkAmount((*seats)[0].talk, 0, 12), pellavo::ShortGroup::talkAmount((*seats)[1].talk, 0, 12));
  EXPECT_FALSE(detectGroupSeats(movie, {{0, 4}}, oneFace));
  EXPECT_FALSE(detectGroupSeats(dir.filePath("missing.mp4"), {{0, 4}}, twoTalking));
  // At most 120 frames, however long the pieces.
  int frames = 0;
  (void)detectGroupSeats(movie, {{0, 12}, {0, 12}, {0, 12}}, [&frames](const PixelBuffer& p, double t) {
    ++frames;
    return twoTalking(p, t);
  });
  EXPECT_LE(frames, 120);
  EXPECT_GE(frames, 100);
}

TEST_F(ShortsSeatsTest, FoundSeatsShowTheTalkerOnTopAndAreKept) {
  FrameStore frames;
  int detections = 0;
  center->seatDetector = [&detections](const QString& file, const std::vector<std::pair<double, double>>& pieces) {
    ++detections;
    return detectGroupSeats(file, pieces, twoTalking);
  };
  const ShortFinder::Candidate a = candidate(1, 5);
  ShortPreviewModel preview{frames};
  center->loadPreview(preview, a);
  EXPECT_FALSE(preview.group());
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return center->groupSeats.contains(a.id); }));
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return preview.group(); }));
  const auto& seats = center->groupSeats.value(a.id);
  ASSERT_TRUE(preview.split());
  EXPECT_EQ(preview.split()->screen, ShortPreviewModel::seatCrop(seats[0], 1920.0 / 1080));  // the left one talks most
  // Loading it again applies the kept seats at once, without a new detection.
  ShortPreviewModel again{frames};
  center->loadPreview(again, a);
  EXPECT_TRUE(again.group());
  EXPECT_EQ(detections, 1);
}

TEST_F(ShortsSeatsTest, ACandidateChosenBeforeTheSeatsArriveIsLeftAlone) {
  FrameStore frames;
  const ShortFinder::Candidate a = candidate(1, 5), b = candidate(6, 10);
  // Only A's pieces show two people; the same file is told apart by the first piece's start.
  center->seatDetector = [](const QString& file, const std::vector<std::pair<double, double>>& pieces) {
    return pieces.front().first < 5.5 ? detectGroupSeats(file, pieces, twoTalking) : detectGroupSeats(file, pieces, oneFace);
  };
  ShortPreviewModel preview{frames};
  center->loadPreview(preview, a);
  center->loadPreview(preview, b);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return center->groupSeats.contains(a.id); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(preview.group());
  EXPECT_FALSE(center->groupSeats.contains(b.id));  // none found: nothing kept
}
