// Lens tracking with detectors of the test's own: the search-and-lock
// machine, fades, sides, the background alternation and hand slots, the busy
// rule, the point layout and stills.

#include "kits/lens/LensTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace pellavo {
namespace {

// The fakes work in uv (0…1) or in pixels of this size, so expected values below are pixel sums
// divided by kW, such as (640 - 40) / 1280 = 0.46875.
constexpr int kW = 1280, kH = 720;

PixelBufferRef grey() {
  auto b = PixelBuffer::make(kW, kH, PixelFormat::bgra);
  // Fills four bytes per pixel, alpha included, one row at a time through row(), so nothing here
  // assumes that rows lie next to each other. The fake detectors never look at the pixels.
  for (int y = 0; y < kH; ++y) std::memset(b->row(y), 90, size_t(kW) * 4);
  return b;
}

// A face fit centred on (cx, cy) in uv; `swapIris` puts point 468 right of 473.
FaceMesh::Fit fitAt(float cx, float cy, bool swapIris = false, size_t count = FaceMesh::kPoints) {
  FaceMesh::Fit fit;
  // uv runs down and mesh space up, so (0.5, 0.4) becomes (640, 432).
  const float px = cx * kW, py = (1 - cy) * kH;  // mesh space: y up
  // Points that no list below names stay at the centre of the face.
  fit.points.assign(count, FaceMesh::Point3{px, py, 0});
  // Indexes past `count` are skipped: a fit of 468 points ends at index 467 and so has neither
  // iris point, 468 or 473.
  auto set = [&](size_t i, float dx, float dy) {
    if (i < count) fit.points[i] = {px + dx, py + dy, 0};
  };
  const int outline[] = {10, 338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
                         152, 148, 176, 149, 150, 136, 172, 58, 132, 93, 234, 127, 162, 21, 54, 103, 67, 109};
  // Goes round the oval from the top: point 10 (k = 0) lies 130 px above the centre, 323 (k = 9)
  // 100 px to the right, 152 (k = 18) 130 px below.
  for (int k = 0; k < 36; ++k) {
    const double a = k * 2 * M_PI / 36;
    set(size_t(outline[k]), float(100 * std::sin(a)), float(130 * std::cos(a)));
  }
  // All sixteen points of an eye share one spot, so however they are averaged, the eye's centre is
  // exactly 40 px to the side and 30 px up.
  for (int i : {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246}) set(size_t(i), -40, 30);
  for (int i : {263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466}) set(size_t(i), 40, 30);
  set(468, swapIris ? 40 : -40, 30);
  set(473, swapIris ? -40 : 40, 30);
  set(13, 0, -50);
  set(14, 0, -70);
  fit.region = {px, py, 300, 0};
  return fit;
}

LensDetectors::HandPose handAt(float palmX, float palmY, float confidence = 0.9f) {
  LensDetectors::HandPose pose;
  // Every joint starts on the palm. Joints 0 and 9 then move 0.05 to either side of it, so their
  // midpoint is still (palmX, palmY), which the tests expect back as the hand's position.
  for (auto& j : pose) j = LensDetectors::Joint{palmX, palmY, confidence};
  pose[0] = LensDetectors::Joint{palmX, palmY + 0.05f, confidence};
  pose[9] = LensDetectors::Joint{palmX, palmY - 0.05f, confidence};
  pose[8] = LensDetectors::Joint{palmX, palmY - 0.15f, confidence};
  // Thumb tip and index tip end 0.01 apart on each axis, against 0.1 between joints 0 and 9.
  pose[4] = LensDetectors::Joint{palmX + 0.01f, palmY - 0.14f, confidence};  // pinching
  return pose;
}

LensDetectors::BodyPose bodyWith(int joints, float x) {
  LensDetectors::BodyPose pose;
  // Only the first `joints` entries are filled; the rest keep the default Joint. The count must
  // not exceed the size of the pose.
  for (int j = 0; j < joints; ++j) pose[size_t(j)] = LensDetectors::Joint{x, 0.1f * float(j + 1), 0.9f};
  return pose;
}

// Gives scripted answers and records what it was asked. The tests write `fit`, `found` and `gate`
// without the lock, so they may do so only while no analysis runs; Fixture::at leaves the tracker
// drained for that reason.
class FakeDetectors : public LensDetectors {
 public:
  std::optional<FaceMesh::Fit> fit;
  Found found;
  std::vector<Request> requests;
  int meshCalls = 0;
  bool gate = false;  // analyses wait while set

