#pragma once
// Runs one capture device: opens it, chooses its format in up to three stages
// (preferred, safe, then whatever the device gives), puts every picture into
// the frame store under its output id and measures the rate. Falls back a
// stage when the capture fails, when no picture comes within 6 seconds or when
// a capture card shows one frozen picture; reopens when the device returns,
// when the output rate or the user's format choice changes. All its work runs
// on its own queue ("usb-camera"); times are on the media clock.

#include "audio/devices/AudioDevice.h"
#include "platform/SerialQueue.h"
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/StillFrameProbe.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class AudioCenter;
class AudioInput;
class CameraFormatNotices;
class FrameStore;

class USBCameraSource : public std::enable_shared_from_this<USBCameraSource> {
 public:
  using Match = std::function<bool(const CaptureDeviceInfo&)>;
  using OutputFps = std::function<int()>;
  using SavedChoice = std::function<std::optional<CameraFormat::Option>(const QString& outputID)>;
  static constexpr double kNoFrameCheck = 6.0;

  struct LiveFormat {
    int width = 0;
    int height = 0;
    double fps = 0;
    std::vector<CameraFormat::Option> options;
  };

  // Nothing opens before start(). `outputFps` gives the output rate (30 when
  // unset); `savedChoice` the user's format for this output id (unset: none,
  // the chooser's own pick). A started source reopens when `notices` announces a changed
  // choice of its id.
  static std::shared_ptr<USBCameraSource> create(QString outputID, CameraBackend& backend,
                                                 CameraFormatNotices& notices, Match match,
                                                 FrameStore& store, OutputFps outputFps = {},
                                                 SavedChoice savedChoice = {});
  ~USBCameraSource();

  // The camera's own microphone: found among the sound server's devices,
  // captured into the source's input, shown as a mixer channel while the
  // camera is open. Without it (the default) a source has no sound.
  struct Sound {
    std::function<std::vector<AudioDevice>()> devices;
    std::function<bool(AudioInput& input, const AudioDevice& microphone)> capture;
    std::function<void(const QString& id, const QString& name, std::shared_ptr<AudioInput> input)> add;
    std::function<void(const QString& id)> remove;
    // PulseAudio's devices, the input's own stream, the audio engine's mixer (on the main thread).
    static Sound system(AudioCenter& mixer);
  };
  // Before start().
  void setSound(Sound sound) { sound_ = std::move(sound); }
  const std::shared_ptr<AudioInput>& audioIn() const { return audioIn_; }

  void start();
  void stop();

  // Events from the registry's watch and the settings; each hops onto the queue.
  void deviceAdded();
  void deviceRemoved(const QString& uid, bool matches);
  // A new output rate or format choice: reopen an open source from the preferred stage.
  void reopen();

  // Size and rate of a live source among those `notices` lists (newest picture under 1 second old).
  static std::optional<LiveFormat> liveFormat(CameraFormatNotices& notices, const QString& outputID);

  const QString& outputID() const { return outputID_; }
  struct Snapshot {
    bool open = false;
    CameraFormat::Stage stage = CameraFormat::Stage::preferred;
    int generation = 0;
    bool pickedAboveSafe = false;
    bool probing = false;
    std::optional<int> format;  // index chosen for the open device
    std::optional<QString> microphone;  // uid of the paired sound device while open
  };
  // Taken on the queue, after the work queued before it.
  Snapshot snapshot();
  // Newest picture time (0 when closed) and size, under the lock.
  struct Latest {
    double time = 0;
    int width = 0;
    int height = 0;
    double fps = 0;
  };
  Latest latest() const;

 private:
  USBCameraSource(QString outputID, CameraBackend& backend, CameraFormatNotices& notices, Match match,
                  FrameStore& store, OutputFps outputFps, SavedChoice savedChoice);
  void openIfClosed();
  void open(const CaptureDeviceInfo& device);
  void close();
  void escalate(const QString& reason);
  void handleSample(PixelBufferRef picture);
  void openSound(const CaptureDeviceInfo& camera);
  int fps() const;

  const QString outputID_;
  CameraBackend& backend_;
  CameraFormatNotices& notices_;
  const Match match_;
  FrameStore& store_;
  const OutputFps outputFps_;
  const SavedChoice savedChoice_;
  Sound sound_;
  const std::shared_ptr<AudioInput> audioIn_;

  // On the queue only.
  std::unique_ptr<CaptureDevice> device_;
  CameraFormat::Stage stage_ = CameraFormat::Stage::preferred;
  int generation_ = 0;
  bool pickedAboveSafe_ = false;
  std::optional<StillFrameProbe> probe_;
  std::optional<int> format_;
  std::optional<QString> microphone_;
  int rateCount_ = 0;
  double rateStart_ = 0;
  int fpsCount_ = 0;
  double fpsStart_ = 0;

  mutable std::mutex lock_;  // the values below
  double lastFrame_ = 0;
  int width_ = 0;
  int height_ = 0;
  QString deviceName_;
  double fps_ = 0;
  std::vector<CameraFormat::Option> options_;

  QMetaObject::Connection notice_;  // to CameraFormatNotices while started

  SerialQueue q_{"usb-camera"};  // last: ends before the fields its work uses
};

}  // namespace pellavo
