#include "app/wiring/ShortsWiring.h"

#include "editor/document/EditorDocument.h"
#include "editor/window/VideoEditorWindows.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsResults.h"
#include "shorts/preview/ShortPreviewModel.h"

namespace pellavo {

void wireShorts() {
  VideoEditorWindows::Services services = VideoEditorWindows::services();
  // Deciding whether the button shows makes the document's controller, as opening it would.
  services.canFindShorts = [](EditorDocument& doc) { return shorts::shortsCenter(doc).canFindShorts(); };
  services.shortsPanel = [](EditorDocument& doc, EditorPlayer& player, EditorPalette palette,
                            std::function<void()> close, QWidget* parent) -> QWidget* {
    shorts::ShortsCenter& center = shorts::shortsCenter(doc);
    // The panel's own preview model, made once with the panel and released with it; it
    // plays where the editor's sound plays.
    const auto sound = VideoEditorWindows::services().soundDevice;
    auto* preview = new ShortPreviewModel(sound ? sound() : std::nullopt);
    shorts::ShortsPanelEnvironment env;
    shorts::installResults(env, center, *preview, palette);
    auto* panel = new shorts::ShortsPanel(center, &player, palette, std::move(close), std::move(env), parent);
    preview->setParent(panel);
    return panel;
  };
  VideoEditorWindows::setHooks(std::move(services));
}

}  // namespace pellavo