  // Does not wait at the gate, and counts calls that return no fit as well.
  std::optional<FaceMesh::Fit> faceLandmarks(const PixelBuffer&, const FaceMesh::Region&) override {
    std::lock_guard guard(lock);
    ++meshCalls;
    return fit;
  }
  Found analyse(const PixelBuffer&, const Request& request) override {
    std::unique_lock guard(lock);
    // The wait gives up the lock, so open() can take it. A request is recorded only once the gate
    // is open.
    wake.wait(guard, [&] { return !gate; });
    requests.push_back(request);
    return found;
  }
  // Must come before drain() when the gate was set, or the analysis being waited for could not
  // end.
  void open() {
    {
      std::lock_guard guard(lock);
      gate = false;
    }
    wake.notify_all();
  }
  std::mutex lock;
  std::condition_variable wake;
};

// `fake` must stay declared before `track`, which is built from it.
struct Fixture {
  std::shared_ptr<FakeDetectors> fake = std::make_shared<FakeDetectors>();
  LensTrack track{fake};
  PixelBufferRef picture = grey();
  // The result is taken before the drain, so it need not show what the analysis started by this
  // same call finds. That is why most tests call at() twice, often with the same time, and check
  // the second result.
  LensTrack::Result at(double t, LensTrack::Wants w = {true, false, false}) {
    auto r = track.track(picture, w, t);
    track.drain();
    return r;
  }
};

TEST(LensTrack, FreshTrackerSearchesThenLocksAndSettlesTwice) {
  Fixture f;
  f.fake->found.faces = {{0.5, 0.4, 0.2, 0.3, 0}};
  f.fake->fit = fitAt(0.5, 0.4);
  f.fake->gate = true;  // the search answers only after the first result is out
  const auto first = f.track.track(f.picture, {true, false, false}, 1.0);
  f.fake->open();
  f.track.drain();
  EXPECT_FALSE(first.locked);
  EXPECT_EQ(first.more.faceOn, 0.f);
  EXPECT_EQ(f.track.cycle(), 1);
  // Landmarks need a region from the search, so none were asked for while no face was known.
  EXPECT_EQ(f.fake->meshCalls, 0);
  ASSERT_EQ(f.fake->requests.size(), 1u);
  EXPECT_TRUE(f.fake->requests[0].face);

  // Takes the box found by the drained search, and the two mesh calls here happen within this one
  // frame.
  const auto second = f.at(1.033);
  EXPECT_TRUE(second.locked);
  EXPECT_EQ(second.more.faceOn, 1.f);
  EXPECT_EQ(f.fake->meshCalls, 2);  // a fresh region settles once more
  EXPECT_NEAR(second.more.eyeL.x, (0.5 * kW - 40) / kW, 1e-4);
  EXPECT_LT(second.more.eyeL.x, second.more.eyeR.x);

  f.at(1.066);
  EXPECT_EQ(f.fake->meshCalls, 3);  // locked: once per frame, no search
  EXPECT_EQ(f.track.cycle(), 1);
}

TEST(LensTrack, LostFaceFadesThenReturnsToDefaults) {
  struct Case {
    double age;
    float faceOn;
    bool defaults;
  };
  // The fade runs from 1 at 0.25 s to 0 at 0.45 s, so age 0.3 gives (0.45 - 0.3) / 0.2 = 0.75. At
  // 0.45 the face is invisible but still holds its last place; by 0.6 it is back at the defaults.
  for (const Case c : {Case{0.3, 0.75f, false}, Case{0.45, 0.f, false}, Case{0.6, 0.f, true}}) {
    Fixture f;
    f.fake->found.faces = {{0.6, 0.4, 0.2, 0.3, 0}};
    f.fake->fit = fitAt(0.6, 0.4);
    // The first call only finds the box and the second locks at the same time, so the ages count
    // from 2.0.
    f.at(2.0);
    ASSERT_TRUE(f.at(2.0).locked);
    f.fake->fit.reset();
    f.fake->found.faces.clear();
    const auto r = f.at(2.0 + c.age);
    EXPECT_FALSE(r.locked);
    EXPECT_NEAR(r.more.faceOn, c.faceOn, 1e-4) << c.age;
    EXPECT_EQ(r.more.face.x == KitMore().face.x, c.defaults) << c.age;
    EXPECT_NEAR(r.points[121][3], c.defaults ? 0.f : c.faceOn, 1e-4);
  }
}

TEST(LensTrack, IrisesAndEyesAreOrderedByPictureSide) {
  // With the irises swapped, point 473 is the left one at (640 - 40) / 1280 and must take slot
  // 119. Slots 56 and 72 check the same order for the eyes.
  const auto pts = LensTrack::facePointsOf(fitAt(0.5, 0.5, true), kW, kH);
  ASSERT_TRUE(pts);
  EXPECT_LT((*pts)[119].x, (*pts)[120].x);  // 473 went to slot 119
  EXPECT_NEAR((*pts)[119].x, (0.5 * kW - 40) / kW, 1e-4);
  EXPECT_LT((*pts)[56].x, (*pts)[72].x);
  // A fit short of the points the lists need is no fit.
  EXPECT_FALSE(LensTrack::facePointsOf(fitAt(0.5, 0.5, false, 468), kW, kH));
}

TEST(LensTrack, ShortFitCountsAsLostAndSearchesAgain) {
  Fixture f;
  f.fake->found.faces = {{0.5, 0.4, 0.2, 0.3, 0}};
  f.fake->fit = fitAt(0.5, 0.4, false, 468);
  // Starts search 1, whose box is good. The next call gets only 468 points for it, stays unlocked
  // and starts search 2.
  f.at(1.0);
  const auto r = f.at(1.1);
  EXPECT_FALSE(r.locked);
  EXPECT_EQ(f.track.cycle(), 2);  // the failed fit started a new search
}

TEST(LensTrack, BodyAndHandsTakeTurnsHandsAloneEveryTime) {
  Fixture both;
  // Wants are in the order face, hands, body. at() drains after each frame, so no request is
  // dropped as busy and four frames give exactly four requests.
  for (int k = 0; k < 4; ++k) both.at(1 + k * 0.1, {false, true, true});
  ASSERT_EQ(both.fake->requests.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(both.fake->requests[size_t(k)].body, k % 2 == 0) << k;  // the first runs the body
    EXPECT_EQ(both.fake->requests[size_t(k)].hands, k % 2 == 1) << k;
    EXPECT_FALSE(both.fake->requests[size_t(k)].face);
  }
  Fixture hands;
  for (int k = 0; k < 3; ++k) hands.at(1 + k * 0.1, {false, true, false});
  for (const auto& r : hands.fake->requests) EXPECT_TRUE(r.hands && !r.body);
}

TEST(LensTrack, OneHandFindsItsSlotByFreshnessAndHalf) {
  const LensTrack::Wants hands{false, true, false};
  {
    Fixture f;  // both slots stale: the half of the picture decides
    // x = 0.7 is in the right half, so the hand goes to the second slot: hand2 in the result,
    // joints from point 149 on. The first slot's joints begin at 128.
    f.fake->found.hands = {handAt(0.7f, 0.5f)};
    f.at(1.0, hands);
    const auto r = f.at(1.0, hands);
    EXPECT_EQ(r.more.hand2On, 1.f);
    EXPECT_EQ(r.more.hand1On, 0.f);
    EXPECT_NEAR(r.more.hand2.x, 0.7, 1e-5);
    EXPECT_GT(r.more.pinch2, 0.5f);
    EXPECT_EQ(r.points[149 + 8][3], 1.f);
  }
  {
    Fixture f;
    f.fake->found.hands = {handAt(0.3f, 0.5f)};
    f.at(1.0, hands);
    EXPECT_EQ(f.at(1.0, hands).more.hand1On, 1.f);
  }
  {
    // Slot 1 counts from zero and is the one shown as hand2. The hand at 0.8 fills it at 1.0; at
    // 1.1 that sighting is 0.1 s old and the other slot has never been filled, so the hand at 0.2
    // continues it despite being in the left half.
    Fixture f;  // only slot 1 fresh: it continues, whatever the half
    f.fake->found.hands = {handAt(0.8f, 0.5f)};
    f.at(1.0, hands);
    f.fake->found.hands = {handAt(0.2f, 0.5f)};
    f.at(1.1, hands);
    const auto r = f.at(1.1, hands);
    EXPECT_NEAR(r.more.hand2.x, 0.2, 1e-5);
    EXPECT_EQ(r.more.hand1On, 0.f);
  }
  {
    Fixture f;  // a hand without a sure wrist is skipped
    f.fake->found.hands = {handAt(0.3f, 0.5f, 0.2f)};
    f.at(1.0, hands);
    EXPECT_EQ(f.at(1.0, hands).more.hand1On, 0.f);
  }
}

TEST(LensTrack, BodyPassWithTwoJointsKeepsTheOldBody) {
  Fixture f;
  const LensTrack::Wants body{false, false, true};
  f.fake->found.bodies = {bodyWith(5, 0.4f)};
  f.at(1.0, body);
  // Two joints are too few to replace the body. Had this pass counted, x would read 0.9 below
  // instead of 0.4.
  f.fake->found.bodies = {bodyWith(2, 0.9f)};
  f.at(1.1, body);
  const auto r = f.at(1.2, body);
  EXPECT_EQ(r.bodyOn, 1.f);  // seen at 1.0, 0.2 s ago
  EXPECT_NEAR(r.points[170][0], 0.4, 1e-6);
  // Body joints begin at point 170, so 176 is joint 6, past the five that were given.
  EXPECT_EQ(r.points[176][3], 0.f);  // only five joints
}

TEST(LensTrack, BusyTrackerDropsRequests) {
  Fixture f;
  // Holds the first analysis open, so the next two calls find the tracker busy. They must return
  // at once without waiting, or this test would never reach open().
  f.fake->gate = true;
  f.track.track(f.picture, {false, true, false}, 1.0);
  f.track.track(f.picture, {false, true, false}, 1.1);
  f.track.track(f.picture, {false, true, false}, 1.2);
  EXPECT_EQ(f.track.cycle(), 1);
  EXPECT_TRUE(f.track.busy());
  f.fake->open();
  f.track.drain();
  EXPECT_FALSE(f.track.busy());
  EXPECT_EQ(f.fake->requests.size(), 1u);
}

TEST(LensTrack, PointLayoutAndPointsImage) {
  Fixture f;
  f.fake->found.faces = {{0.5, 0.4, 0.2, 0.3, 0}};
  f.fake->found.hands = {handAt(0.2f, 0.6f), handAt(0.8f, 0.6f)};
  f.fake->found.bodies = {bodyWith(15, 0.5f)};
  f.fake->fit = fitAt(0.5, 0.4);
  const LensTrack::Wants all{true, true, true};
  // Body and hands share the background by turns, so several frames are needed before both have
  // been seen along with the face.
  for (int k = 0; k < 6; ++k) f.at(2 + k * 0.03, all);
  const auto r = f.at(2.2, all);
  ASSERT_TRUE(r.locked);
  for (int i = 205; i < 256; ++i) EXPECT_EQ(r.points[size_t(i)], (LensTrack::Point4{0, 0, 0, 0})) << i;
  EXPECT_EQ(r.points[126], (LensTrack::Point4{0, 0, 0, 1}));
  // The last of the fifteen body joints, 170 + 14.
  EXPECT_GT(r.points[184][3], 0.f);
  EXPECT_GT(r.points[128][3], 0.f);

  // 256 points of four floats make 1024. In each texel the point's strength, its fourth value,
  // moves to the third channel, and the fourth is 1.
  const auto texels = LensTrack::pointsImage(r.points);
  ASSERT_EQ(texels.size(), 1024u);
  EXPECT_EQ(texels[121 * 4 + 0], r.points[121][0]);
  EXPECT_EQ(texels[121 * 4 + 2], r.points[121][3]);
  EXPECT_EQ(texels[121 * 4 + 3], 1.f);
  // No points still give an image of full size, zero in the fourth channel too.
  const auto empty = LensTrack::pointsImage(std::vector<LensTrack::Point4>{});
  ASSERT_EQ(empty.size(), 1024u);
  for (float v : empty) EXPECT_EQ(v, 0.f);
}

TEST(LensTrack, StillDrawsMirroredHandsAtTheGivenPoints) {
  auto fake = std::make_shared<FakeDetectors>();
  // The right-hand point is given first, yet hand1 must be the one at 0.3: the slots follow the
  // side of the picture, not the order of the list.
  const auto r = LensTrack::still(grey(), {false, true, false}, {{0.7f, 0.5f}, {0.3f, 0.5f}}, fake);
  EXPECT_EQ(r.more.hand1On, 1.f);
  EXPECT_EQ(r.more.hand2On, 1.f);
  EXPECT_NEAR(r.more.hand1.x, 0.3, 1e-6);
  // Thumb tips (joint 4) point away from each other.
  EXPECT_LT(r.points[128 + 4][0], 0.3f);
  EXPECT_GT(r.points[149 + 4][0], 0.7f);
  EXPECT_NEAR(r.points[128 + 4][0] - 0.3f, -(r.points[149 + 4][0] - 0.7f), 1e-5);
  EXPECT_NEAR(r.more.tip1.y, 0.5 + 0.03 - 0.136, 1e-5);

  // Everything is wanted, but no points are given and the fake has no face to offer, so nothing is
  // switched on.
  const auto none = LensTrack::still(grey(), {true, true, true}, {}, fake);
  EXPECT_EQ(none.more.hand1On, 0.f);
  EXPECT_EQ(none.more.faceOn, 0.f);
  EXPECT_FALSE(none.locked);
}

TEST(LensTrack, TenthSourceEmptiesTheTable) {
  LensTrack::Sources sources;
  // Nine sources fit. Asking again for a known one returns the same tracker and adds nothing; a
  // tenth clears the table before it is added, which leaves a count of 1.
  for (int k = 0; k < 9; ++k) sources.forSource(QString::number(k));
  const auto kept = sources.forSource(QStringLiteral("3"));
  EXPECT_EQ(sources.forSource(QStringLiteral("3")), kept);
  EXPECT_EQ(sources.count(), 9);
  sources.forSource(QStringLiteral("tenth"));
  EXPECT_EQ(sources.count(), 1);
  EXPECT_NE(sources.forSource(QStringLiteral("3")), kept);
}

TEST(LensTrack, FadeTable) {
  // Full up to 0.25 s, then a straight line down to 0 at 0.45 s: 0.35 is halfway and gives 0.5.
  for (const auto& [age, on] : std::vector<std::pair<double, float>>{{0, 1}, {0.25, 1}, {0.35, 0.5f}, {0.45, 0}, {2, 0}}) {
    EXPECT_NEAR(LensTrack::fade(age), on, 1e-5) << age;
  }
}

}  // namespace
}  // namespace pellavo
