#pragma once
// Fills the scene renderer's person-matte hooks (segmentation, plates, edge
// operations) with this subsystem's services.

namespace pellavo {
struct RendererServices;
void installPersonMatte(RendererServices& services);
}  // namespace pellavo
