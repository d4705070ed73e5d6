#pragma once
// A name lookup that a connection can stop waiting for. getaddrinfo cannot be
// interrupted, so it runs on a thread of its own; a caller that gives up
// leaves it behind, and the thread frees its answer when it finally returns.

#include <memory>

struct addrinfo;

namespace pellavo::rtmp {

struct ConnectOptions;

class PendingLookup {
 public:
  // Starts looking up host and port (a stream socket, any family).
  static std::shared_ptr<PendingLookup> start(const ConnectOptions& options);

  // Readable once the answer is there.
  int fd() const;
  // After fd() became readable: the addresses (free with freeaddrinfo), or
  // none with the getaddrinfo error in `error`.
  addrinfo* take(int& error);

  struct State;

 private:
  explicit PendingLookup(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace pellavo::rtmp
