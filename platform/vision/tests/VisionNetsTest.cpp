// The converted networks on real pictures. They need the models the build's
// setup converts (scripts/setup-models.sh); without them the tests skip.

#include "platform/vision/BlazeFace.h"
#include "platform/vision/FaceMeshNet.h"
#include "platform/vision/HandLandmarks.h"
#include "platform/vision/PersonSegmenter.h"
#include "platform/vision/PoseLandmarks.h"

#include <QFile>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace pellavo {
namespace {

// Gives RGB, because imread delivers BGR. An unreadable fixture comes back as an empty Mat instead
// of making cvtColor throw.
cv::Mat portrait() {
  cv::Mat bgr = cv::imread(PELLAVO_VISION_TEST_DATA "/portrait.jpg");
  cv::Mat rgb;
  if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

// One missing file is enough to skip. The pose model is not in this list; its test asks
// available() itself.
bool haveModels() {
  for (const char* f : {"blazeface_128.onnx", "FaceLandmarks.onnx", "hand_landmark_lite.onnx", "palm_detection_lite.onnx",
                        "selfie_segmentation.onnx", "selfie_segmentation_landscape.onnx"})
    if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) return false;
  return true;
}

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and the test would run on. It ends in an open if, so use it as a statement of
// its own.
#define NEED_MODELS()                                                                          \
  if (!haveModels()) GTEST_SKIP() << "no converted models in " << VisionNet::modelFolder().toStdString()

TEST(VisionNets, EveryConvertedModelLoads) {
  NEED_MODELS();
  EXPECT_TRUE(BlazeFace().available());
  EXPECT_TRUE(FaceMeshNet().available());
  EXPECT_TRUE(HandLandmarks().available());
  EXPECT_TRUE(PersonSegmenter(PersonSegmenter::Shape::general).available());
  EXPECT_TRUE(PersonSegmenter(PersonSegmenter::Shape::landscape).available());
}

TEST(VisionNets, MissingModelIsUnavailableAndAnswersEmpty) {
  BlazeFace face(QStringLiteral("/nonexistent/blazeface.onnx"));
  EXPECT_FALSE(face.available());
  EXPECT_TRUE(face.detect(cv::Mat(64, 64, CV_8UC3, cv::Scalar(90, 90, 90))).empty());
  FaceMeshNet mesh(QStringLiteral("/nonexistent/mesh.onnx"));
  // The pixels are uninitialised, which is fine here: the check is about the missing network, not
  // about the picture.
  EXPECT_FALSE(mesh.run(cv::Mat(192, 192, CV_8UC3)).has_value());
  // A file that is not a model is unavailable too, not a crash.
  const QString junk = QStringLiteral(PELLAVO_VISION_TEST_DATA "/README.md");
  PersonSegmenter seg(PersonSegmenter::Shape::general, junk);
  EXPECT_FALSE(seg.available());
  EXPECT_TRUE(seg.mask(cv::Mat(64, 64, CV_8UC3)).empty());
}

TEST(VisionNets, PoseFindsTheNoseBetweenTheEyes) {
  // Comes before the skip, so the missing-file case is tested on machines without the pose model
  // too.
  PoseLandmarks missing(QStringLiteral("/nonexistent/pose.onnx"));
  EXPECT_FALSE(missing.available());
  EXPECT_FALSE(missing.detect(portrait()).has_value());
  PoseLandmarks pose;
  if (!pose.available()) GTEST_SKIP() << "no pose model in " << VisionNet::modelFolder().toStdString();
  const auto found = pose.detect(portrait());
  ASSERT_TRUE(found);
  EXPECT_GT(found->presence, 0.5f);
  // The fixture's eyes are near (100, 92) and (148, 92) of 256: the nose lies between them, lower.
  const PosePoint& nose = found->points[0];
  EXPECT_GT(nose.visibility, 0.5f);
  // Points are fractions of the picture, so the fixture's pixels are divided by 256: x must lie
  // between about 0.39 and 0.58, and y beyond 0.36, as y grows downwards.
  EXPECT_GT(nose.at.x, 100 / 256.f);
  EXPECT_LT(nose.at.x, 148 / 256.f);
  EXPECT_GT(nose.at.y, 92 / 256.f);
}

TEST(VisionNets, BlazeFaceScoresAPortraitHighAndNoiseLow) {
  NEED_MODELS();
  const cv::Mat face = portrait();
  ASSERT_FALSE(face.empty());
  BlazeFace detector;
  EXPECT_GT(detector.bestScore(face), 0.9f);
  cv::Mat noise(256, 256, CV_8UC3);
  // The fixed seed gives the same noise on each run, so the score cannot wander across the limit.
  // The upper bound of fill is exclusive: 256 lets the value 255 occur.
  cv::RNG rng(7);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  EXPECT_LT(detector.bestScore(noise), 0.3f);

  const std::vector<FaceBox> faces = detector.detect(face);
  // Has to be an ASSERT, because the lines below index faces[0].
  ASSERT_EQ(faces.size(), 1u);
  // The face of the fixture: eyes near (100, 92) and (148, 92) of 256.
  const cv::Rect2f& box = faces[0].box;
  EXPECT_TRUE(box.contains({100 / 256.f, 92 / 256.f}) && box.contains({148 / 256.f, 92 / 256.f}));
  // 0.04 of the width is about 10 pixels of 256.
  EXPECT_NEAR(faces[0].keypoints[0].x, 100 / 256.f, 0.04);
  EXPECT_NEAR(faces[0].keypoints[1].x, 148 / 256.f, 0.04);
}

TEST(VisionNets, MeshEyePointsLandOnTheEyes) {
  NEED_MODELS();
  const cv::Mat face = portrait();
  // The crop around the face, as the tracker makes it from the detector's box.
  const cv::Rect crop(44, 20, 160, 160);
  cv::Mat input;
  cv::resize(face(crop), input, cv::Size(FaceMeshNet::kSide, FaceMeshNet::kSide), 0, 0, cv::INTER_AREA);
  FaceMeshNet mesh;
  const std::optional<FaceMeshNet::Output> out = mesh.run(input);
  ASSERT_TRUE(out.has_value());
  EXPECT_GT(out->presence, 0.9f);
  // The mesh answers in pixels of its square input. Multiplying by s and adding the crop's corner
  // leads back to the picture: if the side is 192, s is 160 / 192, and x = 67 lands near 44 + 56 =
  // 100.
  const double s = double(crop.width) / FaceMeshNet::kSide;
  const auto picture = [&](int i) {
    return cv::Point2d(crop.x + out->points[size_t(i)].x * s, crop.y + out->points[size_t(i)].y * s);
  };
  // 33 is the outer corner of the eye on the picture's left, 263 of the other.
  EXPECT_NEAR(picture(33).x, 88, 10);
  EXPECT_NEAR(picture(33).y, 93, 8);
  EXPECT_NEAR(picture(263).x, 160, 10);
  EXPECT_NEAR(picture(263).y, 93, 8);
  // The flag true selects the eye on the picture's left, expected near x = 100, and false the one
  // near 148.
  const cv::Point3f left = eyeContourCentre(out->points, true), right = eyeContourCentre(out->points, false);
  EXPECT_NEAR(crop.x + left.x * s, 100, 8);
  EXPECT_NEAR(crop.x + right.x * s, 148, 8);
}

TEST(VisionNets, SegmenterFindsThePersonInTheMiddle) {
  NEED_MODELS();
  const cv::Mat face = portrait();
  for (PersonSegmenter::Shape shape : {PersonSegmenter::Shape::general, PersonSegmenter::Shape::landscape}) {
    PersonSegmenter seg(shape);
    const cv::Mat mask = seg.mask(face);
    // The mask has to come back at the picture's size, or the fixed pixels read below would miss
    // their places or fall outside it.
    ASSERT_EQ(mask.size(), face.size());
    // cv::Mat::at takes the row first: this is y = 100, x = 124, just below the middle between the
    // eyes.
    EXPECT_GT(mask.at<uint8_t>(100, 124), 200);  // the face
    EXPECT_LT(mask.at<uint8_t>(20, 240), 60);    // the backdrop at the top right
  }
}

TEST(VisionNets, HandsAreNotInventedOnAPortrait) {
  NEED_MODELS();
  HandLandmarks hands;
  // A flat grey picture holds no hand, so whatever track() returned would be invented.
  cv::Mat grey(240, 320, CV_8UC3, cv::Scalar(128, 128, 128));
  EXPECT_TRUE(hands.track(grey).empty());
}

// Pure geometry on made-up joints, so it runs without the models.
TEST(VisionNets, RegionFromUprightJointsKeepsItsAngle) {
  std::array<cv::Point2f, 21> joints;
  for (size_t i = 0; i < 21; ++i) joints[i] = cv::Point2f(100 + float(i % 5) * 4, 200 - float(i) * 5);
  // Joints 0 and 9 are put on one vertical line, 0 below 9, so the direction from 0 to 9 is
  // straight up and the expected angle is 0. The loop above fills the other joints with plausible
  // positions.
  joints[0] = {108, 200};
  joints[9] = {108, 150};
  const HandRegion up = HandLandmarks::regionFromJoints(joints);
  EXPECT_NEAR(up.angle, 0, 1e-4);
  // Turned a quarter to the right, the region turns with it.
  std::array<cv::Point2f, 21> turned;
  // Maps (x, y) to (500 - y, x), a clockwise quarter turn on screen. Joint 0 goes from (108, 200)
  // to (300, 108) and joint 9 from (108, 150) to (350, 108), so the direction now points right,
  // which is a quarter of pi times two.
  for (size_t i = 0; i < 21; ++i) turned[i] = cv::Point2f(300 + (200 - joints[i].y), 100 + (joints[i].x - 100));
  EXPECT_NEAR(HandLandmarks::regionFromJoints(turned).angle, 3.14159265f / 2, 1e-4);
}

}  // namespace
}  // namespace pellavo
