/*
 * Shows one layer of the edited scene as a column of editing sections and writes their edits back.
 * The layer is looked up by id on each read, so the scene stays the single source and a section's
 * edit replaces the layer inside a fresh copy of it. build() makes a widget for each section that
 * layerSections() names and stores a closure that refreshes it. refresh() compares columnKey()
 * with the key of the last build, then either builds again or runs those closures.
 */
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"

#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/inspector/layer/BackdropEditor.h"
#include "studio/sceneeditor/inspector/layer/ContentEditor.h"
#include "studio/sceneeditor/inspector/layer/FilterPicker.h"
#include "studio/sceneeditor/inspector/layer/LensPicker.h"
#include "studio/sceneeditor/inspector/layer/LookEditor.h"
#include "studio/sceneeditor/inspector/layer/PlacementCard.h"
#include "studio/sceneeditor/motion/MotionEditor.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"

#include <QVBoxLayout>

namespace pellavo {

// The order matters: placeholder_ must be set before the first layerBinding().get(), which falls
// back to it when the id is not in the scene, and frame_ must exist before build(), which adds the
// sections to it.
LayerInspector::LayerInspector(Switcher& sw, DataSources& data, const EditorViews& views, Defaults& defaults,
                               SceneBinding scene, QUuid id, QWidget* parent)
    : QWidget(parent), sw_(sw), data_(data), views_(views), defaults_(defaults), scene_(std::move(scene)), id_(id) {
  setObjectName(QStringLiteral("layerInspector"));
  placeholder_ = Layer::make(QUuid::createUuid(), QString(), LayerKind(LayerKind::Shape{}), NRect{0, 0, 0, 0});
  const Layer shown = layerBinding().get();
  title_ = new LayerTitle([this] { return layerBinding().get().name; },
                          [this](const QString& name) {
                            // Read afresh when the name is committed, so the write carries the
                            // layer's current state and changes nothing but the name.
                            Layer l = layerBinding().get();
                            if (l.name == name) return;
                            l.name = name;
                            layerBinding().set(l);
                          });
  auto* header = new InspectorHeader(shown.symbolName(), std::nullopt, title_,
                                     new DeleteButton([this] { removeInspectedItem(); }));
  frame_ = new InspectorFrame(header, this);
  frame_->setFont(gfx::uiFont(12));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);
  build();
}

// Both closures capture this, so a binding must not be used after the inspector is gone. Each call
// fetches the scene again, which lets sections keep the binding while the scene changes under
// them.
ValueBinding<Layer> LayerInspector::layerBinding() const {
  ValueBinding<Layer> binding;
  // The layer pointer points into the local scene copy, so the layer is returned by value; a
  // pointer or reference would dangle.
  binding.get = [this] {
    const std::optional<StudioScene> scene = scene_.get();
    const Layer* layer = scene ? scene->layerWithID(id_) : nullptr;
    return layer ? *layer : placeholder_;
  };
  binding.set = [this](const Layer& value) {
    std::optional<StudioScene> scene = scene_.get();
    Layer* layer = scene ? scene->layerWithID(id_) : nullptr;
    // A layer deleted meanwhile is not brought back by a late edit, and an unchanged value causes
    // no write to the scene.
    if (!layer || *layer == value) return;
    *layer = value;
    scene_.set(*scene);
  };
  return binding;
}

// The selection is cleared even if the layer has already left the scene, so it cannot go on naming
// a missing layer.
void LayerInspector::removeInspectedItem() {
  if (std::optional<StudioScene> scene = scene_.get(); scene && scene->layerWithID(id_)) {
    scene->removeLayers({id_}, true);
    scene_.set(*scene);
  }
  sw_.setSelection({});
}

// Joins the inputs that layerSections() branches on. A screen source in the wide layout whose kind
// has index 2 gives "2|1|0"; going to the vertical layout gives "2|1|1" and so a rebuild. A switch
// between two sources without the "screen:" prefix leaves the key alone and keeps the widgets.
QString LayerInspector::columnKey() const {
  const Layer l = layerBinding().get();
  const auto source = l.sourceID();
  return QStringLiteral("%1|%2|%3")
      .arg(int(l.kind.value.index()))
      .arg(source && source->startsWith(QLatin1String("screen:")))
      .arg(sw_.editVertical());
}

