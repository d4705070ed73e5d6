#pragma once
// The secret guard in the studio: the blur-all menu command and the privacy
// pane's switches over the studio's guard.

namespace pellavo {

struct AppParts;
struct SettingsServices;
class StudioModels;

// Before the windows: hands the menus and the settings their links to the
// models' guard and closes it in the quit. The guard itself is made on first
// use, so the command-line modes never read the keychain for it.
void wireSecretGuard(AppParts& parts, StudioModels& models, SettingsServices& settings);

}  // namespace pellavo
