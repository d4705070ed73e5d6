/*
 * Shows the edited scene and turns mouse input into edits of it. A press picks one mode (pan,
 * handle, layer or background), moves act by that mode and the release resets it. The drag rules
 * are canvasrules functions that change a copy of the scene, which is written back when they
 * report a change. Signals from the switcher, its scene list and Navigation lead to one relayout
 * of the picture, the in-place text editor and the overlay. Mouse positions are area points;
 * canvasOrigin turns them into canvas points and canvasSize turns those into the fractions a frame
 * uses.
 */
#include "studio/sceneeditor/canvas/EditorCanvas.h"

#include "platform/MediaClock.h"
#include "studio/sceneeditor/canvas/InlineTextEditor.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "studio/layers/ItemMenu.h"
#include "engine/livedata/DataSources.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

namespace {

// Draws the canvas' overlays above the engine picture; takes no pointer events.
class CanvasOverlay : public QWidget {
 public:
  explicit CanvasOverlay(EditorCanvas* canvas) : QWidget(canvas), canvas_(canvas) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    canvas_->paintOverlay(p);
  }

 private:
  EditorCanvas* canvas_;
};

// The y axis points down, so a positive angle turns clockwise on screen: (1, 0) by 90 degrees
// gives (0, 1). Callers pass the negative rotation to bring a pointer position into the upright
// frame of a turned box.
QPointF rotated(QPointF v, double degrees) {
  const double r = degrees * M_PI / 180;
  return {v.x() * std::cos(r) - v.y() * std::sin(r), v.x() * std::sin(r) + v.y() * std::cos(r)};
}

}  // namespace

EditorCanvas::EditorCanvas(Switcher& sw, const DataSources& data, Binding scene, QWidget* parent,
                           const ContentServices* content)
    : QWidget(parent),
      sw_(sw),
      scene_(std::move(scene)),
      data_(data),
      frames_(sw.frames()),
      content_(content) {
  setObjectName(QStringLiteral("editorCanvas"));
  setMouseTracking(true);
  // The press decides about the focus itself: a press on the layer being
  // edited in place must leave the text view focused.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  frame_ = new FrameView(this, frames_);
  frame_->setObjectName(QStringLiteral("editorPicture"));
  frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  frame_->setKeepsLast(false);
  overlay_ = new CanvasOverlay(this);
  placeholderTimer_.setInterval(int(kPlaceholderPeriod * 1000));
  connect(&placeholderTimer_, &QTimer::timeout, this, &EditorCanvas::checkPlaceholders);
  // Shared by the signals that can move the canvas or change what lies on it. Nothing is laid out
  // in the constructor itself; the show and resize events do that first.
  auto relayout = [this] {
    place();
    syncEditor();
    overlay_->update();
  };
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, relayout);
  for (auto signal : {&Switcher::selectionChanged, &Switcher::hoveredLayerIDChanged, &Switcher::editVerticalChanged,
                      &Switcher::editingSceneIDChanged})
    connect(&sw_, signal, this, relayout);
  connect(&sw_.program(), &ProgramPreview::outputResolutionChanged, this, relayout);
  for (auto signal : {&Navigation::canvasZoomChanged, &Navigation::canvasPanChanged,
                      &Navigation::inlineTextLayerIDChanged})
    connect(&Navigation::of(sw_), signal, this, relayout);
  connect(&Navigation::of(sw_), &Navigation::spacePanningChanged, this,
          [this] { updateCursor(mapFromGlobal(QCursor::pos())); });
}

EditorCanvas::~EditorCanvas() = default;

bool EditorCanvas::tall() const { return sw_.editVertical(); }

QSizeF EditorCanvas::fittedSize() const { return canvasrules::fittedSize(size(), tall()); }

QSizeF EditorCanvas::canvasSize() const { return fittedSize() * Navigation::of(sw_).canvasZoom(); }

