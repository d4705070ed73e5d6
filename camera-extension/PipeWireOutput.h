#pragma once
// The camera as a PipeWire Video/Source node ("pellavo-camera", shown as
// "Pellavo"): BGRx 1920×1080 at 30/1, driven by our own tick. A consumer
// that links to it moves the stream to STREAMING, which is what "watched"
// means here; only then are pictures made.

#include "camera-extension/CameraOutput.h"
#include "camera-extension/CameraProtocol.h"

#include <QByteArray>

#include <atomic>
#include <memory>

namespace pellavo::camera {

// The node an output shows on the graph; the camera's own by default.
// Pictures written to another size have that node's width and height.
struct PipeWireNode {
  QByteArray name = "pellavo-camera";
  QByteArray description = "Pellavo";
  int width = kWidth;
  int height = kHeight;
};

class PipeWireOutput final : public CameraOutput {
 public:
  using Node = PipeWireNode;
  explicit PipeWireOutput(Node node = {});
  ~PipeWireOutput() override;

  QString name() const override { return QStringLiteral("pipewire"); }
  bool open(WatchChange onWatch) override;
  bool isOpen() const override;
  bool wants(double now) override;
  void write(const PictureView& picture, double now) override;

  struct Impl;

 private:
  void close();
  Node node_;
  std::unique_ptr<Impl> d_;
};

}  // namespace pellavo::camera
