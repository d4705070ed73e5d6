// The decision list sums a capture up and reads back to the same document;
// the race test finds a moment engine whose pictures depend on when a late
// trigger arrives.

#include "diagnostics/replay/ReplayDoc.h"
#include "onair/moments/engine/MomentEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo::ReplayLab {
namespace {

// Each call draws a fresh random id, so two scenes with the same name still differ; a copied scene
// keeps its id.
StudioScene scene(const QString& name) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  return s;
}

TEST(DecisionList, StateStretchesAndRoundTrip) {
  const MomentEngine::Engine moments{false, {}};
  Capture capture(moments);
  StateRec a, b;
  a.program = scene("A");
  b.program = scene("B");
  b.previous = a.program;
  // The non-ASCII letters have to survive the trip through the file; the last check on the states
  // compares them.
  b.transitionID = "kit:geçiş";
  b.shaderSet = {0.5f, 1};
  b.duration = 0.8;
  b.takeStarted = 104.25;
  // The order matters: a frame's state is an index into this list, 0 for a and 1 for b.
  capture.states = {a, b};
  // 0, 0, 1, 0: the return to state 0 is a stretch of its own.
  for (const auto& [t, s] : std::vector<std::pair<double, int>>{{100.5, 0}, {100.54, 0}, {100.58, 1}, {100.62, 0}}) {
    FrameRec f;
    f.time = t;
    f.state = s;
    capture.frames.push_back(f);
  }
  // Note times already count from the start, unlike the frame times: 4.01 comes out as 4.01
  // although t0 is 100.
  capture.notes = {{0.0, "sahne: Kamera"}, {4.01, "an: Sarsıntı"}};
  MomentEngine::Event fire;
  fire.kind = "fire";
  fire.id = "m1";
  fire.time = 101.5;
  QTemporaryDir dir;
  writeDecisionList(dir.path(), capture, {fire}, 100.0);
  QFile file(dir.filePath("karar-listesi.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
  // QJsonObject returns its keys sorted, so this list is alphabetical whatever order they were
  // written in.
  EXPECT_EQ(json.keys(), (QStringList{"events", "frames", "notes", "stateAt", "states", "t0"}));
  const auto doc = Doc::fromJson(json);
  ASSERT_TRUE(doc);
  EXPECT_EQ(*doc, Doc::make(capture, {fire}, 100.0));
  // The frames at 100.5 and 100.54 share one stretch, 100.58 opens the second and 100.62 the
  // third.
  ASSERT_EQ(doc->stateAt.size(), 3u);
  // 100.58 less t0 of 100 is 0.58, but only nearly so in doubles, hence the tolerance.
  EXPECT_NEAR(doc->stateAt[1][0], 0.58, 1e-9);
  EXPECT_EQ(doc->stateAt[2][1], 0);
  EXPECT_EQ(doc->notes[1], "4.01 an: Sarsıntı");
  EXPECT_EQ(doc->states[1].transitionID, b.transitionID);

  // A number JSON cannot hold writes nothing.
  QTemporaryDir other;
  // The first folder already holds a list, so only a fresh one can show that nothing was written.
  writeDecisionList(other.path(), capture, {fire}, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(QFile::exists(other.filePath("karar-listesi.json")));
}

TEST(DecisionList, EmptyCaptureAndLookups) {
  const MomentEngine::Engine moments{false, {}};
  Capture empty(moments);
  const Doc doc = Doc::make(empty, {}, 7);
  const QJsonObject json = doc.toJson();
  EXPECT_EQ(json.value("t0").toDouble(), 7);
  for (const char* key : {"states", "stateAt", "events", "frames", "notes"}) EXPECT_TRUE(json.value(key).toArray().isEmpty());

  Moment first, second;
  first.id = "1";
  first.title = second.title = "Konfeti";
  second.id = "2";
  // Two moments share the title, and the earlier one in the list wins.
  EXPECT_EQ(momentTitled("Konfeti", {first, second})->id, "1");
  EXPECT_FALSE(momentTitled("Yok", {first}));
  EXPECT_FALSE(momentTitled("Konfeti", {}));
}

Moment flashMoment(const QString& id, double flash) {
  Moment m;
  m.id = id;
  m.title = id;
  m.duration = 1;
  Moment::Pose pose;
  pose.flash = flash;
  pose.gray = 0.5;
  // The pose is captured by value because the local one is gone once the function returns; it is
  // the same at every time.
  m.pose = [pose](double) { return pose; };
  return m;
}

TEST(RaceTest, TwoMomentsAndAHoldDrawTheSameWhicheverWayTheTriggerArrives) {
  Moment hold = flashMoment("tut", 0.6);
  hold.hold = Moment::Hold{0.2, 0.3, std::nullopt};
  const RaceResult both = raceTest({flashMoment("a", 0.8), flashMoment("b", 0.3)}, hold);
  EXPECT_EQ(both.total, 7);  // a→b and b→a at three offsets, and the hold
  // Equal counts alone would also hold at 0 of 0, so the total is checked first.
  EXPECT_EQ(both.same, both.total);
  const RaceResult one = raceTest({flashMoment("a", 0.8)}, std::nullopt);
  // A single moment has no partner to race and there is no hold, so no case is run.
  EXPECT_EQ(one.total, 0);
}

}  // namespace
}  // namespace pellavo::ReplayLab
