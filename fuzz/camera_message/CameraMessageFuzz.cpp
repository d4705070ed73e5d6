// The camera helper reads these packets from another process and then reads
// shared memory at the place a frame message names. A message that parses
// must write back as one that parses to the same kind, and a frame the check
// accepts must lie wholly inside the mapping.

#include "camera-extension/CameraProtocol.h"
#include "camera-extension/SinkMemory.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo::camera;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto message = parseMessage(bytes);
  if (!message) return 0;
  const QByteArray written = encodeMessage(*message);
  const auto again = parseMessage(std::string_view(written.constData(), size_t(written.size())));
  if (!again || again->index() != message->index()) std::abort();
  if (const auto* frame = std::get_if<message::Frame>(&*message)) {
    const message::Memory layout = standardLayout();
    for (size_t mapped : {size_t(0), kSlotBytes, kSlots * kSlotBytes - 1, kSlots * kSlotBytes}) {
      if (!frameInside(*frame, layout, mapped)) continue;
      const size_t end = size_t(frame->slot) * kSlotBytes + size_t(frame->stride) * size_t(frame->height);
      if (frame->slot < 0 || end > mapped || size_t(frame->stride) * size_t(frame->height) > kSlotBytes) std::abort();
    }
  }
  if (const auto* memory = std::get_if<message::Memory>(&*message))
    if (memoryLayoutAccepted(*memory) && !(*memory == standardLayout())) std::abort();
  return 0;
}
