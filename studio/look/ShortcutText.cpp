/*
 * Turns a shortcut written in modifier signs into Linux key names, with the modifiers in a fixed
 * order however the signs were arranged.
 */
#include "studio/look/ShortcutText.h"

#include <QStringList>

namespace pellavo {

QString linuxShortcutText(const QString& keys) {
  bool control = false, option = false, shift = false, command = false;
  QString rest;
  for (const QChar c : keys) {
    switch (c.unicode()) {
      case 0x2303: control = true; break;  // ⌃
      case 0x2325: option = true; break;   // ⌥
      case 0x21E7: shift = true; break;    // ⇧
      case 0x2318: command = true; break;  // ⌘
      default: rest += c;
    }
  }
  bool ctrl = command, alt = option;
  // ⌘ has already claimed Ctrl, so ⌃ is told apart by other keys: "⌃K" becomes "Alt+K", while
  // "⌃⌘K" gains both Alt and Shift.
  if (control && command) {
    alt = true;
    shift = true;
  } else if (control) {
    alt = true;
  }
  QStringList parts;
  if (ctrl) parts << QStringLiteral("Ctrl");
  if (alt) parts << QStringLiteral("Alt");
  if (shift) parts << QStringLiteral("Shift");
  if (rest == QStringLiteral("⎋")) rest = QStringLiteral("Esc");
  if (!rest.isEmpty()) parts << rest;
  return parts.join(QLatin1Char('+'));
}

}  // namespace pellavo
