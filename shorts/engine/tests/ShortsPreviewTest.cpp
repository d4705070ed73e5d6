// The chosen candidate and what the preview plays of it: pieces of the take's
// program or of the project's files, the cold open first, the caption inputs.

#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/tests/ShortsDocuments.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "shorts/preview/ShortPreviewModel.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;
using namespace pellavo::editortest;

namespace {

using Segment = ShortPreviewModel::Segment;

using shortstest::micTake;
using shortstest::project;

// The outer list and its first and last ranges must not be empty. For {{10, 20}, {30, 35}} the
// candidate starts at 10 and ends at 35, the gap between the ranges included.
ShortFinder::Candidate candidate(std::vector<std::vector<double>> segments, std::optional<double> coldStart = {},
                                 std::optional<double> coldEnd = {}) {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.start = segments.front().front();
  c.end = segments.back().back();
  // The list is moved only after start and end were read from it.
  c.segments = std::move(segments);
  c.coldStart = coldStart;
  c.coldEnd = coldEnd;
  c.keywords = {"harika"};
  return c;
}

// A different count ends the helper before the loop, so the index stays inside both lists. The
// assertion leaves only this helper, and the calling test goes on to its next check.
void expectSegments(const std::vector<Segment>& got, const std::vector<Segment>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].url, want[i].url) << what << " " << i;
    EXPECT_NEAR(got[i].a, want[i].a, 1e-9) << what << " " << i;
    EXPECT_NEAR(got[i].b, want[i].b, 1e-9) << what << " " << i;
    EXPECT_NEAR(got[i].at, want[i].at, 1e-9) << what << " " << i;
    EXPECT_NEAR(got[i].rate, want[i].rate, 1e-9) << what << " " << i;
  }
}

class ShortsPreviewTest : public ::testing::Test {
 protected:
  QTemporaryDir home;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  // The result points at the fixture's defaults, so a centre built from it must not outlive the
  // fixture. The tests keep their centres as locals for that reason.
  ShortsCenter::Environment environment() {
    return {&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {}, {"pellavo"}, {}, {}, {}, {}};
  }
  // The live captions' language, which the studio's wiring hands its centres.
  static void inTurkish(ShortsCenter& center) {
    center.captionLanguage = [] { return QStringLiteral("tr_TR"); };
    // Captions and speech share one function, so the two languages can't differ in these tests.
    center.speechSide.language = center.captionLanguage;
  }
};

}  // namespace

TEST_F(ShortsPreviewTest, TheSelectedCandidateOrTheFirst) {
  QTemporaryDir dir;
  auto doc = project(dir, {}, {});
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  EXPECT_FALSE(center.selectedCandidate());
  const auto a = candidate({{10, 20}}), b = candidate({{30, 40}});
  center.results = {a, b};
  EXPECT_EQ(center.selectedCandidate(), a) << "nothing selected";
  center.selected = b.id;
  EXPECT_EQ(center.selectedCandidate(), b);
  // A fresh id matches neither result, as after a new run has replaced the list; the choice then
  // falls back to the first one instead of to nothing.
  center.selected = QUuid::createUuid();
  EXPECT_EQ(center.selectedCandidate(), a) << "a selection no longer in the results";
}

