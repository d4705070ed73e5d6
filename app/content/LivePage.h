#pragma once
// The live section's page: the go-live window under the section header.

class QWidget;

namespace pellavo {

void registerLivePage();

}  // namespace pellavo
