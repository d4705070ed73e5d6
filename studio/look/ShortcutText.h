#pragma once
// Shortcuts as Linux users read them. Texts of the design show keys with the
// original platform's modifier signs ("⌃⌘K"); the menus map ⌘ → Ctrl,
// ⌥ → Alt, ⌃ alone → Alt and ⌃⌘ → Ctrl+Alt+Shift, and tooltips show the same.

#include <QString>

namespace pellavo {

// "⌃⌘K" → "Ctrl+Alt+Shift+K", "⌘," → "Ctrl+,", "⇧⌘E" → "Ctrl+Shift+E".
QString linuxShortcutText(const QString& keys);

}  // namespace pellavo