TEST_F(ShortsPreviewTest, ATakePlaysPiecesOfItsProgramAfterTheColdOpen) {
  FrameStore frames;
  QTemporaryDir dir;
  auto doc = micTake(dir, 160);
  ASSERT_TRUE(doc);
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  ASSERT_TRUE(center.isTake());
  const QString program = QDir(dir.path()).filePath("program.mp4");
  // The word times are on the take's clock: 12 is two seconds into the range 10 to 20 used for the
  // captions below.
  center.words = {{12, 12.4, "harika", {}, {}}, {12.5, 12.9, "ayfon", {}, {}}};
  center.fixes = {{"ayfon", "iPhone"}, {"yapay zeka", "GPT-4 ile"}};
  struct Row {
    const char* what;
    bool coldOpen;
    ShortFinder::Candidate candidate;
    std::vector<Segment> segments;
  };
  // The cold open from 50 to 54 takes the first 4 seconds of the short. The body follows without a
  // gap: 10 to 20 begins at 4, and 30 to 35 begins at 4 + 10 = 14. A cold start without an end is
  // ignored.
  const std::vector<Row> rows = {
      {"cold open of 4 s first",
       true,
       candidate({{10, 20}, {30, 35}}, 50, 54),
       {{program, 50, 54, 0, 1}, {program, 10, 20, 4, 1}, {program, 30, 35, 14, 1}}},
      {"no cold end: no cold open", true, candidate({{10, 20}}, 50), {{program, 10, 20, 0, 1}}},
      {"cold open turned off", false, candidate({{10, 20}}, 50, 54), {{program, 10, 20, 0, 1}}},
  };
  for (const Row& row : rows) {
    // The switch has to be set before loadPreview(), which builds the pieces from it.
    center.setColdOpen(row.coldOpen);
    ShortPreviewModel preview{frames};
    center.loadPreview(preview, row.candidate);
    expectSegments(preview.segments(), row.segments, row.what);
    // Upright, as the short will be: its own 9:16 picture, shown whole.
    ASSERT_TRUE(preview.crop()) << row.what;
    EXPECT_DOUBLE_EQ(preview.crop()->cx, 0.5) << row.what;
    EXPECT_NEAR(preview.crop()->aspect, 9.0 / 16.0, 1e-12) << row.what;
  }
  // The caption words with the fixes applied, in short time; the fixes' marked words keep their case.
  ShortPreviewModel preview{frames};
  center.setColdOpen(false);
  center.loadPreview(preview, candidate({{10, 20}}));
  // Both words lie inside 10 to 20, so both stay.
  ASSERT_EQ(preview.captionWords().size(), 2u);
  EXPECT_EQ(preview.captionWords()[1].text, "iPhone");
  // Short time counts from the start of the piece: 12 - 10 = 2.
  EXPECT_NEAR(preview.captionWords()[0].start, 2, 1e-9);
  std::vector<QString> keep = preview.captionStyle().keepCase;
  // The order of the kept words is no part of the rule, so they are sorted first. Capitals sort
  // before small letters, which puts GPT-4 ahead of iPhone; the plain word "ile" of the same fix
  // is not among them.
  std::sort(keep.begin(), keep.end());
  EXPECT_EQ(keep, (std::vector<QString>{"GPT-4", "iPhone"}));
  // The emphasis comes from the candidate's keywords, which the helper sets to this one word.
  EXPECT_EQ(preview.captionStyle().emphasis, (std::vector<QString>{"harika"}));
}

TEST_F(ShortsPreviewTest, AProjectPlaysTheFilesUnderTheCandidatesStoryRanges) {
  FrameStore frames;
  QTemporaryDir dir;
  const QUuid one = QUuid::createUuid(), two = QUuid::createUuid();
  // Story: [0, 10) plays one from 5 s; [10, 15) plays two from 0 s at double speed.
  auto doc = project(dir, {one, two}, {{one, 5, 15}, {two, 0, 10, 2}}, {}, {two});
  ASSERT_TRUE(doc);
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  // With the silence cutter off, the expected pieces follow from the clips and the candidate's
  // ranges alone.
  center.cutSilences = false;
  const QString a = doc->mediaItem(one)->path, b = doc->mediaItem(two)->path;
  struct Row {
    const char* what;
    bool coldOpen;
    ShortFinder::Candidate candidate;
    std::vector<Segment> segments;
    double aspect;
  };
  // Story seconds are mapped to file seconds clip by clip. For 8 to 13, the first clip gives 8 to
  // 10, which is 13 to 15 in its file; the second gives 10 to 13, which at double speed is 0 to 6
  // and begins at 2 in the short. For 9.9 to 12 the first clip would give just 0.1 s, so it is
  // dropped and the second starts at 0. The cold open 11 to 12 reads 2 to 4 and lasts one second,
  // so the body begins at 1.
  const std::vector<Row> rows = {
      {"one range over one clip", false, candidate({{2, 6}}), {{a, 7, 11, 0, 1}}, 1920.0 / 1080},
      {"a range across both clips, the second at rate 2",
       false,
       candidate({{8, 13}}),
       {{a, 13, 15, 0, 1}, {b, 0, 6, 2, 2}},
       1920.0 / 1080},
      {"a range too short on one clip is skipped", false, candidate({{9.9, 12}}), {{b, 0, 4, 0, 2}}, 1280.0 / 960},
      {"cold open on the other file",
       true,
       candidate({{2, 6}}, 11, 12),
       {{b, 2, 4, 0, 2}, {a, 7, 11, 1, 1}},
       1920.0 / 1080},
  };
  for (const Row& row : rows) {
    center.setColdOpen(row.coldOpen);
    // A new model for each row, because a load that finds nothing keeps the earlier pieces and
    // would hide a failure here.
    ShortPreviewModel preview{frames};
    center.loadPreview(preview, row.candidate);
    expectSegments(preview.segments(), row.segments, row.what);
    // The length the list and the card give is what the preview plays.
    const Segment& last = row.segments.back();
    // The file seconds are divided by the rate to get playing time: in the second row 2 + 6 / 2 =
    // 5 seconds.
    EXPECT_NEAR(center.madeLength(row.candidate), last.at + (last.b - last.a) / last.rate, 1e-9) << row.what;
    ASSERT_TRUE(preview.crop()) << row.what;
    // In the cold open row the short starts with the other file, yet the aspect is still that of
    // the body's first file.
    EXPECT_NEAR(preview.crop()->aspect, row.aspect, 1e-9) << row.what << ": the first body media's";
  }
  // Nothing under the candidate: the preview keeps what it showed.
  ShortPreviewModel preview{frames};
  center.setColdOpen(false);
  center.loadPreview(preview, candidate({{2, 6}}));
  // The story is 15 seconds long, so 40 to 50 touches no clip, and the pieces of the load before
  // it must still be there.
  center.loadPreview(preview, candidate({{40, 50}}));
  expectSegments(preview.segments(), {{a, 7, 11, 0, 1}}, "kept");
}

