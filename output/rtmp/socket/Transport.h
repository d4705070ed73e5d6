#pragma once
// A byte stream connection whose events arrive on the owner's serial queue,
// shaped like a network framework's connection: a state handler (ready,
// waiting, failed, cancelled), one receive at a time, and sends that report
// when the bytes have been handed to the system. The RTMP publisher and the
// ingest server talk to this interface only, so tests can put a fake in.

#include "platform/SerialQueue.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellavo::rtmp {

enum class TransportState {
  ready,      // connected (and, with TLS, the peer verified)
  waiting,    // no path to the peer for now (unreachable, name not found)
  refused,    // the peer's host answered that nothing takes connections on the port
  untrusted,  // the peer's certificate failed verification (or the CA file is unusable); trying again cannot help
  failed,     // gave up (time-out, TLS failure, an error on an open connection)
  cancelled,  // cancel() was called
};

class Transport {
 public:
  using StateHandler = std::function<void(TransportState, const QString& error)>;
  // `complete` is the end of the stream; `error` is set when reading failed.
  using ReceiveHandler = std::function<void(QByteArray data, bool complete, std::optional<QString> error)>;
  using SendCompletion = std::function<void(std::optional<QString> error)>;

  virtual ~Transport() = default;

  // Set before start(); called on the owner's queue.
  virtual void setStateHandler(StateHandler handler) = 0;
  virtual void start() = 0;
  // Delivers between 1 and `maximum` bytes (or the end, or an error) once.
  virtual void receive(size_t maximum, ReceiveHandler handler) = 0;
  // Writes all of `data`, in order with earlier sends; `done` runs when it has
  // been handed to the system or could not be.
  virtual void send(QByteArray data, SendCompletion done) = 0;
  // Closes gracefully: what was sent before still goes out (for at most a
  // second), then the connection closes. No receive or state is delivered
  // after this, except the cancelled state.
  virtual void cancel() = 0;
};

struct TlsOptions {
  bool enabled = false;
  // Extra trusted certificates (PEM) on top of the system's trust store.
  QString caFile;
};

// A serial queue that may be released from any thread, its own included (the
// last reference often goes away inside one of its own callbacks).
std::shared_ptr<SerialQueue> makeSharedQueue(std::string name);

}  // namespace pellavo::rtmp