// Zoom grows the canvas around the fitted centre, and the pan shifts it from there. A 960 × 540
// canvas centred at (520, 332) without a pan starts at (40, 62).
QPointF EditorCanvas::canvasOrigin() const {
  const QPointF centre = canvasrules::fitCenter(size()) + QPointF(Navigation::of(sw_).canvasPan().width(), Navigation::of(sw_).canvasPan().height());
  const QSizeF c = canvasSize();
  return centre - QPointF(c.width() / 2, c.height() / 2);
}

// The area and its centre are published in window coordinates, so a move needs this as much as a
// resize. They are written without a signal; canvasBase is compared first, so its signal goes out
// only when the fitted size has changed.
void EditorCanvas::publishGeometry() {
  if (!window()) return;
  const QPointF origin = mapTo(window(), QPoint(0, 0));
  Navigation::of(sw_).canvasAreaRect = QRectF(origin, QSizeF(size()));
  Navigation::of(sw_).canvasFitCenter = origin + canvasrules::fitCenter(size());
  const QSizeF fitted = fittedSize();
  if (Navigation::of(sw_).canvasBase == fitted) return;
  Navigation::of(sw_).canvasBase = fitted;
  // What "100 %" means follows the fitted size, so the shown zoom changes with it.
  emit Navigation::of(sw_).canvasBaseChanged();
}

std::optional<StudioScene> EditorCanvas::scene() const { return scene_.get ? scene_.get() : std::nullopt; }

void EditorCanvas::write(const StudioScene& scene) {
  if (scene_.set) scene_.set(scene);
}

// The picture covers just the canvas and is clipped to its rounded corners, while the overlay
// spans the whole area. The raising order matters: the overlay lies above the picture, and the
// text editor above the overlay.
void EditorCanvas::place() {
  const QRectF c = canvasRect();
  frame_->setSourceID(tall() ? sourceid::editVertical : sourceid::edit);
  frame_->setGeometry(c.toAlignedRect());
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(QPointF(0, 0), frame_->size()), 12, 12);
  frame_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  overlay_->setGeometry(rect());
  overlay_->raise();
  if (editor_) editor_->raise();
}

// Brings the in-place editor in line with Navigation's layer id: none for a missing or non-text
// layer, a new one when the id has moved to another layer, otherwise the same one with fresh style
// and geometry. The editor's own end callback can lead here, so the editor is hidden at once but
// deleted later, when its code is no longer running.
void EditorCanvas::syncEditor() {
  const std::optional<StudioScene> s = scene();
  const std::optional<QUuid> id = Navigation::of(sw_).inlineTextLayerID();
  const Layer* layer = s && id ? s->layerWithID(*id) : nullptr;
  const auto* text = layer ? layer->kind.as<LayerKind::Text>() : nullptr;
  if (!text) {
    if (editor_) {
      editor_->hide();
      editor_->deleteLater();
    }
    editor_ = nullptr;
    editorLayer_.reset();
    return;
  }
  if (editor_ && editorLayer_ != *id) {
    editor_->hide();
    editor_->deleteLater();
    editor_ = nullptr;
  }
  if (!editor_) {
    const QUuid layerID = *id;
    InlineTextEditor::Binding binding;
    // Both closures look the layer up by id on each call, since a pointer into a scene copy would
    // be stale by then. A layer that is gone or no longer text reads as empty and ignores writes.
    binding.get = [this, layerID] {
      const std::optional<StudioScene> now = scene();
      const Layer* l = now ? now->layerWithID(layerID) : nullptr;
      const auto* t = l ? l->kind.as<LayerKind::Text>() : nullptr;
      return t ? t->text : QString();
    };
    binding.set = [this, layerID](const QString& value) {
      std::optional<StudioScene> now = scene();
      Layer* l = now ? now->layerWithID(layerID) : nullptr;
      auto* t = l ? l->kind.as<LayerKind::Text>() : nullptr;
      if (!t || t->text == value) return;
      t->text = value;
      write(*now);
    };
    Switcher* sw = &sw_;
    editor_ = new InlineTextEditor(std::move(binding), [sw] { Navigation::of(*sw).setInlineTextLayerID(std::nullopt); }, this);
    editorLayer_ = layerID;
    editor_->update(text->style, layer->frame, canvasSize(), canvasOrigin());
    editor_->show();
    editor_->raise();
    return;
  }
  editor_->update(text->style, layer->frame, canvasSize(), canvasOrigin());
}

