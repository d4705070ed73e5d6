#pragma once
// The main window's content: the account gate until the account lets the
// studio through, then the studio. The first show runs the start-up work that
// needs a window; the studio's first show starts its services, once for the studio.

#include "app/shell/Neighbours.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace pellavo {

class WindowContents;
class WindowOpener;

// The studio's start task: once for its start services (the studio has one), the
// launch film first, then the services in their fixed order without waiting for one another.
QCoro::Task<> startServices(QPointer<SwitcherModel> sw, ShellServices neighbours);

// A snapshot run's two front activations, 2 and 6 s from now (PELLAVO_FRONT
// "1" in bench mode; otherwise nothing).
void scheduleFront();
// Raises and activates the first visible window of the studio.
void bringToFront();

class RootView : public QWidget {
  Q_OBJECT
 public:
  RootView(SwitcherModel& sw, const ShellServices& neighbours, WindowContents& contents, WindowOpener& opener,
           QWidget* parent = nullptr);

  // The page shown now: the studio view or the gate view.
  QWidget* current() const;
  bool showsStudio() const { return studio_ && current() == studio_; }
  static constexpr int kFadeMilliseconds = 450;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void prepareOnAppear();
  void syncGate();
  void syncReviewWindow();
  void syncCrashPrompt();
  void fadeIn(QWidget* page);

  SwitcherModel& sw_;
  ShellServices n_;
  WindowContents& contents_;
  WindowOpener& opener_;
  QStackedLayout* stack_;
  QPointer<QWidget> studio_;
  QPointer<QWidget> gate_;
  std::optional<Gate> gateShown_;
  int64_t windowRequest_;
  std::optional<bool> crashPending_;
  bool appeared_ = false;
};

}  // namespace pellavo
