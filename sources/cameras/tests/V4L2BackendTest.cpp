#include "sources/cameras/V4L2Backend.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/videodev2.h>

using namespace pellavo;

// Without camera hardware here, only what must not go wrong: nodes that are
// not capture devices are left out instead of failing the scan.
TEST(V4L2Backend, LeavesOutNodesThatAreNotCaptureDevices) {
  QTemporaryDir root;
  for (const char* name : {"video0", "video10", "videoX"}) {
    QFile f(root.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a device");
  }
  V4L2Backend backend(root.path());
  EXPECT_TRUE(backend.scan().empty());
  EXPECT_EQ(backend.open({"x", "x", "x", "x", root.filePath("missing"), false, {}, {}}), nullptr);
}

TEST(V4L2Backend, ConvertsTheCommonWebcamFormats) {
  EXPECT_TRUE(V4L2Backend::converts(V4L2_PIX_FMT_MJPEG));
  EXPECT_TRUE(V4L2Backend::converts(V4L2_PIX_FMT_YUYV));
  EXPECT_TRUE(V4L2Backend::converts(V4L2_PIX_FMT_NV12));
  EXPECT_FALSE(V4L2Backend::converts(V4L2_PIX_FMT_H264));
  // The device's codes are turned around where they are read, and back where a format is set.
  EXPECT_EQ(CameraFormat::swapV4L2(V4L2_PIX_FMT_MJPEG), CameraFormat::fourcc('M', 'J', 'P', 'G'));
  EXPECT_EQ(CameraFormat::fourCCText(CameraFormat::swapV4L2(V4L2_PIX_FMT_NV12)), "NV12");
}

// A node that is no camera refuses the format: false, and the device is left as it was.
TEST(V4L2Backend, ApplyingAFormatToANodeThatRefusesItFails) {
  QTemporaryDir root;
  QFile f(root.filePath("video0"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const std::vector<CameraFormat::Spec> specs{{1280, 720, CameraFormat::fourcc('Y', 'U', 'Y', 'V'), {{5, 30}}}};
  EXPECT_FALSE(CameraFormat::apply(f.handle(), "Cam", specs, 0, 30.0));
  EXPECT_FALSE(CameraFormat::apply(f.handle(), "Cam", specs, 1, 30.0));  // no such format
  EXPECT_FALSE(CameraFormat::apply(f.handle(), "Cam", specs, -1, std::nullopt));
}
