#pragma once
// The few socket calls both sides need: SOCK_SEQPACKET on a path, one
// message per packet, a file descriptor beside a packet, and the peer's user
// checked against our own.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace pellavo::camera {

struct Packet {
  QByteArray bytes;
  std::vector<int> fds;  // owned by the receiver
  bool truncated = false;
};

// Nonblocking listening socket at `path` (an old socket file there is
// replaced; the caller holds the lock that makes it ours). −1 on failure.
int listenAt(const QString& path);
// Connected socket, or −1.
int connectTo(const QString& path);
// Whether the peer of `fd` runs as our own user.
bool peerIsOwnUser(int fd);
// One packet, with `fd` attached when it is ≥ 0. False when it could not be sent now.
bool sendPacket(int socket, const QByteArray& bytes, int fd = -1);
// One packet; none at the end of the stream or on an error other than "nothing waiting"
// (then `closed` is set). A peer that left with our packets unread still
// yields everything it sent before the end. Never blocks when the socket is nonblocking.
std::optional<Packet> receivePacket(int socket, bool* closed);
// Waits up to `seconds` for something to read. False on time-out.
bool waitReadable(int socket, double seconds);
void closeAll(const std::vector<int>& fds);

}  // namespace pellavo::camera
