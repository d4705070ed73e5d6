/*
 * Builds the inspector panels for chat and 3D layers without giving them a pointer to the layer.
 * Their bindings hold the layer's ID and a guarded pointer to the switcher: a read looks the layer
 * up in the edited scene, a write changes a copy and hands the whole scene to the scene list. The
 * list's change signal then refreshes the panel.
 */
#include "app/content/EditorPanels.h"

#include "onair/chat/ChatOnAir.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreeLayerEditor.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "engine/switcher/Switcher.h"

#include <QPointer>

namespace pellavo {

namespace {

// Returns a copy, as the scene it reads is local. Empty when no scene is being edited, the layer
// is gone or it isn't a chat.
std::optional<ChatBox> boxOf(const Switcher& sw, const QUuid& layerID) {
  const std::optional<StudioScene> scene = sw.editingScene();
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  const auto* chat = layer ? layer->kind.as<LayerKind::Chat>() : nullptr;
  if (!chat) return std::nullopt;
  return chat->box;
}

// The result points into `scene`, so it is valid only while the caller keeps that scene.
const LayerKind::Three* threeOf(const std::optional<StudioScene>& scene, const QUuid& layerID) {
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  return layer ? layer->kind.as<LayerKind::Three>() : nullptr;
}

}  // namespace

QWidget* makeChatLayerPanel(Switcher& sw, const QUuid& layerID, ChatDemo& demo, const ChatLibrary& looks,
                           MarketRoute& market, QWidget* parent) {
  if (!boxOf(sw, layerID)) return nullptr;
  QPointer<Switcher> owner(&sw);
  ChatLayerEditor::Binding binding;
  // A panel can outlast its layer or the switcher; it then reads a default box.
  binding.get = [owner, layerID] { return owner ? boxOf(*owner, layerID).value_or(ChatBox{}) : ChatBox{}; };
  binding.set = [owner, layerID](const ChatBox& box) {
    if (!owner) return;
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    auto* chat = layer ? layer->kind.as<LayerKind::Chat>() : nullptr;
    // An unchanged box is dropped, since an update could come back as a refresh for nothing.
    if (!chat || chat->box == box) return;
    chat->box = box;
    owner->sceneList().updateScene(*scene);
  };
  // "Add a look from the store" leaves the editor for the store's chat looks.
  auto* panel = makeChatLayerEditor(std::move(binding), demo, looks, &sw, parent, [owner, &market] {
    if (owner) openMarketCategory(*owner, market, QStringLiteral("sohbetler"));
  });
  panel->setObjectName(QStringLiteral("chatLayerPanel"));
  // An undo or another view may change the box while the panel is open.
  QObject::connect(&sw.sceneList(), &SceneList::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

void openMarketCategory(Switcher& sw, MarketRoute& market, const QString& category) {
  MarketplaceView::showMarket(sw, market, StoreRoute::category(category));
}

QWidget* makeThreeLayerPanel(Switcher& sw, const QUuid& layerID, three::ThreeHost& host, MarketRoute& market,
                             QWidget* parent) {
  // The scene here is a temporary, so the pointer is only tested for null.
  if (!threeOf(sw.editingScene(), layerID)) return nullptr;
  QPointer<Switcher> owner(&sw);
  three::ThreeLayerEditor::Binding binding;
  binding.box = [owner, layerID] {
    // Held in a local because `three` points into it.
    const std::optional<StudioScene> scene = owner ? owner->editingScene() : std::nullopt;
    const auto* three = threeOf(scene, layerID);
    return three ? three->box : ThreeBox{};
  };
  binding.name = [owner, layerID] {
    const std::optional<StudioScene> scene = owner ? owner->editingScene() : std::nullopt;
    const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    return layer ? layer->name : QString();
  };
  // Box and name go through one update, so listeners don't see one changed without the other.
  binding.set = [owner, layerID](const ThreeBox& box, const QString& name) {
    if (!owner) return;
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    // Checked before the kind is overwritten, so that a late write can't turn another kind of
    // layer into a 3D one.
    if (!layer || !layer->kind.as<LayerKind::Three>()) return;
    const LayerKind kind(LayerKind::Three{box});
    if (layer->kind == kind && layer->name == name) return;
    layer->kind = kind;
    layer->name = name;
    owner->sceneList().updateScene(*scene);
  };
  binding.openStore = [owner, &market] {
    if (owner) openThreeStore(*owner, market);
  };
  auto* panel = new three::ThreeLayerEditor(std::move(binding), layerID, host, &sw, parent);
  // An undo or another view may change the layer while the panel is open.
  QObject::connect(&sw.sceneList(), &SceneList::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

void openThreeStore(Switcher& sw, MarketRoute& market) {
  // 3D packages are sold among the store's interactions.
  openMarketCategory(sw, market, QStringLiteral("etkilesimler"));
}

}  // namespace pellavo
