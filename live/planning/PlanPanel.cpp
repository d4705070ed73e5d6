/*
 * Builds and places the reminder windows for due plans. PlanPanel keeps one window per plan id;
 * show makes a PlanPanelView, wraps it in a PanelWindow, measures it and moves it to its slot, and
 * close takes it out again. The view holds just the plan's id and looks the plan up in the store
 * at each refresh and each click, so an edited or removed plan is noticed. Refreshes come from a
 * one-second timer that runs while the view is shown, and from signals of the store, the broadcast
 * and the accounts.
 */
#include "live/planning/PlanPanel.h"

#include "live/desk/LiveWidgetPanel.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "live/planning/PlanLook.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/RelativeTime.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

class CalendarMark : public QWidget {
 public:
  explicit CalendarMark(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, QRectF(rect()), 10, labelTone(a, 0.08));
    gfx::drawSymbol(p, QRectF(10, 10, 20, 20), gfx::symbol("calendar.badge.clock"), Palette::primary(a),
                    gfx::UiWeight::medium);
  }
};

class CloseMark : public PressButton {
 public:
  explicit CloseMark(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(localized("Kapat"));
    setToolTip(localized("Kapat"));
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    gfx::drawSymbol(p, box.adjusted(6, 6, -6, -6), gfx::symbol("xmark"), secondaryTone(this),
                    gfx::UiWeight::bold);
  }
};

// The floating window around one view: a dark, slightly see-through rounded
// card that does not take focus and moves when its background is dragged.
class PanelWindow : public QWidget {
 public:
  explicit PanelWindow(QWidget* content)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    // Together with WindowDoesNotAcceptFocus this lets a reminder appear without taking the
    // keyboard from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("planPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The window takes ownership of the content here, so deleting the window deletes the view with
    // it.
    content->setParent(this);
    column->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, r, 12, Palette::elevated.in(a, 0.97));
    look::strokeInside(p, r, 12, labelTone(a, 0.12), 1);
  }
  // Remembers where inside the window the press fell, and each move subtracts that offset again.
  // With the window at (500, 100) and a press at (510, 120) the offset is (10, 20); moving the
  // pointer to (530, 150) puts the window at (520, 130).
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->globalPosition().toPoint() - pos();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragFrom_) move(event->globalPosition().toPoint() - *dragFrom_);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragFrom_.reset(); }

 private:
  std::optional<QPoint> dragFrom_;
};

// Walks the layouts nested directly in one another. A widget's item returns null from layout(),
// which ends that branch, so the layout inside a child widget is not reached from its parent's:
// refresh() therefore calls this once for the body's layout and once for the outer one.
void invalidateLayouts(QLayout* layout) {
  if (!layout) return;
  layout->invalidate();
  for (int i = 0; i < layout->count(); ++i) invalidateLayouts(layout->itemAt(i)->layout());
}

}  // namespace

// ---- The content of one panel.

PlanPanelView::PlanPanelView(QUuid id, StreamPlans& plans, LiveCenter& lc, Services links, QWidget* parent)
    : QWidget(parent), id_(id), plans_(plans), lc_(lc), links_(std::move(links)) {
  setFixedWidth(kWidth);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget(this);
  outer->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new CalendarMark(body_), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  status_ = new QLabel(body_);
  status_->setObjectName(QStringLiteral("planStatus"));
  status_->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  status_->setForegroundRole(QPalette::PlaceholderText);
  texts->addWidget(status_);
  title_ = new QLabel(body_);
  title_->setFont(gfx::uiFont(14, gfx::UiWeight::semibold));
  title_->setWordWrap(true);
  // Its height is set from the text in refresh(), so the layout need not ask for one per width.
  QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  titlePolicy.setHeightForWidth(false);
  title_->setSizePolicy(titlePolicy);
  texts->addWidget(title_);
  glyphs_ = new QHBoxLayout;
  glyphs_->setSpacing(4);
  glyphs_->setContentsMargins(0, 2, 0, 0);
  texts->addLayout(glyphs_);
  top->addLayout(texts, 1);
  auto* close = new CloseMark(body_);
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (links_.close) links_.close(id_);
  });
  top->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(top);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto* snoozeButton = new PlainButton(localized("10 dk Ertele"), body_);
  connect(snoozeButton, &QAbstractButton::clicked, this, &PlanPanelView::snooze);
  bottom->addWidget(snoozeButton);
  bottom->addStretch(1);
  auto* showButton = new PlainButton(localized("Göster"), body_);
  connect(showButton, &QAbstractButton::clicked, this, &PlanPanelView::show);
  bottom->addWidget(showButton);
  start_ = new TintButton(localized("Yayına Başla"), Palette::liveFill(), body_);
  connect(start_, &QAbstractButton::clicked, this, &PlanPanelView::start);
  bottom->addWidget(start_);
  column->addLayout(bottom);

  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &PlanPanelView::refresh);
  // These signals bring a change in at once instead of at the next tick, and they also work while
  // the view is hidden and the timer stands still.
  connect(&plans_, &StreamPlans::plansChanged, this, &PlanPanelView::refresh);
  connect(&lc_.broadcast(), &LiveBroadcast::phaseChanged, this, &PlanPanelView::refresh);
  for (PlatformAccount* account : lc_.destinations().accounts())
    connect(account, &PlatformAccount::changed, this, &PlanPanelView::refresh);
  // Fills the labels before the first show, because PlanPanel::show measures the view while it is
  // still hidden.
  refresh();
}

