#pragma once
// The inspector of one selected layer: its header (symbol, name, delete) over
// the column of sections its kind, source and the editor's layout call for.
// Every section edits the layer through one binding that replaces it in the
// edited scene; the inspector itself keeps no copy.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/sceneeditor/inspector/layer/LayerRules.h"
#include "studio/sceneeditor/vertical/VerticalCards.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo {

class BackdropEditor;
class ContentEditor;
class DataSources;
class Defaults;
class FilterPicker;
class InspectorFrame;
class LayerTitle;
class LensPicker;
class LookEditor;
class MotionEditor;
class SimplePlacementCard;
class Switcher;
struct EditorViews;

class LayerInspector : public QWidget {
  Q_OBJECT
 public:
  // `views` give the screen, lens and kinds' cards, and outlive the inspector.
  // The motion editor keeps its choices in `defaults`.
  LayerInspector(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults, SceneBinding scene,
                 QUuid id, QWidget* parent = nullptr);

  // The layer with the inspector's id, or the placeholder (fresh id, empty name).
  ValueBinding<Layer> layerBinding() const;
  // Deletes the layer, locked or not, and clears the selection.
  void removeInspectedItem();
  // Reads the scene again: rebuilds the column when the kind, the screen prefix
  // or the layout changed, otherwise brings every section up to date.
  void refresh();

  const QUuid& id() const { return id_; }
  InspectorFrame* frame() const { return frame_; }
  LayerTitle* title() const { return title_; }
  const std::vector<LayerSection>& sections() const { return shown_; }
  // The section widget of a kind; null when it is not shown.
  QWidget* section(LayerSection which) const;
  ContentEditor* content() const { return content_; }
  BackdropEditor* backdrop() const { return backdrop_; }
  LensPicker* lens() const { return lens_; }
  FilterPicker* filter() const { return filter_; }
  SimplePlacementCard* placement() const { return placement_; }
  MotionEditor* motion() const { return motion_; }
  LookEditor* look() const { return look_; }

 private:
  QString columnKey() const;
  void build();

  Switcher& sw_;
  DataSources& data_;
  const EditorViews& views_;
  Defaults& defaults_;
  SceneBinding scene_;
  QUuid id_;
  Layer placeholder_;
  InspectorFrame* frame_ = nullptr;
  LayerTitle* title_ = nullptr;
  QString key_;
  std::vector<LayerSection> shown_;
  std::vector<std::pair<LayerSection, QPointer<QWidget>>> widgets_;
  std::vector<std::function<void()>> refreshers_;
  ContentEditor* content_ = nullptr;
  BackdropEditor* backdrop_ = nullptr;
  LensPicker* lens_ = nullptr;
  FilterPicker* filter_ = nullptr;
  SimplePlacementCard* placement_ = nullptr;
  MotionEditor* motion_ = nullptr;
  LookEditor* look_ = nullptr;
};

}  // namespace pellavo
