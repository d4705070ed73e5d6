/*
 * Merges the chat of several platforms into one filtered list and lets one message at a time be
 * put on air. WindowChat holds the messages, the connection status and the highlighted message;
 * the panel keeps only the two filters. Changes signalled by the chat and changes of a filter both
 * end in refresh, which derives the marks, the strip and the rows anew from that state. Mouse
 * input on the list arrives in eventFilter, and toggleOnAir and takeOffAir write the highlight
 * back to the chat before passing it to links_.pushChat.
 */
#include "live/window/ChatPanel.h"

#include "live/window/ChatRow.h"
#include "live/window/ChildWidgets.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PaneRules.h"
#include "live/window/PlatformGlyph.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowChat.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SegmentedTabs.h"
#include "support/Localized.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellavo {

// Both filters must agree for a message to stay, and an empty `only` lets every platform through.
// The order of the messages is kept, which refresh relies on when it takes the last row as the
// newest.
QList<ChatMessage> visibleMessages(const QList<ChatMessage>& messages, bool onlyEvents, std::optional<Platform> only) {
  QList<ChatMessage> kept;
  for (const ChatMessage& m : messages)
    if ((!onlyEvents || m.isEvent()) && (!only || m.platform == *only)) kept.append(m);
  return kept;
}

// Holds the filtered copy of the messages for the list view. data() offers plain text such as
// "author: text" for display and accessibility; the row delegate gets the whole message through
// at().
class ChatListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
      return rows_[index.row()].author + QStringLiteral(": ") + rows_[index.row()].text;
    return {};
  }
  // Replaces all rows as a model reset, so indexes and pointers obtained from at() before the call
  // must not be used after it.
  void setRows(QList<ChatMessage> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const QList<ChatMessage>& rows() const { return rows_; }
  // Gives null for an invalid index, such as the one for a point below the last row, so callers
  // must test the result.
  const ChatMessage* at(const QModelIndex& index) const {
    return index.isValid() && index.row() < rows_.size() ? &rows_[index.row()] : nullptr;
  }

 private:
  QList<ChatMessage> rows_;
};

namespace {

// A platform's button in the header. rebuildMarks writes its three public fields and then calls
// update(), since setting them does not repaint by itself.
class Mark : public PressButton {
 public:
  Mark(Platform platform, QWidget* parent) : PressButton(0.95, parent), platform_(platform) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
  }
  QString status;
  bool selected = false;
  bool dimmed = false;

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    if (selected) look::fillRounded(p, box, 8, Palette::primary(a, 0.12));
    // Set after the selection background is drawn, so the dimming affects the glyph and its status
    // dot only.
    p.setOpacity(dimmed ? 0.38 : 1.0);
    const QRectF glyph(box.left() + 4, box.top() + 4, 22, 22);
    drawPlatformGlyph(p, glyph, platform_);
    QColor dot;
    switch (markDot(status)) {
      case MarkDot::connected: dot = Palette::on(); break;
      case MarkDot::connecting: dot = Palette::warning.in(a); break;
      case MarkDot::problem: dot = Palette::live(); break;
    }
    // The dot hangs 3 pixels over the glyph's lower right corner. In a 30-pixel box the glyph ends
    // at 26, so the dot spans 21 to 29 and still fits.
    const QRectF d(glyph.right() - 8 + 3, glyph.bottom() - 8 + 3, 8, 8);
    p.setPen(QPen(Palette::window.in(a), 1.5));
    p.setBrush(dot);
    // Pulled in by half the 1.5 pen width, so the ring stays within the 8-pixel square.
    p.drawEllipse(d.adjusted(0.75, 0.75, -0.75, -0.75));
  }

 private:
  Platform platform_;
};

class Hairline : public QWidget {
 public:
  explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::track.of(this));
  }
};

// The bar that names the message on air and offers to remove it. refresh sets `full` and asks for
// a repaint; the label gets its shortened form during painting.
class OnAirStrip : public QWidget {
 public:
  explicit OnAirStrip(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The symbol is painted from 16 to 32 rather than laid out, so the left margin of 38 keeps its
    // place free with a gap of 6.
    row->setContentsMargins(16 + 22, 9, 16, 9);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QLabel(localized("Ekranda"), this);
    title->setFont(gfx::uiFont(10, gfx::UiWeight::semibold));
    line = new QLabel(this);
    // Chat text comes from viewers, so markup in it must appear as typed and not be rendered.
    line->setTextFormat(Qt::PlainText);
    line->setFont(gfx::uiFont(12));
    // Lets the label shrink below the width of its text; otherwise a long message would widen the
    // whole panel.
    line->setMinimumWidth(40);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    button = new QPushButtonLike(this);
    row->addWidget(button);
  }
  class QPushButtonLike : public PressButton {
   public:
    explicit QPushButtonLike(QWidget* parent) : PressButton(0.95, parent) {
      setText(localized("Ekrandan kaldır"));
      // Measured in the same font that paintLabel uses, with 10 pixels of room on each side. The
      // text must be set before this line, and rounding up keeps the last letter from being cut.
      const double w = QFontMetricsF(gfx::uiFont(11.5, gfx::UiWeight::semibold)).horizontalAdvance(text()) + 20;
      setFixedSize(int(std::ceil(w)), 26);
      setCursor(Qt::PointingHandCursor);
    }

