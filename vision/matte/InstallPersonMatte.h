#pragma once
// Fills the scene renderer's person-matte hooks (segmentation, plates, edge
// operations) with this subsystem's services.

namespace pellavo {
struct RendererServices;
// The mattes read the sources' pictures from `services.frames` until releasePersonMatte().
void installPersonMatte(RendererServices& services);
// Before the store installPersonMatte was handed ends.
void releasePersonMatte();
}  // namespace pellavo