// The words a project's find run heard stay with the controller, not with its
// silence cutter; the preview's spoken lines and captions come from them.
TEST_F(ShortsPreviewTest, AProjectPreviewSpeaksTheWordsOfTheFindRun) {
  FrameStore frames;
  QTemporaryDir dir;
  const QUuid one = QUuid::createUuid();
  auto doc = project(dir, {one}, {{one, 5, 15}});
  ASSERT_TRUE(doc);
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  center.cutSilences = false;
  // Shows that the cutter has nothing to offer, so the words found below can only come from the
  // controller's own maps.
  ASSERT_TRUE(center.cutter().mediaAnalyses().empty());
  SilenceCut::Analysis heard;
  heard.duration = 120;
  // These times are in the file. The clip starts at file second 5 and the candidate at story
  // second 2, so the short begins at file second 7 and the first word is spoken at 8 - 7 = 1.
  heard.words = {{8.0, 8.4, QStringLiteral("hello"), {}, {}}, {8.5, 8.9, QStringLiteral("world."), {}, {}}};
  center.mediaAnalyses[one] = heard;
  center.mediaWords[one] = heard.words;
  ShortPreviewModel preview{frames};
  center.loadPreview(preview, candidate({{2, 6}}));
  // The two words follow each other closely and the second ends the sentence, so they form a
  // single line.
  ASSERT_EQ(preview.transcript().size(), 1u);
  EXPECT_NEAR(preview.transcript()[0].start, 1.0, 1e-9);
  EXPECT_EQ(preview.transcript()[0].text, "hello world.");
}

namespace {

// A recorded program: a name tag low on the left, black beside it, a shared
// window on the right with a video below it.
struct ProgramPicture {
  // The rectangles are shares of the picture from 0 to 1, so the test can compare them directly
  // with the edges of the crop; the constructor scales them to pixels.
  QImage image{1280, 720, QImage::Format_RGB32};
  QRectF tag{0.24, 0.78, 0.22, 0.12}, window{0.58, 0.08, 0.39, 0.6}, video{0.62, 0.72, 0.3, 0.24};
  ProgramPicture() {
    // A new QImage has undefined pixels, so it must be filled before painting. The black left over
    // is the empty area the crop has to avoid.
    image.fill(Qt::black);
    QPainter p(&image);
    const auto px = [&](const QRectF& r) {
      return QRectF(r.x() * image.width(), r.y() * image.height(), r.width() * image.width(), r.height() * image.height());
    };
    p.fillRect(px(window), QColor(236, 236, 240));
    for (int line = 0; line < 8; ++line)
      p.fillRect(px(QRectF(window.x() + 0.03, window.y() + 0.08 + line * 0.06, 0.3, 0.015)), QColor(40, 40, 48));
    QLinearGradient g(px(video).topLeft(), px(video).bottomRight());
    g.setColorAt(0, QColor(220, 60, 40));
    g.setColorAt(1, QColor(40, 120, 220));
    p.fillRect(px(video), g);
    p.fillRect(px(tag), QColor(250, 250, 250));
    p.fillRect(px(QRectF(tag.x() + 0.015, tag.y() + 0.03, 0.17, 0.03)), QColor(20, 20, 20));
  }
  // Averages the grey value of the columns between two shares of the width, over the full height
  // and on every fourth pixel. The shares must stay within 0 and 1, since pixels outside the image
  // can't be read. A range without a column gives 0, which fails the brightness check.
  double meanLuminance(double x0, double x1) const {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = int(x0 * image.width()); x < int(x1 * image.width()); x += 4) {
        sum += qGray(image.pixel(x, y));
        ++n;
      }
    return n ? sum / n : 0;
  }
};

}  // namespace

