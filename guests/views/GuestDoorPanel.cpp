/*
 * Decides when waiting guests are shown in a floating window above other programs, and fills that
 * window. GuestDoorPanel subscribes to nothing itself: refresh() has to be called when knocks,
 * section, editing or activation change, and it then shows, moves or hides the one window.
 * dismissed_ keeps the ids the host has closed, so that refresh() can tell a new knock from an old
 * one. GuestDoorView is the window's content; it follows the door's knocksChanged and rebuilds its
 * rows on its own.
 */
#include "guests/views/GuestDoorPanel.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "guests/views/KnockRow.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/PressButton.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

class DoorCloseButton : public PressButton {
 public:
  explicit DoorCloseButton(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(22, 22);
    setToolTip(localized("Kapat"));
    setAccessibleName(localized("Kapat"));
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    gfx::drawSymbol(p, box.adjusted(6, 6, -6, -6), gfx::symbol("xmark"), guestlook::secondary(this),
                    gfx::UiWeight::bold);
  }
};

}  // namespace

GuestDoorView::GuestDoorView(GuestCenter& gc, std::function<void()> close, QWidget* parent)
    : QWidget(parent), gc_(gc), close_(std::move(close)) {
  setFixedWidth(GuestDoorPanel::kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  // Put off to the event loop, so that the rows are not replaced while the signal that reports the
  // change is still running.
  connect(&gc.door(), &GuestDoor::knocksChanged, this,
          [this] { QTimer::singleShot(0, this, &GuestDoorView::rebuild); });
  rebuild();
}

QString GuestDoorView::heading() const {
  const auto n = gc_.door().knocks().size();
  return n < 2 ? localized("Kapıda konuk var") : localized("%lld konuk kapıda", static_cast<long long>(n));
}

void GuestDoorView::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // takeAt() hands over the layout item but leaves its widget alone. The widget is deleted later,
  // since a rebuild may be reached from one of its own handlers.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto* head = new QWidget(this);
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  auto* count = new QLabel(heading(), head);
  count->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  QPalette palette = count->palette();
  palette.setColor(QPalette::WindowText, guestlook::secondary(this));
  count->setPalette(palette);
  row->addWidget(count, 1);
  auto* close = new DoorCloseButton(head);
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (close_) close_();
  });
  row->addWidget(close);
  column->addWidget(head);
  const QList<GuestKnock> knocks = gc_.door().knocks();
  // At most four rows, the same limit as in heightFor(); the heading still counts all knocks.
  for (int i = 0; i < std::min<int>(4, static_cast<int>(knocks.size())); ++i)
    column->addWidget(new KnockRow(gc_, knocks[i].id, 96, false, this));
  column->addStretch(1);
}

void GuestDoorView::paintEvent(QPaintEvent*) {
  // The panel's own ground: a raised, rounded surface (the window is see-through).
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(guestlook::primary(this, 0.1), 1));
  p.setBrush(Palette::elevated.of(this));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

GuestDoorPanel::GuestDoorPanel(GuestCenter& gc) : gc_(gc) {
  appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

// The window has no parent, so it is deleted here, and its close callback does not outlive the
// panel it points to.
GuestDoorPanel::~GuestDoorPanel() { delete panel_.data(); }

int GuestDoorPanel::heightFor(int knocks) {
  const int n = std::clamp(knocks, 1, 4);
  // One knock gives 54 + 46 + 14 = 114, three give 162 + 46 + 20 + 14 = 242. No knocks count as
  // one, more than four as four.
  return n * 54 + 46 + (n - 1) * 10 + 14;
}

bool GuestDoorPanel::seenInStudio() const {
  Switcher* sw = gc_.switcher();
  if (!sw) return false;
  const bool section = Navigation::of(*sw).section() == AppSection::stage || Navigation::of(*sw).section() == AppSection::live;
  return section && appActive && appActive() && !Navigation::of(*sw).isEditing();
}

void GuestDoorPanel::refresh() {
  QSet<QString> ids;
  for (const GuestKnock& k : gc_.door().knocks()) ids.insert(k.id);
  // Ids no longer at the door are forgotten, so a guest who comes back later counts as new. With a
  // and b dismissed, a knock by c makes the two sets differ, and the panel shows all three.
  dismissed_.intersect(ids);
  const bool allDismissed = ids.isEmpty() || ids == dismissed_;
  const bool liveWindow = liveWindowOpen && liveWindowOpen();
  if (!seenInStudio() && !allDismissed && !liveWindow) {
    show();
    return;
  }
  if (panel_) panel_->hide();
}

void GuestDoorPanel::show() {
  if (!panel_) {
    auto* view = new GuestDoorView(gc_, [this] { dismiss(); });
    // The window must not take the keyboard from the program in use, so it refuses focus here and
    // is shown without being activated.
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setLocale(appLocale());
    panel_ = view;
  }
  // Done for an existing window too, so a later refresh() adjusts its height and moves it to the
  // screen with the pointer.
  place();
}

void GuestDoorPanel::place() {
  if (!panel_) return;
  const int h = heightFor(static_cast<int>(gc_.door().knocks().size()));
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside the area, hence the + 1: on an area 1920 wide from 0 the
    // panel starts at 1524.
    panel_->setGeometry(area.right() + 1 - kWidth - kMargin, area.top() + kMargin, kWidth, h);
  }
  panel_->show();
  panel_->raise();
}

void GuestDoorPanel::dismiss() {
  for (const GuestKnock& k : gc_.door().knocks()) dismissed_.insert(k.id);
  if (panel_) panel_->hide();
}

bool GuestDoorPanel::shown() const { return panel_ && panel_->isVisible(); }

}  // namespace pellavo
