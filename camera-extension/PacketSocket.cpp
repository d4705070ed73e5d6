/*
 * Wraps the Unix socket calls for both ends. One side listens and the other connects; then packets
 * pass through sendPacket and receivePacket, neither of which waits, while waitReadable does the
 * waiting. Descriptors received with a packet go to the caller, who must close them, for instance
 * with closeAll.
 */
#include "camera-extension/PacketSocket.h"

#include "camera-extension/CameraProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pellavo::camera {

namespace {
bool address(const QString& path, sockaddr_un& out) {
  const QByteArray bytes = path.toUtf8();
  // A path that fills sun_path leaves no room for the ending NUL, which the memset supplies for
  // shorter ones.
  if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof(out.sun_path)) return false;
  std::memset(&out, 0, sizeof(out));
  out.sun_family = AF_UNIX;
  std::memcpy(out.sun_path, bytes.constData(), size_t(bytes.size()));
  return true;
}
}  // namespace

int listenAt(const QString& path) {
  sockaddr_un where{};
  if (!address(path, where)) return -1;
  struct stat info{};
  if (lstat(where.sun_path, &info) == 0) {
    // Only a socket is removed; an ordinary file or a link at this path makes the call fail and
    // stays.
    if (!S_ISSOCK(info.st_mode)) return -1;
    unlink(where.sun_path);
  }
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // bind creates the file with mode 0777 & ~0177 = 0600. The mask belongs to the whole process, so
  // it is put back at once.
  const mode_t old = umask(0177);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
  umask(old);
  if (!bound || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int connectTo(const QString& path) {
  sockaddr_un where{};
  if (!address(path, where)) return -1;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool peerIsOwnUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof(cred);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof(cred) && cred.uid == geteuid();
}

bool sendPacket(int socket, const QByteArray& bytes, int fd) {
  iovec part{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    std::memset(control, 0, sizeof(control));
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&msg);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    // The kernel gives the receiver its own duplicate, so the caller still owns fd after sending.
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  }
  ssize_t sent;
  // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE, which by default ends
  // the process.
  do sent = sendmsg(socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  return sent == bytes.size();
}

std::optional<Packet> receivePacket(int socket, bool* closed) {
  // The spare byte makes a 257-byte packet show as too long instead of passing cut to 256.
  char bytes[kMaxMessage + 1];
  iovec part{bytes, sizeof(bytes)};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t got;
  for (bool reset = false;;) {
    got = recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got >= 0) break;
    if (errno == EINTR) continue;
    // A peer that closes with our packets unread is reported reset once,
    // ahead of what it sent before it left: a studio's last words ("closed",
    // "stop") are still queued behind it, and then the end of the stream.
    if (errno != ECONNRESET || reset) break;
    reset = true;
  }
  if (got < 0) {
    // Nothing waiting leaves the connection open; other errors count as closed.
    if (closed) *closed = errno != EAGAIN && errno != EWOULDBLOCK;
    return std::nullopt;
  }
  Packet packet;
  for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
    if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS) continue;
    // On 64-bit Linux two descriptors give a length of 24, less the 16-byte header, so 8 / 4 = 2.
    const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
      packet.fds.push_back(fd);
    }
  }
  if (got == 0 && packet.fds.empty()) {
    // A zero-length packet and the end of the stream read alike; neither is a message.
    if (closed) *closed = true;
    return std::nullopt;
  }
  // Descriptors were collected first, so a truncated packet still hands them over to be closed.
  packet.truncated = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || size_t(got) > kMaxMessage;
  packet.bytes = QByteArray(bytes, qsizetype(std::min<size_t>(size_t(got), kMaxMessage)));
  if (closed) *closed = false;
  return packet;
}

bool waitReadable(int socket, double seconds) {
  pollfd p{socket, POLLIN, 0};
  int n;
  // A signal restarts the full wait: 0.25 waits up to 250 ms again.
  do n = poll(&p, 1, int(seconds * 1000));
  while (n < 0 && errno == EINTR);
  return n > 0;
}

void closeAll(const std::vector<int>& fds) {
  for (int fd : fds) close(fd);
}

}  // namespace pellavo::camera
