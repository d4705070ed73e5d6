#pragma once
// The kit parts' seams: what kit scenes check and what kit previews track and draw.

namespace pellavo {

void wireKits();

}  // namespace pellavo
