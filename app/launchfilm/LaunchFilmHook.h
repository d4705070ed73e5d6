#pragma once
// Plugs the launch film into the application shell: whether it plays, its
// sound loaded before the windows, the hook on the main window's first show,
// and the start task's wait for the film.

#include "app/shell/Neighbours.h"

namespace pellavo {

struct AppParts;
class Defaults;
class LaunchFilmDirector;

// The start task's first step waits for the film.
class LaunchFilmStartServices : public StartServices {
 public:
  explicit LaunchFilmStartServices(LaunchFilmDirector& director) : director_(director) {}
  QCoro::Task<> playLaunchFilm() override;

 private:
  LaunchFilmDirector& director_;
};

// Fills the launch film's parts of `parts` with `director`'s film; the start
// task waits for it through the shell's start services (StudioStart).
void installLaunchFilm(AppParts& parts, LaunchFilmDirector& director, const Defaults& defaults);

}  // namespace pellavo
