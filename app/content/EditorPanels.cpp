#include "app/content/EditorPanels.h"

#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatHub.h"
#include "chat/onair/ChatOnAir.h"
#include "studio/editor/canvas/EditorCanvas.h"
#include "studio/editor/shell/InspectorColumn.h"
#include "studio/switcher/Switcher.h"

#include <QPointer>

namespace pellavo {

namespace {

std::optional<ChatBox> boxOf(const Switcher& sw, const QUuid& layerID) {
  const std::optional<StudioScene> scene = sw.editingScene();
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  const auto* chat = layer ? layer->kind.as<LayerKind::Chat>() : nullptr;
  if (!chat) return std::nullopt;
  return chat->box;
}

}  // namespace

QWidget* makeChatLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent) {
  if (!boxOf(sw, layerID)) return nullptr;
  QPointer<Switcher> owner(&sw);
  ChatLayerEditor::Binding binding;
  binding.get = [owner, layerID] { return owner ? boxOf(*owner, layerID).value_or(ChatBox{}) : ChatBox{}; };
  binding.set = [owner, layerID](const ChatBox& box) {
    if (!owner) return;
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    auto* chat = layer ? layer->kind.as<LayerKind::Chat>() : nullptr;
    if (!chat || chat->box == box) return;
    chat->box = box;
    owner->updateScene(*scene);
  };
  auto* panel = makeChatLayerEditor(std::move(binding), parent);
  panel->setObjectName(QStringLiteral("chatLayerPanel"));
  // An undo or another view may change the box while the panel is open.
  QObject::connect(&sw, &Switcher::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

void installEditorPanels() {
  InspectorColumn::registerLayerPanel([](Switcher& sw, const QUuid& layerID, QWidget* parent) -> QWidget* {
    return makeChatLayerPanel(sw, layerID, parent);
  });
  EditorCanvas::ContentHooks::shared().chat = [] {
    return ChatDemo::shared().running() || !ChatHub::shared().messages().isEmpty();
  };
}

}  // namespace pellavo
