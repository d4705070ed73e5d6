/*
 * Shows the inspector that fits the current selection and swaps it when the selection calls for
 * another. Four switcher signals lead to one sync step, which sorts the selection into a choice
 * and rebuilds the frame only if that choice or the selected items changed. A layer's panel comes
 * from a maker registered for the whole process, or else from the screen layer panel. The scene is
 * read and written through the two functions given to the constructor.
 */
#include "studio/editor/shell/InspectorColumn.h"

#include "platform/gfx/Symbols.h"
#include "studio/editor/inspector/InspectorBlocks.h"
#include "studio/editor/shell/ScreenLayerPanel.h"
#include "studio/switcher/Switcher.h"
#include "support/Localized.h"

#include <QResizeEvent>

namespace pellavo {

namespace {

// A local static is created on first use, so registering a maker does not depend on the order in
// which globals are set up. It is empty until then.
InspectorColumn::LayerPanelMaker& panelMaker() {
  static InspectorColumn::LayerPanelMaker maker;
  return maker;
}

}  // namespace

// Takes the place of an earlier maker and counts from the next rebuild; a frame already shown
// keeps its panel.
void InspectorColumn::registerLayerPanel(LayerPanelMaker maker) { panelMaker() = std::move(maker); }

InspectorColumn::InspectorColumn(Switcher& sw, std::function<std::optional<StudioScene>()> scene,
                                 std::function<void(const StudioScene&)> write, QWidget* parent)
    : QWidget(parent), sw_(sw), scene_(std::move(scene)), write_(std::move(write)) {
  setObjectName(QStringLiteral("inspectorColumn"));
  connect(&sw_, &Switcher::selectionChanged, this, &InspectorColumn::sync);
  connect(&sw_, &Switcher::scenesChanged, this, &InspectorColumn::sync);
  connect(&sw_, &Switcher::editVerticalChanged, this, &InspectorColumn::sync);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &InspectorColumn::sync);
}

// Drops IDs that no longer name a layer or group of the scene, such as a layer just deleted, so
// that the sizes tested in choose() count real items.
Selection InspectorColumn::effectiveSelection(const StudioScene& scene, const Selection& selection) {
  Selection out;
  for (const QUuid& id : selection)
    if (scene.layerWithID(id) || scene.groupWithID(id)) out.insert(id);
  return out;
}

InspectorColumn::Choice InspectorColumn::choose(const StudioScene& scene, const Selection& selection, bool tall) {
  const Selection effective = effectiveSelection(scene, selection);
  // A single layer comes before the tall check, so it gets its own inspector in both layouts. A
  // single group gives tallPlacement when tall and group otherwise.
  if (effective.size() == 1 && scene.layerWithID(*effective.begin())) return Choice::layer;
  if (tall) return effective.isEmpty() ? Choice::tallScene : Choice::tallPlacement;
  if (effective.size() == 1) return Choice::group;
  if (effective.size() >= 2) return Choice::multiple;
  return Choice::scene;
}

void InspectorColumn::sync() {
  const std::optional<StudioScene> scene = scene_();
  if (!scene) return;
  const Choice choice = choose(*scene, sw_.selection(), sw_.editVertical());
  const Selection effective = effectiveSelection(*scene, sw_.selection());
  // Scene changes also arrive while the user edits in the frame. Rebuilding each time would
  // destroy the field in use, so the same choice and items only refresh the title.
  if (!built_ || choice != choice_ || effective != shownFor_) {
    rebuild(choice, effective, *scene);
    return;
  }
  if (title_) title_->refresh();
}

void InspectorColumn::rebuild(Choice choice, const Selection& effective, const StudioScene& scene) {
  built_ = true;
  choice_ = choice;
  shownFor_ = effective;
  // Deletion is deferred because the call can come from inside the frame: its delete button clears
  // the selection, which leads back here. Hiding it at once keeps the old frame from showing
  // meanwhile.
  if (frame_) {
    frame_->hide();
    frame_->deleteLater();
  }
  frame_ = nullptr;
  panel_ = nullptr;
  title_ = nullptr;
  InspectorHeader* header = nullptr;
  if (choice == Choice::layer) {
    const QUuid id = *effective.begin();
    const Layer* layer = scene.layerWithID(id);
    auto* title = new LayerTitle(
        [this, id] {
          // Looked up by ID on each call, since the `layer` pointer belongs to a scene copy that
          // does not outlive the rebuild.
          const std::optional<StudioScene> now = scene_();
          const Layer* l = now ? now->layerWithID(id) : nullptr;
          return l ? l->name : QString();
        },
        [this, id](const QString& name) {
          std::optional<StudioScene> now = scene_();
          Layer* l = now ? now->layerWithID(id) : nullptr;
          if (!l || l->name == name) return;
          l->name = name;
          write_(*now);
        });
    title_ = title;
    header = new InspectorHeader(layer->symbolName(), std::nullopt, title,
                                 new DeleteButton([this, id] { removeInspectedItem(id); }));
  } else if (choice == Choice::tallPlacement) {
    const auto count = static_cast<long long>(scene.selectedLayerIDs(effective).size());
    header = new InspectorHeader(gfx::symbol("rectangle.portrait"), localized("%lld öğe", count), nullptr, nullptr);
  }
  // The scene, group and selection inspectors, and the tall placement card, have no view yet.
  if (!header) return;
  frame_ = new InspectorFrame(header, this);
  if (choice == Choice::layer && panelMaker())
    if (QWidget* panel = panelMaker()(sw_, *effective.begin(), nullptr)) {
      panel_ = panel;
      frame_->addSection(panel);
    }
  // Tried only when the registered maker is absent or returned null, so a layer gets at most one
  // panel.
  if (choice == Choice::layer && !panel_)
    if (QWidget* panel = makeScreenLayerPanel(sw_, *effective.begin(), nullptr)) {
      panel_ = panel;
      frame_->addSection(panel);
    }
  // No layout manages the frame, so it is sized by hand here and again in resizeEvent().
  frame_->setGeometry(rect());
  frame_->show();
}

void InspectorColumn::removeInspectedItem(const QUuid& layerID) {
  std::optional<StudioScene> scene = scene_();
  if (!scene) return;
  scene->removeLayers({layerID}, true);
  write_(*scene);
  // The removed layer's ID would otherwise stay in the switcher's selection.
  sw_.setSelection({});
}

void InspectorColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (frame_) frame_->setGeometry(rect());
}

}  // namespace pellavo