// --- Content of layers.

bool EditorCanvas::hasLiveContent(const Layer& layer) const {
  // A layer with a source is live while its newest frame has a buffer and is younger than
  // FrameView's maximum age; a source that stopped therefore loses its content after that time.
  if (const auto id = layer.sourceID()) {
    const auto frame = frames_.latest(*id);
    return frame && frame->buffer && MediaClock::now() - frame->time < FrameView::kMaximumAge;
  }
  if (const auto* list = layer.kind.as<LayerKind::List>())
    return data_.arrays().value(list->list.source, 0) > 0;
  if (const auto* metric = layer.kind.as<LayerKind::Metric>())
    return data_.values().contains(metric->metric.path);
  if (layer.kind.is<LayerKind::Chat>()) return content_ && content_->chat && content_->chat();
  if (layer.kind.is<LayerKind::Caption>()) return content_ && content_->captions && content_->captions();
  return true;
}

// Frames grow old without a signal, so a timer calls this. Comparing the sets keeps the overlay
// from repainting unless a layer gained or lost its placeholder.
void EditorCanvas::checkPlaceholders() {
  QSet<QUuid> missing;
  if (const auto s = scene())
    for (const Layer& l : s->layers)
      if (s->isLayerShown(l) && !hasLiveContent(l)) missing.insert(l.id);
  if (missing == placeholders_) return;
  placeholders_ = missing;
  overlay_->update();
}

// --- Selection box and hits.

std::optional<SelectionBox> EditorCanvas::selectionBox() const {
  const std::optional<StudioScene> s = scene();
  if (!s) return std::nullopt;
  const Selection& selection = sw_.selection();
  SelectionBox box;
  box.size = canvasSize();
  // A single id may also be a group's; it then finds no layer and falls through to the box around
  // the members. A hidden layer falls through as well, and shownBounds gives no box for it.
  if (selection.size() == 1) {
    const Layer* l = s->layerWithID(*selection.begin());
    if (l && s->isLayerShown(*l)) {
      box.frame = l->frame;
      box.locked = s->isLayerLocked(*l) || Navigation::of(sw_).inlineTextLayerID() == l->id;
      box.proportional = l->kind.textStyle() || l->isScreenCapture() || l->isCircle();
      box.widthHandles = !tall() && l->kind.is<LayerKind::Text>();
      box.info = l->kind.textStyle() ? canvasrules::pointLabel(*l->kind.textStyle())
                                     : canvasrules::pixelLabel(l->frame, tall());
      return box;
    }
  }
  if (selection.isEmpty()) return std::nullopt;
  const std::optional<NRect> bounds = canvasrules::shownBounds(*s, selection);
  if (!bounds) return std::nullopt;
  box.frame = *bounds;
  for (const QUuid& id : s->selectedLayerIDs(selection))
    if (const Layer* l = s->layerWithID(id); l && s->isLayerLocked(*l)) box.locked = true;
  box.proportional = true;
  box.info = canvasrules::pixelLabel(*bounds, tall());
  return box;
}

// The box around a group or several layers is upright, so only a single shown layer brings a
// rotation of its own.
double EditorCanvas::selectionBoxRotation() const {
  const std::optional<StudioScene> s = scene();
  if (!s || sw_.selection().size() != 1) return 0;
  const Layer* l = s->layerWithID(*sw_.selection().begin());
  return l && s->isLayerShown(*l) ? l->rotation.value_or(0) : 0;
}