   protected:
    void paintLabel(QPainter& p, const QRectF& box) override {
      const Appearance a = appearanceOf(this);
      look::fillRounded(p, box, 13, Palette::primary(a, 0.07));
      p.setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
      p.setPen(Palette::primary(a));
      p.drawText(box, Qt::AlignCenter, text());
    }
  };
  QLabel* line;
  QPushButtonLike* button;
  // The unshortened line, kept apart from the label because onAirText returns it whole.
  QString full;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Appearance a = appearanceOf(this);
    p.fillRect(rect(), Palette::ink.in(a, 0.08));
    gfx::drawSymbol(p, QRectF(16, height() / 2.0 - 8, 16, 16), gfx::symbol("rectangle.inset.bottomleft.filled"),
                    Palette::ink.in(a));
    // Shortened here because the label's width changes with the window, and always from `full`, so
    // a wider strip gets the lost words back.
    line->setText(QFontMetricsF(line->font()).elidedText(full, Qt::ElideRight, line->width()));
  }
};

}  // namespace

ChatPanel::ChatPanel(bool compact, WindowChat& chat, const LiveWindowServices& links, Moderation moderation,
                     QWidget* parent)
    : QWidget(parent), compact_(compact), chat_(chat), links_(links), moderation_(std::move(moderation)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setFixedHeight(compact ? 40 : 48);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(compact ? 12 : 16, 0, compact ? 12 : 16, 0);
  headerRow->setSpacing(10);
  if (!compact) {
    auto* title = new QLabel(localized("Sohbet"), header);
    title->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
    headerRow->addWidget(title);
  }
  marksBox_ = new QWidget(header);
  auto* marksRow = new QHBoxLayout(marksBox_);
  marksRow->setContentsMargins(0, 0, 0, 0);
  marksRow->setSpacing(6);
  headerRow->addWidget(marksBox_);
  auto* onlyLabel = new TintLabel(QString(), 11, TintLabel::secondary(), header);
  onlyLabel_ = onlyLabel;
  headerRow->addWidget(onlyLabel_);
  headerRow->addStretch(1);
  tabs_ = new SegmentedTabs({localized("Tümü"), localized("Olaylar")}, localized("Tümü"),
                            [this](const QString& item) { setOnlyEvents(item == localized("Olaylar")); }, header);
  tabs_->setFixedWidth(compact ? 118 : 150);
  headerRow->addWidget(tabs_);
  column->addWidget(header);
  column->addWidget(new Hairline(this));
  // The moderation hooks are optional and may also return null; in either case the column simply
  // gets no such row.
  if (moderation_.notice)
    if (QWidget* notice = moderation_.notice(this)) column->addWidget(notice);
  auto* strip = new OnAirStrip(this);
  connect(strip->button, &QAbstractButton::clicked, this, &ChatPanel::takeOffAir);
  strip_ = strip;
  column->addWidget(strip_);
  auto* stripLine = new Hairline(this);
  // refresh finds this line by its name to show and hide it together with the strip.
  stripLine->setObjectName(QStringLiteral("stripLine"));
  column->addWidget(stripLine);

  stack_ = new QStackedWidget(this);
  model_ = new ChatListModel(this);
  list_ = new QListView(stack_);
  list_->setModel(model_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows differ in height with the wrapped text, so the view must measure each one.
  list_->setUniformItemSizes(false);
  list_->setResizeMode(QListView::Adjust);
  list_->setSpacing(1);
  // Without tracking, moves arrive only while a button is held and the hovered row would not
  // follow the pointer.
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  // The view's mouse and resize events are delivered to its viewport, so the filter has to sit
  // there and not on the list.
  list_->viewport()->installEventFilter(this);
  list_->setProperty("rowsFollowWidth", true);
  // The delegate gets two lookups instead of data of its own: one finds the message of an index,
  // the other asks the chat at the time of the call whether that message is on air.
  delegate_ = new ChatRowDelegate([this](const QModelIndex& i) { return model_->at(i); },
                                  [this](const ChatMessage& m) {
                                    const auto on = chat_.highlighted();
                                    return on && on->id == m.id;
                                  },
                                  list_);
  list_->setItemDelegate(delegate_);
  stack_->addWidget(list_);
  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(10);
  emptyColumn->addStretch(1);
  auto* emptyTitle = new QLabel(localized("Sohbetler burada birleşir"), empty);
  emptyTitle->setFont(gfx::uiFont(14, gfx::UiWeight::semibold));
  emptyTitle->setAlignment(Qt::AlignCenter);
  auto* emptyText = new TintLabel(localized("YouTube, Twitch, Kick ve X sohbetleri tek akışta görünür. Bir mesajın "
                                             "üstüne gelip \"Ekrana getir\"e bas; yayında şık bir kartla çıkar."),
                                   12, TintLabel::secondary(), empty);
  emptyText->setWordWrap(true);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setMaximumWidth(360);
  emptyColumn->addWidget(emptyTitle);
  // Full width, so the wrapped text gets the height its lines need.
  emptyColumn->setContentsMargins(16, 0, 16, 0);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addStretch(1);
  stack_->addWidget(empty);
  column->addWidget(stack_, 1);
  if (moderation_.composer)
    if (QWidget* composer = moderation_.composer(this)) column->addWidget(composer);

  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape works wherever the focus is in the window. refresh enables it only while a message is
  // on air, which leaves the key to other uses the rest of the time.
  escape_->setContext(Qt::WindowShortcut);
  connect(escape_, &QShortcut::activated, this, &ChatPanel::takeOffAir);

  connect(&chat_, &WindowChat::messagesChanged, this, &ChatPanel::refresh);
  connect(&chat_, &WindowChat::highlightedChanged, this, &ChatPanel::refresh);
  connect(&chat_, &WindowChat::statusChanged, this, &ChatPanel::refresh);
  const QList<ChatMessage> first = visibleMessages(chat_.messages(), onlyEvents_, only_);
  // Noted before the first refresh, so messages already there do not count as new and trigger no
  // scroll. refresh comes last because it uses the widgets built above.
  lastID_ = first.isEmpty() ? QString() : first.back().id;
  refresh();
}

void ChatPanel::setOnlyEvents(bool on) {
  onlyEvents_ = on;
  refresh();
}

// Pressing the mark of the platform already filtered on clears the filter; pressing another one
// switches straight to it.
void ChatPanel::pressMark(Platform platform) {
  only_ = only_ == platform ? std::nullopt : std::optional<Platform>(platform);
  refresh();
}

// Messages are compared by id. Toggling the one on air removes it, while toggling another replaces
// it without a step in between.
void ChatPanel::toggleOnAir(const ChatMessage& message) {
  const auto on = chat_.highlighted();
  // Copied before setHighlighted, because a highlight change runs refresh, which replaces the
  // model's rows, and `message` may refer to one of them.
  const std::optional<ChatMessage> next = on && on->id == message.id ? std::nullopt : std::optional<ChatMessage>(message);
  chat_.setHighlighted(next);
  if (links_.pushChat) links_.pushChat(next);
}

void ChatPanel::takeOffAir() {
  // With nothing on air there is nothing to withdraw, and no empty push goes out.
  if (!chat_.highlighted()) return;
  chat_.setHighlighted(std::nullopt);
  if (links_.pushChat) links_.pushChat(std::nullopt);
}

// Shows a mark for each of four platforms that has a status, in the fixed order of the list below
// and not in the order of the map.
void ChatPanel::rebuildMarks() {
  const QMap<Platform, QString> status = chat_.status();
  QList<Platform> platforms;
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x})
    if (status.contains(p)) platforms.append(p);
  // Buttons are rebuilt only when the set of platforms changes. A press on a mark comes back here
  // through pressMark and refresh, and a rebuild then would destroy the button during its own
  // click.
  if (platforms != markPlatforms_) {
    markPlatforms_ = platforms;
    // Deleted at once and not later, so that the search for marks below finds only the new ones.
    for (QWidget* w : marksBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    for (Platform p : platforms) {
      auto* mark = new Mark(p, marksBox_);
      connect(mark, &QAbstractButton::clicked, this, [this, p] { pressMark(p); });
      marksBox_->layout()->addWidget(mark);
    }
  }
  // Marks and platforms are paired by position, which holds as long as the marks are found in the
  // order they were created.
  const auto marks = childrenOfType<Mark>(marksBox_);
  for (int i = 0; i < marks.size(); ++i) {
    const Platform p = platforms[i];
    Mark* mark = marks[i];
    mark->status = status.value(p);
    mark->selected = only_ == p;
    // Without a filter no mark is dimmed; with a filter on Twitch, all but the Twitch mark are.
    mark->dimmed = only_ && !mark->selected;
    const QString name = displayName(p);
    mark->setToolTip(mark->selected
                         ? localized("%@: %@. Bütün platformları göstermek için yeniden bas.", name, mark->status)
                         : localized("%@: %@. Yalnız %@ sohbetini göster.", name, mark->status, name));
    mark->setAccessibleName(localized("%@ sohbeti, %@", name, mark->status));
    mark->update();
  }
}

