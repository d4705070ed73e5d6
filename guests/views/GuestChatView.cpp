/*
 * Shows one guest's chat as painted bubbles over an input field and hands typed lines to the guest
 * centre's controls. The view adds no bubble itself: send() passes the text on, and follow()
 * rebuilds the list when the guest signals chatChanged or nameChanged. Lines lays out the bubbles
 * and sets its own minimum height, which moves the scroll bar's range; stick_ decides whether the
 * view then follows to the end. refresh() derives note, button and counter from the field and the
 * guest's peer, so it has to run after either changes.
 */
#include "guests/views/GuestChatView.h"

#include "guests/model/Guest.h"
#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/PressButton.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace pellavo {

namespace {

constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kWhoGap = 3;     // between a writer's name and the first bubble
constexpr double kSameGap = 3;    // between two lines of one writer
constexpr double kOtherGap = 10;  // where the writer changes
// The widest a bubble may get, its padding included: in a width of 270 that is 216, which leaves
// 196 for the text.
constexpr double kBubbleShare = 0.8;
constexpr double kRightEdge = 4;  // keeps the host's bubbles off the scroll bar
// The characters left are shown once this few remain.
constexpr int kCounterFrom = 30;

QFont textFont() { return gfx::uiFont(12); }
QFont whoFont() { return gfx::uiFont(10, gfx::UiWeight::semibold); }

// The rounded well behind the field.
class FieldWell : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, Palette::ink.of(this, 0.06));
  }
};

QLabel* chatLabel(const QString& text, double px, gfx::UiWeight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(gfx::uiFont(px, weight));
  // A guest's name goes into some of these labels, so characters such as < have to appear as typed
  // and not be read as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The lines as bubbles, the host's on the right: painted in one widget, as
// tall as its lines, inside the scroll area.
class GuestChatView::Lines : public QWidget {
 public:
  using QWidget::QWidget;

  void set(const QList<GuestChatLine>& chat, const QString& name) {
    items_.clear();
    items_.reserve(static_cast<size_t>(chat.size()));
    for (qsizetype i = 0; i < chat.size(); ++i) {
      Item item;
      item.mine = chat[i].mine;
      item.first = i == 0 || chat[i - 1].mine != chat[i].mine;
      item.who = item.mine ? localized("Sen") : name;
      // QTextLayout can be neither copied nor moved, so it sits behind a pointer and the Item can
      // still move into the vector.
      item.layout = std::make_unique<QTextLayout>(chat[i].text, textFont());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      item.layout->setTextOption(option);
      items_.push_back(std::move(item));
    }
    // No width equals -1, so relayout() does its work even though the widget's width has not
    // changed.
    laidFor_ = -1;
    relayout();
  }

  int count() const { return static_cast<int>(items_.size()); }
  QString text(int i) const { return items_[static_cast<size_t>(i)].layout->text(); }
  QString who(int i) const { return items_[static_cast<size_t>(i)].who; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }

  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (items_.empty()) {
      p.setFont(gfx::uiFont(11.5));
      p.setPen(guestlook::secondary(this));
      p.drawText(QRectF(rect()), Qt::AlignCenter, localized("Henüz mesaj yok"));
      return;
    }
    const QRectF dirty = QRectF(event->rect()).adjusted(0, -2, 0, 2);
    for (const Item& item : items_) {
      // Only the first line of a run has a whoBox; for the others it is a null rectangle, and
      // united() then gives the bubble alone.
      const QRectF whole = item.bubble.united(item.whoBox);
      if (!whole.intersects(dirty)) continue;
      if (item.first) {
        p.setFont(whoFont());
        p.setPen(guestlook::secondary(this));
        p.drawText(item.whoBox, (item.mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   QFontMetricsF(whoFont()).elidedText(item.who, Qt::ElideRight, item.whoBox.width()));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(item.mine ? guestlook::contrastFill(this) : guestlook::primary(this, 0.08));
      p.drawRoundedRect(item.bubble, 10, 10);
      p.setPen(item.mine ? guestlook::contrastInk(this) : guestlook::primary(this));
      item.layout->draw(&p, item.bubble.topLeft() + QPointF(kPadX, kPadY));
    }
  }

 private:
  struct Item {
    bool mine = false;
    bool first = false;
    QString who;
    std::unique_ptr<QTextLayout> layout;
    QRectF whoBox;
    QRectF bubble;
  };

  void relayout() {
    const int w = width();
    // Setting the minimum height below can resize the widget again; with the width unchanged, that
    // second call ends here. An empty list goes on, to reset the height and repaint the notice.
    if (w == laidFor_ && !items_.empty()) return;
    laidFor_ = w;
    const double room = std::max(40.0, w * kBubbleShare - 2 * kPadX);
    const double whoH = QFontMetricsF(whoFont()).height();
    double y = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& item = items_[i];
      // With names 13 high and one-line texts 15 high, the first name is at 0 and its bubble at
      // 16, 27 high. The same writer's next bubble starts at 46; another writer's name then
      // follows at 83 and the bubble at 99.
      if (i) y += item.first ? kOtherGap : kSameGap;
      if (item.first) {
        item.whoBox = QRectF(2, y, w - 2 - kRightEdge - 2, whoH);
        y += whoH + kWhoGap;
      }
      double lineY = 0, widest = 0;
      item.layout->beginLayout();
      // createLine() gives an invalid line once the text is used up. The width has to be set
      // before height and natural width are read, as both depend on where the line breaks.
      for (QTextLine line = item.layout->createLine(); line.isValid(); line = item.layout->createLine()) {
        line.setLineWidth(room);
        line.setPosition(QPointF(0, lineY));
        lineY += line.height();
        widest = std::max(widest, line.naturalTextWidth());
      }
      item.layout->endLayout();
      // The bubble shrinks to its widest line, rounded up: 52.3 gives 53 + 20 = 73, and for the
      // host a left edge at w - 77.
      const double bw = std::ceil(widest) + 2 * kPadX;
      const double bh = std::ceil(lineY) + 2 * kPadY;
      item.bubble = QRectF(item.mine ? w - kRightEdge - bw : 0, y, bw, bh);
      y += bh;
    }
    const int height = items_.empty() ? 0 : static_cast<int>(std::ceil(y)) + 2;
    // This height is what makes the list scroll: the area fits the widget to its viewport, but not
    // below the widget's minimum.
    if (minimumHeight() != height) setMinimumHeight(height);
    update();
  }

  std::vector<Item> items_;
  int laidFor_ = -1;
};

// The paper plane in a capsule, solid once there is something to send.
class GuestChatView::SendButton : public PressButton {
 public:
  explicit SendButton(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(30, 26);
    setCursor(Qt::PointingHandCursor);
    setToolTip(localized("Gönder"));
    setAccessibleName(localized("Gönder"));
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const bool ready = isEnabled();
    p.setPen(Qt::NoPen);
    p.setBrush(ready ? guestlook::contrastFill(this) : guestlook::primary(this, 0.08));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const double side = gfx::symbolBoxForText(11);
    gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    gfx::symbol("paperplane.fill"), ready ? guestlook::contrastInk(this) : guestlook::tertiary(this),
                    gfx::UiWeight::bold);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) update();
    PressButton::changeEvent(event);
  }
};

