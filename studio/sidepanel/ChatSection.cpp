/*
 * Builds the side panel's chat block as one vertical column: a header link, an optional notice,
 * the connection problems, then either the empty state or the scrolling list, and an optional
 * composer. Signals from StageChat drive it: message and highlight changes lead to
 * refreshMessages, status changes to refreshProblems, and both read the model afresh. Input goes
 * the other way: a press on a line ends in the model through toggleOnAir, and the list shows the
 * result once highlightedChanged arrives. The list's content is sized by hand in fitColumn, which
 * has to run before a scroll to the bottom because it determines the scroll range.
 */
#include "studio/sidepanel/ChatSection.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelHeader.h"
#include "platform/gfx/ShortcutText.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/sidepanel/ChatColumn.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/sidepanel/SectionLink.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "support/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pellavo {

namespace {

// One connection problem: a warning symbol and its text, wrapped without limit.
class ProblemRow : public QWidget {
 public:
  ProblemRow(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The 12 is 6 px above and 6 px below the text, and rounding up keeps a fractional height from
  // cutting the last line: 30.4 px of text gives 31 + 12 = 43.
  int heightForWidth(int width) const override { return int(std::ceil(textBox(width).height())) + 12; }
  QSize sizeHint() const override { return QSize(236, heightForWidth(236)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double s = gfx::symbolBoxForText(10.5);
    gfx::drawSymbol(p, QRectF(12, 6 + 1, s, s), gfx::symbol("exclamationmark.triangle.fill"), Palette::warning.in(a));
    p.setFont(font());
    p.setPen(Palette::secondary(a));
    p.drawText(textBox(width()).translated(0, 6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
  }

 private:
  static QFont font() { return gfx::uiFont(10.5); }
  // Measures with the same font and wrap flag that paintEvent draws with, so the height given to
  // the layout fits the painted lines. The left edge clears a 12 px margin, the symbol and a 6 px
  // gap; the right edge keeps 12 px. The height of 1e6 leaves wrapping practically unbounded, and
  // the floor of 1 keeps the width positive in a very narrow row.
  QRectF textBox(double width) const {
    const double left = 12 + gfx::symbolBoxForText(10.5) + 6;
    const double w = std::max(1.0, width - left - 12);
    const QRectF b = QFontMetricsF(font()).boundingRect(QRectF(0, 0, w, 1e6),
                                                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
    return QRectF(left, 0, w, b.height());
  }
  QString text_;
};

// What the section shows before the first message.
class ChatEmptyState : public QWidget {
 public:
  explicit ChatEmptyState(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    // 26 px stay free on each side, the same 26 at which both text boxes start: a width of 236
    // leaves 184 for the text.
    const double w = std::max(1.0, width() - 52.0);
    const QFont title = gfx::uiFont(12, gfx::UiWeight::medium);
    const QFont note = gfx::uiFont(11);
    const QString titleText = localized("Sohbet burada akar");
    const QString noteText = localized("Yayın başlayınca bütün platformların mesajları tek akışta görünür.");
    const double symbol = gfx::symbolBoxForText(19);
    const double titleH = QFontMetricsF(title).height();
    const QRectF noteBox = QFontMetricsF(note).boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap | Qt::AlignHCenter,
                                                            noteText);
    // The block is centred as a whole, so this sum has to match the steps y takes below. In a
    // widget shorter than the block, y turns negative and both ends are cut off.
    const double total = symbol + 3 + 5 + titleH + 5 + noteBox.height();
    double y = (height() - total) / 2;
    gfx::drawSymbol(p, QRectF(width() / 2.0 - symbol / 2, y, symbol, symbol),
                    gfx::symbol("bubble.left.and.bubble.right"), Palette::tertiary(a));
    y += symbol + 3 + 5;
    p.setFont(title);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(26, y, w, titleH), Qt::AlignHCenter | Qt::AlignVCenter, titleText);
    y += titleH + 5;
    p.setFont(note);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(26, y, w, noteBox.height() + 1), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, noteText);
  }
};

}  // namespace

// With 75 messages this returns indices 15 to 74; with 60 or fewer the list comes back unchanged.
QList<StageChatLine> shownStageChatLines(const QList<StageChatLine>& messages) {
  if (messages.size() <= ChatSection::kShownMessages) return messages;
  return messages.mid(messages.size() - ChatSection::kShownMessages);
}

ChatSection::ChatSection(Switcher& sw, StageChat& chat, const SidePanelServices& services, QWidget* parent)
    : QWidget(parent), sw_(sw), chat_(chat), services_(services) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  link_ = new SectionLink(localized("Canlı Yayın"),
                          localized("Canlı Yayın bölümüne git: bütün sohbet, olaylar ve platformlar (%@)",
                                    linuxShortcutText(QStringLiteral("⇧⌘L"))));
  connect(link_, &QAbstractButton::clicked, this, [this] { showSection(sw_, AppSection::live); });
  column->addWidget(new PanelHeader(localized("SOHBET"), {}, link_, this));

