/*
 * Reads a child's pipe while watching the child itself through its pidfd, and passes the bytes on
 * in the order read.
 */
#include "agent/core/ChildOutput.h"

#include "agent/core/AgentProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo {

void readChildOutput(int fd, const ProcessBox& box, const std::function<void(const char*, size_t)>& chunk) {
  char buffer[16384];
  // Non-blocking, so an empty pipe ends the drain even while another process still holds its write
  // end.
  const auto drain = [&] {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        chunk(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;
    }
  };
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {box.pidfd(), POLLIN, 0}};
    // Without a pidfd only end of file or an error ends the loop.
    const int watched = box.pidfd() >= 0 ? 2 : 1;
    const int ready = ::poll(fds, watched, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Data comes before the exit, so the pidfd counts only once the pipe is quiet.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        chunk(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return;
    }
    if (watched == 2 && (fds[1].revents & POLLIN)) {
      drain();
      return;
    }
  }
}

}  // namespace pellavo
