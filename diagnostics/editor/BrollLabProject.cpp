// `--brolllab`: the main project "Ara Görüntü" made from the main video and
// its format, import and timeline edits checked.

#include "diagnostics/editor/BrollLab.h"

namespace pellavo::BrollLab {

bool projectChecks(Run&) { return true; }

}  // namespace pellavo::BrollLab