// The stored pointers are QPointers, so a widget destroyed elsewhere reads as null here. A section
// listed in shown_ can also have no entry, when build() got no widget for it.
QWidget* LayerInspector::section(LayerSection which) const {
  for (const auto& [kind, widget] : widgets_)
    if (kind == which) return widget;
  return nullptr;
}

void LayerInspector::build() {
  key_ = columnKey();
  for (auto& [kind, widget] : widgets_)
    if (widget) {
      // Deletion waits for the event loop because a rebuild can start inside a signal of one of
      // these widgets; hiding it at once keeps the old section from showing beside the new one.
      widget->hide();
      widget->deleteLater();
    }
  widgets_.clear();
  // The closures hold raw pointers to the old widgets, so they must go together with them, before
  // the deferred deletion runs.
  refreshers_.clear();
  content_ = nullptr;
  backdrop_ = nullptr;
  lens_ = nullptr;
  filter_ = nullptr;
  placement_ = nullptr;
  motion_ = nullptr;
  look_ = nullptr;
  const Layer layer = layerBinding().get();
  shown_ = layerSections(layer, sw_.editVertical());
  const ValueBinding<Layer> binding = layerBinding();
  EditorServices& services = sw_.editorServices();
  for (LayerSection s : shown_) {
    QWidget* widget = nullptr;
    switch (s) {
      case LayerSection::verticalPlacement: {
        auto* card = new VerticalPlacementCard(scene_, {id_}, &sw_);
        refreshers_.push_back([card] { card->refresh(); });
        widget = card;
        break;
      }
      case LayerSection::content:
        content_ = new ContentEditor(sw_, data_, defaults_, views_, binding, false);
        refreshers_.push_back([c = content_] { c->refresh(); });
        widget = content_;
        break;
      case LayerSection::backdrop:
        backdrop_ = new BackdropEditor(binding, backdropModes(), matteQualities(), *services.matte);
        refreshers_.push_back([b = backdrop_] { b->refresh(); });
        widget = backdrop_;
        break;
      case LayerSection::lens:
        lens_ = new LensPicker(sw_, binding, services, views_.lenses);
        refreshers_.push_back([l = lens_] { l->refresh(); });
        widget = lens_;
        break;
      case LayerSection::selfShare:
        widget = views_.screens->cards(layer.sourceID().value_or(QString()), nullptr);
        if (widget) widget->setObjectName(QStringLiteral("screenCards"));
        break;
      case LayerSection::filter:
        filter_ = new FilterPicker(binding, services, sw_.frames());
        refreshers_.push_back([f = filter_] { f->refresh(); });
        widget = filter_;
        break;
      case LayerSection::placement:
        // Passes a lookup instead of a size, since the source may have no picture yet; the answer
        // stays empty until a frame with a buffer has arrived.
        placement_ = new SimplePlacementCard(binding, 0.04, 0.06, [&frames = sw_.frames()](const QString& source) -> std::optional<QSize> {
          const auto frame = frames.latest(source);
          if (!frame || !frame->buffer) return std::nullopt;
          return QSize(frame->buffer->width(), frame->buffer->height());
        }, &sw_);
        refreshers_.push_back([p = placement_] { p->refresh(); });
        widget = placement_;
        break;
      case LayerSection::motion:
        // Made for this layer's id: another layer gets a fresh editor with its own state.
        motion_ = new MotionEditor(sw_, binding, defaults_);
        refreshers_.push_back([m = motion_] { m->refresh(); });
        widget = motion_;
        break;
      case LayerSection::look:
        look_ = new LookEditor(sw_, binding);
        refreshers_.push_back([l = look_] { l->refresh(); });
        widget = look_;
        break;
    }
    // The screen cards come from views_ and may be null; such a section gets neither a place in
    // the frame nor an entry in widgets_.
    if (!widget) continue;
    frame_->addSection(widget);
    widgets_.emplace_back(s, widget);
  }
}

// The closures do not run after a rebuild, so a new section has to show its first state from its
// own constructor, as LensPicker does by calling refresh() there.
void LayerInspector::refresh() {
  if (title_) title_->refresh();
  if (columnKey() != key_) {
    build();
    return;
  }
  for (const auto& again : refreshers_) again();
}

}  // namespace pellavo
