/*
 * Ties the stored recent colours to the widget tree. No list is cached, so each read and record
 * goes to the settings.
 */
#include "studio/widgets/color/RecentColors.h"

#include "studio/widgets/color/ColorShelves.h"

#include <QWidget>

namespace pellavo {

RecentColors::RecentColors(Defaults& settings, QObject* parent) : QObject(parent), settings_(settings) {}

std::vector<RGBA> RecentColors::colors() const { return loadRecents(settings_); }

void RecentColors::record(const RGBA& color) { recordRecent(settings_, color); }

RecentColors* RecentColors::near(const QWidget* widget) {
  // Only direct children count, so a holder belonging to another branch is not picked up.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* held = w->findChild<RecentColors*>(QString(), Qt::FindDirectChildrenOnly)) return held;
  return nullptr;
}

}  // namespace pellavo
