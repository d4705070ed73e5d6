// Making shorts from the controller: the take and project paths, the numbers
// of shorts made one after another or together, make-all, and opening.

#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/tests/ShortsDocuments.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "engine/vertical/AutoFramer.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;
using namespace pellavo::editortest;

namespace {

class NoFaces : public FaceFinder {
 public:
  std::vector<VerticalLayout::Face> find(const PixelBuffer&) override { return {}; }
};

using shortstest::micTake;
using shortstest::project;

ShortFinder::Candidate candidate(const QString& title = "Başlık") {
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.start = 10;
  c.end = 40;
  c.title = title;
  c.hookLine = "Kanca";
  c.coldStart = 30;
  c.coldEnd = 33;
  return c;
}

class ShortsMakingTest : public ::testing::Test {
 protected:
  QTemporaryDir home;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  QStringList opened;

  std::unique_ptr<ShortsCenter> center(EditorDocument& doc) {
    ShortsCenter::Environment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::device}; }, [] {},
                                  {QStringLiteral("pellavo")},  {}, {}, {}, {}};
    auto c = std::make_unique<ShortsCenter>(doc, env);
    c->openFolder = [this](const QString& folder) { opened << folder; };
    c->captionLanguage = [] { return QStringLiteral("tr_TR"); };
    c->faceFinders = []() -> std::unique_ptr<FaceFinder> { return std::make_unique<NoFaces>(); };
    return c;
  }
  static bool settled(const ShortsCenter& c) { return c.making.isEmpty() && !c.creatingAll; }
};

QJsonObject record(const QString& folder) {
  const auto json = readJsonFile(QDir(folder).filePath(kShortInfoFile));
  return json.ok() ? json.value().toObject() : QJsonObject{};
}

TEST_F(ShortsMakingTest, TakeShortsAreNumberedAndFollowTheSettings) {
  QTemporaryDir dir;
  auto doc = micTake(dir, 160, 100);
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  ASSERT_TRUE(c->isTake());
  c->setOpeningTitle(false);
  c->setColdOpen(false);
  SilenceCut::Span w;
  w.start = 12;
  w.end = 12.5;
  w.text = "merhaba";
  c->words = {w};

  const ShortFinder::Candidate first = candidate("İlk"), second = candidate("İkinci");
  (void)c->make(first, true);
  EXPECT_TRUE(c->making.contains(first.id));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  const QString one = QDir(dir.path()).filePath(localized("Kısa Videolar") + "/01 İlk");
  EXPECT_EQ(c->made.value(first.id), one);
  ASSERT_EQ(c->existing.size(), 1u);
  EXPECT_EQ(opened, QStringList{one});
  const QJsonObject info = record(one);
  EXPECT_EQ(info.value("take"), "../..");
  EXPECT_EQ(info.value("hookLine"), "");  // no opening title
  EXPECT_FALSE(info.contains("coldA"));
  EXPECT_FALSE(info.contains("coldB"));
  EXPECT_EQ(info.value("silence"), "balanced");
  EXPECT_EQ(info.value("language"), "tr_TR");
  EXPECT_EQ(info.value("captionPreset"), "classic");
  EXPECT_EQ(info.value("words").toArray().size(), 1);

  // The one made is listed now, so the next is 02; a made candidate is not made again.
  (void)c->make(second, false);
  (void)c->make(first, true);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  EXPECT_EQ(c->made.value(second.id), QDir(dir.path()).filePath(localized("Kısa Videolar") + "/02 İkinci"));
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(c->existing.size(), 2u);
}

TEST_F(ShortsMakingTest, TwoMakesAtOnceGetTwoFolders) {
  QTemporaryDir dir;
  auto doc = micTake(dir, 160, 100);
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  const ShortFinder::Candidate a = candidate(), b = candidate();  // the same title
  (void)c->make(a, false);
  (void)c->make(b, false);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  ASSERT_EQ(c->made.size(), 2);
  EXPECT_NE(c->made.value(a.id), c->made.value(b.id));
  EXPECT_EQ(c->existing.size(), 2u);
}

