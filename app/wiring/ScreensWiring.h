#pragma once
// Screen capture in the studio: the shared screen sources and their running
// captures, which the switcher's wanted set drives, the editor's screen hook
// and the settings' "show the studio in shares" switch.

#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/picker/ScreenPickerView.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace pellavo {

class ScreenSources;
class ScreenViews;
struct SettingsServices;
class StudioModels;
namespace screen {
class PortalScreenCapture;
class ScreenCapture;
class ScreenStreams;
}  // namespace screen

// The studio's screen sources and their running captures, as wireScreens made
// them (null before); StudioModels::Held holds them.
struct StudioScreens {
  StudioScreens();
  ~StudioScreens();
  StudioScreens(const StudioScreens&) = delete;
  StudioScreens& operator=(const StudioScreens&) = delete;

  std::shared_ptr<screen::ScreenCapture> capture;
  std::shared_ptr<screen::PortalScreenCapture> portal;  // Wayland: the desktop chooses
  std::unique_ptr<screen::ScreenSources> sources;
  std::unique_ptr<screen::ScreenStreams> streams;
  // Picked in the picker, not yet added by the editor: the whole source.
  std::map<QString, screen::ScreenSource> picked;
  // The models whose guard every capture passes and the cards show (null before wireScreens).
  StudioModels* models = nullptr;
  QObject context;  // of the captures' end when the application quits, which goes with these
};

// After the application object: picks the capture back-end (X11 under
// "xcb"; none elsewhere for now), reads "screens.json" into `screens` and fills
// the settings' link in `settings`. Every picture passes the models' secret guard.
void wireScreens(StudioModels& models, StudioScreens& screens, SettingsServices& settings);

// What the editor's screen picker is handed: the captures, the self-share
// switch and, under Wayland, the desktop's own chooser.
screen::ScreenPickerView::Services screenPickerServices(const StudioScreens& screens);

// The scene editor's screen sources: what the picker picked joins the running captures.
std::shared_ptr<ScreenSources> editorScreenSources(StudioScreens& screens);
// The scene editor's screen picker and a screen layer's cards.
std::shared_ptr<ScreenViews> editorScreenViews(StudioScreens& screens);

// The switcher's wanted set: every "screen:" source some scene uses.
void syncScreenStreams(StudioScreens& screens, const QSet<QString>& ids);

// The id of the first screen source the studio knows, or none.
std::optional<QString> firstScreenSourceID(const StudioScreens& screens);

}  // namespace pellavo
