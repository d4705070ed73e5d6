#pragma once
// The editor's right column: one inspector chosen from the selection and the
// layout. One selected layer gets the layer inspector; otherwise the scene,
// group, selection or tall placement inspector.

#include "studio/sceneeditor/EditorViews.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "engine/model/StudioScene.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellavo {

class DataSources;
class Defaults;
class LayerInspector;
class Switcher;

class InspectorColumn : public QWidget {
  Q_OBJECT
 public:
  // What the column shows, in the order it is decided.
  enum class Choice { layer, tallPlacement, tallScene, group, multiple, scene };
  using BackgroundSection = EditorViews::BackgroundSection;

  // `views` give the kinds' layer editors, the background editor and the
  // screen and lens cards, and outlive the column.
  // The layer inspectors keep their editors' choices in `defaults`.
  InspectorColumn(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults,
                  std::function<std::optional<StudioScene>()> scene, std::function<void(const StudioScene&)> write,
                  QWidget* parent = nullptr);

  // The ids of the selection that name a layer or group of the edited scene.
  static Selection effectiveSelection(const StudioScene& scene, const Selection& selection);
  static Choice choose(const StudioScene& scene, const Selection& selection, bool tall);

  Choice choice() const { return choice_; }
  InspectorFrame* frame() const { return frame_; }
  LayerInspector* layerInspector() const { return layer_; }
  LayerTitle* layerTitle() const;
  // Chooses again and rebuilds when the choice or its item changed.
  void sync();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild(Choice choice, const Selection& effective, const StudioScene& scene);

  Switcher& sw_;
  DataSources& data_;
  const EditorViews& views_;
  Defaults& defaults_;
  std::function<std::optional<StudioScene>()> scene_;
  std::function<void(const StudioScene&)> write_;
  Choice choice_ = Choice::scene;
  Selection shownFor_;
  bool built_ = false;
  QPointer<QWidget> view_;
  std::function<void()> refresh_;
  QPointer<InspectorFrame> frame_;
  LayerInspector* layer_ = nullptr;  // while `view_` is it
};

}  // namespace pellavo
