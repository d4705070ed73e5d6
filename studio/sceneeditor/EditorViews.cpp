/*
 * Lists the views not wired up yet: the two std::function members without a default when they are
 * empty, the others while they hold their null form.
 */
#include "studio/sceneeditor/EditorViews.h"

namespace pellavo {

QStringList EditorViews::unset() const {
  return unsetNames({{"screens", filledService(screens)},
                     {"lenses", filledService(lenses)},
                     {"threePicker", filledCall(threePicker, &noThreePicker)},
                     {"layerPanel", bool(layerPanel)},
                     {"backgroundEditor", bool(backgroundEditor)}});
}

}  // namespace pellavo
