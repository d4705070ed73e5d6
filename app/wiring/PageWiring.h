#pragma once
// The page view joined to the studio: the page section of the side panel,
// the settings pane, the page layer's recording into takes and the shell's
// page model (menus and the start task). Main thread, at start-up.

#include "editor/render/EditorRendererServices.h"

namespace pellavo {

class MomentCenter;
class PageCenter;
class PageModel;
class RecordCenter;

void wirePages(PageCenter& pages, MomentCenter& moments, RecordCenter& record);
// The video editor's page segments drawn with the page view.
decltype(EditorRendererServices::page) editorPageDrawer();
PageModel* studioPageModel(PageCenter& pages);

}  // namespace pellavo
