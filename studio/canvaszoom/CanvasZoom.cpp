/*
 * Turns wheel, pinch and space bar events into changes of the zoom and pan that Navigation holds,
 * and frames the selected layers. A single filter on the application sees events before their
 * receivers and passes them to handleEvent(), whose answer decides whether they go further.
 * zoomToSelection() does not depend on events: it works out a target view from the layers' frames
 * and lets animateCanvasView() lead there from the current one.
 */
#include "studio/canvaszoom/CanvasZoom.h"

#include "studio/canvaszoom/CanvasMotion.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/vertical/VerticalLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The event's position in its window's content coordinates (y down), when
// the receiver is a widget of an editor window.
std::optional<QPointF> positionInEditor(QObject* receiver, QPointF local) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget) return std::nullopt;
  QWidget* window = widget->window();
  if (!isEditorWindow(window)) return std::nullopt;
  return widget->mapTo(window, local);
}

}  // namespace

CanvasZoom::CanvasZoom(Switcher& sw) : QObject(qApp), sw_(&sw) {}

void CanvasZoom::install(Switcher& sw) {
  static CanvasZoom* installed = nullptr;
  if (installed) {
    // The switcher it served is gone (it lives as long as the process in the studio).
    if (!installed->sw_) installed->sw_ = &sw;
    return;
  }
  if (!qApp) return;
  installed = new CanvasZoom(sw);
  qApp->installEventFilter(installed);
  // When another application becomes active, the release of the space bar may not arrive here, and
  // panning would stay on without this.
  connect(qApp, &QGuiApplication::applicationStateChanged, installed, [](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && installed->sw_) endSpacePanning(*installed->sw_);
  });
}

// With its switcher gone the filter uses nothing, and events pass until install() gives it a new
// one.
bool CanvasZoom::eventFilter(QObject* watched, QEvent* event) {
  if (!sw_) return false;
  return handleEvent(watched, event, *sw_);
}

bool CanvasZoom::handleEvent(QObject* receiver, QEvent* event, Switcher& sw) {
  switch (event->type()) {
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A held key can send repeated releases; only the real one ends panning. Without panning the
      // release is left to the receiver.
      if (key->key() != Qt::Key_Space || key->isAutoRepeat() || !Navigation::of(sw).spacePanning()) return false;
      // Only widgets: the window object sees the same key first.
      if (!qobject_cast<QWidget*>(receiver)) return false;
      Navigation::of(sw).setSpacePanning(false);
      return true;
    }
    case QEvent::Wheel: {
      if (!Navigation::of(sw).isEditing()) return false;
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const auto p = positionInEditor(receiver, wheel->position());
      if (!p || !Navigation::of(sw).canvasAreaRect.contains(*p)) return false;
      // Touchpads report pixels, plain wheels only angles, where 120 is one notch. A notch
      // therefore zooms by exp(0.08), about 1.083, or pans by 12, while pixels count one to one.
      const bool precise = !wheel->pixelDelta().isNull();
      const QPointF delta = precise ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / 120.0;
      if (wheel->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        const double dy = delta.y() * (precise ? 1 : 8);
        // The exponential makes opposite turns cancel out: exp(0.08) × exp(-0.08) is 1, as long as
        // no zoom limit is met.
        Navigation::of(sw).setCanvasZoom(Navigation::of(sw).canvasZoom() * std::exp(0.01 * dy), *p);
      } else {
        const double factor = precise ? 1 : 12;
        const QSizeF pan = Navigation::of(sw).canvasPan();
        Navigation::of(sw).setCanvasPan(QSizeF(pan.width() + delta.x() * factor, pan.height() + delta.y() * factor));
      }
      return true;
    }
    case QEvent::NativeGesture: {
      const auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() != Qt::ZoomNativeGesture || !Navigation::of(sw).isEditing()) return false;
      const auto p = positionInEditor(receiver, gesture->position());
      if (!p || !Navigation::of(sw).canvasAreaRect.contains(*p)) return false;
      // The gesture's value is a relative step, so 0.5 takes a zoom of 1 to 1.5.
      Navigation::of(sw).setCanvasZoom(Navigation::of(sw).canvasZoom() * (1 + gesture->value()), *p);
      return true;
    }
    default:
      return false;
  }
}

