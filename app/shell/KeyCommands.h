#pragma once
// The studio's keyboard shortcuts: the sign-to-key mapping lives with the
// texts that name keys (platform/gfx/ShortcutText.h), so that a menu and a
// tooltip never disagree about a key.

#include "platform/gfx/ShortcutText.h"

#include <QKeySequence>

#include <span>

namespace pellavo {

// Sequences the common Linux desktops keep for themselves.
std::span<const QKeySequence> desktopReservedShortcuts();

}  // namespace pellavo
