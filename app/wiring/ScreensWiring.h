#pragma once
// Screen capture in the studio: the shared screen sources and their running
// captures, which the switcher's wanted set drives, the editor's screen hook
// and the settings' "show the studio in shares" switch.

#include "sources/screen/picker/ScreenPickerView.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace pellavo {

class ScreenSources;
class ScreenViews;
struct SettingsServices;
class StudioModels;
namespace screen {
class ScreenSources;
class ScreenStreams;
}  // namespace screen

// After the application object: picks the capture back-end (X11 under
// "xcb"; none elsewhere for now), reads "screens.json" and fills the
// settings' link in `settings`. Every picture passes the models' secret guard.
void wireScreens(StudioModels& models, SettingsServices& settings);

// The shared screen sources and their captures as wireScreens made them (null before).
const screen::ScreenSources* studioScreenSources();
const screen::ScreenStreams* studioScreenStreams();
// What the editor's screen picker is handed: the captures, the self-share
// switch and, under Wayland, the desktop's own chooser.
screen::ScreenPickerView::Services screenPickerServices();

// The scene editor's screen sources: what the picker picked joins the running captures.
std::shared_ptr<ScreenSources> editorScreenSources();
// The scene editor's screen picker and a screen layer's cards.
std::shared_ptr<ScreenViews> editorScreenViews();

// The switcher's wanted set: every "screen:" source some scene uses.
void syncScreenStreams(const QSet<QString>& ids);

// The id of the first screen source the studio knows, or none.
std::optional<QString> firstScreenSourceID();

}  // namespace pellavo
