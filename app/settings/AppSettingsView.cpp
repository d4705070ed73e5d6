/*
 * Shows the settings section: a sidebar beside a host that holds the page of the current pane. The
 * route carries the choice: openSettings and the attention check set it, and its paneChanged
 * signal makes the view build the new page and fade it over the old one. A page comes from a maker
 * registered in the services, else from a built-in class, else from a placeholder, and is then
 * wrapped in a scrolling column. The account button floats above all this outside the layouts, so
 * it is placed by hand whenever the view is shown or resized.
 */
#include "app/settings/AppSettingsView.h"

#include "app/settings/GeneralSettings.h"
#include "app/settings/OutputPane.h"
#include "app/settings/PaneFade.h"
#include "app/settings/PrivacySettings.h"
#include "app/settings/RemoteSettings.h"
#include "app/settings/SettingsControls.h"
#include "app/settings/SettingsServices.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/TransitionSettings.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Stands in for a pane with neither a registered maker nor a built-in page, so that choosing it
// still gives a valid widget.
class MissingSettings : public QWidget {
 public:
  using QWidget::QWidget;
  // The text is painted and there is no layout inside, so the size has to be stated here for the
  // page's column to reserve room.
  QSize sizeHint() const override { return {400, 120}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(gfx::uiFont(13));
    p.setPen(secondaryTone(this));
    p.drawText(rect(), Qt::AlignCenter, localized("Bu ayarlar bu sürümde henüz yok."));
  }
};

// The cards' inset inside the page's column.
constexpr int kBodyInset = 22;

// The pane's page: title and note above the pane's view, in a column of at
// most 704 with 22 around it, scrolling when taller than the window.
QWidget* pageFor(SettingsPane pane, QWidget* view, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("settingsPage"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(content);
  outer->setContentsMargins(22, 22, 22, 22);
  outer->setSpacing(0);
  auto* column = new QWidget(content);
  column->setMaximumWidth(704);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* heading = new ToneLabel(title(pane), 28, ToneLabel::Tone::primary, column);
  heading->setObjectName(QStringLiteral("paneTitle"));
  heading->setFont(gfx::uiFont(28, gfx::UiWeight::bold));
  // The qualified name is needed: the variable being declared is also called note and hides the
  // function in its own initializer.
  auto* note = new ToneLabel(pellavo::note(pane), 13, ToneLabel::Tone::secondary, column);
  note->setObjectName(QStringLiteral("paneNote"));
  note->setWordWrap(true);
  // The title and its note stand on the cards' left edge, not 22 points before it.
  for (QWidget* w : {static_cast<QWidget*>(heading), static_cast<QWidget*>(note)}) w->setContentsMargins(kBodyInset, 0, kBodyInset, 0);
  stack->addWidget(heading);
  stack->addSpacing(4);
  stack->addWidget(note);
  stack->addSpacing(22);
  auto* body = new QWidget(column);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(kBodyInset, 0, kBodyInset, 0);
  bodyColumn->setSpacing(14);
  // The view arrives without a parent and is owned by the page from here, so deleting the scroll
  // area deletes the view too.
  view->setParent(body);
  bodyColumn->addWidget(view);
  stack->addWidget(body);
  stack->addStretch(1);
  outer->addStretch(1);
  // The large stretch gives the column nearly all the width until its maximum stops it, and the
  // side stretches share the rest. In a viewport 1000 wide, 956 remain inside the margins: 704 for
  // the column and 126 on each side.
  outer->addWidget(column, 704);
  outer->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

// A second maker for the same pane replaces the first, and an empty one takes the registration
// away, which brings a built-in page back if there is one.
void registerSettingsPage(SettingsServices& n, SettingsPane pane, SettingsPageMaker maker) {
  if (maker) n.pages.insert(int(pane), std::move(maker));
  else n.pages.remove(int(pane));
}

// Has to agree with makeSettingsPage: a pane reported here without a page there would open the
// placeholder. The remote pane counts only with its service or a registered maker.
bool hasSettingsPage(SettingsPane pane, const SettingsServices& n) {
  switch (pane) {
    case SettingsPane::output:
    case SettingsPane::transition:
    case SettingsPane::privacy:
    case SettingsPane::general: return true;
    case SettingsPane::remote: return n.remote || n.pages.contains(int(pane));
    default: return n.pages.contains(int(pane));
  }
}

QWidget* makeSettingsPage(SettingsPane pane, Switcher& sw, SettingsServices& n, QWidget* parent) {
  // Registered makers are asked first, so they can also replace a built-in page.
  if (const auto it = n.pages.constFind(int(pane)); it != n.pages.constEnd()) return (*it)(sw, n, parent);
  switch (pane) {
    case SettingsPane::output: return new OutputPane(sw, n, parent);
    // transitionKits is dereferenced without a check, so it must be set before this pane opens
    // with its built-in page.
    case SettingsPane::transition: return new TransitionSettings(sw, *n.transitionKits, parent);
    case SettingsPane::privacy: return new PrivacySettings(sw, n, parent);
    case SettingsPane::general: return new GeneralSettings(n, parent);
    case SettingsPane::remote:
      if (n.remote) return new RemoteSettings(*n.remote, parent);
      break;
    default: break;
  }
  auto* missing = new MissingSettings(parent);
  missing->setObjectName(QStringLiteral("missingSettings"));
  return missing;
}

// The pane is set before the section changes, so a view created by that change starts on the right
// page. Editing is ended first, since the scene editor is shown inside the same window.
void openSettings(Switcher& sw, SettingsPane pane, SettingsRoute& route) {
  route.setPane(pane);
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(AppSection::settings);
}

void openStore(Switcher& sw) {
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(AppSection::market);
}

AppSettingsView::AppSettingsView(Switcher& sw, SettingsRoute& route, SettingsServices& n, QWidget* parent)
    : QWidget(parent), sw_(sw), route_(route), n_(n), shownPane_(route.pane()) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The camera services must exist and outlive this view: the sidebar's callback keeps the bare
  // pointer, and the attention check reads the state through it.
  VirtualCameraSetupServices* camera = n.camera.get();
  sidebar_ = new SettingsSidebar(
      route, [camera](SettingsPane pane) { return settingsAttention(pane, camera->state()); }, this);
  row->addWidget(sidebar_);
  host_ = new QWidget(this);
  host_->setObjectName(QStringLiteral("settingsPageHost"));
  auto* hostLayout = new QStackedLayout(host_);
  // Stacking all pages keeps the old one visible beneath the new one, which the fade in showPane
  // needs.
  hostLayout->setStackingMode(QStackedLayout::StackAll);
  row->addWidget(host_, 1);

  // Without a maker an empty widget takes the slot, so the later placing and raising need no null
  // check.
  account_ = n.makeAccountButton ? n.makeAccountButton(this) : new QWidget(this);
  account_->setObjectName(QStringLiteral("accountSlot"));
  if (!n.makeAccountButton) account_->setFixedSize(0, 0);
  account_->setAttribute(Qt::WA_TranslucentBackground);

  connect(&route, &SettingsRoute::paneChanged, this, &AppSettingsView::showPane);
  // A change of camera state only refreshes the sidebar's marks. It does not move the user to
  // another pane while the view is open.
  connect(camera, &VirtualCameraSetupServices::stateChanged, sidebar_->model(), &SettingsPaneList::refreshMarks);
  page_ = pageFor(shownPane_, makeSettingsPage(shownPane_, sw_, n_, nullptr), host_);
  hostLayout->addWidget(page_);
  // Comes last because it may change the route, and showPane then needs the connection, the first
  // page and the account widget in place.
  applyAttention();
}

void AppSettingsView::applyAttention() {
  // A picture of a named pane must not depend on how soon the camera's state arrives.
  if (route_.named()) return;
  // Setting the route is enough: its signal brings showPane in to swap the page.
  if (const auto pane = paneNeedingAttention(n_.camera->state()); pane && *pane != route_.pane()) route_.setPane(*pane);
}

void AppSettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The camera's state may have changed while the view was hidden, so the check is repeated each
  // time it is shown.
  applyAttention();
  placeAccount();
}

