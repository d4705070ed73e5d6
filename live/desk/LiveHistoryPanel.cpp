/*
 * Lists past broadcasts as clickable rows, or shows a hint while there are none. The meter owns
 * the history: showing the panel asks it to load, and its historyChanged signal makes rebuild
 * replace the rows. The hovered report is kept in the panel by id, not in the row, so the tint can
 * survive a rebuild. Rows report hover to the panel and carry callbacks for opening and deleting
 * their report.
 */
#include "live/desk/LiveHistoryPanel.h"

#include "live/desk/DeskViews.h"
#include "live/golive/LiveFormatting.h"
#include "live/desk/LiveMeter.h"
#include "live/window/PlatformGlyph.h"
#include "studio/widgets/LookPainting.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// One report: the whole rectangle clicks; hover tints it.
class HistoryRow : public QWidget {
 public:
  HistoryRow(const LiveReport& report, LiveHistoryPanel& panel, std::function<void()> open, std::function<void()> remove,
             QWidget* parent)
      : QWidget(parent), id_(report.id), panel_(panel), open_(std::move(open)), remove_(std::move(remove)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new DeskLabel(report.title, 12.5, gfx::UiWeight::semibold, primaryTone(), texts);
    // Lets a long title give way to the other parts instead of forcing the row wider than the
    // panel.
    title->setMinimumWidth(1);
    column->addWidget(title);
    column->addWidget(new DeskLabel(LiveHistoryPanel::startLine(report, appLocale()), 11, gfx::UiWeight::regular,
                                    secondaryTone(), texts));
    texts_ << report.title << LiveHistoryPanel::startLine(report, appLocale());
    row->addWidget(texts, 1);
    row->addSpacing(8);
    auto* glyphs = new QHBoxLayout;
    glyphs->setSpacing(4);
    for (const auto& r : report.platforms)
      if (const auto p = platformFromString(r.platform)) glyphs->addWidget(new PlatformGlyph(*p, 18, this));
    row->addLayout(glyphs);
    // Without a known peak the figure is left out entirely, and texts_ then has two entries
    // instead of three.
    if (const auto peak = report.peakViewers()) {
      auto* eye = new QWidget(this);
      auto* line = new QHBoxLayout(eye);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(3);
      line->addStretch(1);
      line->addWidget(new SymbolView(QStringLiteral("eye.fill"), 11, secondaryTone(), {}, eye));
      line->addWidget(new DeskLabel(formatCount(*peak), 11, gfx::UiWeight::medium, secondaryTone(), eye));
      eye->setMinimumWidth(40);
      eye->setToolTip(localized("En çok izleyen"));
      row->addWidget(eye);
      texts_ << formatCount(*peak);
    }
    // Mouse events pass through the children, so the row itself receives the clicks over its whole
    // area. This must come after the children are made, since it covers only those that exist now.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QStringList texts() const { return texts_; }

 protected:
  void enterEvent(QEnterEvent*) override { panel_.setHovered(id_); }
  void leaveEvent(QEvent*) override { panel_.setHovered(std::nullopt); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acts on release, and only inside the row, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu menu(this);
    // The action holds its own copy of the callback, so running it does not depend on the row's
    // member.
    menu.addAction(localized("Sil"), this, [remove = remove_] { remove(); });
    menu.exec(event->globalPos());
  }
  void paintEvent(QPaintEvent*) override {
    if (panel_.hovered() != id_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, rect(), 8, Palette::primary(appearanceOf(this), 0.07));
  }

 private:
  QUuid id_;
  LiveHistoryPanel& panel_;
  std::function<void()> open_;
  std::function<void()> remove_;
  QStringList texts_;
};

}  // namespace

QString LiveHistoryPanel::startLine(const LiveReport& report, const QLocale& locale) {
  return localized("%@ · %@", startText(report.started, StartForm::brief, locale), formatClock(report.durationSeconds()));
}

