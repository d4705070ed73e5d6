// The microphone pairing against a real PulseAudio daemon that the test
// starts itself: the paths the server tells reach the device list and pair.

#include "audio/devices/PulseServer.h"
#include "audio/devices/tests/PulseDaemon.h"
#include "sources/cameras/CameraMicrophone.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

std::optional<AudioDevice> listed(const QString& uid) {
  for (const auto& d : audioDevices())
    if (d.uid == uid) return d;
  return std::nullopt;
}

TEST(CameraMicrophonePulse, PairsASourceByThePathsTheServerTells) {
  QString why;
  auto daemon = PulseDaemon::start(&why);
  ASSERT_TRUE(daemon) << why.toStdString();
  PulseServer::shared().start();
  ASSERT_TRUE(PulseServer::shared().waitForAnswer(10));
  const QString usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  const QString props = QString("device.bus_path=pci-0000:00:14.0-usb-0:2:1.3 sysfs.path=%1/1-2:1.3/sound/card2").arg(usb);
  ASSERT_GE(daemon->loadModule("module-remap-source", "master=desktop.monitor source_name=cammic source_properties=\"" + props + "\""), 0);
  // A sink on the same USB device: its monitor is not the camera's microphone.
  ASSERT_GE(daemon->loadModule("module-null-sink", "sink_name=camspk sink_properties=\"" + props + "\""), 0);
  ASSERT_TRUE(test::waitUntil([] { return listed("cammic") && listed("camspk.monitor"); }));

  const auto mic = listed("cammic");
  EXPECT_EQ(mic->busPath, "pci-0000:00:14.0-usb-0:2:1.3");
  EXPECT_EQ(mic->sysfsPath, usb + "/1-2:1.3/sound/card2");
  EXPECT_TRUE(listed("camspk.monitor")->sysfsPath.isEmpty());
  EXPECT_TRUE(listed("desktop")->busPath.isEmpty());  // a null sink says nothing of hardware

  CaptureDeviceInfo camera;
  camera.usbPath = usb;
  camera.busPath = "pci-0000:00:14.0-usb-0:2:1.0";
  const auto paired = cameraMicrophone(camera, audioDevices());
  ASSERT_TRUE(paired);
  EXPECT_EQ(paired->uid, "cammic");
  camera.usbPath = usb + ".4";
  camera.busPath = "pci-0000:00:14.0-usb-0:2.4:1.0";
  EXPECT_FALSE(cameraMicrophone(camera, audioDevices()));
}

}  // namespace
}  // namespace pellavo