TEST_F(ShortsMakingTest, ProjectPiecesFollowTheClips) {
  QTemporaryDir dir;
  const QUuid m1 = QUuid::createUuid(), m2 = QUuid::createUuid(), still = QUuid::createUuid();
  // Story: m1 0–20 (source 5–25), m2 20–30 at 1.5 (source 0–15), the still 30–35, m1 again 35–60.
  auto doc = project(dir, {m1, m2, still},
                     {{m1, 5, 25, std::nullopt}, {m2, 0, 15, 1.5}, {still, 0, 5, std::nullopt}, {m1, 60, 85, std::nullopt}},
                     {still});
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  ASSERT_FALSE(c->isTake());

  struct Case {
    const char* name;
    double start, end;
    std::optional<std::vector<std::vector<double>>> segments;
    std::optional<double> coldStart;
    std::vector<std::tuple<QUuid, double, double, std::optional<double>>> pieces;
  };
  const Case cases[] = {
      {"a range across a cut", 15, 25, std::nullopt, std::nullopt,
       {{m1, 20, 25, std::nullopt}, {m2, 0, 7.5, 1.5}}},
      // 0.15 s under the second clip is no piece of it.
      {"a sliver", 10, 20.15, std::nullopt, std::nullopt, {{m1, 15, 25, std::nullopt}}},
      // The still is never a piece; pieces follow the segments in order.
      {"segments and a still", 0, 60, std::vector<std::vector<double>>{{36, 40}, {29, 34}}, std::nullopt,
       {{m1, 61, 65, std::nullopt}, {m2, 13.5, 15, 1.5}}},
      {"a cold open first", 1, 3, std::nullopt, 22,
       {{m2, 3, 10.5, 1.5}, {m1, 6, 8, std::nullopt}}},
      {"a cold open on the still", 1, 3, std::nullopt, 31, {{m1, 6, 8, std::nullopt}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ShortFinder::Candidate cand = candidate();
    cand.start = k.start;
    cand.end = k.end;
    cand.segments = k.segments;
    cand.coldStart = k.coldStart;
    cand.coldEnd = k.coldStart ? std::optional(*k.coldStart + 5) : std::nullopt;
    const std::vector<ShortPiece> pieces = c->projectPieces(cand);
    ASSERT_EQ(pieces.size(), k.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto& [media, a, b, speed] = k.pieces[i];
      EXPECT_EQ(pieces[i].media.id, media) << i;
      EXPECT_NEAR(pieces[i].a, a, 1e-9) << i;
      EXPECT_NEAR(pieces[i].b, b, 1e-9) << i;
      EXPECT_EQ(pieces[i].speed, speed) << i;
    }
  }
  // With the cold open turned off no cold piece is made.
  c->setColdOpen(false);
  ShortFinder::Candidate cold = candidate();
  cold.start = 1;
  cold.end = 3;
  cold.coldStart = 22;
  cold.coldEnd = 27;
  EXPECT_EQ(c->projectPieces(cold).size(), 1u);
}

TEST_F(ShortsMakingTest, ProjectShortsAreWrittenOrLeaveNoTrace) {
  QTemporaryDir dir;
  const QUuid m1 = QUuid::createUuid();
  auto doc = project(dir, {m1}, {{m1, 0, 60, std::nullopt}});
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  SilenceCut::Span w;
  w.start = 11;
  w.end = 12;
  w.text = "söz";
  c->mediaWords[m1] = {w};

  // No clip under the candidate: nothing happens, it is not even marked as being made.
  ShortFinder::Candidate outside = candidate();
  outside.start = 70;
  outside.end = 80;
  outside.coldStart.reset();
  (void)c->make(outside, true);
  EXPECT_FALSE(c->making.contains(outside.id));

  const ShortFinder::Candidate cand = candidate();
  (void)c->make(cand, false);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  const QString folder = c->made.value(cand.id);
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(kProjectInfoFile)));
  EXPECT_EQ(record(folder).value("project"), true);
  QFile editFile(QDir(folder).filePath(kEditFile));
  ASSERT_TRUE(editFile.open(QIODevice::ReadOnly));
  const auto edit = decodeEdit(editFile.readAll());
  ASSERT_TRUE(edit.ok());
  ASSERT_TRUE(edit.value().captions);
  EXPECT_EQ(edit.value().captions->size(), 1u);

  // A writer that fails: the candidate leaves the making set, nothing is recorded or opened.
  QTemporaryDir other;
  const QUuid m2 = QUuid::createUuid();
  auto blocked = project(other, {m2}, {{m2, 0, 60, std::nullopt}});
  ASSERT_TRUE(blocked);
  QFile wall(other.filePath(localized("Kısa Videolar")));
  ASSERT_TRUE(wall.open(QIODevice::WriteOnly));  // a file where the folder would go
  wall.close();
  auto d = center(*blocked);
  const ShortFinder::Candidate failing = candidate();
  // A writer that fails at once may end the make before make() returns: the
  // making set is watched as it changes.
  bool wasMaking = false;
  QObject::connect(d.get(), &ShortsCenter::changed, [&] { wasMaking = wasMaking || d->making.contains(failing.id); });
  (void)d->make(failing, true);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*d); }));
  EXPECT_TRUE(wasMaking);
  EXPECT_FALSE(d->making.contains(failing.id));
  EXPECT_TRUE(d->made.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShortsMakingTest, MakeAllWalksOnceAndOpeningAMakingCandidateDoesNothing) {
  QTemporaryDir dir;
  auto doc = micTake(dir, 160, 100);
  ASSERT_TRUE(doc);
  auto c = center(*doc);
  const ShortFinder::Candidate byHand = candidate("Elle"), a = candidate("Bir"), b = candidate("İki");
  (void)c->make(byHand, false);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  c->results = {a, byHand, b};
  int changes = 0;
  QObject::connect(c.get(), &ShortsCenter::changed, [&] { ++changes; });
  c->makeAll();
  c->makeAll();  // a second press while it runs starts nothing
  EXPECT_TRUE(c->creatingAll);
  // The first candidate is being made: opening it neither makes it again nor opens a window.
  EXPECT_TRUE(c->making.contains(a.id));
  c->openInEditor(a);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*c); }));
  EXPECT_FALSE(c->creatingAll);
  EXPECT_EQ(c->made.size(), 3);
  EXPECT_EQ(c->existing.size(), 3u);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_GT(changes, 0);
  // The names follow the order of making: the one made by hand first.
  EXPECT_TRUE(c->made.value(a.id).endsWith("02 Bir"));
  EXPECT_TRUE(c->made.value(b.id).endsWith("03 İki"));

  // A made short opens its folder.
  c->openInEditor(b);
  EXPECT_EQ(opened, QStringList{c->made.value(b.id)});
}

}  // namespace
