// The groups of checks of `--brolllab` on the speed project, the moments and
// the editor window; until they are written they pass straight on.

#include "diagnostics/editor/BrollLab.h"

namespace pellavo::BrollLab {

bool windowChecks(Run&) { return true; }
bool windowBudgetChecks(Run&) { return true; }

}  // namespace pellavo::BrollLab