// The guest is held by a guarded pointer and may be deleted first; the guest centre is a plain
// reference and has to outlive the view.
GuestChatView::GuestChatView(Guest& g, GuestCenter& gc, QWidget* parent) : QWidget(parent), g_(&g), gc_(gc) {
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(0);
  column->addWidget(chatLabel(localized("Özel Mesaj"), 13.5, gfx::UiWeight::semibold, this));
  QLabel* sub = chatLabel(localized("Yalnız %@ görür; yayına çıkmaz.", g.name()), 11, gfx::UiWeight::regular, this);
  sub->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(sub);
  column->addSpacing(10);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setWidgetResizable(true);
  area_->setFixedHeight(240);
  area_->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  lines_ = new Lines(area_);
  area_->setWidget(lines_);
  lines_->setAutoFillBackground(false);  // the scroll area turns it on
  column->addWidget(area_);
  column->addSpacing(10);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* well = new FieldWell(this);
  well->setFixedHeight(28);
  auto* inWell = new QHBoxLayout(well);
  inWell->setContentsMargins(10, 0, 10, 0);
  inWell->setSpacing(6);
  field_ = new QLineEdit(well);
  field_->setFrame(false);
  field_->setFont(gfx::uiFont(12));
  // What travels of a line is all that can be typed.
  field_->setMaxLength(GuestControls::kChatTextLimit);
  // On the well's ground; the other colours follow the window's appearance.
  QPalette look = field_->palette();
  look.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(look);
  field_->setPlaceholderText(localized("Mesaj yaz"));
  field_->setAccessibleName(localized("%@ için özel mesaj", g.name()));
  inWell->addWidget(field_, 1);
  counter_ = chatLabel(QString(), 10.5, gfx::UiWeight::regular, well);
  counter_->setForegroundRole(QPalette::PlaceholderText);
  inWell->addWidget(counter_);
  row->addWidget(well, 1);
  send_ = new SendButton(this);
  row->addWidget(send_);
  column->addLayout(row);
  note_ = chatLabel(localized("%@ bağlanınca yazabilirsin.", g.name()), 10.5, gfx::UiWeight::regular, this);
  note_->setForegroundRole(QPalette::PlaceholderText);
  note_->setContentsMargins(2, 6, 0, 0);
  column->addWidget(note_);

  // Connected once all widgets exist, because the slots reach into the field, the note, the
  // counter and the list.
  connect(field_, &QLineEdit::textChanged, this, &GuestChatView::refresh);
  connect(field_, &QLineEdit::returnPressed, this, &GuestChatView::send);
  connect(send_, &QAbstractButton::clicked, this, &GuestChatView::send);
  connect(&g, &Guest::chatChanged, this, &GuestChatView::follow);
  connect(&g, &Guest::unreadChanged, this, &GuestChatView::markRead);
  connect(&g, &Guest::linkChanged, this, &GuestChatView::refresh);
  connect(&g, &Guest::nameChanged, this, &GuestChatView::follow);
  QScrollBar* bar = area_->verticalScrollBar();
  // Kept on the newest line while it is in view, also as the lines grow.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    if (stick_) bar->setValue(max);
  });
  // Scrolling up lets go of the end: at 350 of 400 stick_ turns false, and a later maximum of 430
  // leaves the value at 350. Reaching the maximum takes hold of the end again.
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { stick_ = value >= bar->maximum(); });
  follow();
  refresh();
}

