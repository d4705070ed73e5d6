/*
 * Paints the chat lines in a single widget and does its own hit testing, with no child widget per
 * line. laid() turns a message into a cached text layout, whose height feeds lineHeight(); running
 * sums of those heights place the lines for painting and for the mouse alike, so the two agree.
 * Presses and secondary clicks leave as signals. The column does not change the on-air state
 * itself: it shows what the last setMessages() passed in.
 */
#include "studio/sidepanel/ChatColumn.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandLogo.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace pellavo {

namespace {

constexpr double kSide = 14;
constexpr double kVertical = 5;
constexpr double kGlyph = 14;
constexpr double kChatSpacing = 8;
constexpr double kButton = 22;

QFont authorFont() { return gfx::uiFont(11.5, gfx::UiWeight::semibold); }
QFont bodyFont() { return gfx::uiFont(11.5); }
QFont shieldFont() { return gfx::uiFont(9.5, gfx::UiWeight::semibold); }
// Room kept for the shield at the start of a moderator's first line: the symbol's box plus one
// space.
double shieldWidth() {
  return gfx::symbolBoxForText(9.5) + QFontMetricsF(shieldFont()).horizontalAdvance(QLatin1Char(' '));
}

// 14 + 14 + 8 puts the text at x = 36, to the right of the logo.
double textLeft() { return kSide + kGlyph + kChatSpacing; }
// At a width of 236 this leaves 236 - 36 - 16 - 22 - 14 = 148 for the text; the floor of 20 keeps
// narrow widths usable for layout.
double textWidth(int width) { return std::max(20.0, width - textLeft() - kChatSpacing * 2 - kButton - kSide); }

// Lays `text` out in at most kMostLines lines; the first line leaves room for the shield.
double layOut(QTextLayout& layout, double width, double indent) {
  layout.beginLayout();
  double y = 0;
  for (int n = 0; n < ChatColumn::kMostLines; ++n) {
    QTextLine line = layout.createLine();
    // createLine() gives an invalid line once the text is used up. Text beyond the last permitted
    // line is simply not laid out, so the caller has to detect the cut itself.
    if (!line.isValid()) break;
    const double left = n == 0 ? indent : 0;
    line.setLineWidth(std::max(1.0, width - left));
    line.setPosition(QPointF(left, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

}  // namespace

ChatColumn::ChatColumn(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events arrive only while a button is held and hovering would not show.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Layouts ask for heightForWidth() only when the size policy says so.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

ChatColumn::~ChatColumn() = default;

void ChatColumn::setMessages(const QList<StageChatLine>& messages, const std::optional<QString>& onAirID) {
  messages_ = messages;
  onAirID_ = onAirID;
  // Keep the layouts of the lines still shown; a changed message is laid out again when drawn.
  QSet<QString> ids;
  for (const StageChatLine& m : messages_) ids.insert(m.id);
  // erase() returns the next entry, so the loop can go on after a removal.
  for (auto it = cache_.begin(); it != cache_.end();) it = ids.contains(it.key()) ? std::next(it) : cache_.erase(it);
  if (hover_ >= lineCount()) hover_ = -1;
  // The pressed line is an index and may now stand for another message; forgetting it keeps a
  // release from putting the wrong one on air.
  pressed_ = -1;
  updateGeometry();
  update();
}

// The line must be a valid index. The returned reference points into cache_, which a later insert
// or erase may invalidate, so use it before asking for another line.
const ChatColumn::Laid& ChatColumn::laid(int line, int width) const {
  const StageChatLine& m = messages_[line];
  Laid& entry = cache_[m.id];
  const Appearance a = appearanceOf(this);
  // The key is the id alone, so the entry itself must match in width, content and appearance.
  // Appearance counts because the colours are stored in the text formats. Only one width is kept
  // per message; asking for another replaces it.
  if (entry.width == width && entry.layout && entry.message == m && entry.appearance == a) return entry;
  entry.message = m;
  entry.width = width;
  entry.appearance = a;
  // Always plain text: a chat line is never read as markup.
  const QString author = m.author;
  QString text = author + chatLineBody(m);
  const double w = textWidth(width);
  const double indent = m.mod ? shieldWidth() : 0;
  auto layout = std::make_shared<QTextLayout>(text, bodyFont());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // The author and body are one string with two formats: for the author "Ada", characters 0 to 2
  // are semibold and the body's format starts at 3.
  QTextLayout::FormatRange authorRange;
  authorRange.start = 0;
  authorRange.length = int(author.size());
  authorRange.format.setFont(authorFont());
  authorRange.format.setForeground(m.isEvent() ? Palette::ink.in(a) : Palette::primary(a));
  QTextLayout::FormatRange bodyRange;
  bodyRange.start = authorRange.length;
  bodyRange.length = int(text.size()) - authorRange.length;
  bodyRange.format.setForeground(Palette::primary(a, 0.85));
  layout->setFormats({authorRange, bodyRange});
  double height = layOut(*layout, w, indent);
  const int shownEnd = layout->lineCount() > 0 ? layout->lineAt(layout->lineCount() - 1).textStart() +
                                                     layout->lineAt(layout->lineCount() - 1).textLength()
                                               : 0;
  // A text that ends exactly with the third line is not cut; both conditions are needed to tell it
  // from a longer one.
  if (layout->lineCount() == kMostLines && shownEnd < text.size()) {
    // Cut: the last line ends in an ellipsis.
    const QTextLine last = layout->lineAt(kMostLines - 1);
    // The last line shares the shield's indent only if it is also the first, that is, with a limit
    // of one line.
    const double lastWidth = w - (kMostLines == 1 ? indent : 0);
    // Takes everything from the start of the last line, not just that line's part, so that eliding
    // sees the overflow and adds the ellipsis.
    const QString rest = text.mid(last.textStart());
    const QString elided = QFontMetricsF(bodyFont()).elidedText(rest, Qt::ElideRight, lastWidth);
    text = text.left(last.textStart()) + elided;
    layout = std::make_shared<QTextLayout>(text, bodyFont());
    layout->setTextOption(option);
    // A very long author may itself be cut. Cut to 120 characters, the whole text is author and
    // the body's length is 0 rather than negative.
    authorRange.length = int(std::min<qsizetype>(author.size(), text.size()));
    bodyRange.start = authorRange.length;
    bodyRange.length = int(text.size()) - authorRange.length;
    layout->setFormats({authorRange, bodyRange});
    height = layOut(*layout, w, indent);
  }
  entry.layout = layout;
  entry.textHeight = height;
  return entry;
}

// Joins the lines with no separator and reads the layout's own text, which may be shorter than the
// message.
QString ChatColumn::laidOutText(int line) const {
  const Laid& l = laid(line, width());
  QString out;
  for (int i = 0; i < l.layout->lineCount(); ++i) {
    const QTextLine tl = l.layout->lineAt(i);
    out += l.layout->text().mid(tl.textStart(), tl.textLength());
  }
  return out;
}

int ChatColumn::laidOutLines(int line) const { return laid(line, width()).layout->lineCount(); }

double ChatColumn::firstLineIndent(int line) const {
  const Laid& l = laid(line, width());
  return l.layout->lineCount() > 0 ? l.layout->lineAt(0).position().x() : 0;
}

double ChatColumn::lineHeight(int line, int width) const {
  const double text = laid(line, width).textHeight;
  // The tallest of the text, the 22 px button and the logo with its 1.5 px offset, plus 5 above
  // and below, so a line is at least 32 high.
  return std::max({text, kButton, kGlyph + 1.5}) + 2 * kVertical;
}

int ChatColumn::heightFor(int width) const {
  double h = 2 * kPadding;
  for (int i = 0; i < lineCount(); ++i) h += lineHeight(i, width);
  // Rounded up so that a fraction of a pixel does not clip the last line.
  return int(std::ceil(h));
}

QSize ChatColumn::sizeHint() const { return QSize(236, heightFor(std::max(width(), 236))); }

QRectF ChatColumn::lineRect(int line) const {
  double y = kPadding;
  for (int i = 0; i < line; ++i) y += lineHeight(i, width());
  return QRectF(0, y, width(), lineHeight(line, width()));
}

QRectF ChatColumn::buttonRect(int line) const {
  const QRectF r = lineRect(line);
  // paintEvent works out the same rectangle from its running position; change both together or
  // clicks will miss the drawn button.
  return QRectF(r.right() - kSide - kButton, r.top() + kVertical, kButton, kButton);
}

int ChatColumn::lineAt(const QPointF& point) const {
  double y = kPadding;
  for (int i = 0; i < lineCount(); ++i) {
    const double h = lineHeight(i, width());
    // The lower edge is excluded, so a point on a boundary belongs to the next line only. The
    // padding and the space below the lines give -1.
    if (point.y() >= y && point.y() < y + h) return i;
    y += h;
  }
  return -1;
}

void ChatColumn::setHover(int line) {
  if (line == hover_) return;
  hover_ = line;
  update();
}

void ChatColumn::mouseMoveEvent(QMouseEvent* e) { setHover(lineAt(e->position())); }
void ChatColumn::leaveEvent(QEvent*) { setHover(-1); }

void ChatColumn::contextMenuEvent(QContextMenuEvent* e) {
  const int line = lineAt(e->pos());
  if (line < 0) return;
  emit menuRequested(messages_[line], e->globalPos());
}

void ChatColumn::mousePressEvent(QMouseEvent* e) {
  const int line = lineAt(e->position());
  // Only a left press inside the on-air button arms it; any other press disarms it.
  pressed_ = e->button() == Qt::LeftButton && line >= 0 && buttonRect(line).contains(e->position()) ? line : -1;
}

void ChatColumn::mouseReleaseEvent(QMouseEvent* e) {
  const int line = pressed_;
  // Cleared before the signal, whose receiver may call back into this widget. The release must
  // land on the button that was pressed, so dragging away cancels.
  pressed_ = -1;
  if (line >= 0 && line < lineCount() && buttonRect(line).contains(e->position())) emit onAirPressed(messages_[line]);
}

bool ChatColumn::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int line = lineAt(help->pos());
    if (line >= 0 && buttonRect(line).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), onAir(line) ? localized("Ekrandan kaldır") : localized("Mesajı ekrana getir"),
                         this);
    } else {
      QToolTip::hideText();
    }
    // The event is consumed here as the tip depends on the line under the pointer, not on one text
    // for the widget.
    return true;
  }
  return QWidget::event(e);
}

void ChatColumn::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF dirty(event->rect());
  double y = kPadding;
  for (int i = 0; i < lineCount(); ++i) {
    const double h = lineHeight(i, width());
    const QRectF r(0, y, width(), h);
    // Advanced before the skip below, so lines outside the dirty area still push down those that
    // follow.
    y += h;
    if (!r.intersects(dirty)) continue;
    const StageChatLine& m = messages_[i];
    const bool air = onAir(i);
    const bool hovered = hover_ == i;
    // On air wins over hover, here and in the button's colours.
    if (air) p.fillRect(r, Palette::ink.in(a, 0.12));
    else if (hovered) p.fillRect(r, Palette::primary(a, 0.05 / 0.85));

    drawBrandLogo(p, QRectF(kSide, r.top() + kVertical + 1.5, kGlyph, kGlyph), m.platform, std::nullopt, a);

    const Laid& l = laid(i, width());
    const QPointF origin(textLeft(), r.top() + kVertical);
    if (m.mod) {
      const double s = gfx::symbolBoxForText(9.5);
      // Centres the shield on the first line of text, not on the whole block, in the space its
      // indent left free.
      const double firstLine = l.layout->lineCount() > 0 ? l.layout->lineAt(0).height() : s;
      gfx::drawSymbol(p, QRectF(origin.x(), origin.y() + (firstLine - s) / 2, s, s),
                      gfx::symbol("shield.lefthalf.filled"), Palette::success.in(a), gfx::UiWeight::semibold);
    }
    p.setPen(Palette::primary(a, 0.85));
    l.layout->draw(&p, origin);

    const QRectF button(r.right() - kSide - kButton, r.top() + kVertical, kButton, kButton);
    QColor circle = air ? Palette::primary(a, 0.10 / 0.85) : hovered ? Palette::ink.in(a) : Palette::primary(a, 0.06 / 0.85);
    QColor symbol = air ? Palette::primary(a) : hovered ? Palette::inkInverse.in(a) : Palette::secondary(a);
    p.setPen(Qt::NoPen);
    p.setBrush(circle);
    p.drawEllipse(button);
    const double s = gfx::symbolBoxForText(10);
    gfx::drawSymbol(p, QRectF(button.center().x() - s / 2, button.center().y() - s / 2, s, s),
                    air ? gfx::symbol("xmark") : gfx::symbol("rectangle.inset.bottomleft.filled"), symbol,
                    gfx::UiWeight::bold);
  }
}

}  // namespace pellavo
