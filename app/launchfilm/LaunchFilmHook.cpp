#include "app/launchfilm/LaunchFilmHook.h"

#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/launchfilm/LaunchSettings.h"
#include "app/launchfilm/LaunchSound.h"
#include "app/shell/PellavoApp.h"

namespace pellavo {

QCoro::Task<> LaunchFilmStartServices::playLaunchFilm() { co_await LaunchFilmDirector::shared().awaitStart(); }

void installLaunchFilm(AppParts& parts) {
  static LaunchFilmStartServices services;
  parts.launchFilmEnabled = [] { return shouldPlayLaunchFilm(); };
  parts.prepareLaunchSound = [] { LaunchSound::shared().prepare(); };
  parts.mainWindowWillShow = [](QWidget& window) { LaunchFilmDirector::shared().attach(&window); };
  if (!parts.neighbours.services) parts.neighbours.services = &services;
}

}  // namespace pellavo
