/*
 * Turns the store's list of plans into a column of rows, throwing the old column away and building
 * a new one when the list, the focus or the broadcast phase changes, and on a timer that runs
 * while the strip is visible. Each plan is first reduced, together with the current time, to a
 * PlanRowLook, from which the row takes its date, phrase, border and flags. A changed destination
 * account takes a shorter path that updates the start buttons in place, so startButtons_ has to
 * stay in step with the plan order. Starting, editing and deleting are handed to the store or the
 * host without touching the rows here.
 */
#include "live/planning/PlanStrip.h"

#include "platforms/account/BrowserOpener.h"
#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/planning/PlanLook.h"
#include "live/window/PlatformGlyph.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/TextLink.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Both are seconds and both comparisons in PlanRowLook::of are strict: a plan for 20:00 is not
// overdue at 20:15:00 but is at 20:15:01, and it counts as due soon just after 19:00:00.
constexpr qint64 kOverdueAfter = 900, kDueWithin = 3600;

// Month over day in a fixed 42-pixel square. The texts and the overdue flag are set once; a new
// date or state arrives as a new badge from the next rebuild.
class DateBadge : public QWidget {
 public:
  DateBadge(QString month, QString day, bool overdue, QWidget* parent)
      : QWidget(parent), month_(std::move(month)), day_(std::move(day)), overdue_(overdue) {
    setFixedSize(42, 42);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // The same 0.06 tone is laid over the window colour below to work out what the month is read
    // against, so the two values have to change together.
    look::fillRounded(p, QRectF(rect()), 10, labelTone(a, 0.06));
    p.setFont(gfx::uiFont(9.5, gfx::UiWeight::bold));
    // The month is small: the signal colour moves as far as it must to read on the badge.
    const QColor behind = paintedOver(labelTone(a, 0.06), Palette::window.in(a));
    p.setPen(readableOn(overdue_ ? Palette::warning.in(a) : Palette::live(), behind, 5.5));
    p.drawText(QRectF(0, 5, 42, 12), Qt::AlignCenter, month_);
    p.setFont(gfx::uiFont(18, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    // The day's box starts at 16, one pixel above the end of the month's (5 + 12 = 17), and ends
    // at 38, inside the 42-pixel badge.
    gfx::drawDigitText(p, QRectF(0, 16, 42, 22), Qt::AlignCenter, day_);
  }

 private:
  QString month_, day_;
  bool overdue_;
};

// Background and outline of one row. The border is fixed at construction, which is enough because
// a change of focus rebuilds the rows.
class RowFrame : public QWidget {
 public:
  RowFrame(PlanRowLook::Border border, QWidget* parent) : QWidget(parent), border_(border) {
    // 58 is the 42-pixel badge plus the row's 8-pixel margins above and below.
    setMinimumHeight(58);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r = QRectF(rect());
    look::fillRounded(p, r, 12, labelTone(a, 0.055));
    switch (border_) {
      case PlanRowLook::Border::focused: look::strokeInside(p, r, 12, Palette::ink.in(a, 0.8), 1.5); break;
      case PlanRowLook::Border::overdue: look::strokeInside(p, r, 12, Palette::warning.in(a, 0.45), 1); break;
      case PlanRowLook::Border::plain: look::strokeInside(p, r, 12, labelTone(a, 0.1), 1); break;
    }
  }

 private:
  PlanRowLook::Border border_;
};

// The colour is kept as a function and asked for at each paint, so the symbol follows a change of
// appearance without being rebuilt.
class SymbolMark : public QWidget {
 public:
  SymbolMark(QString name, double size, std::function<QColor(Appearance)> colour, QWidget* parent)
      : QWidget(parent), name_(std::move(name)), colour_(std::move(colour)) {
    setFixedSize(int(size), int(size));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    gfx::drawSymbol(p, QRectF(rect()), name_, colour_(appearanceOf(this)));
  }

 private:
  QString name_;
  std::function<QColor(Appearance)> colour_;
};

class MenuButton : public PressButton {
 public:
  explicit MenuButton(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(localized("Plan işlemleri"));
    setToolTip(accessibleName());
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    if (hovered()) look::fillRounded(p, box, 6, labelTone(a, 0.07));
    // The inset of 5 on each side leaves a 14-pixel symbol in a 24-pixel box.
    gfx::drawSymbol(p, box.adjusted(5, 5, -5, -5), gfx::symbol("ellipsis"), Palette::secondary(a));
  }
};

}  // namespace

// Takes the time as an argument, so every row of one rebuild is judged against the same instant.
// fillMenu calls it too, with focus false, because there it needs nothing but the overdue flag.
PlanRowLook PlanRowLook::of(const StreamPlan& plan, const QDateTime& now, bool focused) {
  PlanRowLook look;
  look.overdue = plan.start < now.addSecs(-kOverdueAfter);
  // An overdue plan also passes this test, so a late row keeps its start button.
  look.dueSoon = plan.start < now.addSecs(kDueWithin);
  // Focus wins over lateness for the outline alone; a focused late row still has its warning badge
  // and phrase.
  look.border = focused ? Border::focused : look.overdue ? Border::overdue : Border::plain;
  const QLocale& locale = appLocale();
  // Month and day come from local time: a start at 22:30 UTC on 31 May is shown as 1 June in a
  // zone three hours ahead.
  const QDateTime local = plan.start.toLocalTime();
  look.month = locale.toUpper(locale.monthName(local.date().month(), QLocale::ShortFormat));
  // Some locales end short month names with a full stop, which is dropped for the badge.
  look.month.remove(QLatin1Char('.'));
  look.day = locale.toString(local.date().day());
  const QString distance = relativeTime(plan.start, now);
  look.meta = look.overdue ? localized("Saati geçti · %@", distance)
                           : startPhrase(plan.start) + QStringLiteral(" · ") + distance;
  return look;
}

// Keeps references to the store and the live centre, so both must outlive the strip. The timer is
// set up here but started by showEvent, and the first rebuild comes last because it needs the
// column layout.
PlanStrip::PlanStrip(StreamPlans& plans, LiveCenter& lc, Services links, QWidget* parent)
    : QWidget(parent), plans_(plans), lc_(lc), links_(std::move(links)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(9);
  refresh_ = new QTimer(this);
  refresh_->setInterval(kRefreshMs);
  connect(refresh_, &QTimer::timeout, this, &PlanStrip::rebuild);
  connect(&plans_, &StreamPlans::plansChanged, this, &PlanStrip::rebuild);
  connect(&plans_, &StreamPlans::focusedChanged, this, &PlanStrip::rebuild);
  connect(&lc_.broadcast(), &LiveBroadcast::phaseChanged, this, &PlanStrip::rebuild);
  // A destination connected or lost turns the start buttons on or off without rebuilding the rows.
  for (PlatformAccount* account : lc_.destinations().accounts())
    connect(account, &PlatformAccount::changed, this, &PlanStrip::refreshStarts);
  rebuild();
}

QDateTime PlanStrip::now() const { return links_.now ? links_.now() : QDateTime::currentDateTimeUtc(); }

// Pairs button i with plan i, which holds because rebuild adds one entry per row in list order,
// null for a row without a button. The second bound covers a list that has become shorter than the
// rows. Buttons are neither added nor removed here; that is left to rebuild.
void PlanStrip::refreshStarts() {
  const QList<StreamPlan>& list = plans_.plans();
  for (qsizetype i = 0; i < startButtons_.size() && i < list.size(); ++i)
    if (startButtons_[i]) showPlanStart(*startButtons_[i], list[i], lc_);
}

void PlanStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Coming back after a while: the phrases are brought up to date once the showing is over.
  if (!refresh_->isActive()) QTimer::singleShot(0, this, &PlanStrip::rebuild);
  refresh_->start();
}