QDateTime PlanPanelView::now() const { return links_.now ? links_.now() : QDateTime::currentDateTimeUtc(); }

// Picks the wording by the time left. More than an hour ahead names the start; exactly one hour or
// less counts down, so 3'600'000 ms gives 3600 seconds to formatClock. From the start until just
// under a minute later the time has come, and from -60'000 ms on the plan is late.
QString PlanPanelView::statusLine(const QDateTime& start, const QDateTime& now) {
  // Whole seconds, fractions dropped, so 9:59.4 reads 09:59.
  const qint64 d = now.msecsTo(start) / 1000;
  const qint64 ms = now.msecsTo(start);
  if (ms > 3'600'000) return localized("Planlanan yayın · %@", startPhrase(start));
  if (ms > 0) return localized("Planlanan yayına %@ kaldı", formatClock(double(d)));
  if (ms > -60'000) return localized("Planlanan yayının zamanı geldi");
  return localized("Saati geçti · %@", relativeTime(start, now));
}

QString PlanPanelView::status() const { return status_->text(); }

// Asks for the explicit hidden flag that refresh() sets. isVisible() would also be false for a
// filled panel whose window is not on screen.
bool PlanPanelView::empty() const { return body_->isHidden(); }

// Brings every part of the panel in line with the store. When the plan is gone the body is hidden
// and the rest is skipped, which leaves the old texts in place but unseen. It runs each second, so
// the costly parts below are guarded to act on a change.
void PlanPanelView::refresh() {
  const auto plan = plans_.plan(id_);
  body_->setVisible(plan.has_value());
  if (!plan) return;
  status_->setText(statusLine(plan->start, now()));
  // At most two lines; the label is given the height of what it shows.
  const QFontMetrics metrics(title_->font());
  // What is left beside the title: both margins, the calendar mark, the close mark and the two
  // gaps around the texts. 372 - 32 - 40 - 12 - 22 - 12 = 254. A change to those sizes in the
  // constructor has to be repeated here.
  const int textWidth = kWidth - 2 * 16 - 40 - 12 - 22 - 12;
  QString title = plan->titleOrDefault();
  const QRect whole = metrics.boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, title);
  const int twoLines = 2 * metrics.lineSpacing();
  if (whole.height() > twoLines) {
    // Drops one character at a time and measures with the ellipsis included, since the ellipsis
    // itself can push a word onto a third line. At least one character stays.
    while (title.size() > 1 &&
           metrics.boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, title + QStringLiteral("…")).height() >
               twoLines)
      title.chop(1);
    title = title.trimmed() + QStringLiteral("…");
  }
  title_->setText(title);
  // The full title was measured before the cut. With a line spacing of 17 a one-line title 17 high
  // keeps 17, and one of five lines, 85 high, gets 34.
  const int height = std::min(whole.height(), twoLines);
  if (title_->height() != height || title_->minimumHeight() != height) {
    title_->setFixedHeight(height);
    // A nested layout keeps its measure until told: every one is told.
    invalidateLayouts(body_->layout());
    invalidateLayouts(layout());
  }
  // The targets joined as text tell whether the glyphs changed, so the widgets are not torn down
  // and made anew at every tick.
  QStringList key;
  for (Platform p : plan->targets()) key.append(toString(p));
  if (key.join(QLatin1Char(',')) != glyphKey_) {
    glyphKey_ = key.join(QLatin1Char(','));
    // takeAt hands the item over, and deleting an item does not delete its widget, so both are
    // deleted. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = glyphs_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (Platform p : plan->targets()) {
      auto* glyph = new PlatformGlyph(p, 16, body_);
      glyphs_->addWidget(glyph);
      // A child added to a parent that is already on screen is not visible until it is shown.
      glyph->show();
    }
    glyphs_->addStretch(1);
  }
  showPlanStart(*start_, *plan, lc_);
}

