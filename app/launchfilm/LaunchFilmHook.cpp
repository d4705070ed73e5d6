#include "app/launchfilm/LaunchFilmHook.h"

#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/launchfilm/LaunchSettings.h"
#include "app/launchfilm/LaunchSound.h"
#include "app/shell/PellavoApp.h"

namespace pellavo {

QCoro::Task<> LaunchFilmStartServices::playLaunchFilm() { co_await director_.awaitStart(); }

void installLaunchFilm(AppParts& parts, LaunchFilmDirector& director, const Defaults& defaults) {
  parts.launchFilmEnabled = [&defaults] { return shouldPlayLaunchFilm(defaults); };
  // Its clip is decoded before any window shows, so the film can start its sound the moment its picture does.
  parts.prepareLaunchSound = [&director] {
    if (LaunchSound* sound = director.sound()) sound->prepare();
  };
  parts.mainWindowWillShow = [&director](QWidget& window) { director.attach(&window); };
}

}  // namespace pellavo