void PlanStrip::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stopping the timer also tells the next showEvent that the phrases may be stale: it queues a
  // rebuild when it finds the timer inactive.
  refresh_->stop();
}

void PlanStrip::setShowsAll(bool all) {
  // Without a change nothing is rebuilt. The choice is kept in all_, so it survives later
  // rebuilds.
  if (all_ == all) return;
  all_ = all;
  rebuild();
}

// The limit of 3 matches the two rows shown when collapsed, and rebuild uses the same limit for
// the link. The number is the total: with five plans it says 5, not the 3 hidden.
QString PlanStrip::toggleText() const {
  if (plans_.plans().size() < 3) return {};
  return all_ ? localized("Daha az göster") : localized("Tümünü göster (%lld)", plans_.plans().size());
}

// An empty strip asks for no height, so it leaves no gap in the window. A layout without
// height-for-width answers -1, and then the size hint's height is used.
int PlanStrip::heightForWidth(int width) const {
  if (rows_ == 0) return 0;
  const int h = column_->heightForWidth(width);
  return h >= 0 ? h : column_->sizeHint().height();
}

QSize PlanStrip::sizeHint() const { return rows_ == 0 ? QSize(0, 0) : column_->sizeHint(); }

void PlanStrip::rebuild() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deletion waits for the event loop because a rebuild can start inside a click on one of
      // these widgets, as with the toggle. They are hidden at once so that old and new rows don't
      // show together.
      w->deleteLater();
    }
    // takeAt hands over the layout item, and deleting it does not delete the widget it held.
    delete item;
  }
  toggle_ = nullptr;
  // The old buttons are on their way to deletion, so refreshStarts must not find them here.
  startButtons_.clear();
  const QList<StreamPlan>& list = plans_.plans();
  // One or two plans are all shown; from three on, two are shown until the toggle is used.
  const qsizetype shown = all_ || list.size() <= 2 ? list.size() : 2;
  // The count first: a layout asking for the height while the rows are rebuilt gets the new one.
  rows_ = int(shown);
  if (list.isEmpty()) {
    updateGeometry();
    return;
  }
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(localized("Planlanan yayınlar"), header);
  title->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  if (list.size() >= 3) {
    toggle_ = new TextLink(toggleText(), 11, header);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { setShowsAll(!all_); });
    headerRow->addWidget(toggle_);
  }
  column_->addWidget(header);
  // A child created under a parent that is already visible starts hidden, so it is shown
  // explicitly, as is the box of rows below.
  header->show();

  auto* rowsBox = new QWidget(this);
  auto* rowsColumn = new QVBoxLayout(rowsBox);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(8);
  const QDateTime current = now();
  for (qsizetype i = 0; i < shown; ++i) {
    // A copy, because the click handlers below capture it and may run after the store's list has
    // changed.
    const StreamPlan plan = list[i];
    const PlanRowLook look = PlanRowLook::of(plan, current, plans_.focused() == plan.id);
    auto* row = new RowFrame(look.border, rowsBox);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    line->addWidget(new DateBadge(look.month, look.day, look.overdue, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = new QLabel(plan.titleOrDefault(), row);
    name->setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
    name->setMinimumWidth(40);
    texts->addWidget(name);
    auto* metaRow = new QHBoxLayout;
    metaRow->setSpacing(6);
    auto* meta = new TintLabel(look.meta, 11, look.overdue ? TintLabel::warning() : TintLabel::secondary(), row);
    meta->setObjectName(QStringLiteral("planMeta"));
    metaRow->addWidget(meta);
    if (plan.youtubeError) {
      auto* warn = new SymbolMark(gfx::symbol("exclamationmark.triangle.fill"), 12,
                                  [](Appearance a) { return Palette::warning.in(a); }, row);
      warn->setToolTip(*plan.youtubeError);
      metaRow->addWidget(warn);
    }
    metaRow->addStretch(1);
    texts->addLayout(metaRow);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    auto* glyphs = new QHBoxLayout;
    glyphs->setSpacing(4);
    for (Platform p : plan.targets()) glyphs->addWidget(new PlatformGlyph(p, 18, row));
    line->addLayout(glyphs);
    QWidget* start = nullptr;
    if (look.dueSoon) {
      auto* button = new TintButton(localized("Yayına Başla"), Palette::liveFill(), row);
      showPlanStart(*button, plan, lc_);
      connect(button, &QAbstractButton::clicked, this, [this, plan] { plans_.startPlan(plan); });
      line->addWidget(button);
      start = button;
    }
    // Added for each row, null included, to keep the positions matching the plan list.
    startButtons_.append(start);
    auto* more = new MenuButton(row);
    connect(more, &QAbstractButton::clicked, this, [this, more, plan] {
      QMenu menu(this);
      fillMenu(menu, plan);
      menu.exec(more->mapToGlobal(QPoint(0, more->height())));
    });
    line->addWidget(more);
    rowsColumn->addWidget(row);
  }
  column_->addWidget(rowsBox);
  rowsBox->show();
  updateGeometry();
}

// Start is offered whatever the hour, unlike the row's button, but is disabled while
// planStartProblem reports something. Link entries appear only when there is a link to copy, and
// the time is read afresh, so the edit label can differ from a row drawn earlier.
void PlanStrip::fillMenu(QMenu& menu, const StreamPlan& plan) {
  const bool overdue = PlanRowLook::of(plan, now(), false).overdue;
  QAction* start = menu.addAction(localized("Şimdi Başlat"), this, [this, plan] { plans_.startPlan(plan); });
  start->setEnabled(!planStartProblem(plan, lc_));
  menu.addAction(overdue ? localized("Yeniden Planla…") : localized("Düzenle…"), this, [this, plan] {
    if (links_.edit) links_.edit(plan);
  });
  if (plan.guestRoom && links_.guestLink)
    if (const auto link = links_.guestLink(*plan.guestRoom)) {
      menu.addSeparator();
      menu.addAction(localized("Konuk Davet Bağlantısını Kopyala"), this, [link] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(link->toString());
      });
    }
  if (const auto link = plan.watchLink(plans_.youtube.endpoints.youtubeShortLink)) {
    menu.addSeparator();
    menu.addAction(localized("YouTube Bağlantısını Kopyala"), this, [link] {
      QGuiApplication::clipboard()->clear();
      QGuiApplication::clipboard()->setText(link->toString(QUrl::FullyEncoded));
    });
    menu.addAction(localized("YouTube'da Aç"), this, [link] { openInBrowser(*link); });
  }
  menu.addSeparator();
  menu.addAction(localized("Sil…"), this, [this, plan] { askDelete(plan); });
}

// At most one confirmation is open: an earlier one is dismissed first. The handler holds the
// plan's id and a guarded pointer, so confirming after the strip or the plan has gone does
// nothing.
void PlanStrip::askDelete(const StreamPlan& plan) {
  if (confirm_) confirm_->dismiss();
  const QString message = plan.youtubeID ? localized("YouTube'daki yaklaşan yayın da silinir.")
                                         : localized("Hatırlatmalar kaldırılır.");
  const QUuid id = plan.id;
  QPointer<PlanStrip> self(this);
  confirm_ = InWindowSheet::confirm(this, localized("Plan silinsin mi?"), message, localized("Sil"), [self, id] {
    if (!self) return;
    // The store's current record: its YouTube broadcast may have come since the menu opened.
    if (const auto current = self->plans_.plan(id)) self->plans_.deletePlan(*current);
  });
}

}  // namespace pellavo
