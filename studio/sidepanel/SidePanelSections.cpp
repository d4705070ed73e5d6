#include "studio/sidepanel/SidePanelSections.h"

#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"

#include <map>

namespace pellavo {

namespace {
std::map<SideSection, SideSectionFactory>& registry() {
  static std::map<SideSection, SideSectionFactory> factories;
  return factories;
}
}  // namespace

void registerSideSection(SideSection section, SideSectionFactory factory) { registry()[section] = std::move(factory); }

SideSectionFactory sideSectionFactory(SideSection section) {
  const auto it = registry().find(section);
  return it == registry().end() ? SideSectionFactory{} : it->second;
}

SidePanelServices& sidePanelServices() {
  static SidePanelServices hooks;
  return hooks;
}

void showSection(Switcher& sw, AppSection section) {
  // The page change animates itself; leaving the editor must come first so
  // that the new section is not shown behind the editor column.
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(section);
}

}  // namespace pellavo
