#pragma once
// The lab's experiments on the GL path (a GL device of their own, whatever
// the start-up choice): `submit` and the GL variants of `rpmem`. Each prints
// through `out` and gives the exit status; a device that cannot be made or a
// kernel that does not compile is said and gives 1.

#include "engine/compositor/lab/LabModes.h"

#include <memory>
#include <optional>

namespace pellavo {
class GlDevice;
}

namespace pellavo::lab {

// The lab's own GL device; null, with the reason printed, when none can be made.
std::shared_ptr<GlDevice> labDevice(const Out& out);
// The device's free video memory in MiB where the driver tells it; none elsewhere.
std::optional<int64_t> deviceFreeMiB(GlDevice& device);

// The processor time of one frame's GL work, per texture set-up, over 300 frames.
int glSubmit(const Out& out);
// What one GL object costs in memory: "<variant>: +N MB".
int glVariantMemory(const QString& variant, const Out& out);

}  // namespace pellavo::lab
