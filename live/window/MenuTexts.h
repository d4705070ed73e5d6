#pragma once
// A menu's entries as text, in order: a submenu's entries in line, a divider
// as "". Tests read the window's menus through it, from the menus it opens.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace pellavo {

inline QStringList menuTexts(const QMenu& menu) {
  QStringList entries;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      entries << QString();
    } else if (QMenu* sub = action->menu()) {
      entries << menuTexts(*sub);
    } else {
      entries << action->text();
    }
  }
  return entries;
}

}  // namespace pellavo
