#pragma once
// The studio's keyboard shortcuts are written with the original modifier
// symbols and mapped to this desktop's keys in one place:
//   ⌘ → Ctrl, ⇧ → Shift, ⌥ → Alt, ⌃ alone → Alt, ⌃ with ⌘ → Ctrl+Alt+Shift.
// Ctrl+Alt+L locks the screen on several desktops, so ⌥⌘L takes Shift as well.

#include <QKeySequence>
#include <QString>

#include <span>

namespace pellavo {

// `symbols` is the modifier symbols followed by one key ("⌥⌘L", "⌃⇧1", "⌘,").
QKeySequence studioShortcut(const QString& symbols);

// Sequences the common Linux desktops keep for themselves.
std::span<const QKeySequence> desktopReservedShortcuts();

}  // namespace pellavo