std::optional<QUuid> EditorCanvas::layerAt(QPointF areaPoint) const {
  const std::optional<StudioScene> s = scene();
  if (!s) return std::nullopt;
  const QSizeF c = canvasSize();
  const QPointF q = toCanvas(areaPoint);
  // Later layers win over earlier ones, so the walk starts at the end. The point is turned back
  // around the layer's centre and tested against the upright rect, whose sides count as at least 4
  // points so that a very thin layer can still be hit.
  for (auto it = s->layers.rbegin(); it != s->layers.rend(); ++it) {
    const Layer& l = *it;
    if (!s->isLayerShown(l)) continue;
    const QRectF r(l.frame.x * c.width(), l.frame.y * c.height(), std::max(4.0, l.frame.w * c.width()),
                   std::max(4.0, l.frame.h * c.height()));
    const QPointF local = rotated(q - r.center(), -l.rotation.value_or(0)) + r.center();
    if (r.contains(local)) return l.id;
  }
  return std::nullopt;
}

// --- Selection box motions.

namespace {
// Maps the two axes to 0 to 8: (-1, -1) gives 0, (0, 0) gives 4 and (1, 1) gives 8.
int easeIndex(SelectionBox::H h) { return (h.x + 1) * 3 + (h.y + 1); }
}  // namespace

double EditorCanvas::handleActivity(SelectionBox::H h) const { return handleEase_[size_t(easeIndex(h))].value; }

// Starts an ease only where the target has changed, so frequent calls don't restart one that is
// running. During a resize the handles all count as active, not just the one held.
void EditorCanvas::followBoxState() {
  // A handle's active state eases over 0.12 s; the info tag fades.
  static constexpr Motion kHandleEase{Motion::Kind::easeOut, 0, 0, 0.12};
  auto follow = [this](Eased& e, double target, const QByteArray& key, const Motion& motion) {
    if (e.target == target) return;
    e.target = target;
    animate(this, key, e.value, target, motion, [this, &e](const QVariant& v) {
      e.value = v.toDouble();
      overlay_->update();
    });
  };
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) {
      const SelectionBox::H h{x, y};
      const bool active = resizing_ || (hoveredHandle_ && *hoveredHandle_ == h);
      follow(handleEase_[size_t(easeIndex(h))], active ? 1 : 0, "handle" + QByteArray::number(easeIndex(h)),
             kHandleEase);
    }
  follow(infoEase_, resizing_ ? 1 : 0, "infoTag", StudioMotion::quick);
}

// --- Pointer.

void EditorCanvas::mousePressEvent(QMouseEvent* event) { press(event, false); }

void EditorCanvas::mouseDoubleClickEvent(QMouseEvent* event) { press(event, true); }