void CanvasZoom::endSpacePanning(Switcher& sw) { Navigation::of(sw).setSpacePanning(false); }

std::optional<NRect> CanvasZoom::layersWithIDs(const StudioScene& scene, const QSet<QUuid>& ids) {
  std::optional<NRect> box;
  // The far edges are kept apart from the box, since moving x or y alone would shift them. Frames
  // from 0.5 to 1 and from 0.1 to 0.15 give x = 0.1 and right = 1, so the width is 0.9.
  double right = 0, bottom = 0;
  for (const Layer& layer : scene.layers) {
    if (!ids.contains(layer.id)) continue;
    const NRect& f = layer.frame;
    if (!box) {
      box = f;
      right = f.x + f.w;
      bottom = f.y + f.h;
      continue;
    }
    box->x = std::min(box->x, f.x);
    box->y = std::min(box->y, f.y);
    right = std::max(right, f.x + f.w);
    bottom = std::max(bottom, f.y + f.h);
  }
  if (box) {
    box->w = right - box->x;
    box->h = bottom - box->y;
  }
  return box;
}

void CanvasZoom::zoomToSelection(Switcher& sw) {
  std::optional<StudioScene> scene = sw.editingScene();
  // The tall canvas shows the layout the vertical output derives now, so the selection is framed there.
  if (scene && sw.editVertical()) {
    *scene = VerticalLayout::derive(*scene, sw.editorServices().verticalStyle(), VerticalLayout::wholePicture, 0);
  }
  std::optional<NRect> r;
  if (scene) {
    const std::vector<QUuid> selected = scene->selectedLayerIDs(sw.selection());
    r = layersWithIDs(*scene, QSet<QUuid>(selected.begin(), selected.end()));
  }
  // The starting view is read once here, so each animation step is worked out from the same two
  // ends.
  const QSizeF base = Navigation::of(sw).canvasBase;
  const double fromZoom = Navigation::of(sw).canvasZoom();
  const QSizeF fromPan = Navigation::of(sw).canvasPan();
  double toZoom = 1;
  QSizeF toPan(0, 0);
  // Before the canvas is laid out its base is empty, and a layer may have no width or height. Both
  // would divide by zero below, so the view goes back to zoom 1 and no pan.
  if (r && base.width() > 0 && r->w > 0 && r->h > 0) {
    const QSizeF area = Navigation::of(sw).canvasAreaRect.size();
    // Leaves 120 in width and 200 in height free; the smaller ratio makes both directions fit. In
    // an area of 1720 × 1100 with a base of 1600 × 900, the right half gives 2 and 1, so 1.
    const double zoom = std::min((area.width() - 120) / (base.width() * r->w),
                                 (area.height() - 200) / (base.height() * r->h));
    // The inner maximum keeps the upper limit from falling below 0.1, which std::clamp does not
    // allow.
    toZoom = std::clamp(zoom, 0.1, std::max(0.1, 8 * Navigation::of(sw).actualSizeZoom()));
    // Distance of the selection's centre from the canvas's centre before zooming. The right half
    // is 0.25 × 1600 = 400 away, so at zoom 1 the pan is -400.
    const QPointF offset((r->x + r->w / 2 - 0.5) * base.width(), (r->y + r->h / 2 - 0.5) * base.height());
    toPan = QSizeF(-toZoom * offset.x(), -toZoom * offset.y());
  }
  // The animation can outlast the Navigation, so each step checks that it still exists.
  QPointer<Navigation> target(&Navigation::of(sw));
  animateCanvasView(&sw, [=](double t) {
    if (!target) return;
    const double zoom = fromZoom + (toZoom - fromZoom) * t;
    target->setCanvasZoom(zoom);
    // The pan is set after the zoom, so that anything setCanvasZoom() does to the pan is replaced
    // by the value meant for this step.
    target->setCanvasPan(fromPan + (toPan - fromPan) * t);
  });
}

}  // namespace pellavo
