#pragma once
// The application's three windows: the main studio window, and the review and
// scene editor windows that open by identifier through one opener.

#include "app/shell/Neighbours.h"

#include <QHash>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

namespace pellavo {

class Defaults;
class RootView;
class StudioMenus;
class WindowOpener;

// Window contents made by their own subsystems; the base form gives one-line
// placeholders until they exist.
class WindowContents {
 public:
  virtual ~WindowContents() = default;
  virtual QWidget* makeContentView(SwitcherModel& sw, WindowOpener& opener);
  virtual QWidget* makeGateView(Gate gate);
  virtual QWidget* makeReviewWindow();
  virtual QWidget* makeSceneEditor(SwitcherModel& sw, int inspectorWidth);
};

class WindowOpener : public QObject {
  Q_OBJECT
 public:
  WindowOpener(SwitcherModel& sw, WindowContents& contents, const QLocale& locale, const Defaults& defaults,
               QObject* parent = nullptr);
  ~WindowOpener() override;
  // "review" or "editor": made once, otherwise raised and activated. Null for
  // another identifier.
  QWidget* open(const QString& id);
  QWidget* window(const QString& id) const { return windows_.value(id); }


 private:
  SwitcherModel& sw_;
  WindowContents& contents_;
  QLocale locale_;
  const Defaults& defaults_;
  QHash<QString, QPointer<QWidget>> windows_;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // With `frames`, the window opens where it was left (its frame and whether
  // it was maximised) and keeps that there as it changes.
  MainWindow(SwitcherModel& sw, const ShellServices& neighbours, WindowContents& contents, WindowOpener& opener,
             const QLocale& locale, Defaults* frames = nullptr);
  RootView* rootView() const { return root_; }
  StudioMenus* menus() const { return menus_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restoreFrame();
  void saveFrame();

  RootView* root_;
  StudioMenus* menus_;
  Defaults* frames_;
};

// The placeholder text of a window whose content's subsystem is not there yet.
QWidget* makePlaceholder(const QString& line);

}  // namespace pellavo
