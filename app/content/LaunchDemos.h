#pragma once
// Demo scenes for the launch options: each is built from the landed layer
// kinds, listed without being written to the scene file, and opened in the
// inline editor.

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class LaunchActions;
class Switcher;

// The source the secret guard's demo screen comes under.
inline const QString kSecretDemoSource = QStringLiteral("screen:deneme");

// "textdemo", "circledemo", "groupdemo", "rotdemo", "verticaldemo",
// "secretdemo"; false for any other key.
bool buildLaunchDemo(const QString& key, Switcher& sw);

// The screen source in a scene of its own on program, not saved; the log says which.
void addSecretLiveSource(const std::optional<QString>& sourceID, Switcher& sw, LaunchActions& actions);

// The live-data demo: scenes whose layers show the stream's live values, the
// first on program and the second in the scene-editor window, whose data
// layers are then selected one after another, 2 s apart; `done` after the last.
void runLiveDemo(Switcher& sw, LaunchActions& actions, std::function<void()> done);

}  // namespace pellavo
