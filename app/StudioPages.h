#pragma once
// The page view joined to the studio: the page section of the side panel,
// the settings pane, the page layer's recording into takes and the shell's
// page model (menus and the start task). Main thread, at start-up.

namespace pellavo {

class PageModel;

void installStudioPages();
PageModel* studioPageModel();

}  // namespace pellavo
