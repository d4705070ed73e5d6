#pragma once
// Plugs the launch film into the application shell: whether it plays, its
// sound loaded before the windows, the hook on the main window's first show,
// and the start task's wait for the film.

#include "app/shell/Neighbours.h"

namespace pellavo {

struct AppParts;

// The start task's first step waits for the film.
class LaunchFilmStartServices : public StartServices {
 public:
  QCoro::Task<> playLaunchFilm() override;
};

// Fills the launch film's parts of `parts`; the start services become the
// film's unless another subsystem already provides them.
void installLaunchFilm(AppParts& parts);

}  // namespace pellavo