// The timer was stopped while hidden, so the countdown is brought up to date before the first
// tick.
void PlanPanelView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
  tick_->start();
}

void PlanPanelView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  tick_->stop();
}

void PlanPanelView::snooze() {
  if (const auto plan = plans_.plan(id_)) plans_.snooze(*plan, StreamPlans::kSnoozeMinutes);
}

// The action of the show button. It hides the non-virtual QWidget::show, so a call through a
// PlanPanelView pointer comes here, not to the widget's own show. After the close call the view is
// still used for id_ and plans_; that works because PlanPanel::close deletes the window later, not
// at once.
void PlanPanelView::show() {
  if (links_.close) links_.close(id_);
  // Focuses the plan in the strip, asks for the live page and brings the studio forward.
  plans_.handleAction(id_, QStringLiteral("open"));
}

void PlanPanelView::start() {
  if (const auto plan = plans_.plan(id_)) plans_.startPlan(*plan);
}

// ---- The panels.

PlanPanel::PlanPanel(StreamPlans& plans, LiveCenter& lc, QObject* parent) : QObject(parent), plans_(plans), lc_(lc) {}

// The windows have no parent, so nothing else deletes the ones still open. A pointer whose window
// is already gone is null and harmless to delete.
PlanPanel::~PlanPanel() {
  for (const auto& p : std::as_const(panels_)) delete p.data();
}

// Right-aligned, and one slot lower for each open panel. For an area 1920 wide at (0, 0), a size
// of 372 by 180 and one open panel: x = 1920 - 372 - 16 = 1532, y = 16 + 1 * (180 + 10) = 206.
QPoint PlanPanel::place(const QRect& area, const QSize& size, int open) {
  return {area.x() + area.width() - size.width() - kEdge,
          area.y() + kEdge + open * (size.height() + kGap)};
}

// A second call for the same plan brings its window forward instead of making another. The clock
// is copied into the view here, so `now` has to be set before the panel is opened.
void PlanPanel::show(const QUuid& id) {
  if (QWidget* existing = panels_.value(id)) {
    existing->show();
    existing->raise();
    return;
  }
  PlanPanelView::Services links;
  links.close = [this](const QUuid& plan) { close(plan); };
  links.now = now;
  auto* view = new PlanPanelView(id, plans_, lc_, links);
  auto* window = new PanelWindow(view);
  window->adjustSize();
  const int fitting = view->hasHeightForWidth() ? view->heightForWidth(PlanPanelView::kWidth) : view->sizeHint().height();
  const QSize size(PlanPanelView::kWidth, std::max(kMinHeight, fitting));
  window->resize(size);
  // A hook that is set has the last word: if it returns nothing, the window is not moved at all.
  // The screen lookup is for an unset hook, first by the active window, then by the primary
  // screen.
  std::optional<QRect> where = area ? area() : std::nullopt;
  if (!area) {
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow()) screen = active->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) where = screen->availableGeometry();
  }
  // count() is read before the insert below, so the first panel gets slot 0.
  if (where) window->move(place(*where, size, count()));
  panels_.insert(id, window);
  // Forces the native window into being, so it exists when markOnAllDesktops receives the widget,
  // before the first show.
  window->winId();
  markOnAllDesktops(window);
  window->show();
  window->raise();
  logLine(QStringLiteral("[plan] hatırlatma panosu açıldı"));
}

// The entry leaves the hash first, so the count drops at once and a repeated close finds nothing.
// The window is deleted later because this call can come from a click on a button inside it.
void PlanPanel::close(const QUuid& id) {
  const QPointer<QWidget> window = panels_.take(id);
  if (!window) return;
  window->hide();
  window->deleteLater();
}

}  // namespace pellavo
