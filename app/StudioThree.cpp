/*
 * Wires the process-wide 3D host into the renderer, the interaction centre and the scene editor,
 * and builds the inspector for 3D layers. Viewer events and frame requests flow into the host,
 * while picks and inspector edits flow back into scenes. The inspector holds no layer pointer: its
 * callbacks look the layer up by id in the edited scene and write through the switcher.
 */
#include "app/StudioThree.h"

#include "chat/interactions/InteractionCenter.h"
#include "chat/three/ThreeHost.h"
#include "chat/three/views/ThreeLayerEditor.h"
#include "chat/three/views/ThreePicker.h"
#include "studio/editor/EditorServices.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "studio/switcher/Switcher.h"
#include "studio/renderer/Neighbours.h"
#include "support/CommandLine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

namespace pellavo {

void installThreeHost(const CommandLine& commandLine) {
  three::ThreeHost& host = three::ThreeHost::shared();
  // Either flag alone switches the host to still pictures.
  three::ThreeHost::stills() = commandLine.has(QStringLiteral("--mcp")) || commandLine.has(QStringLiteral("--kitrender"));
  // The host lives for the process; the services only borrow it.
  RendererServices::shared().three = std::shared_ptr<ThreeFrameSource>(&host, [](ThreeFrameSource*) {});
  auto& links = interaction::InteractionCenter::shared().links();
  links.threeRunning = [&host] { return host.hasSlots(); };
  links.threeReceive = [&host](const interaction::ViewerEvent& event) { host.deliver(event); };
  // Engine queues end while the application still exists.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&host] { host.stopAll(); });
  // The toolbar's 3D button lists the installed 3D items; a pick becomes a layer.
  EditorServices::shared().threePicker = [](std::function<void(const InteractionItem&)> pick) -> QWidget* {
    // The picker is created without a parent, so whoever asked for it takes ownership. Its items
    // are of the interaction namespace's type, so id, title and place are copied into the editor's
    // own.
    return new three::ThreePicker(three::threeItems(), [pick](const interaction::InteractionItem& item) {
      if (pick) pick(InteractionItem{item.id, item.title, item.place});
    });
  };
}

void attachThreeStore(Switcher& sw) {
  // 3D packages are sold among the store's interactions.
  three::ThreeStoreButton::openStore() = [s = QPointer<Switcher>(&sw)] {
    if (s) openStoreList(*s, QStringLiteral("etkilesimler"));
  };
}

namespace {

// Null when there is no scene, no layer with that id, or a layer of another kind.
const LayerKind::Three* threeOf(const std::optional<StudioScene>& scene, const QUuid& layerID) {
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  return layer ? layer->kind.as<LayerKind::Three>() : nullptr;
}

}  // namespace

QWidget* makeThreeLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent) {
  if (!threeOf(sw.editingScene(), layerID)) return nullptr;
  // The callbacks may run after the switcher is gone, so they hold it weakly.
  QPointer<Switcher> owner(&sw);
  three::ThreeLayerEditor::Binding binding;
  binding.box = [owner, layerID] {
    const auto* three = owner ? threeOf(owner->editingScene(), layerID) : nullptr;
    return three ? three->box : ThreeBox{};
  };
  binding.name = [owner, layerID] {
    const std::optional<StudioScene> scene = owner ? owner->editingScene() : std::nullopt;
    const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    return layer ? layer->name : QString();
  };
  binding.set = [owner, layerID](const ThreeBox& box, const QString& name) {
    if (!owner) return;
    // This is a working copy: the edits below reach the studio only through updateScene.
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    // The layer may have been deleted or changed to another kind since the panel opened; the edit
    // is then dropped.
    if (!layer || !layer->kind.as<LayerKind::Three>()) return;
    const LayerKind kind(LayerKind::Three{box});
    // Writing back the same box and name ends here, so it does not cause a scene update.
    if (layer->kind == kind && layer->name == name) return;
    layer->kind = kind;
    layer->name = name;
    owner->updateScene(*scene);
  };
  auto* panel = new three::ThreeLayerEditor(std::move(binding), layerID, three::ThreeHost::shared(), parent);
  // An undo or another view may change the layer while the panel is open.
  QObject::connect(&sw, &Switcher::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

}  // namespace pellavo
