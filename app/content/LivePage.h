#pragma once
// The live section's page: the go-live window under the section header.

class QWidget;

namespace pellavo {

class LiveCenter;

void registerLivePage(LiveCenter& lc);

}  // namespace pellavo