// Brings every part of the panel in line with the chat and the filters. It may be called at any
// time and repeatedly; only a changed last message moves the list to its end.
void ChatPanel::refresh() {
  rebuildMarks();
  auto* only = static_cast<QLabel*>(onlyLabel_);
  only->setText(onlyText());
  only->setVisible(only_.has_value());
  tabs_->setSelected(onlyEvents_ ? localized("Olaylar") : localized("Tümü"));
  const auto on = chat_.highlighted();
  auto* strip = static_cast<OnAirStrip*>(strip_);
  strip_->setVisible(on.has_value());
  findChild<QWidget*>(QStringLiteral("stripLine"))->setVisible(on.has_value());
  // With nothing on air the old text stays in place, but the strip is hidden and onAirText checks
  // that first.
  if (on) strip->full = on->author + QStringLiteral(": ") + on->text;
  strip_->update();
  escape_->setEnabled(on.has_value());
  const QList<ChatMessage> rows = visibleMessages(chat_.messages(), onlyEvents_, only_);
  // The model reset can lose the scroll position, so it is read before and put back after. A
  // reader further up is not moved by a mere status change.
  const int scroll = list_->verticalScrollBar()->value();
  model_->setRows(rows);
  list_->verticalScrollBar()->setValue(scroll);
  // Page 0 is the list and page 1 the hint, by the order in which the constructor added them.
  stack_->setCurrentIndex(rows.isEmpty() ? 1 : 0);
  const QString last = rows.isEmpty() ? QString() : rows.back().id;
  // Compares the last visible row, so a filter change that ends in another message scrolls too. If
  // the last id goes from "a7" to "a8" the list scrolls; if it stays "a7" it does not. An empty
  // list resets the id, so the next message scrolls again.
  if (last != lastID_) {
    lastID_ = last;
    if (!last.isEmpty()) {
      ++scrolls_;
      list_->scrollToBottom();
    }
  }
}