void AppSettingsView::showPane() {
  // A signal for the pane already on screen must not rebuild its page, which would lose the scroll
  // position and any unfinished input.
  if (route_.pane() == shownPane_) return;
  shownPane_ = route_.pane();
  QWidget* old = page_;
  auto* hostLayout = static_cast<QStackedLayout*>(host_->layout());
  page_ = pageFor(shownPane_, makeSettingsPage(shownPane_, sw_, n_, nullptr), host_);
  hostLayout->addWidget(page_);
  hostLayout->setCurrentWidget(page_);
  // The new page fades in over the old one, which goes once it is covered.
  QPointer<QWidget> leaving = old;
  auto drop = [hostLayout, leaving] {
    // The fade may finish long after this method returns, and the old page may be gone by then;
    // the guarded pointer turns the call into a no-op.
    if (!leaving) return;
    hostLayout->removeWidget(leaving);
    leaving->hide();
    // Deletion waits for the event loop, because the change of pane may have started in a handler
    // of a widget on the old page.
    leaving->deleteLater();
  };
  // A hidden view has no fade to show, so the old page is dropped at once.
  if (!old || !isVisible()) drop();
  else fadeInPage(page_, drop);
  account_->raise();
}

void AppSettingsView::placeAccount() {
  const QSize size = account_->sizeHint().isValid() && n_.makeAccountButton ? account_->sizeHint() : QSize(0, 0);
  // Right-aligned with a gap of 12 and centred in a strip 46 high. In a view 900 wide, a button of
  // 100 by 30 lands at x 788, y 8.
  account_->setGeometry(width() - 12 - size.width(), (46 - size.height()) / 2, size.width(), size.height());
  account_->raise();
}

void AppSettingsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the account widget, so without this it would stay at its old x when the
  // width changes.
  placeAccount();
}

void AppSettingsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The colour is looked up at each paint, so a change of appearance takes effect with the next
  // repaint.
  p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
