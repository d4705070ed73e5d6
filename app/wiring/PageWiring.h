#pragma once
// The page view joined to the studio: the page section of the side panel,
// the settings pane, the page layer's recording into takes and the shell's
// page model (menus and the start task). Main thread, at start-up.

#include "editor/render/EditorRendererServices.h"

#include <memory>

namespace pellavo {

class MomentCenter;
class PageCenter;
class PageLibrary;
class PageModel;
class RecordCenter;
struct KitPreviews;
struct SettingsServices;
struct SidePanelServices;

// The settings pane goes among `settings`' pages, the side section among `sidePanel`'s,
// the page kits' preview sheet into `previews`.
void wirePages(PageCenter& pages, MomentCenter& moments, RecordCenter& record, SettingsServices& settings,
               SidePanelServices& sidePanel, KitPreviews& previews);
// The video editor's page segments drawn with the page view, the kits from `pages`.
decltype(EditorRendererServices::page) editorPageDrawer(const PageLibrary& pages);
std::unique_ptr<PageModel> makeStudioPageModel(PageCenter& pages);

}  // namespace pellavo