// The order sets the priority: panning first, then the handles, so that one lying over a layer can
// be grabbed, then the layer that was hit, and the background last. Moves are measured from
// pressPoint_ until the release.
void EditorCanvas::press(QMouseEvent* event, bool doubleClick) {
  if (event->button() != Qt::LeftButton) return;
  pressPoint_ = event->position();
  resizing_ = false;
  if (Navigation::of(sw_).spacePanning()) {
    mode_ = Mode::pan;
    panStart_ = Navigation::of(sw_).canvasPan();
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (const auto box = selectionBox()) {
    const QPointF centre = box->rect().center();
    const QPointF local = rotated(toCanvas(pressPoint_) - centre, -selectionBoxRotation()) + centre;
    if (const auto h = box->handleAt(local)) {
      mode_ = Mode::handle;
      handle_ = *h;
      return;
    }
  }
  const std::optional<StudioScene> s = scene();
  const std::optional<QUuid> hit = layerAt(pressPoint_);
  if (s && hit) {
    mode_ = Mode::layer;
    pressedLayer_ = *hit;
    pressing_ = true;
    pressLayer(*s->layerWithID(*hit), event->modifiers(), doubleClick);
    return;
  }
  mode_ = Mode::background;
  pressBackground(event->modifiers());
}

// A double click follows an ordinary press, which has already selected the layer or its group.
// wasSelected is read before the selection changes: a double click that merely enters a group
// finds the layer not yet selected by itself, so a picture isn't toggled. A text layer opens its
// editor without that condition.
void EditorCanvas::pressLayer(const Layer& layer, Qt::KeyboardModifiers modifiers, bool doubleClick) {
  const std::optional<StudioScene> s = scene();
  if (!s) return;
  const bool command = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const QUuid target = canvasrules::clickTarget(*s, sw_.selection(), layer, command, doubleClick);
  const bool wasSelected = sw_.selection().contains(target);
  const bool text = layer.kind.is<LayerKind::Text>();
  // A press on the layer being edited leaves the editor and the focus alone. A double click on a
  // text layer doesn't take the focus for the canvas, as the editor is about to open.
  if (Navigation::of(sw_).inlineTextLayerID() != layer.id) {
    endTextEditing(this);
    if (!(doubleClick && target == layer.id && text)) setFocus(Qt::MouseFocusReason);
  }
  sw_.setSelection(canvasrules::pressSelection(*s, sw_.selection(), layer, target, shift));
  if (shift || !doubleClick || target != layer.id || tall()) return;
  if (text) {
    sw_.setSelection({layer.id});
    Navigation::of(sw_).setInlineTextLayerID(layer.id);
  } else if ((layer.kind.is<LayerKind::Source>() || layer.kind.is<LayerKind::Image>()) && wasSelected) {
    toggleFullFrame(layer);
  }
}

void EditorCanvas::toggleFullFrame(const Layer& layer) {
  std::optional<StudioScene> s = scene();
  const Layer* now = s ? s->layerWithID(layer.id) : nullptr;
  if (!now) return;
  // Where the toggle ends: a captured screen keeps its picture's shape around the new centre.
  Layer end = *now;
  end.frame = canvasrules::fullFrameToggle(end);
  if (end.isScreenCapture()) {
    std::optional<QSize> picture;
    if (const auto frame = frames_.latest(*end.sourceID()); frame && frame->buffer)
      picture = QSize(frame->buffer->width(), frame->buffer->height());
    (void)end.fitScreenAspect(picture);
  }
  const NRect from = now->frame;
  const NRect to = end.frame;
  const QUuid id = layer.id;
  // The layer glides there; each step is an edit like a drag's.
  animate(this, "fullFrame", 0.0, 1.0, StudioMotion::snappy, [this, id, from, to](const QVariant& v) {
    const double t = v.toDouble();
    // Each step reads the scene afresh, so other edits made during the glide are kept, and a step
    // finds nothing to do once the layer is gone. Halfway from the 60 % frame to the full canvas
    // the frame is {0.1, 0.1, 0.8, 0.8}.
    std::optional<StudioScene> next = scene();
    Layer* l = next ? next->layerWithID(id) : nullptr;
    if (!l) return;
    l->frame = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.w + (to.w - from.w) * t,
                from.h + (to.h - from.h) * t};
    write(*next);
  });
}

void EditorCanvas::pressBackground(Qt::KeyboardModifiers modifiers) {
  pressing_ = true;
  endTextEditing(this);
  setFocus(Qt::MouseFocusReason);
  // Shift keeps the present selection as the base the marquee adds to; without it the base is
  // empty and the press clears the selection.
  marqueeBase_ = (modifiers & Qt::ShiftModifier) ? sw_.selection() : Selection{};
  if (marqueeBase_.isEmpty()) sw_.setSelection({});
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const QPointF delta = at - pressPoint_;
  switch (mode_) {
    case Mode::none:
      hover(at);
      return;
    case Mode::pan: {
      const QSizeF next = *panStart_ + QSizeF(delta.x(), delta.y());
      if (next != Navigation::of(sw_).canvasPan()) Navigation::of(sw_).setCanvasPan(next);
      return;
    }
    case Mode::handle:
      dragHandle(delta);
      return;
    case Mode::layer: {
      // Less than 2 points of movement is still a click. moveSelection fills startFrames, so once
      // a drag runs the test no longer applies and the layers can go back to where they started.
      if (!drag_.startFrames && std::hypot(delta.x(), delta.y()) < 2) return;
      std::optional<StudioScene> s = scene();
      if (!s) return;
      const Layer* pressed = s->layerWithID(pressedLayer_);
      // A shift press may just have deselected this layer. A locked one holds the drag back even
      // when other selected layers are free.
      if (!pressed || !canvasrules::isSelected(*s, sw_.selection(), pressedLayer_) || s->isLayerLocked(*pressed))
        return;
      if (canvasrules::moveSelection(*s, sw_.selection(), drag_, delta, canvasSize(), tall())) write(*s);
      overlay_->update();
      return;
    }
    case Mode::background: {
      if (std::hypot(delta.x(), delta.y()) < 3) return;
      const QPointF o = canvasOrigin();
      const QRectF m(QPointF(std::min(at.x(), pressPoint_.x()) - o.x(), std::min(at.y(), pressPoint_.y()) - o.y()),
                     QSizeF(std::abs(delta.x()), std::abs(delta.y())));
      // marquee_ is in canvas points, but the hit test needs fractions: on a 960 × 540 canvas a
      // marquee at (96, 54) of 192 × 108 becomes {0.1, 0.1, 0.2, 0.2}.
      marquee_ = m;
      const QSizeF c = canvasSize();
      const NRect r{m.x() / c.width(), m.y() / c.height(), m.width() / c.width(), m.height() / c.height()};
      // Built from the base again on each move, so a layer the marquee no longer touches drops
      // out.
      if (const auto s = scene()) sw_.setSelection(marqueeBase_ | canvasrules::marqueeHits(*s, r));
      overlay_->update();
      return;
    }
  }
}

