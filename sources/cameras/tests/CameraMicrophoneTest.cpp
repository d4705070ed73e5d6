/*
 * Checks how a camera is paired with the microphone in the same USB device, and how capture cards
 * are told from webcams. The pairing test hands one fixed list of sound devices to
 * cameraMicrophone() and varies just the camera's two paths, so a wrong match shows up as another
 * uid. The card test varies name, maker and the built-in flag and holds the model constant.
 */
#include "sources/cameras/CameraFormat.h"
#include "sources/cameras/CameraMicrophone.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// The uid serves as the name too. A device with inputs 0 stands for a sink, which must not be
// taken for a microphone.
AudioDevice source(const QString& uid, const QString& sysfs, const QString& bus, int inputs = 2) {
  AudioDevice d;
  d.uid = uid;
  d.name = uid;
  d.inputs = inputs;
  d.sysfsPath = sysfs;
  d.busPath = bus;
  return d;
}

CaptureDeviceInfo webcam(const QString& usb, const QString& bus) {
  CaptureDeviceInfo c;
  c.uid = "usb-Cam";
  c.name = "Cam";
  c.usbPath = usb;
  c.busPath = bus;
  return c;
}

}  // namespace

TEST(CameraMicrophone, PairsTheSoundSourceOnTheCamerasUSBDevice) {
  // The camera's sink and its microphone share one sysfs path, and the sink is listed first, so
  // the path alone cannot give the expected answer; the number of inputs has to count as well.
  const QString hub = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  // What the sound server lists on a machine with a built-in microphone, a
  // webcam on port 1-2.1 of a hub, a headset on port 1-2.3 and the webcam's
  // own sink (a speakerphone camera) whose monitor is no microphone.
  const std::vector<AudioDevice> devices = {
      source("alsa_input.pci-0000_00_1f.3.analog-stereo", "/devices/pci0000:00/0000:00:1f.3/sound/card0",
             "pci-0000:00:1f.3"),
      source("alsa_output.usb-Cam.analog-stereo", hub + "/1-2.1/1-2.1:1.3/sound/card2", "pci-0000:00:14.0-usb-0:2.1:1.3",
             0),
      source("alsa_input.usb-Headset.mono", hub + "/1-2.3/1-2.3:1.0/sound/card3", "pci-0000:00:14.0-usb-0:2.3:1.0", 1),
      source("alsa_input.usb-Cam.mono", hub + "/1-2.1/1-2.1:1.3/sound/card2", "pci-0000:00:14.0-usb-0:2.1:1.3", 1),
      source("bus-only", "", "pci-0000:00:14.0-usb-0:4:1.2"),
      source("PellavoAudio_UID.mic", hub + "/1-2.1/fake", ""),
  };
  struct Case {
    const char* name;
    CaptureDeviceInfo camera;
    std::optional<QString> microphone;
  };
  // The interface after the port may differ (2.1:1.0 pairs with 2.1:1.3), but ports must be
  // compared whole, since the text 2.1 also begins 2.10.
  const std::vector<Case> cases = {
      {"sysfs path under the camera's USB device", webcam(hub + "/1-2.1", ""), "alsa_input.usb-Cam.mono"},
      {"the same with /sys in front", webcam("/sys" + hub + "/1-2.1", ""), "alsa_input.usb-Cam.mono"},
      {"bus path of the same port, other interface", webcam("", "pci-0000:00:14.0-usb-0:2.1:1.0"),
       "alsa_input.usb-Cam.mono"},
      {"a server without sysfs paths: bus path", webcam("/devices/pci0000:00/0000:00:14.0/usb1/1-4", "pci-0000:00:14.0-usb-0:4:1.0"), "bus-only"},
      {"a camera on another port of the hub", webcam(hub + "/1-2.2", "pci-0000:00:14.0-usb-0:2.2:1.0"), std::nullopt},
      {"port 1-2.10 is not port 1-2.1", webcam(hub + "/1-2.10", "pci-0000:00:14.0-usb-0:2.10:1.0"), std::nullopt},
      {"a camera off USB has none", webcam("", "platform-fe801000.csi"), std::nullopt},
      {"nothing known of the camera", webcam("", ""), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = cameraMicrophone(c.camera, devices);
    // Comparing optionals makes a match where none is expected fail just like a missing one.
    EXPECT_EQ(found ? std::optional<QString>(found->uid) : std::nullopt, c.microphone);
  }
  // The interface suffix :1.0 is cut off and the port chain 1.4.2 stays; a PCI path without a USB
  // part gives an empty string.
  EXPECT_EQ(usbPortOf("pci-0000:00:14.0-usb-0:1.4.2:1.0"), "pci-0000:00:14.0-usb-0:1.4.2");
  EXPECT_EQ(usbPortOf("pci-0000:00:1f.3"), "");
}

TEST(CameraFormat, TellsCaptureCardsFromWebcams) {
  struct Case {
    const char* name;
    const char* maker;
    bool builtIn;
    bool card;
  };
  const Case cases[] = {
      {"USB Video: USB Video", "uvcvideo", false, true},
      {"Cam Link 4K: Cam Link 4K", "uvcvideo", false, true},
      {"HD60 S+ (HDMI-capture)", "uvcvideo", false, true},
      {"Video Grabber", "em28xx", false, true},
      {"HD Pro Webcam C920", "uvcvideo", false, false},
      {"HDMI Camera", "uvcvideo", false, true},  // only the exclusion words make a camera
      {"Integrated Camera: Integrated C", "uvcvideo", true, false},
      {"USB Video capture", "uvcvideo", true, false},  // built in is never a card
      {"Dummy video device (0x0000)", "v4l2 loopback", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureDeviceInfo d;
    d.name = c.name;
    d.maker = c.maker;
    d.model = "usb-0000:00:14.0-2";
    d.builtIn = c.builtIn;
    EXPECT_EQ(CameraFormat::isCaptureCard(d), c.card);
  }
}
