/*
 * Checks the face mesh at two levels. The fit and the next region are tested on the canonical face
 * itself, moved by a known angle, scale and offset, so the right answer is known exactly and no
 * model is needed. The network tests run a real picture or a plain grey one through faceLandmarks
 * and are skipped where the converted model is absent. BlazeFaceDetector is tested on the same
 * portrait.
 */
#include "vision/faces/FaceMesh.h"

#include "platform/vision/VisionNet.h"
#include "vision/faces/BlazeFaceDetector.h"

#include <QFile>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kPi = 3.14159265358979;

// Turns the canonical face about the z axis, then scales and moves it. `mirrored` negates x and
// `flat` drops the depth, the two shapes the fit must refuse.
std::vector<FaceMesh::Point3> placedCanonical(double angle, double scale, double ox, double oy, double oz,
                                              bool mirrored = false, bool flat = false) {
  std::vector<FaceMesh::Point3> points;
  for (const auto& m : FaceMesh::canonicalPoints()) {
    const double x = mirrored ? -m[0] : m[0], y = m[1], z = flat ? 0 : m[2];
    points.push_back({float(ox + scale * (x * std::cos(angle) - y * std::sin(angle))),
                      float(oy + scale * (x * std::sin(angle) + y * std::cos(angle))), float(oz + scale * z)});
  }
  // The eye centres of the network's points stand beside the eye corners.
  for (int i = 468; i < FaceMesh::kPoints; ++i) points.push_back(points[i < 473 ? 33 : 263]);
  return points;
}

TEST(FaceMeshFit, RecoversAPlacedCanonicalFaceAndRefusesMirroredFlatOrTinyOnes) {
  const auto fit = FaceMesh::procrustesFit(placedCanonical(0.3, 20, 100, 200, 5));
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->scale, 20, 1e-3);
  EXPECT_NEAR(fit->rotation[0][0], std::cos(0.3), 1e-5);
  EXPECT_NEAR(fit->rotation[1][0], std::sin(0.3), 1e-5);
  EXPECT_NEAR(fit->rotation[2][2], 1, 1e-5);
  EXPECT_NEAR(fit->origin[0], 100, 1e-2);
  EXPECT_NEAR(fit->origin[1], 200, 1e-2);
  EXPECT_LT(fit->residual, 1e-3);

  // Each case ends at a different check: a negative determinant, a determinant of zero, a scale of
  // 0.15 under the limit of 0.2, and a list too short for the first basis index.
  EXPECT_FALSE(FaceMesh::procrustesFit(placedCanonical(0.3, 20, 100, 200, 5, true)).has_value());
  EXPECT_FALSE(FaceMesh::procrustesFit(placedCanonical(0, 20, 0, 0, 0, false, true)).has_value());
  EXPECT_FALSE(FaceMesh::procrustesFit(placedCanonical(0, 0.15, 0, 0, 0)).has_value());
  EXPECT_FALSE(FaceMesh::procrustesFit({}).has_value());
}

TEST(FaceMeshFit, TheNextRegionFollowsTheEyeLine) {
  const double tilt = kPi / 6;
  const auto points = placedCanonical(tilt, 10, 300, 200, 0);
  const FaceMesh::Region r = FaceMesh::nextRegion(points);
  EXPECT_NEAR(r.angle, tilt, 1e-3);
  // 1.5 × the larger extent along and across the eye line: the canonical
  // face is 18.5 units high at scale 10.
  EXPECT_NEAR(r.side, 1.5 * 10 * (8.262 + 9.403), 0.5);
}

PixelBufferRef bufferOf(const cv::Mat& bgr) {
  PixelBufferRef b = PixelBuffer::make(bgr.cols, bgr.rows, PixelFormat::bgra);
  // A view onto the buffer's own memory with its row stride. cvtColor writes into it because size
  // and type already match; otherwise it would allocate a new image and leave the buffer unfilled.
  cv::Mat target(bgr.rows, bgr.cols, CV_8UC4, b->plane(0), size_t(b->bytesPerRow(0)));
  cv::cvtColor(bgr, target, cv::COLOR_BGR2BGRA);
  return b;
}

QString meshModel() { return VisionNet::modelPath(QStringLiteral("FaceLandmarks.onnx")); }

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would not
// end the test.
#define NEED_MODEL() \
  if (!QFile::exists(meshModel())) GTEST_SKIP() << "no converted face mesh model"

