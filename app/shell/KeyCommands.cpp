#include "app/shell/KeyCommands.h"

#include <QList>

namespace pellavo {

QKeySequence studioShortcut(const QString& symbols) {
  bool command = false, shift = false, option = false, control = false;
  QString key;
  for (const QChar c : symbols) {
    switch (c.unicode()) {
      case 0x2318: command = true; break;  // ⌘
      case 0x21E7: shift = true; break;    // ⇧
      case 0x2325: option = true; break;   // ⌥
      case 0x2303: control = true; break;  // ⌃
      default: key += c;
    }
  }
  const QKeySequence parsed(key.toUpper());
  if (parsed.count() != 1) return {};
  const QKeyCombination combination(parsed[0].key());
  Qt::KeyboardModifiers mods;
  if (command) mods |= Qt::ControlModifier;
  if (shift) mods |= Qt::ShiftModifier;
  if (option) mods |= Qt::AltModifier;
  if (control) mods |= command ? (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) : Qt::AltModifier;
  if (mods == (Qt::ControlModifier | Qt::AltModifier) && combination.key() == Qt::Key_L) mods |= Qt::ShiftModifier;
  return QKeySequence(QKeyCombination(mods, combination.key()));
}

std::span<const QKeySequence> desktopReservedShortcuts() {
  static const QList<QKeySequence> reserved = [] {
    QList<QKeySequence> out;
    for (const char* text : {"Ctrl+Alt+L", "Ctrl+Alt+T", "Ctrl+Alt+D", "Ctrl+Alt+Del", "Ctrl+Alt+Backspace",
                             "Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up", "Ctrl+Alt+Down", "Ctrl+Alt+Esc",
                             "Alt+Tab", "Alt+Shift+Tab", "Alt+Esc", "Alt+Space", "Alt+F1", "Alt+F2", "Alt+F4",
                             "Alt+F7", "Alt+F8", "Alt+F10", "Ctrl+Esc", "Ctrl+Alt+S", "Ctrl+F1", "Ctrl+F2",
                             "Ctrl+F3", "Ctrl+F4", "Meta+L", "Meta+D", "Meta+E"})
      out.append(QKeySequence(QString::fromLatin1(text)));
    return out;
  }();
  return {reserved.data(), static_cast<size_t>(reserved.size())};
}

}  // namespace pellavo