// The delta is turned into the box's own directions: for a layer turned by 90 degrees, pulling its
// right handle down the screen makes it wider. A single shown layer follows resizeLayer's rules
// for its kind, while a group or several layers scale as one box.
void EditorCanvas::dragHandle(QPointF delta) {
  const QPointF local = rotated(delta, -selectionBoxRotation());
  if (!resizing_ && std::hypot(local.x(), local.y()) < 1) return;
  resizing_ = true;
  followBoxState();
  std::optional<StudioScene> s = scene();
  const auto box = selectionBox();
  if (!s || !box) return;
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  bool changed = false;
  const Selection& selection = sw_.selection();
  const Layer* single = selection.size() == 1 ? s->layerWithID(*selection.begin()) : nullptr;
  if (single && s->isLayerShown(*single))
    changed = canvasrules::resizeLayer(*s, single->id, drag_, handle_.x, handle_.y, shift, local, canvasSize(), tall());
  else
    changed = canvasrules::resizeSelection(*s, s->selectedLayerIDs(selection), drag_, handle_.x, handle_.y, local,
                                           canvasSize(), tall());
  if (changed) write(*s);
  overlay_->update();
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  switch (mode_) {
    case Mode::layer:
      pressing_ = false;
      drag_.end();
      break;
    case Mode::handle:
      resizing_ = false;
      drag_.end();
      break;
    case Mode::background:
      pressing_ = false;
      marquee_.reset();
      break;
    case Mode::pan:
      panStart_.reset();
      break;
    case Mode::none:
      break;
  }
  // This must come before updateCursor, which returns early while a handle is held. The drag has
  // ended above, so the next one captures new start frames.
  mode_ = Mode::none;
  followBoxState();
  updateCursor(event->position());
  overlay_->update();
}

void EditorCanvas::hover(QPointF areaPoint) {
  updateCursor(areaPoint);
  std::optional<SelectionBox::H> handle;
  if (const auto box = selectionBox()) {
    const QPointF centre = box->rect().center();
    handle = box->handleAt(rotated(toCanvas(areaPoint) - centre, -selectionBoxRotation()) + centre);
  }
  if (handle != hoveredHandle_) {
    hoveredHandle_ = handle;
    followBoxState();
    overlay_->update();
  }
  setHoverTarget(layerAt(areaPoint));
}