TEST_F(ShortsPreviewTest, WithoutAFaceTheWindowFramesWhatTheVideoHolds) {
  FrameStore frames;
  QTemporaryDir dir;
  const QUuid media = QUuid::createUuid();
  auto doc = project(dir, {media}, {{media, 10, 60}});
  ASSERT_TRUE(doc);
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  const ProgramPicture program;
  const ShortFinder::Candidate c = candidate({{5, 35}});
  // The picture is stored under the candidate's id and no face box goes with it, so the framing
  // has only the picture's content to go by.
  center.thumbs.insert(c.id, program.image);
  ShortPreviewModel preview{frames};
  center.loadPreview(preview, c);
  ASSERT_TRUE(preview.crop());
  // A 9:16 window of full height takes 0.5625 / aspect of the width, about 0.316 of a 16:9
  // picture. The edges lie half of that to either side of its middle.
  const double w = 0.5625 / preview.crop()->aspect, x0 = preview.crop()->cx - w / 2, x1 = x0 + w;
  // The name tag alone can't reach this: it fills 0.12 of the height, so even pure white there
  // averages about 30. The window must take in the shared window or the video.
  EXPECT_GT(program.meanLuminance(x0, x1), 60) << "the window shows content, not the empty black: " << x0 << "–" << x1;
  // An edge fails only strictly inside the tag, between 0.24 and 0.46; the tag may be wholly in or
  // wholly out.
  for (double edge : {x0, x1})
    EXPECT_FALSE(program.tag.left() < edge && edge < program.tag.right()) << "the name tag is cut at " << edge;
}

TEST_F(ShortsPreviewTest, AnObjectHeldUpInAVideoIsWhatTheWindowFollows) {
  FrameStore frames;
  QTemporaryDir dir;
  const QUuid one = QUuid::createUuid();
  auto doc = project(dir, {one}, {{one, 0, 60}});
  ASSERT_TRUE(doc);
  ShortsCenter center(*doc, environment());
  inTurkish(center);
  center.cutSilences = false;
  // An object held in the right third over the whole first piece, no face.
  VisualTrack track;
  // One frame per second from 0.5 to 59.5. The clip starts at file second 0, so story and file
  // times agree and ten of the frames fall into the candidate's 10 to 20.
  for (int i = 0; i < 60; ++i) {
    VisualTrack::Frame f;
    f.t = i + 0.5;
    f.objects = {{0.7, 0.3, 0.2, 0.3}};
    // The hand lies inside the object's box, which is what makes the object a held one.
    f.hands = {{0.78, 0.5}};
    track.frames.push_back(f);
  }
  center.mediaVisual[one] = track;
  ShortPreviewModel preview{frames};
  center.loadPreview(preview, candidate({{10, 20}}));
  ASSERT_TRUE(preview.crop());
  // The box runs from 0.7 to 0.9, so its middle is 0.8, while the hand is at 0.78. The narrow
  // tolerance tells the two apart.
  EXPECT_NEAR(preview.crop()->cx, 0.8, 1e-9) << "centred on the held object";
  // The same preview is loaded again without the track, so the crop must be worked out anew and
  // not kept from the first load.
  center.mediaVisual.clear();
  center.loadPreview(preview, candidate({{10, 20}}));
  EXPECT_NEAR(preview.crop()->cx, 0.5, 1e-9) << "nothing held, no picture: the middle";
}
