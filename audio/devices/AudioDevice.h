#pragma once
// One sound device as the engine sees it. On this platform a PulseAudio
// source (inputs) or sink (outputs) is one device: its uid is the server's
// name for it, its name the description shown to people.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

// Transport codes, from the device's "device.bus" and "device.form_factor".
enum class AudioTransport : uint32_t {
  unknown = 0,
  builtIn = 1,
  usb = 2,
  bluetooth = 3,
  firewire = 4,
  network = 5,
  virtualDevice = 6,
};

struct AudioDevice {
  uint32_t id = 0;  // the server's index of the source or sink
  QString uid;
  QString name;
  int inputs = 0;
  int outputs = 0;
  uint32_t transport = 0;  // an AudioTransport value
  // Where the hardware sits, from "device.bus_path" and "sysfs.path" (empty
  // when the server does not say): lets a camera find its own microphone.
  QString busPath;
  QString sysfsPath;

  bool operator==(const AudioDevice&) const = default;
};

// The virtual microphone's sink. Installing the virtual microphone loads a
// sink of this name (and a source for other applications, named with it as a
// prefix); the engine only asks whether it is there.
inline const QString kVirtualMicUID = QStringLiteral("PellavoAudio_UID");
// The source other programs record from: a remap of the virtual microphone
// sink's monitor.
inline const QString kVirtualMicSource = QStringLiteral("PellavoAudio_UID.mic");

bool isVirtualMic(const AudioDevice& device);

// The server's current list: sinks, then sources, each in the server's order.
// Empty while the server cannot be reached. Never blocks: it is the list the
// server connection last received.
std::vector<AudioDevice> audioDevices();
std::optional<AudioDevice> findAudioDevice(const QString& uid);
// The server's default source and sink names; empty when unknown.
QString defaultInputUID();
QString defaultOutputUID();

}  // namespace pellavo
