/*
 * Turns key presses in the active editor window into layer edits and canvas view changes, through
 * one event filter on the application. The work is done on ShortcutOverride, which Qt sends before
 * it looks for a matching shortcut; the KeyPress that follows is then swallowed so that nothing
 * else acts on it. handle() tries the key combinations in order and the first match decides: true
 * takes the key, false leaves it to the rest of the application. View changes mostly run through
 * springTo(), which animates from the old view to the new one. install() needs the application
 * object to exist.
 */
#include "studio/sceneeditor/EditorShortcuts.h"

#include "studio/canvaszoom/CanvasMotion.h"
#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pellavo {

namespace {

// A null widget fails all three casts and so counts as no text field, which is what a window
// without a focus widget needs.
bool isTextField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// Keys of the digit row by where they sit, not what they type (Shift+1 types
// "!", and Shift+2 "'" on a Turkish Q keyboard): by the key code where the
// platform gives one (X11 and Wayland alike hand over XKB key codes), else by
// the digit, as synthesized events carry it.
enum class Digit { none, one, two, zero };

Digit digitKey(const QKeyEvent& e) {
  if (e.modifiers() & Qt::KeypadModifier) return Digit::none;
  // A key code settles the matter by itself: Shift+2 on a Turkish Q keyboard arrives with code 11
  // and gives two whatever it types, and a code not listed gives none even if the key types a
  // digit.
  if (e.nativeScanCode() != 0) {
    switch (e.nativeScanCode()) {
      case 10: return Digit::one;
      case 11: return Digit::two;
      case 19: return Digit::zero;
      default: return Digit::none;
    }
  }
  switch (e.key()) {
    case Qt::Key_1: return Digit::one;
    case Qt::Key_2: return Digit::two;
    case Qt::Key_0: return Digit::zero;
    default: return Digit::none;
  }
}

// Runs a change of the canvas view, then plays it from the old view along the spring.
template <class Change>
bool springTo(Switcher& sw, Change change) {
  // The old view has to be read before change() runs, because change() sets the new one at once
  // and the animation then goes back to play the way there. From zoom 1 to 2, t = 0.5 shows 1.5.
  const double fromZoom = Navigation::of(sw).canvasZoom();
  const QSizeF fromPan = Navigation::of(sw).canvasPan();
  change();
  const double toZoom = Navigation::of(sw).canvasZoom();
  const QSizeF toPan = Navigation::of(sw).canvasPan();
  // The animation outlives this call, so it holds the navigation weakly and its steps do nothing
  // once that is gone.
  QPointer<Navigation> target(&Navigation::of(sw));
  animateCanvasView(&sw, [=](double t) {
    if (!target) return;
    target->setCanvasZoom(fromZoom + (toZoom - fromZoom) * t);
    target->setCanvasPan(fromPan + (toPan - fromPan) * t);
  });
  return true;
}

}  // namespace

EditorShortcuts::EditorShortcuts(Switcher& sw) : QObject(qApp), sw_(&sw) {}

EditorShortcuts* EditorShortcuts::install(Switcher& sw) {
  // Process-wide: the application's one event filter for the scene editor's keys, bound to the switcher it was handed last.
  static EditorShortcuts* installed = nullptr;
  // A second filter would see each key as well, so later calls only rebind the first one to the
  // new switcher.
  if (installed) {
    installed->sw_ = &sw;
    return installed;
  }
  // Nothing is remembered here, so a later call can still install the filter.
  if (!qApp) return nullptr;
  installed = new EditorShortcuts(sw);
  qApp->installEventFilter(installed);
  return installed;
}

bool EditorShortcuts::isEditorFocused() {
  // Null while no window of the application is active, so the window test has to come before the
  // focus widget is read.
  QWidget* window = QApplication::activeWindow();
  return isEditorWindow(window) && !isTextField(window->focusWidget());
}

bool EditorShortcuts::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  // An application filter also sees events sent to objects that are not widgets; those pass
  // through.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !sw_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyPress) {
    // The press that follows an override we acted on has been handled already.
    if (swallowKey_ == 0 || key->key() != swallowKey_) return false;
    swallowKey_ = 0;
    return true;
  }
  // A new override starts a new key, so a mark left by an earlier one must not swallow its press.
  swallowKey_ = 0;
  if (!handle(*key, widget->window(), *sw_)) return false;
  // Accepting tells Qt the key is taken, so no shortcut on the same keys fires. After Ctrl+D, for
  // example, the layers are duplicated here and the KeyPress for D is dropped once.
  event->accept();
  swallowKey_ = key->key();
  return true;
}

