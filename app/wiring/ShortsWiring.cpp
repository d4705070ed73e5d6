#include "app/wiring/ShortsWiring.h"

#include "editor/document/EditorDocument.h"
#include "editor/window/VideoEditorWindows.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/panel/ShortsPanel.h"

namespace pellavo {

void wireShorts() {
  VideoEditorWindows::Services services = VideoEditorWindows::services();
  // Deciding whether the button shows makes the document's controller, as opening it would.
  services.canFindShorts = [](EditorDocument& doc) { return shorts::shortsCenter(doc).canFindShorts(); };
  services.shortsPanel = [](EditorDocument& doc, EditorPlayer& player, EditorPalette palette,
                            std::function<void()> close, QWidget* parent) -> QWidget* {
    return new shorts::ShortsPanel(shorts::shortsCenter(doc), &player, palette, std::move(close), {}, parent);
  };
  VideoEditorWindows::setHooks(std::move(services));
}

}  // namespace pellavo
