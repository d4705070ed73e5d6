/*
 * Runs getaddrinfo on a detached thread and hands its answer over through a mutex and an eventfd.
 * Thread and caller share one State, so whichever lets go last destroys it, along with an address
 * list nobody took. The answer is stored before the eventfd is written, so a caller woken by fd()
 * finds it in take().
 */
#include "output/rtmp/socket/NameLookup.h"

#include "output/rtmp/socket/TcpConnection.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace pellavo::rtmp {

struct PendingLookup::State {
  std::mutex lock;
  addrinfo* list = nullptr;
  int error = 0;
  int doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  ~State() {
    if (list) freeaddrinfo(list);
    if (doneFd >= 0) ::close(doneFd);
  }
};

std::shared_ptr<PendingLookup> PendingLookup::start(const ConnectOptions& options) {
  auto state = std::make_shared<State>();
  // Copied for the thread, which may outlive the options.
  const QByteArray host = options.host.toUtf8();
  const QByteArray port = QByteArray::number(options.port);
  NameLookupFunction lookup = options.lookup ? options.lookup : NameLookupFunction(::getaddrinfo);
  std::thread([state, host, port, lookup] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int error = lookup(host.constData(), port.constData(), &hints, &list);
    {
      std::lock_guard guard(state->lock);
      state->list = error == 0 ? list : nullptr;
      state->error = error;
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state->doneFd, &one, sizeof one);
  }).detach();
  return std::shared_ptr<PendingLookup>(new PendingLookup(std::move(state)));
}

int PendingLookup::fd() const { return state_->doneFd; }

addrinfo* PendingLookup::take(int& error) {
  std::lock_guard guard(state_->lock);
  error = state_->error;
  addrinfo* list = state_->list;
  // The caller owns the list now; left here, ~State would free it a second time.
  state_->list = nullptr;
  return list;
}

}  // namespace pellavo::rtmp
