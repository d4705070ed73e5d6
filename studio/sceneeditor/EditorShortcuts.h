#pragma once
// The scene editor's keys: letters add layers, arrows move or turn the
// selection, Delete removes it, Ctrl with C, X, V, D, Z works the clipboard
// and undo, and the zoom keys change the canvas view. One application-wide
// filter decides on the shortcut-override event, so it runs before the menus'
// shortcuts, and swallows the key press that follows. It acts only in a
// window that shows the editor, while that window is active and no text
// field has the focus. Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace pellavo {

class Switcher;

class EditorShortcuts : public QObject {
  Q_OBJECT
 public:
  // One filter a process, acting on the switcher it was handed last (a studio
  // made again gets its keys, not the first one's). Null without an application.
  static EditorShortcuts* install(Switcher& sw);
  // Decides one key of `window`; true: acted on, and the key is consumed.
  bool handle(const QKeyEvent& event, QWidget* window, Switcher& sw);
  // The active window shows the editor and no text field has the focus.
  static bool isEditorFocused();
  // The sound of an operation that could not act; the system beep unless replaced (tests), and again with none.
  void setBeep(std::function<void()> sound) { beep_ = std::move(sound); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit EditorShortcuts(Switcher& sw);
  QPointer<Switcher> sw_;
  int swallowKey_ = 0;  // the key whose press follows an override we acted on
  std::function<void()> beep_;  // none: the system beep
};

}  // namespace pellavo
