#pragma once
// What the studio and the camera helper say to each other over their local
// socket. One packet is one message: ASCII words separated by single blanks.
// Pictures never travel in messages: they sit in a shared-memory file of
// fixed slots that the studio hands over once, and a "frame" message names
// the slot. Everything that arrives here comes from another process, so the
// parser accepts exactly the forms below and nothing else.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace pellavo::camera {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;
inline constexpr int kStride = kWidth * 4;  // BGRA, no padding
inline constexpr int kSlots = 3;
inline constexpr size_t kSlotBytes = size_t(kStride) * kHeight;
inline constexpr size_t kMaxMessage = 256;
// The camera's fixed identity, the same in the studio and the helper.
inline constexpr char kDeviceUuid[] = "6D1F3A52-8C47-4E0B-9A21-3F5C7B2E9D14";

namespace message {
// helper → studio, first packet of every connection
struct Hello {
  QString version;  // "<app version>/<build>"
  int64_t pid = 0;
  QString uuid;
  bool operator==(const Hello&) const = default;
};
// studio → helper, carries the shared-memory file descriptor
struct Memory {
  int slotCount = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool operator==(const Memory&) const = default;
};
// studio → helper: a new picture waits in `slot`
struct Frame {
  int slot = 0;
  double time = 0;  // the studio's media clock; for logs only
  int width = 0;
  int height = 0;
  int stride = 0;
  bool operator==(const Frame&) const = default;
};
// helper → studio: the picture of `slot` is now the helper's newest
struct Ack {
  int slot = 0;
  bool operator==(const Ack&) const = default;
};
// helper → studio, on every change: whether another program watches
struct Clients {
  bool watched = false;
  bool operator==(const Clients&) const = default;
};
// helper → studio, on every change: which outputs exist
struct Outputs {
  bool pipewire = false;
  bool v4l2 = false;
  bool operator==(const Outputs&) const = default;
};
// studio → helper: the value asked for; only "1" ends the helper
struct Quit {
  QByteArray value;
  bool operator==(const Quit&) const = default;
};
// studio → helper: no more pictures (the helper shows its placeholder)
struct Stop {
  bool operator==(const Stop&) const = default;
};
// studio → helper, as the studio quits: the picture of the last frame is its
// "studio closed" still, shown for as long as a program still watches
struct Closed {
  bool operator==(const Closed&) const = default;
};
}  // namespace message

using Message = std::variant<message::Hello, message::Memory, message::Frame, message::Ack, message::Clients,
                             message::Outputs, message::Quit, message::Stop, message::Closed>;

// None for anything that is not exactly one of the forms above.
std::optional<Message> parseMessage(std::string_view bytes);
QByteArray encodeMessage(const Message& message);

// The one layout both sides use; anything else is refused.
bool memoryLayoutAccepted(const message::Memory& memory);
// Whether reading `frame` stays inside a mapping of `mappedBytes` laid out as `memory`.
bool frameInside(const message::Frame& frame, const message::Memory& memory, size_t mappedBytes);

}  // namespace pellavo::camera
