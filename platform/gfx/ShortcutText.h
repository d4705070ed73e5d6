#pragma once
// Shortcuts as Linux users read them. The studio's shortcuts are written with
// the original platform's modifier signs ("⌃⌘K") and mapped to this desktop's
// keys here, once, for the menus and every text that names a key:
//   ⌘ → Ctrl, ⇧ → Shift, ⌥ → Alt, ⌃ alone → Alt, ⌃ with ⌘ → Ctrl+Alt+Shift.
// Ctrl+Alt+L locks the screen on several desktops, so ⌥⌘L takes Shift as well.

#include <QKeySequence>
#include <QString>

namespace pellavo {

// `symbols` is the modifier signs followed by one key ("⌥⌘L", "⌃⇧1", "⌘,", "⌘↩");
// an empty sequence when the key is not one.
QKeySequence studioShortcut(const QString& symbols);

// The same keys as the menus show them (Qt's native text): "⌃⌘K" →
// "Ctrl+Alt+Shift+K", "⇧⌘E" → "Ctrl+Shift+E", "⎋" → "Esc"; modifier signs
// alone name the keys to hold ("⌥" → "Alt").
QString linuxShortcutText(const QString& symbols);

}  // namespace pellavo
