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
class PageScene;
class RecordCenter;
struct KitPreviews;
struct SettingsServices;
struct SidePanelServices;

// The settings pane goes among `settings`' pages, the side section among `sidePanel`'s,
// the page kits' preview sheet into `previews`; the take records what `onAir` shows.
void wirePages(PageCenter& pages, PageScene& onAir, MomentCenter& moments, RecordCenter& record,
               SettingsServices& settings, SidePanelServices& sidePanel, KitPreviews& previews);
// The video editor's page segments drawn with the page view, the kits from `pages`, with what
// `onAir` shows now standing in for what a page showed then.
decltype(EditorRendererServices::page) editorPageDrawer(const PageLibrary& pages, PageScene& onAir);
// Its close-up is set on `onAir`, the scene `pages` presents on.
std::unique_ptr<PageModel> makeStudioPageModel(PageCenter& pages, PageScene& onAir);

}  // namespace pellavo
