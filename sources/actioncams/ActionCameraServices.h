#pragma once
// Creates and stops the action-camera drivers for the switcher: one driver
// per kind at a time, its reports handed to the sink the switcher gives.

#include "sources/actioncams/GoProDriver.h"

#include <QString>

#include <functional>
#include <memory>

namespace pellavo {

class ActionCameraServices {
 public:
  static constexpr uint16_t kGoProUdpPort = 8556;
  using Sink = std::function<void(const DriverReport&)>;
  // `sinkFor(kind)` gives the receiver of that kind's reports.
  // `stateFolder` empty means `cameraStateFolder()`; the GoPro's options and
  // UDP port are those of a real camera unless a test aims them elsewhere.
  explicit ActionCameraServices(std::function<Sink(const QString&)> sinkFor, QString stateFolder = {},
                                GoProDriver::Options goProOptions = {}, uint16_t goProPort = kGoProUdpPort);
  ~ActionCameraServices();

  void startDriver(const QString& kind);
  void stopDriver(const QString& kind);
  bool goProCredentialsStored() const;
  bool running(const QString& kind) const;


 private:
  QString folder() const;
  std::function<Sink(const QString&)> sinkFor_;
  QString stateFolder_;
  GoProDriver::Options goProOptions_;
  uint16_t goProPort_;
  std::unique_ptr<GoProDriver> goPro_;
};

}  // namespace pellavo
