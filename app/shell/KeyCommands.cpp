#include "app/shell/KeyCommands.h"

#include <QList>

namespace pellavo {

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
