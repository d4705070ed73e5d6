#pragma once
// The studio's menus in the main window's menu bar. Their shortcuts are the
// studio's main keyboard interface; every action is an application shortcut,
// so the editor and review windows get them too. The menus are rebuilt when a
// value they read changes.

#include "app/shell/Neighbours.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace pellavo {

// Flips the secret guard's blur-everything switch and raises its generation in
// one hold of its lock, then asks for a rescan. Returns the new value.
bool flipBlurAll(SecretGuardModel& guard);

enum class PasteboardItem { cut, copy, paste, duplicate, remove, selectAll, group, ungroup };

class StudioMenus : public QObject {
  Q_OBJECT
 public:
  StudioMenus(QMenuBar* bar, SwitcherModel& sw, const ShellServices& neighbours, QObject* parent = nullptr);

  void rebuild();
  // The menu with this object name: "pellavo", "file", "edit", "view", "studio", "audio", "moments".
  QMenu* menu(const QString& name) const;

  // Undo and redo: a text widget that can act does; in a scene editor window
  // the scene history comes next; otherwise the beep.
  void undoOrRedo(bool undo, QWidget* keyWindow, QWidget* focus);
  void pasteboard(PasteboardItem item, QWidget* focus);

  // The system beep; tests record it.
  std::function<void()> beep;
  // Opens a bundle file with the desktop's default application.
  std::function<void(const QString& path)> openFile;

 private:
  QAction* add(QMenu* menu, const QString& title, const QString& shortcut, std::function<void()> action, bool enabled = true);
  void leaveEditing();
  void fillPellavo(QMenu* m);
  void fillFile(QMenu* m);
  void fillEdit(QMenu* m);
  void fillView(QMenu* m);
  void fillStudio(QMenu* m);
  void fillAudio(QMenu* m);
  void fillMoments(QMenu* m);
  void scheduleRebuild();

  QPointer<QMenuBar> bar_;
  SwitcherModel& sw_;
  ShellServices raw_;  // null pointers: models that do not exist
  ShellServices n_;    // with the null forms filled in
  QList<QMenu*> menus_;
  bool rebuildQueued_ = false;
};

// Lets a focused text widget keep the undo and redo keys only while it can act
// on them; otherwise the keys reach the studio's undo routing.
class UndoKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Whether `widget` is a text widget and can undo (or redo) now.
bool isTextWidget(const QWidget* widget);
bool textCanAct(const QWidget* widget, bool undo);

}  // namespace pellavo
