#pragma once
// The helper's end of the socket: accepts the studio's connections (our own
// user only), greets each with the hello, the watched state and the outputs,
// and hands the sink's messages to the core on its queue. The connection that
// sent the shared memory last is the one feeding the camera; when it stops or
// goes away, the camera shows its placeholder.

#include "camera-extension/CameraCore.h"
#include "camera-extension/CameraProtocol.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pellavo::camera {

class SinkServer {
 public:
  SinkServer(CameraCore& core, SerialQueue& queue, message::Hello hello);
  ~SinkServer();
  SinkServer(const SinkServer&) = delete;
  SinkServer& operator=(const SinkServer&) = delete;

  // Listens at `path` and starts the server thread.
  bool start(const QString& path);
  // To every connection; from any thread.
  void broadcast(const Message& message);

 private:
  struct Connection;
  void run();
  void accept();
  // False when the connection is done.
  bool serve(const std::shared_ptr<Connection>& connection);
  void handle(const std::shared_ptr<Connection>& connection, const Message& message, std::vector<int>& fds);
  void greet(const std::shared_ptr<Connection>& connection);

  CameraCore& core_;
  SerialQueue& queue_;
  const message::Hello hello_;
  int listen_ = -1;
  int wake_ = -1;
  std::thread thread_;
  std::mutex lock_;  // connections_
  std::vector<std::shared_ptr<Connection>> connections_;
  uint64_t feeder_ = 0;  // the connection whose memory the core reads; server thread only
  uint64_t nextId_ = 1;
};

}  // namespace pellavo::camera
