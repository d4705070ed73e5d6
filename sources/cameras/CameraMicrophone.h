#pragma once
// A USB camera's own microphone (a webcam's microphone, a capture card's
// HDMI sound) is a separate sound device on this system. It is paired with
// the camera through where both sit on USB: a sound source whose sysfs path
// lies under the camera's USB device, else one whose persistent bus path
// names the same USB port. Best effort: a camera off USB, or a sound server
// that does not tell these paths, has no microphone.

#include "audio/devices/AudioDevice.h"
#include "sources/cameras/CameraBackend.h"

#include <optional>
#include <vector>

namespace pellavo {

// The first capture device of `devices` (server order) that belongs to
// `camera`; none when nothing matches.
std::optional<AudioDevice> cameraMicrophone(const CaptureDeviceInfo& camera, const std::vector<AudioDevice>& devices);

// "pci-0000:00:14.0-usb-0:2:1.3" → "pci-0000:00:14.0-usb-0:2": the port
// without the configuration and interface; empty for a path that is not USB.
QString usbPortOf(const QString& busPath);

}  // namespace pellavo