  const SidePanelServices& hooks = services_;
  // An unset hook and a factory that returns null end the same way: nothing is added to the layout
  // and notice_ stays null.
  if (hooks.makeChatNotice && (notice_ = hooks.makeChatNotice(this))) column->addWidget(notice_);

  problemsView_ = new QWidget(this);
  problemsColumn_ = new QVBoxLayout(problemsView_);
  problemsColumn_->setContentsMargins(0, 0, 0, 0);
  problemsColumn_->setSpacing(0);
  column->addWidget(problemsView_);

  empty_ = new ChatEmptyState(this);
  // The empty state and the list both have stretch 1, and refreshMessages shows exactly one of
  // them, so the visible one gets the free height.
  column->addWidget(empty_, 1);

  list_ = new QScrollArea(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Leaves the column's size to fitColumn, which derives the height from the viewport's width.
  list_->setWidgetResizable(false);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->setAttribute(Qt::WA_NoSystemBackground);
  // Lets eventFilter refit the column whenever the viewport changes size.
  list_->viewport()->installEventFilter(this);
  // Created without a parent because setWidget takes ownership of it.
  column_ = new ChatColumn;
  list_->setWidget(column_);
  column_->setAutoFillBackground(false);  // setWidget turns it on; the panel's fill shows through
  column->addWidget(list_, 1);
  connect(column_, &ChatColumn::onAirPressed, this, &ChatSection::toggleOnAir);
  connect(column_, &ChatColumn::menuRequested, this, [this](const StageChatLine& message, const QPoint& at) {
    if (QMenu* menu = lineMenu(message)) menu->popup(at);
  });

  if (hooks.makeChatComposer && (composer_ = hooks.makeChatComposer(this))) column->addWidget(composer_);

  scroll_ = new QVariantAnimation(this);
  scroll_->setEasingCurve(QEasingCurve::OutCubic);
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { list_->verticalScrollBar()->setValue(v.toInt()); });

