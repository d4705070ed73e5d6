/*
 * Checks the tracker's timing, easing, hand slots and size arithmetic with a scripted analyser,
 * then the default analyser's networks on a portrait. Many tests call apply and current directly
 * with chosen times, so no clock or waiting is involved. Tests that go through feed need want
 * first, and drain before reading results unless the tracker is synchronous. The network tests
 * skip when the face models are absent.
 */
#include "vision/tracking/BodyTracker.h"

#include "platform/picture/PictureRenderer.h"
#include "platform/vision/VisionNet.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace pellavo {
namespace {

using Point = BodyTracker::Point;
using Found = BodyTracker::Found;

// An analyser that answers what the test sets and counts its calls.
struct Scripted {
  // Shared pointers, because the tracker gets a copy of the analyser: the test can still change
  // the answer and read the counters afterwards. Those are atomic since the analyser may run on
  // the tracker's queue.
  std::shared_ptr<Found> next = std::make_shared<Found>();
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> lastHands = std::make_shared<std::atomic<bool>>(false);
  BodyTracker::Analyzer analyzer() {
    return [next = next, calls = calls, lastHands = lastHands](const PixelBuffer&, bool, bool hands) {
      ++*calls;
      *lastHands = hands;
      return *next;
    };
  }
};

Found faceAt(Point face, std::optional<Point> eyeL = std::nullopt, std::optional<Point> eyeR = std::nullopt) {
  Found f;
  f.face = face;
  f.faceSize = {0.2f, 0.3f};
  f.eyeL = eyeL;
  f.eyeR = eyeR;
  return f;
}

// Keeps the given order, so a case can pass palms from right to left and see them sorted. All
// share one y, which makes distances between palms plain differences in x.
Found handsAt(std::vector<float> palmXs) {
  Found f;
  for (float x : palmXs) f.hands.push_back({{x, 0.5f}, {x, 0.4f}, 0});
  return f;
}

Picture grey() { return Picture::color({0.5, 0.5, 0.5, 1}).cropped(RectF(0, 0, 320, 180)); }

std::shared_ptr<PictureRenderer> cpu() { return std::make_shared<PictureRenderer>(WorkingSpace::srgb, 1); }

TEST(BodyTracker, NothingWantedMeansNoCopyAndNoAnalysis) {
  Scripted s;
  BodyTracker tracker(s.analyzer(), cpu());
  tracker.feed(grey(), RectF(0, 0, 320, 180), 1.0);
  tracker.drain();
  EXPECT_EQ(*s.calls, 0);
  EXPECT_FALSE(tracker.busy());
  // Wanted until 1.0 is no longer wanted at 1.0.
  tracker.want(1.0, std::nullopt);
  tracker.feed(grey(), RectF(0, 0, 320, 180), 1.0);
  tracker.drain();
  EXPECT_EQ(*s.calls, 0);
}

TEST(BodyTracker, LiveAnalysisAppliesAtTheFeedsTimeAndSkipsFramesWhileBusy) {
  Scripted s;
  *s.next = faceAt({0.3f, 0.4f});
  BodyTracker tracker(s.analyzer(), cpu());
  tracker.want(10.0, std::nullopt);
  tracker.feed(grey(), RectF(0, 0, 320, 180), 2.0);
  // The analysis runs on the queue; without waiting, the count and the state could still be the
  // old ones.
  tracker.drain();
  EXPECT_EQ(*s.calls, 1);
  // Exactly 0.25 s after the feed, the last moment at full visibility. The face stands at 0.3
  // without easing, since a first sighting counts as one after a gap.
  const KitMore at = tracker.current(2.25);
  EXPECT_FLOAT_EQ(at.faceOn, 1);
  EXPECT_FLOAT_EQ(at.face.x, 0.3f);
  EXPECT_FALSE(tracker.busy());
}

TEST(BodyTracker, SynchronousTrackerAnalysesOnTheCallersThread) {
  Scripted s;
  *s.next = faceAt({0.6f, 0.5f});
  BodyTracker tracker(s.analyzer(), cpu());
  tracker.synchronous = true;
  tracker.longSide = 960;
  tracker.want(5.0, 5.0);
  tracker.feed(grey(), RectF(0, 0, 320, 180), 3.0);
  // No drain is needed: the synchronous feed returns only after applying the result.
  EXPECT_EQ(*s.calls, 1);
  EXPECT_DOUBLE_EQ(tracker.lastSearch(), 3.0);
  EXPECT_FLOAT_EQ(tracker.current(3.0).face.x, 0.6f);
}

TEST(BodyTracker, VisibilityFadesFromAQuarterSecondToNearlyHalfASecond) {
  Scripted s;
  BodyTracker tracker(s.analyzer(), cpu());
  tracker.apply(faceAt({0.5f, 0.5f}), true, false, 10.0);
  struct Case {
    double at;
    float faceOn;
  };
  // For 10.35 the sum is 1 - (0.35 - 0.25) / 0.2 = 0.5; 10.45 reaches 0 and later times are
  // clamped there.
  for (const Case& c : {Case{10.0, 1}, Case{10.25, 1}, Case{10.35, 0.5f}, Case{10.45, 0}, Case{11, 0}})
    EXPECT_NEAR(tracker.current(c.at).faceOn, c.faceOn, 1e-4) << c.at;
  // A result without a face changes nothing, so it keeps fading.
  tracker.apply(Found{}, true, false, 10.3);
  // Had the empty result counted as a sighting at 10.3, this would read 1.
  EXPECT_NEAR(tracker.current(10.35).faceOn, 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(tracker.current(10.0).hand1On, 0);
}

TEST(BodyTracker, FacesJumpAfterAGapAndEaseWithinIt) {
  struct Case {
    const char* what;
    double secondAt;
    float moveX;
    float expectedX;
  };
  // Worked out: 18 × 0.01 = 0.18 is raised to 0.35 and gives 0.5035; 18 × 0.03 = 0.54 gives
  // 0.5162.
  const Case cases[] = {
      {"found again after 0.7 s: jumps", 10.7, 0.3f, 0.8f},
      {"a small move within 0.6 s: 0.35 of the way", 10.2, 0.01f, 0.5f + 0.35f * 0.01f},
      {"a move of 1/18 within 0.6 s: all the way", 10.2, 1.0f / 18, 0.5f + 1.0f / 18},
      {"a move of 0.03 within 0.6 s: 18 × 0.03 of the way", 10.2, 0.03f, 0.5f + 0.54f * 0.03f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted s;
    BodyTracker tracker(s.analyzer(), cpu());
    tracker.apply(faceAt({0.5f, 0.5f}, Point{0.4f, 0.4f}, Point{0.6f, 0.4f}), true, false, 10.0);
    // This second face comes without eyes, so the stored ones must survive both the jump and the
    // easing.
    tracker.apply(faceAt({0.5f + c.moveX, 0.5f}), true, false, c.secondAt);
    const KitMore r = tracker.current(c.secondAt);
    EXPECT_NEAR(r.face.x, c.expectedX, 1e-5);
    // Only one eye, or none, found: both eye positions keep their last values.
    EXPECT_FLOAT_EQ(r.eyeL.x, 0.4f);
    EXPECT_FLOAT_EQ(r.eyeR.x, 0.6f);
  }
}

TEST(BodyTracker, HandsGoToTheirSlots) {
  struct Case {
    const char* what;
    std::vector<float> before;  // hands seen at 10.0 (empty: none)
    std::vector<float> now;     // hands at 10.2
    float hand1On, hand2On;     // at 10.2
    float hand1X, hand2X;
  };
  // A slot not yet used reads back its default x, 0.3 or 0.7. For the moves, 0.4 to 0.42 gives 18
  // × 0.02 = 0.36 of the way; 0.8 to 0.79 gives 0.18, raised to 0.35; 0.8 to 0.45 is far enough to
  // follow at once.
  const Case cases[] = {
      {"one new hand in the right half: slot 2", {}, {0.7f}, 0, 1, 0.3f, 0.7f},
      {"one new hand in the left half: slot 1", {}, {0.3f}, 1, 0, 0.3f, 0.7f},
      {"two hands: by palm x", {}, {0.8f, 0.2f}, 1, 1, 0.2f, 0.8f},
      {"slot 1 recent: a hand near it stays there", {0.4f}, {0.42f}, 1, 0, 0.4f + 0.36f * 0.02f, 0.7f},
      {"both recent: a hand nearer slot 2 goes there", {0.2f, 0.8f}, {0.79f}, 1, 1, 0.2f, 0.8f - 0.35f * 0.01f},
      {"only slot 2 recent: even a left hand goes there", {0.8f}, {0.45f}, 0, 1, 0.3f, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted s;
    BodyTracker tracker(s.analyzer(), cpu());
    if (!c.before.empty()) tracker.apply(handsAt(c.before), false, true, 10.0);
    tracker.apply(handsAt(c.now), false, true, 10.2);
    const KitMore r = tracker.current(10.2);
    EXPECT_FLOAT_EQ(r.hand1On, c.hand1On);
    EXPECT_FLOAT_EQ(r.hand2On, c.hand2On);
    EXPECT_NEAR(r.hand1.x, c.hand1X, 1e-3);
    EXPECT_NEAR(r.hand2.x, c.hand2X, 1e-3);
  }
}

TEST(BodyTracker, PinchFollowsTheFingertipsOverThePalmLength) {
  const Point wrist{0.5f, 0.8f}, base{0.5f, 0.6f};  // palm length 0.2
  struct Case {
    std::optional<Point> index, thumb;
    float pinch;
    Point tip;
  };
  // Tip distance over the palm length of 0.2: 0.05 gives 0.25 and pinch 1, 0.23 gives 1.15 and
  // pinch 0, 0.14 gives 0.7 and 1 - 0.45 / 0.9 = 0.5.
  const Case cases[] = {
      {Point{0.5f, 0.4f}, Point{0.55f, 0.4f}, 1, {0.5f, 0.4f}},     // a quarter of the palm apart
      {Point{0.5f, 0.4f}, Point{0.5f + 0.23f, 0.4f}, 0, {0.5f, 0.4f}},  // 1.15 of it
      {Point{0.5f, 0.4f}, Point{0.5f + 0.14f, 0.4f}, 0.5f, {0.5f, 0.4f}},
      {Point{0.5f, 0.4f}, std::nullopt, 0, {0.5f, 0.4f}},           // no thumb: no pinch
      {std::nullopt, Point{0.5f, 0.4f}, 0, {0.5f, 0.6f}},           // no index: the tip is the base
  };
  for (const Case& c : cases) {
    const BodyTracker::Hand h = BodyTracker::handFrom(wrist, base, c.index, c.thumb);
    EXPECT_NEAR(h.pinch, c.pinch, 1e-4);
    EXPECT_FLOAT_EQ(h.palm.y, 0.7f);
    EXPECT_FLOAT_EQ(h.tip.y, c.tip.y);
  }
  // The slot's pinch moves 0.6 of the way.
  Scripted s;
  BodyTracker tracker(s.analyzer(), cpu());
  Found f = handsAt({0.3f});
  f.hands[0].pinch = 1;
  tracker.apply(f, false, true, 1.0);
  // Pinch starts from 0, so one full pinch shows 0.6 even though palm and tip jump on a first
  // sighting.
  EXPECT_FLOAT_EQ(tracker.current(1.0).pinch1, 0.6f);
}

TEST(BodyTracker, StillWithHandPointsLooksForNoHandsAndPutsTipsAbove) {
  Scripted s;
  *s.next = handsAt({0.1f});
  BodyTracker tracker(s.analyzer(), cpu());
  const PixelBufferRef picture = PixelBuffer::make(64, 64, PixelFormat::bgra);
  // The points go in from right to left, to see them sorted; the scripted hand at 0.1 must not
  // show up while points are given.
  const KitMore r = tracker.still(*picture, {{0.8f, 0.5f}, {0.2f, 0.6f}});
  EXPECT_FALSE(*s.lastHands);
  EXPECT_FLOAT_EQ(r.hand1.x, 0.2f);
  EXPECT_FLOAT_EQ(r.tip1.y, 0.6f - 0.09f);
  EXPECT_FLOAT_EQ(r.hand2.x, 0.8f);
  EXPECT_FLOAT_EQ(r.hand2On, 1);
  EXPECT_FLOAT_EQ(r.faceOn, 0);
  EXPECT_EQ(r.past.size(), 3u);
  const KitMore found = tracker.still(*picture, {});
  EXPECT_TRUE(*s.lastHands);
  EXPECT_FLOAT_EQ(found.hand1.x, 0.1f);
  EXPECT_FLOAT_EQ(found.hand2On, 0);
}

TEST(BodyTracker, CopyStateHandsTheOutgoingTrackerWhatTheProgramSaw) {
  Scripted s;
  BodyTracker a(s.analyzer(), cpu()), b(s.analyzer(), cpu());
  a.apply(faceAt({0.25f, 0.5f}), true, false, 4.0);
  BodyTracker::copyState(a, b);
  // Comes after the copy, as in StudioTracking::handOver: b keeps the sighting at 4.0 while a
  // reads as unseen.
  a.forgetSeen();
  EXPECT_FLOAT_EQ(b.current(4.1).faceOn, 1);
  EXPECT_FLOAT_EQ(b.current(4.1).face.x, 0.25f);
  EXPECT_FLOAT_EQ(a.current(4.1).faceOn, 0);
}

TEST(BodyTracker, ReducedCopiesKeepTheAspectOnEvenSides) {
  EXPECT_EQ(BodyTracker::reducedSize(1920, 1080, 640), std::make_pair(640, 360));
  EXPECT_EQ(BodyTracker::reducedSize(1080, 1920, 640), std::make_pair(360, 640));
  // An aspect of 40 would give 16 rows, lifted to the floor of 64. In the next case 640 / 1.001 ≈
  // 639.4 rounds to the even 640.
  EXPECT_EQ(BodyTracker::reducedSize(4000, 100, 640), std::make_pair(640, 64));
  EXPECT_EQ(BodyTracker::reducedSize(1001, 1000, 640), std::make_pair(640, 640));
}

// The real networks: a portrait beside a smaller copy of itself.
TEST(BodyTrackerVision, TracksTheLargerOfTwoFacesWithItsEyesInsideTheBox) {
  for (const char* f : {"blazeface_128.onnx", "FaceLandmarks.onnx"})
    if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) GTEST_SKIP() << "no converted models";
  QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  QImage scene(512, 256, QImage::Format_ARGB32_Premultiplied);
  scene.fill(QColor(200, 200, 205));
  {
    QPainter p(&scene);
    // Drawn at half the side of the right one, so choosing by box area must land on the right.
    p.drawImage(QRect(0, 64, 128, 128), portrait);
    p.drawImage(QRect(256, 0, 256, 256), portrait);
  }
  const PixelBufferRef buffer = PixelBuffer::make(512, 256, PixelFormat::bgra);
  // Copied row by row, as image and buffer may pad their rows differently.
  for (int y = 0; y < 256; ++y) std::memcpy(buffer->row(y), scene.constScanLine(y), 512 * 4);
  BodyTracker tracker;
  // The given hand point keeps the hand network from running; only the face is tested here.
  const KitMore r = tracker.still(*buffer, {{0.5f, 0.5f}});
  ASSERT_FLOAT_EQ(r.faceOn, 1);
  EXPECT_GT(r.face.x, 0.5f);  // the larger face, on the right
  EXPECT_LT(r.eyeL.x, r.eyeR.x);
  for (Point eye : {r.eyeL, r.eyeR}) {
    EXPECT_GT(eye.x, r.face.x - r.faceSize.x / 2);
    EXPECT_LT(eye.x, r.face.x + r.faceSize.x / 2);
    EXPECT_GT(eye.y, r.face.y - r.faceSize.y / 2);
    EXPECT_LT(eye.y, r.face.y);
  }
  // The fixture's eyes: (100, 92) and (148, 92) of 256, here on the right half.
  EXPECT_NEAR(r.eyeL.x, (256 + 100) / 512.0, 0.03);
  EXPECT_NEAR(r.eyeR.x, (256 + 148) / 512.0, 0.03);
  EXPECT_NEAR(r.eyeL.y, 92 / 256.0, 0.04);
  EXPECT_GT(r.mouth.y, r.eyeL.y + 0.1f);
  EXPECT_NEAR(r.mouth.x, (r.eyeL.x + r.eyeR.x) / 2, 0.03);
}

// What a user sees: with an effect that wants the face, the eye points follow
// a turning head in small steps, and fade within half a second once the face
// is covered.
TEST(BodyTrackerVision, EyesFollowATurningHeadAndFadeWhenCovered) {
  for (const char* f : {"blazeface_128.onnx", "FaceLandmarks.onnx"})
    if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) GTEST_SKIP() << "no converted models";
  const QImage portrait =
      QImage(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(portrait.isNull());
  BodyTracker tracker({}, cpu());
  // Synchronous, so current(t) already includes the frame just fed.
  tracker.synchronous = true;
  double t = 50;
  float lastAngle = 0;
  // Ten frames of turning, then the head holds still and the eased points settle.
  for (int frameIndex = 0; frameIndex <= 20; ++frameIndex, t += 1.0 / 15) {
    const int step = std::min(frameIndex, 10);
    // The head turns 2° a frame about the face's middle.
    QImage frame(256, 256, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(220, 220, 225));
    {
      QPainter p(&frame);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // Moving the pivot to the origin and back turns the portrait about (124, 110); a negative
      // angle is counter-clockwise in Qt.
      p.translate(124, 110);
      p.rotate(-2.0 * step);
      p.translate(-124, -110);
      p.drawImage(0, 0, portrait);
    }
    // Renewed for each frame, because feed looks only while the wanted time lies ahead of t.
    tracker.want(t + 0.5, std::nullopt);
    tracker.feed(Picture::fromImage(frame), RectF(0, 0, 256, 256), t);
    const KitMore r = tracker.current(t);
    ASSERT_FLOAT_EQ(r.faceOn, 1) << step;
    // Picture y grows downward: a counter-clockwise turn lifts the right eye.
    const float angle = std::atan2(r.eyeL.y - r.eyeR.y, r.eyeR.x - r.eyeL.x);
    if (frameIndex > 0) {
      // One frame turns 2° ≈ 0.035 rad: the upper limit leaves room for about two such steps, the
      // lower one for 0.01 rad of jitter backwards.
      EXPECT_GT(angle, lastAngle - 0.01f) << frameIndex;
      EXPECT_LT(angle - lastAngle, 0.08f) << frameIndex;  // no jumps
    }
    lastAngle = angle;
  }
  EXPECT_NEAR(lastAngle, 20 * 3.14159f / 180, 0.07);
  // Covered: nothing found any more, and the face is gone half a second later.
  const double covered = t;
  QImage blank(256, 256, QImage::Format_ARGB32_Premultiplied);
  blank.fill(QColor(40, 40, 40));
  // The face stays wanted throughout, so the fade comes from blank frames showing no face, not
  // from an idle tracker.
  for (; t < covered + 0.6; t += 1.0 / 15) {
    tracker.want(t + 0.5, std::nullopt);
    tracker.feed(Picture::fromImage(blank), RectF(0, 0, 256, 256), t);
  }
  // The last portrait was fed one frame before the covering, about 0.57 s earlier, which is past
  // the 0.45 s where visibility ends.
  EXPECT_FLOAT_EQ(tracker.current(covered + 0.5).faceOn, 0);
}

}  // namespace
}  // namespace pellavo
