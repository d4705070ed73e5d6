#pragma once
// The secret guard in the studio: the blur-all menu command and the privacy
// pane's switches over the one shared guard.

namespace pellavo {

struct AppParts;
struct SettingsServices;

// Before the windows: tells the guard which keychain items it always hides
// and hands the menus and the settings their links to it. The guard itself is
// made on first use, so the command-line modes never read the keychain for it.
void wireSecretGuard(AppParts& parts, SettingsServices& settings);

}  // namespace pellavo
