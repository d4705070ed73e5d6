#pragma once
// Demo scenes for the launch options: each is built from the landed layer
// kinds, listed without being written to the scene file, and opened in the
// inline editor.

class QString;

namespace pellavo {

class Switcher;

// "textdemo", "circledemo", "groupdemo", "rotdemo", "verticaldemo"; false for any other key.
bool buildLaunchDemo(const QString& key, Switcher& sw);

}  // namespace pellavo
