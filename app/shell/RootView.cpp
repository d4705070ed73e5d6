/*
 * Switches the main window between a gate page and the studio page and starts the studio's
 * services. A change signal from a neighbour leads to a sync method, which compares the new state
 * with the last one it acted on and returns when they are equal. Reaching the studio gate builds
 * the studio page once, fades it in and launches the start task as a detached coroutine. Work that
 * needs a shown window waits for the first show event.
 */
#include "app/shell/RootView.h"

#include "app/shell/AppWindows.h"
#include "studio/widgets/color/ColorSelfCheck.h"
#include "support/DiagnosticOptions.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QPropertyAnimation>
#include <QStackedLayout>

namespace pellavo {

QCoro::Task<> startServices(QPointer<SwitcherModel> sw, ShellServices n) {
  // syncGate() comes here again whenever the gate turns back to studio, so a refused claim is
  // normal and ends the task.
  if (!n.services->claimStart()) co_return;
  co_await n.services->playLaunchFilm();
  // The film is awaited, and the switcher may be destroyed meanwhile; the QPointer is then null
  // and the services below stay unstarted.
  if (!sw) co_return;
  n.services->probeVirtualCamera();
  n.audio->startWhenReady();
  sw->syncCaptionLayers();
  if (n.moments) n.moments->start();
  // Nobody waits for these two: the network and the page's 3-second delay
  // must not hold up the rest.
  (void)n.services->loadModerationScopes();
  if (n.pages) {
    n.pages->loadCursorImages();
    n.pages->setSceneCloseUp(n.pages->closeUp());
    (void)n.pages->warmUp();
  }
  n.services->startDataSources();
  scheduleFront();
  n.editorTools->install(*sw);
  if (uiSnapshotOptions().contains(QStringLiteral("colorlab"))) colorPanelSelfCheck();
  n.services->installCanvasZoom(*sw);
  n.services->registerUploadedFonts();
  n.remote->setSwitcher(sw);
  if (n.remote->enabled()) n.remote->start();
  n.control->setSwitcher(sw);
  if (n.control->enabled()) n.control->start();
}

void scheduleFront() {
  if (!frontRequested()) return;
  // They run even when the window has closed meanwhile: then nothing is raised.
  for (const int ms : {2000, 6000}) QTimer::singleShot(ms, QCoreApplication::instance(), bringToFront);
}

void bringToFront() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || !window->isWindow()) continue;
    window->raise();
    window->activateWindow();
    return;
  }
}

RootView::RootView(SwitcherModel& sw, const ShellServices& neighbours, WindowContents& contents, WindowOpener& opener,
                   QWidget* parent)
    : QWidget(parent), sw_(sw), n_(neighbours.withNullForms()), contents_(contents), opener_(opener) {
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Only a later change of this number opens the window; a request made before the view existed
  // counts as seen.
  windowRequest_ = n_.review->windowRequest();
  connect(n_.account, &Neighbour::changed, this, &RootView::syncGate);
  connect(n_.review, &Neighbour::changed, this, &RootView::syncReviewWindow);
  connect(n_.crash, &Neighbour::changed, this, &RootView::syncCrashPrompt);
  syncGate();
  syncCrashPrompt();
}

QWidget* RootView::current() const { return stack_->currentWidget(); }

void RootView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (appeared_) return;
  appeared_ = true;
  prepareOnAppear();
}

void RootView::prepareOnAppear() {
  n_.review->setSwitcher(&sw_);
  scheduleFront();
  n_.crash->check();
  n_.services->offerMove();
  n_.services->rehearseUpdateForSnapshot();
}

void RootView::syncGate() {
  const Gate gate = n_.account->gate();
  // gateShown_ begins empty, so the constructor's call gets through whatever the gate is.
  if (gateShown_ == gate) return;
  gateShown_ = gate;
  if (gate == Gate::studio) {
    if (!studio_) {
      studio_ = contents_.makeContentView(sw_, opener_);
      stack_->addWidget(studio_);
    }
    stack_->setCurrentWidget(studio_);
    fadeIn(studio_);
    (void)startServices(&sw_, n_);
    return;
  }
  // The new page is made current before the old one leaves; otherwise the stack would pick another
  // page by itself in between.
  QWidget* old = gate_;
  gate_ = contents_.makeGateView(gate);
  stack_->addWidget(gate_);
  stack_->setCurrentWidget(gate_);
  fadeIn(gate_);
  if (old) {
    stack_->removeWidget(old);
    old->deleteLater();
  }
}

void RootView::fadeIn(QWidget* page) {
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0.0);
  page->setGraphicsEffect(effect);
  // The animation is a child of the effect, and the page deletes its old effect when given a new
  // one. A second fade during the first therefore ends the first, whose finish can no longer strip
  // the new effect.
  auto* animation = new QPropertyAnimation(effect, "opacity", effect);
  animation->setDuration(kFadeMilliseconds);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  // The effect goes when the fade ends: painting through it costs on every frame.
  connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootView::syncReviewWindow() {
  const int64_t request = n_.review->windowRequest();
  if (request == windowRequest_) return;
  windowRequest_ = request;
  opener_.open(QStringLiteral("review"));
}

void RootView::syncCrashPrompt() {
  const bool pending = n_.crash->hasPending();
  if (crashPending_ == pending) return;
  crashPending_ = pending;
  if (pending) n_.crash->showPrompt();
  else n_.crash->closePrompt();
}

}  // namespace pellavo
