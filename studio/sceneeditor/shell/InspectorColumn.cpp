/*
 * Keeps one inspector on screen that matches what is selected. The switcher's and the scene list's
 * signals all end in sync(), which reads the scene through scene_, filters the selection and lets
 * choose() name the inspector. When the choice or its ids differ from what stands, rebuild() swaps
 * the view; otherwise refresh_, the closure the last rebuild left, updates it in place. Inspectors
 * are handed a binding made of scene_ and write_ rather than a scene.
 */
#include "studio/sceneeditor/shell/InspectorColumn.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/SceneInspectors.h"
#include "studio/sceneeditor/vertical/VerticalCards.h"
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QResizeEvent>

namespace pellavo {

LayerTitle* InspectorColumn::layerTitle() const { return layer_ ? layer_->title() : nullptr; }

InspectorColumn::InspectorColumn(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults,
                                 std::function<std::optional<StudioScene>()> scene,
                                 std::function<void(const StudioScene&)> write, QWidget* parent)
    : QWidget(parent),
      sw_(sw),
      data_(data),
      views_(views),
      defaults_(defaults),
      scene_(std::move(scene)),
      write_(std::move(write)) {
  setObjectName(QStringLiteral("inspectorColumn"));
  connect(&sw_, &Switcher::selectionChanged, this, &InspectorColumn::sync);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &InspectorColumn::sync);
  connect(&sw_, &Switcher::editVerticalChanged, this, &InspectorColumn::sync);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &InspectorColumn::sync);
  sync();
}

// Ids that name nothing in this scene, such as a layer just deleted, drop out, so counts and
// comparisons rest on what exists.
Selection InspectorColumn::effectiveSelection(const StudioScene& scene, const Selection& selection) {
  Selection out;
  for (const QUuid& id : selection)
    if (scene.layerWithID(id) || scene.groupWithID(id)) out.insert(id);
  return out;
}

// The order of the tests matters: a single layer wins before tall is looked at, so it gets the
// layer inspector in both layouts. Two selected ids of which one is gone count as one: if the
// other is a layer, the result is Choice::layer.
InspectorColumn::Choice InspectorColumn::choose(const StudioScene& scene, const Selection& selection, bool tall) {
  const Selection effective = effectiveSelection(scene, selection);
  if (effective.size() == 1 && scene.layerWithID(*effective.begin())) return Choice::layer;
  if (tall) return effective.isEmpty() ? Choice::tallScene : Choice::tallPlacement;
  if (effective.size() == 1) return Choice::group;
  if (effective.size() >= 2) return Choice::multiple;
  return Choice::scene;
}

void InspectorColumn::sync() {
  const std::optional<StudioScene> scene = scene_();
  // Without a scene the last view stays as it is, and built_ stays false if none was made yet.
  if (!scene) return;
  const Choice choice = choose(*scene, sw_.selection(), sw_.editVertical());
  const Selection effective = effectiveSelection(*scene, sw_.selection());
  // The filtered ids are compared, so a stale id coming or going rebuilds nothing.
  if (!built_ || choice != choice_ || effective != shownFor_) {
    rebuild(choice, effective, *scene);
    return;
  }
  if (refresh_) refresh_();
}

void InspectorColumn::rebuild(Choice choice, const Selection& effective, const StudioScene& scene) {
  built_ = true;
  choice_ = choice;
  shownFor_ = effective;
  if (view_) {
    view_->hide();
    // deleteLater() keeps the old view alive until the event loop runs again, as one of its own
    // handlers may still be on the stack.
    view_->deleteLater();
  }
  view_ = nullptr;
  frame_ = nullptr;
  layer_ = nullptr;
  // The old closure holds a raw pointer into the old view and must go with it.
  refresh_ = nullptr;
  const SceneBinding binding{scene_, write_};
  switch (choice) {
    case Choice::scene:
    case Choice::tallScene: {
      // Each background edit is one whole-scene write, like every inspector edit.
      BackgroundSection background;
      if (views_.backgroundEditor)
        background = views_.backgroundEditor(
            sw_,
            [this] {
              const std::optional<StudioScene> now = scene_();
              return now ? now->background : Background{};
            },
            [this](const Background& bg) {
              std::optional<StudioScene> now = scene_();
              // The scene is read afresh at each edit, so other changes made meanwhile are kept;
              // an equal background writes nothing.
              if (!now || now->background == bg) return;
              now->background = bg;
              write_(*now);
            });
      auto* inspector = new SceneInspector(binding, choice == Choice::tallScene, background.view, this);
      frame_ = inspector->frame();
      view_ = inspector;
      refresh_ = [inspector, again = background.refresh] {
        inspector->refresh();
        if (again) again();
      };
      break;
    }
    case Choice::group: {
      // choose() has already ruled out a layer, so the one id here names a group.
      auto* inspector = new GroupInspector(sw_, binding, *effective.begin(), this);
      frame_ = inspector->frame();
      view_ = inspector;
      refresh_ = [inspector] { inspector->refresh(); };
      break;
    }
    case Choice::multiple: {
      auto* inspector = new MultiInspector(sw_, binding, effective, this);
      frame_ = inspector->frame();
      view_ = inspector;
      refresh_ = [inspector] { inspector->refresh(); };
      break;
    }
    case Choice::tallPlacement: {
      const std::vector<QUuid> ids = scene.selectedLayerIDs(effective);
      auto* header = new InspectorHeader(gfx::symbol("rectangle.portrait"),
                                         localized("%lld öğe", static_cast<long long>(ids.size())), nullptr, nullptr);
      frame_ = new InspectorFrame(header, this);
      auto* card = new VerticalPlacementCard(binding, ids, &sw_);
      frame_->addSection(card);
      view_ = frame_;
      refresh_ = [card] { card->refresh(); };
      break;
    }
    case Choice::layer: {
      auto* inspector = new LayerInspector(sw_, data_, views_, defaults_, binding, *effective.begin(), this);
      layer_ = inspector;
      frame_ = inspector->frame();
      view_ = inspector;
      refresh_ = [inspector] { inspector->refresh(); };
      break;
    }
  }
  // No layout manages the view, so its size is set by hand here and again in resizeEvent().
  view_->setGeometry(rect());
  view_->show();
}

void InspectorColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (view_) view_->setGeometry(rect());
}

}  // namespace pellavo