bool EditorShortcuts::handle(const QKeyEvent& e, QWidget* window, Switcher& sw) {
  if (!isEditorWindow(window) || window != QApplication::activeWindow()) return false;
  if (isTextField(window->focusWidget())) return false;

  // The keypad flag is masked out so that the exact comparisons below also match keypad keys; it
  // is kept apart for the cases that care.
  const Qt::KeyboardModifiers mods =
      e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool keypad = e.modifiers() & Qt::KeypadModifier;
  const int key = e.key();
  const bool none = mods == Qt::NoModifier;
  const bool shift = mods == Qt::ShiftModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool shiftCtrl = mods == (Qt::ShiftModifier | Qt::ControlModifier);
  const bool alt = mods == Qt::AltModifier;
  const bool shiftAlt = mods == (Qt::ShiftModifier | Qt::AltModifier);
  const bool selected = !sw.selection().isEmpty();
  // An operation that could not act sounds, and still takes the key.
  const auto acted = [this](bool done) {
    if (!done) beep_ ? beep_() : QApplication::beep();
    return true;
  };

  if (key == Qt::Key_G && ctrl) return acted(sw.groupSelection());
  if (key == Qt::Key_G && shiftCtrl) return acted(sw.ungroupSelection());
  if (none && !keypad) {
    // The comma form drops the call's result: the key is taken and no beep follows.
    if (key == Qt::Key_T) return sw.addTextLayer(0), true;
    if (key == Qt::Key_R) return sw.addShapeLayer(0), true;
    if (key == Qt::Key_O) return sw.addShapeLayer(2), true;
  }
  if (key == Qt::Key_K && shiftCtrl) return sw.addImageLayers(), true;
  if (ctrl && (key == Qt::Key_R || key == Qt::Key_L)) {
    // Without a selection the key is not ours and goes on, with no beep.
    if (!selected) return false;
    return acted(sw.rotateSelectedLayers(true, key == Qt::Key_R ? 90 : -90));
  }
  if ((alt || shiftAlt) && (key == Qt::Key_Right || key == Qt::Key_Left)) {
    if (!selected) return false;
    // Alt+Right turns by 1, Alt+Shift+Left by -15.
    const double step = alt ? 1 : 15;
    return acted(sw.rotateSelectedLayers(false, key == Qt::Key_Right ? step : -step));
  }
  // Shift is let through because many layouts need it to type a plus.
  if (ctrl || shiftCtrl) {
    if (key == Qt::Key_Equal || key == Qt::Key_Plus) return springTo(sw, [&] { Navigation::of(sw).zoomIn(); });
    if (key == Qt::Key_Minus) return springTo(sw, [&] { Navigation::of(sw).zoomOut(); });
  }
  if (ctrl && key == Qt::Key_0) return springTo(sw, [&] { Navigation::of(sw).resetCanvasView(); });
  if (shift) {
    switch (digitKey(e)) {
      case Digit::one: return springTo(sw, [&] { Navigation::of(sw).resetCanvasView(); });
      case Digit::two: return CanvasZoom::zoomToSelection(sw), true;
      case Digit::zero: return springTo(sw, [&] { Navigation::of(sw).zoomToPercent(100); });
      // Not a digit: falls through, so that Shift with an arrow or Delete still reaches the cases
      // at the end.
      case Digit::none: break;
    }
  }
  if (none && key == Qt::Key_Space) {
    // Only switches panning on; key releases pass through this filter untouched.
    Navigation::of(sw).setSpacePanning(true);
    return true;
  }
  if (ctrl || shiftCtrl) {
    switch (key) {
      case Qt::Key_C: return acted(sw.copySelection());
      case Qt::Key_X: return acted(sw.cutSelection());
      case Qt::Key_V: return acted(sw.pasteLayers());
      case Qt::Key_D: return acted(sw.duplicateSelection());
      // Ctrl+Z passes true, Ctrl+Shift+Z false; the other keys here do the same with or without
      // Shift.
      case Qt::Key_Z: return acted(sw.undoOrRedo(ctrl));
      default: return false;
    }
  }
  // What remains acts on the selection, so without one Delete, the arrows and Escape stay free for
  // others.
  if (!(none || shift) || !selected) return false;
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return acted(sw.removeSelectedLayers(false));
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Shift makes the step five times as large: Shift+Up nudges by (0, -0.01), a plain Right by
      // (0.002, 0).
      const double s = shift ? 0.01 : 0.002;
      const double dx = key == Qt::Key_Left ? -s : key == Qt::Key_Right ? s : 0;
      const double dy = key == Qt::Key_Up ? -s : key == Qt::Key_Down ? s : 0;
      // Nothing movable: the arrow goes on to whatever else wants it.
      return sw.nudgeSelection(dx, dy);
    }
    case Qt::Key_Escape: sw.setSelection({}); return true;
    default: return false;
  }
}

}  // namespace pellavo