LiveHistoryPanel::LiveHistoryPanel(LiveMeter& meter, std::function<void(const LiveReport&)> open, QWidget* parent)
    : QWidget(parent), meter_(meter), open_(std::move(open)) {
  setFixedWidth(kWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // The hint and the scroll area share the stack; rebuild shows exactly one of them.
  empty_ = new QWidget(this);
  auto* e = new QVBoxLayout(empty_);
  e->setContentsMargins(28, 28, 28, 28);
  e->setSpacing(8);
  auto* clock = new SymbolView(QStringLiteral("clock.arrow.circlepath"), 22, secondaryTone(), {}, empty_);
  clock->setWeight(gfx::UiWeight::regular);
  e->addWidget(clock, 0, Qt::AlignHCenter);
  auto* title = new DeskLabel(localized("Henüz yayın yok"), 13, gfx::UiWeight::semibold, primaryTone(), empty_);
  e->addWidget(title, 0, Qt::AlignHCenter);
  auto* hint = new DeskLabel(localized("Bundan sonraki yayınlarının izleyici, mesaj ve takipçi grafikleri burada kalır."),
                             11.5, gfx::UiWeight::regular, secondaryTone(), empty_);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignHCenter);
  e->addWidget(hint);
  stack->addWidget(empty_);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(8, 8, 8, 8);
  rows_->setSpacing(2);
  scroll_->setWidget(list_);
  stack->addWidget(scroll_);

  connect(&meter_, &LiveMeter::historyChanged, this, [this] { rebuild(); });
  rebuild();
}

void LiveHistoryPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Loading waits until the panel is first shown, so building it does not read the disk. The rows
  // then arrive through historyChanged.
  meter_.loadHistory();  // reads the folder the first time only
}

void LiveHistoryPanel::rebuild() {
  // A rebuild can start from a row's own delete action, so the old rows are released later instead
  // of being destroyed while their event is still being handled.
  for (QWidget* w : rowWidgets_) w->deleteLater();
  rowWidgets_.clear();
  while (QLayoutItem* item = rows_->takeAt(0)) delete item;
  const auto& history = meter_.history();
  // Forgets a hover whose report is gone, as no row is left to clear it.
  if (hover_ && std::none_of(history.begin(), history.end(), [&](const auto& r) { return r.id == *hover_; })) hover_.reset();
  for (const LiveReport& report : history) {
    auto* row = new HistoryRow(
        report, *this, [this, report] { if (open_) open_(report); },
        [this, id = report.id] { meter_.deleteReport(id); }, list_);
    rows_->addWidget(row);
    rowWidgets_.push_back(row);
  }
  empty_->setVisible(history.empty());
  scroll_->setVisible(!history.empty());
  // The list takes the height its rows need, at most 420 points.
  list_->adjustSize();
  // Measured from the rows' layout, margins and spacing included. With the 420 limit, rows needing
  // 180 get 180 and no spare space, while rows needing 560 get 420 and a permanent scroll bar.
  const int wanted = rows_->sizeHint().height();
  scroll_->setFixedHeight(std::min(wanted, kMostListHeight));
  scroll_->setVerticalScrollBarPolicy(wanted > kMostListHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  // The panel shrinks or grows with the list once its height is fixed.
  adjustSize();
}

// Asks for the explicit hidden state, because isVisible would be false for both parts until the
// panel itself is on screen.
bool LiveHistoryPanel::showsEmpty() const { return !empty_->isHidden(); }
int LiveHistoryPanel::rowCount() const { return static_cast<int>(rowWidgets_.size()); }
QWidget* LiveHistoryPanel::row(int index) const { return rowWidgets_.at(static_cast<size_t>(index)); }
int LiveHistoryPanel::listHeight() const { return scroll_->isHidden() ? 0 : scroll_->height(); }

QStringList LiveHistoryPanel::rowTexts(int index) const {
  // The cast holds because rebuild puts nothing but HistoryRow objects in this list; an index out
  // of range throws from at.
  return static_cast<HistoryRow*>(rowWidgets_.at(static_cast<size_t>(index)))->texts();
}

void LiveHistoryPanel::setHovered(std::optional<QUuid> id) {
  // An unchanged id returns early and saves the repaint. Otherwise all rows are repainted, which
  // clears the old tint and draws the new one, as each row compares its own id while painting.
  if (id == hover_) return;
  hover_ = id;
  for (QWidget* w : rowWidgets_) w->update();
}

void LiveHistoryPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.of(this));
}

}  // namespace pellavo