// The switcher's hover names what a plain click would pick, so a member of a group that isn't
// entered hovers as the whole group.
void EditorCanvas::setHoverTarget(std::optional<QUuid> layer) {
  if (layer == hoverLayer_) return;
  const std::optional<StudioScene> s = scene();
  auto targetOf = [&](const QUuid& id) -> std::optional<QUuid> {
    const Layer* l = s ? s->layerWithID(id) : nullptr;
    if (!l) return std::nullopt;
    return canvasrules::clickTarget(*s, sw_.selection(), *l, false, false);
  };
  // Leaving clears the hover only when it still names what was left.
  if (hoverLayer_) {
    const auto left = targetOf(*hoverLayer_);
    if (sw_.hoveredLayerID() == left) sw_.setHoveredLayerID(std::nullopt);
  }
  hoverLayer_ = layer;
  if (layer) sw_.setHoveredLayerID(targetOf(*layer));
}

void EditorCanvas::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (mode_ != Mode::none) return;
  setHoverTarget(std::nullopt);
  if (hoveredHandle_) {
    hoveredHandle_.reset();
    followBoxState();
    overlay_->update();
  }
}

void EditorCanvas::updateCursor(QPointF areaPoint) {
  if (Navigation::of(sw_).spacePanning()) {
    setCursor(panStart_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    return;
  }
  if (mode_ == Mode::handle) return;
  const auto box = selectionBox();
  if (box) {
    const double turn = selectionBoxRotation();
    const QPointF centre = box->rect().center();
    if (const auto h = box->handleAt(rotated(toCanvas(areaPoint) - centre, -turn) + centre)) {
      // The handle's direction turned with the layer, to the nearest of the four resize cursors.
      const double angle = std::atan2(double(h->y), double(h->x)) * 180 / M_PI + turn;
      // Opposite directions share a cursor, so the 45-degree step is reduced to 0 to 3, and the
      // mask handles negative steps too. The left handle at 180 degrees gives 4 & 3 = 0,
      // horizontal; the top one at -90 gives -2 & 3 = 2, vertical.
      const int step = int(std::lround(angle / 45.0)) & 3;
      static constexpr Qt::CursorShape kShapes[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                    Qt::SizeBDiagCursor};
      setCursor(kShapes[step]);
      return;
    }
  }
  unsetCursor();
}

void EditorCanvas::contextMenuEvent(QContextMenuEvent* event) {
  const std::optional<StudioScene> s = scene();
  const std::optional<QUuid> hit = layerAt(event->pos());
  if (!s || !hit) return;
  const Layer* l = s->layerWithID(*hit);
  // A hit inside the selection opens the menu for the whole selection, any other hit for what a
  // click would pick; the selection itself isn't changed here.
  const QSet<QUuid> targets = canvasrules::isSelected(*s, sw_.selection(), *hit)
                                  ? sw_.selection()
                                  : QSet<QUuid>{canvasrules::clickTarget(*s, sw_.selection(), *l, false, false)};
  if (menu_) menu_->deleteLater();
  QMenu* menu = makeItemMenu(sw_, targets, this);
  menu->setObjectName(QStringLiteral("itemMenu"));
  // A menu hides before its chosen action is triggered, so it has to outlive the signal and is
  // deleted later.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu_ = menu;
  menu->popup(event->globalPos());
}

// --- Life and painting.

void EditorCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
  publishGeometry();
  syncEditor();
}

void EditorCanvas::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  publishGeometry();
}

void EditorCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  place();
  publishGeometry();
  syncEditor();
  // The timer runs only while the canvas is shown, so one check is made right away instead of
  // after a full period.
  checkPlaceholders();
  placeholderTimer_.start();
}

void EditorCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  placeholderTimer_.stop();
}

void EditorCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF c = canvasRect();
  // The canvas' shadow: black at 0.4, about 24 points soft, 10 down.
  for (int i = 6; i >= 1; --i) {
    // Six rounded rects of alpha 17 overlap, reaching from 12 down to 2 points beyond the canvas
    // on each side, so the shade is darkest near the canvas and fades outwards.
    const double spread = 24.0 * i / 6;
    QColor shade(0, 0, 0, int(255 * 0.4 / 6));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(c.translated(0, 10).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), 12 + spread / 2,
                      12 + spread / 2);
  }
  p.setBrush(Qt::black);
  p.drawRoundedRect(c, 12, 12);
}

}  // namespace pellavo