QList<ChatMessage> ChatPanel::shown() const { return model_->rows(); }
QList<Platform> ChatPanel::marks() const { return markPlatforms_; }
bool ChatPanel::showsEmptyState() const { return stack_->currentIndex() == 1; }

std::optional<QString> ChatPanel::onAirText() const {
  // isHidden reflects the strip's own setting, so the answer is right even while the window itself
  // is not shown.
  if (strip_->isHidden()) return std::nullopt;
  return static_cast<OnAirStrip*>(strip_)->full;
}

QString ChatPanel::onlyText() const {
  return only_ ? localized("Yalnız %@", displayName(*only_)) : QString();
}

// Handles hovering, double clicks and the buttons painted in the rows. Returning true consumes an
// event, while false passes it on to the view.
bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return false;
  switch (event->type()) {
    case QEvent::Resize:
      // Row heights depend on the width the text wraps in.
      list_->doItemsLayout();
      return false;
    case QEvent::MouseMove: {
      const QModelIndex index = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // Off the rows the index is invalid, which clears the hover. The repaint that follows is
      // what makes the change visible.
      delegate_->setHovered(index);
      list_->viewport()->update();
      return false;
    }
    case QEvent::Leave:
      delegate_->setHovered({});
      list_->viewport()->update();
      return false;
    case QEvent::MouseButtonDblClick: {
      const QModelIndex index = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (const ChatMessage* m = model_->at(index)) toggleOnAir(*m);
      // Consumed even beside the rows, so the view never handles a double click itself.
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = list_->indexAt(mouse->position().toPoint());
      const ChatMessage* m = model_->at(index);
      if (!m) return false;
      // A copy, because the menu runs its own event loop: a message arriving meanwhile resets the
      // rows and leaves `m` dangling.
      const ChatMessage message = *m;
      const auto on = chat_.highlighted();
      // The button rectangles are asked for with the row's on-air state, so this must be known
      // before either hit test.
      const bool onAir = on && on->id == message.id;
      const QRectF rect = list_->visualRect(index);
      if (mouse->button() == Qt::LeftButton && ChatRowDelegate::onAirButton(rect, onAir).contains(mouse->position())) {
        toggleOnAir(message);
        return true;
      }
      const bool menuHit = ChatRowDelegate::menuButton(rect, onAir).contains(mouse->position());
      // A right click anywhere on the row or a click on its menu button opens the same menu.
      // Without a fillMenu hook the event goes on to the view.
      if ((mouse->button() == Qt::RightButton || menuHit) && moderation_.fillMenu) {
        QMenu menu(this);
        moderation_.fillMenu(menu, message);
        // An empty menu is not opened, yet the click still counts as handled.
        if (!menu.isEmpty()) menu.exec(mouse->globalPosition().toPoint());
        return true;
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace pellavo