// The limit is exclusive: 12 is refused and 12.5 goes through. The second result is ignored since
// a grey picture need not give a face; the run is counted before the answer is judged.
TEST(FaceMeshNetwork, RegionsOfTwelvePixelsOrLessNeverReachTheNetwork) {
  NEED_MODEL();
  FaceMesh mesh(meshModel());
  const PixelBufferRef picture = bufferOf(cv::Mat(64, 64, CV_8UC3, cv::Scalar(80, 80, 80)));
  EXPECT_FALSE(mesh.faceLandmarks(*picture, {32, 32, 12, 0}).has_value());
  EXPECT_EQ(mesh.networkRuns(), 0);
  (void)mesh.faceLandmarks(*picture, {32, 32, 12.5, 0});
  EXPECT_EQ(mesh.networkRuns(), 1);
}

TEST(FaceMeshNetwork, FitsThePortraitUprightAndTilted) {
  NEED_MODEL();
  const cv::Mat portrait = cv::imread(PELLAVO_VISION_TEST_DATA "/portrait.jpg");
  ASSERT_FALSE(portrait.empty());
  FaceMesh mesh(meshModel());
  // Upright: the eye corners land beside the eyes (picture y is up).
  const auto upright = mesh.faceLandmarks(*bufferOf(portrait), {124, 256 - 110, 160, 0});
  ASSERT_TRUE(upright.has_value());
  EXPECT_GT(upright->score, 0.5f);
  EXPECT_NEAR(upright->points[33].x, 88, 10);
  EXPECT_NEAR(upright->points[263].x, 160, 10);
  EXPECT_NEAR(upright->points[468].x, 100, 8);
  EXPECT_NEAR(upright->points[473].y, 256 - 92, 8);
  EXPECT_NEAR(upright->region.angle, 0, 0.06);

  // Turned 30° counter-clockwise about the face: the next region turns with it.
  cv::Mat tilted;
  // The rotation centre is the region's centre, so the same starting region still sits on the
  // face. Replicated borders avoid black corners.
  cv::warpAffine(portrait, tilted, cv::getRotationMatrix2D(cv::Point2f(124, 110), 30, 1), portrait.size(),
                 cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  // An upright crop of the tilted face already turns the region towards it;
  // fed its own region, the mesh settles on the tilt.
  const auto first = mesh.faceLandmarks(*bufferOf(tilted), {124, 256 - 110, 160, 0});
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(first->region.angle, 0.2);
  const auto fit = mesh.faceLandmarks(*bufferOf(tilted), first->region);
  ASSERT_TRUE(fit.has_value());
  EXPECT_NEAR(fit->region.angle, kPi / 6, 0.06);
  // Extents are taken along and across the eye line, so turning the face should hardly change the
  // side.
  EXPECT_NEAR(fit->region.side, upright->region.side, 0.15 * upright->region.side);
}

TEST(BlazeFaceDetector, GivesThePortraitsFaceBottomLeftBasedAndFailsWithoutAModel) {
  const cv::Mat portrait = cv::imread(PELLAVO_VISION_TEST_DATA "/portrait.jpg");
  BlazeFaceDetector missing(QStringLiteral("/nonexistent.onnx"));
  EXPECT_FALSE(missing.faces(*bufferOf(portrait)).ok());
  // The skip comes after the missing-model check, which therefore runs on machines without the
  // model too.
  if (!QFile::exists(VisionNet::modelPath(QStringLiteral("blazeface_128.onnx")))) GTEST_SKIP() << "no BlazeFace model";
  BlazeFaceDetector detector;
  const auto faces = detector.faces(*bufferOf(portrait));
  ASSERT_TRUE(faces.ok());
  ASSERT_EQ(faces->size(), 1u);
  // The eyes at rows 92 of 256 lie in the upper half: y from the bottom.
  EXPECT_TRUE(faces->front().contains(QPointF(124 / 256.0, 1 - 92 / 256.0)));
  EXPECT_GT(faces->front().center().y(), 0.5);
}

// The path names something that is not a network. The first call sets failed_, the second returns
// on it, and neither gets as far as counting a run.
TEST(FaceMeshNetwork, AnUnreadableModelFailsOnceAndForGood) {
  FaceMesh mesh(QStringLiteral(PELLAVO_VISION_TEST_DATA "/README.md"));
  const PixelBufferRef picture = bufferOf(cv::Mat(64, 64, CV_8UC3, cv::Scalar(80, 80, 80)));
  EXPECT_FALSE(mesh.faceLandmarks(*picture, {32, 32, 40, 0}).has_value());
  EXPECT_FALSE(mesh.faceLandmarks(*picture, {32, 32, 40, 0}).has_value());
  EXPECT_EQ(mesh.networkRuns(), 0);
}

}  // namespace
}  // namespace pellavo
