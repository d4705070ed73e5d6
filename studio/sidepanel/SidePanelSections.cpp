#include "studio/sidepanel/SidePanelSections.h"

#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"

namespace pellavo {

void showSection(Switcher& sw, AppSection section) {
  // The page change animates itself; leaving the editor must come first so
  // that the new section is not shown behind the editor column.
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(section);
}

}  // namespace pellavo