  connect(&chat_, &StageChat::messagesChanged, this, [this] { refreshMessages(); });
  connect(&chat_, &StageChat::highlightedChanged, this, [this] { refreshMessages(); });
  connect(&chat_, &StageChat::statusChanged, this, [this] { refreshProblems(); });
  // The first fill comes last because refreshMessages needs the empty state, the list and its
  // column. shownOnce_ is still false here, so nothing scrolls until the first showEvent.
  refreshProblems();
  refreshMessages();
}

// Compares by id, so a line still counts as the one on air when its other fields differ. `next`
// holds its own copy and does not depend on `message` while the model takes the change.
void ChatSection::toggleOnAir(const StageChatLine& message) {
  const auto& on = chat_.highlighted();
  const std::optional<StageChatLine> next =
      on && on->id == message.id ? std::nullopt : std::optional<StageChatLine>(message);
  chat_.setHighlighted(next);
}

// The caller gets a menu that deletes itself after closing, or null when there is nothing to show.
// Deletion is deferred with deleteLater because aboutToHide is emitted while the menu is still in
// use, and Qt reports the chosen action only after that. A menu that is never opened goes with the
// section, its parent.
QMenu* ChatSection::lineMenu(const StageChatLine& message) {
  const auto& fill = services_.fillChatMenu;
  if (!fill) return nullptr;
  auto* menu = new QMenu(this);
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  fill(*menu, message);
  if (menu->actions().isEmpty()) {
    delete menu;
    return nullptr;
  }
  return menu;
}

void ChatSection::refreshProblems() {
  const QStringList problems = chat_.connectionProblems();
  // Equal texts with a matching number of rows keep their widgets, so a status change that alters
  // no problem text rebuilds nothing.
  if (problems == problems_ && problemsColumn_->count() == problems.size()) return;
  problems_ = problems;
  // takeAt only hands over the layout item, so the row widget and the item are both deleted here,
  // the widget first because it is reached through the item.
  while (QLayoutItem* item = problemsColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const QString& text : problems_) problemsColumn_->addWidget(new ProblemRow(text, problemsView_));
  problemsView_->setVisible(!problems_.isEmpty());
}

void ChatSection::refreshMessages() {
  const QList<StageChatLine>& all = chat_.messages();
  const bool empty = all.isEmpty();
  empty_->setVisible(empty);
  list_->setVisible(!empty);
  const auto& on = chat_.highlighted();
  // The on-air id is passed on even when that message is older than the shown lines; in that case
  // it matches none of them.
  column_->setMessages(shownStageChatLines(all), on ? std::optional<QString>(on->id) : std::nullopt);
  // Comes before scrollToBottom, which reads the bar's maximum and would otherwise stop at the old
  // end of the list.
  fitColumn();
  const std::optional<QString> last = empty ? std::nullopt : std::optional<QString>(all.back().id);
  // Compares only the id of the last message, so a highlight change does not scroll. An emptied
  // list resets lastID_, and the next message then counts as new.
  const bool newLast = last && last != lastID_;
  lastID_ = last;
  // A new message brings the list down to it; a change elsewhere in the list does not move it.
  if (newLast && shownOnce_) scrollToBottom(true);
}

// Resizing the column also makes the scroll area recompute its scroll range.
void ChatSection::fitColumn() {
  const int w = list_->viewport()->width();
  column_->resize(w, column_->heightFor(w));
}

void ChatSection::scrollToBottom(bool animated) {
  QScrollBar* bar = list_->verticalScrollBar();
  // A running animation would keep writing its own values over the position set below.
  scroll_->stop();
  if (!animated || StudioMotion::instant()) {
    bar->setValue(bar->maximum());
    return;
  }
  scroll_->setDuration(int(kScrollSeconds * 1000));
  scroll_->setStartValue(bar->value());
  // The target is the maximum at this moment. If another message arrives during the 200 ms, the
  // animation restarts from the current position towards the new maximum.
  scroll_->setEndValue(bar->maximum());
  scroll_->start();
}

// Only the first show jumps to the newest line, without animation; later shows keep the reader's
// scroll position.
void ChatSection::showEvent(QShowEvent*) {
  if (shownOnce_) return;
  shownOnce_ = true;
  fitColumn();
  scrollToBottom(false);
}

bool ChatSection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) {
    QScrollBar* bar = list_->verticalScrollBar();
    // Read before fitColumn, since a new width changes the column's height and with it the
    // maximum. A list too short to scroll has value and maximum 0 and counts as being at the
    // bottom.
    const bool atBottom = bar->value() >= bar->maximum();
    fitColumn();
    if (atBottom) bar->setValue(bar->maximum());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
