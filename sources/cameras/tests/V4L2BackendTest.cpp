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
  EXPECT_EQ(V4L2_PIX_FMT_MJPEG, CameraFormat::fourcc('M', 'J', 'P', 'G'));
}