// White space decides only whether the line may go; send() passes the text on untrimmed.
bool GuestChatView::canSend() const { return g_ && g_->peer && !field_->text().trimmed().isEmpty(); }

void GuestChatView::send() {
  // Return in the field comes here without passing the button, so the button's disabled state does
  // not cover it.
  if (!canSend()) return;
  gc_.controls().sendChat(*g_, field_->text());
  // Clearing raises textChanged, and refresh() then disables the button and updates the counter.
  field_->clear();
}

// A change brings the view back to the end even if the host had scrolled up. stick_ is set first
// because the scroll bar may learn the new height only later; its range handler then finishes the
// move.
void GuestChatView::follow() {
  if (!g_) return;
  stick_ = true;
  lines_->set(g_->chat(), g_->name());
  scrollToNewest();
}

QStringList GuestChatView::shownLines() const {
  QStringList list;
  for (int i = 0; i < lines_->count(); ++i) list.append(lines_->who(i) + QStringLiteral(": ") + lines_->text(i));
  return list;
}

void GuestChatView::refresh() {
  // A line written to a guest that is not connected would be kept here but never reach them.
  const bool reachable = g_ && g_->peer;
  note_->setVisible(!reachable);
  send_->setEnabled(canSend());
  // Counted in UTF-16 units, as QLineEdit counts its maximum length, so this does not fall below
  // 0. The counter appears at 30 left and is hidden at 31.
  const int left = GuestControls::kChatTextLimit - static_cast<int>(field_->text().size());
  counter_->setVisible(left <= kCounterFrom);
  counter_->setText(QString::number(left));
}

void GuestChatView::markRead() {
  if (g_ && isVisible()) g_->setUnread(0);
}

void GuestChatView::scrollToNewest() {
  stick_ = true;
  area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->maximum());
}

void GuestChatView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The widget already counts as visible here, so markRead() clears what came in while the chat
  // was hidden.
  markRead();
  scrollToNewest();
}

Popover* openGuestChat(QWidget* anchor, Guest& g, GuestCenter& gc) {
  auto* view = new GuestChatView(g, gc);
  Popover* popover = Popover::open(anchor, view, Popover::Side::leading);
  QPointer<Popover> guard(popover);
  // When destroyed is signalled the guest is no longer usable, so the handler touches only the
  // popover. The popover is also the connection's context, so the connection ends with it.
  QObject::connect(&g, &QObject::destroyed, popover, [guard] {
    if (guard) guard->dismiss();
  });
  view->field()->setFocus();
  return popover;
}

}  // namespace pellavo
