/*
 * Turns typing in a line edit into delayed, asynchronous searches and shows the matches as
 * clickable rows below it. An edit reaches textChanged, which withdraws an outdated pick, cancels
 * the waiting timer, then either schedules runSearch or empties the list. The answer goes to
 * setResults, which rebuilds the rows, and a click on a row leads to pickShown. generation_ ties
 * each timer and answer to the text it was started for, so it must grow with every handled edit.
 */
#include "live/window/CategoryField.h"

#include "live/window/PlatformGlyph.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace pellavo {
namespace {

class ResultRow : public QAbstractButton {
 public:
  // WA_Hover repaints the row as the pointer enters and leaves, which the underMouse() test in
  // paintEvent relies on.
  ResultRow(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setText(name);
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    if (underMouse()) look::fillRounded(p, QRectF(rect()).adjusted(2, 1, -2, -1), 5, Palette::primary(a, 0.06));
    p.setFont(gfx::uiFont(12));
    p.setPen(Palette::primary(a));
    // The 18 taken off the width when shortening the name equals the two 9-pixel insets of the
    // text box.
    p.drawText(QRectF(rect()).adjusted(9, 0, -9, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, width() - 18));
  }
};

class ResultList : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, QRectF(rect()), 7, Palette::elevated.in(a));
    look::strokeInside(p, QRectF(rect()), 7, Palette::primary(a, 0.08), 1);
  }
};

}  // namespace

// toNextBoundary gives the position after each cluster and -1 past the end. "e" plus a combining
// accent yields 2, then -1, so it counts 1; an empty text counts 0.
int perceivedLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

CategoryField::CategoryField(Setup setup, QString text, SwitcherTimers& timers, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), timers_(timers) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* row = new QWidget(this);
  row->setMinimumHeight(36);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(10, 0, 10, 0);
  rowLayout->setSpacing(9);
  if (setup_.glyph) rowLayout->addWidget(new PlatformGlyph(*setup_.glyph, 16, row));
  field_ = new QLineEdit(row);
  field_->setFrame(false);
  field_->setFont(gfx::uiFont(12));
  field_->setPlaceholderText(setup_.placeholder);
  field_->setAccessibleName(setup_.title);
  field_->setToolTip(setup_.title);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  // Filled before textChanged is connected, so the starting name neither reports an edit nor
  // starts a search.
  field_->setText(text);
  rowLayout->addWidget(field_, 1);
  column->addWidget(row);
  list_ = new ResultList(this);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  list_->hide();
  column->addWidget(list_);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (following_) return;
    if (setup_.textEdited) setup_.textEdited(t);
    textChanged(t);
  });
}

void CategoryField::setText(const QString& text) {
  if (field_->text() == text) return;
  // The line edit signals synchronously inside setText, so the flag covers exactly this change.
  following_ = true;
  field_->setText(text);
  following_ = false;
}

QString CategoryField::text() const { return field_->text(); }

void CategoryField::edit(const QString& text) { field_->setText(text); }

void CategoryField::textChanged(const QString& text) {
  // pickShown sets picked_ before it changes the text, so its own edit passes here without
  // withdrawing the pick.
  if (!picked_ || *picked_ != text) {
    picked_.reset();
    if (setup_.pick) setup_.pick(std::nullopt);
  }
  if (job_) {
    timers_.cancel(*job_);
    job_.reset();
  }
  // Any answer still on its way belongs to an older text.
  const uint64_t generation = ++generation_;
  // A name just picked is not searched again; the call falls through and closes the list instead.
  if (perceivedLength(text) >= 2 && setup_.connected && picked_ != text) {
    job_ = timers_.after(kPause, [this, generation, text] {
      // Cleared first, so waiting() turns false and a later edit does not cancel a timer that has
      // already fired.
      job_.reset();
      if (generation != generation_) return;
      QCoro::connect(runSearch(generation, text), this, [] {});
    });
    return;
  }
  setResults({});
}

// The query is taken by value so that it lives in the coroutine while the search is suspended.
QCoro::Task<void> CategoryField::runSearch(uint64_t generation, QString query) {
  QPointer<CategoryField> self(this);
  QList<CategoryItem> answer = co_await setup_.search(query);
  // The field may be destroyed during the wait, so self is tested before any member is read.
  if (!self || generation != self->generation_) co_return;
  self->setResults(std::move(answer));
}

void CategoryField::pickShown(int index) {
  // Only rows on show can be picked: with nine results, index 6 is refused because kMostShown is
  // 6.
  if (index < 0 || index >= std::min<int>(int(results_.size()), kMostShown)) return;
  // A copy, because edit() can empty results_ through textChanged before the id is handed over.
  const CategoryItem item = results_[index];
  picked_ = item.name;
  edit(item.name);
  if (setup_.pick) setup_.pick(item.id);
  // Needed when the field already held this exact name: edit() then signals nothing and the list
  // would stay open.
  setResults({});
}

void CategoryField::setResults(QList<CategoryItem> results) {
  results_ = std::move(results);
  // takeAt gives up the layout item but does not delete its widget, so both are deleted here.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<CategoryItem> rows = shown();
  for (int i = 0; i < rows.size(); ++i) {
    auto* row = new ResultRow(rows[i].name, list_);
    // shown() is the front part of results_, so a row's position is also its index there.
    connect(row, &QAbstractButton::clicked, this, [this, i] { pickShown(i); });
    listLayout_->addWidget(row);
  }
  list_->setVisible(!rows.isEmpty());
}

}  // namespace pellavo
