#include "live/desk/WidgetChatList.h"

#include "chat/hub/ChatHub.h"
#include "live/desk/LiveWidgetPanel.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace pellavo {

namespace {

constexpr double kRowInset = 5;     // the list's padding around a row
constexpr double kPadX = 8, kPadY = 5;
constexpr double kGlyph = 13, kGap = 7;
constexpr double kOnAirBox = 13.5;
constexpr double kLineGap = 1.5;

QFont authorFont() { return gfx::uiFont(12, gfx::UiWeight::semibold); }
QFont bodyFont() { return gfx::uiFont(12); }
QFont kindFont() { return gfx::uiFont(10, gfx::UiWeight::bold); }
QFont shieldFont() { return gfx::uiFont(10, gfx::UiWeight::semibold); }

struct RowText {
  QString text;
  int authorLength = 0;
  double indent = 0;  // room for the moderator's shield on the first line
};

RowText rowText(const ChatMessage& m) {
  RowText r;
  r.text = m.author;
  r.authorLength = static_cast<int>(m.author.size());
  if (!m.text.isEmpty()) r.text += QStringLiteral("  ") + m.text;
  if (m.mod) r.indent = gfx::symbolBoxForText(10) + QFontMetricsF(shieldFont()).horizontalAdvance(QLatin1Char(' '));
  return r;
}

// Lays the joined text out at `width`; returns its height.
double layoutText(QTextLayout& layout, const RowText& r, double width, const QColor& author, const QColor& body) {
  layout.setText(r.text);
  layout.setFont(bodyFont());
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QTextCharFormat a;
  a.setFont(authorFont());
  a.setForeground(author);
  QTextCharFormat b;
  b.setFont(bodyFont());
  b.setForeground(body);
  layout.setFormats({{0, r.authorLength, a}, {r.authorLength, static_cast<int>(r.text.size()) - r.authorLength, b}});
  layout.beginLayout();
  double y = 0;
  bool first = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    const double indent = first ? r.indent : 0;
    line.setLineWidth(std::max(1.0, width - indent));
    line.setPosition(QPointF(indent, y));
    y += line.height() + kLineGap;
    first = false;
  }
  layout.endLayout();
  return std::max(0.0, y - kLineGap);
}

struct RowGeometry {
  QRectF background;
  QRectF glyph;
  double textLeft = 0;
  double textWidth = 0;
  double top = 0;
};

RowGeometry geometry(const QRect& rect, bool tagged, bool highlighted) {
  RowGeometry g;
  g.background = QRectF(rect).adjusted(kRowInset, 0, -kRowInset, 0);
  const QRectF inner = g.background.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  double left = inner.left();
  if (tagged) {
    g.glyph = QRectF(left, inner.top() + 2, kGlyph, kGlyph);
    left += kGlyph + kGap;
  }
  double right = inner.right();
  if (highlighted) right -= kOnAirBox + kGap;
  g.textLeft = left;
  g.textWidth = std::max(1.0, right - left);
  g.top = inner.top();
  return g;
}

}  // namespace

WidgetChatModel::WidgetChatModel(ChatHub& hub, QObject* parent) : QAbstractListModel(parent), hub_(hub) {
  connect(&hub_, &ChatHub::messagesChanged, this, &WidgetChatModel::follow);
  connect(&hub_, &ChatHub::highlightedChanged, this, [this] {
    if (!shown_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(shown_.size()) - 1));
  });
  beginResetModel();
  for (const ChatMessage& m : hub_.messages())
    if (passes(m)) shown_.append(m);
  seenCount_ = hub_.messages().size();
  lastSeen_ = hub_.messages().isEmpty() ? QString() : hub_.messages().last().id;
  endResetModel();
}

int WidgetChatModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(shown_.size()); }

QVariant WidgetChatModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    const ChatMessage& m = shown_.at(index.row());
    return m.text.isEmpty() ? m.author : m.author + QStringLiteral("  ") + m.text;
  }
  return {};
}

bool WidgetChatModel::isHighlighted(const ChatMessage& m) const {
  return hub_.highlighted() && hub_.highlighted()->id == m.id;
}

void WidgetChatModel::setOnly(std::optional<Platform> only) {
  if (only == only_) return;
  only_ = only;
  beginResetModel();
  shown_.clear();
  for (const ChatMessage& m : hub_.messages())
    if (passes(m)) shown_.append(m);
  seenCount_ = hub_.messages().size();
  lastSeen_ = hub_.messages().isEmpty() ? QString() : hub_.messages().last().id;
  endResetModel();
}

void WidgetChatModel::follow() {
  const QList<ChatMessage>& all = hub_.messages();
  // The common case: new messages at the end, nothing trimmed or removed before them.
  const bool appendedOnly =
      seenCount_ == 0 ? shown_.isEmpty() : all.size() >= seenCount_ && all.at(seenCount_ - 1).id == lastSeen_;
  if (!appendedOnly) {
    beginResetModel();
    shown_.clear();
    for (const ChatMessage& m : all)
      if (passes(m)) shown_.append(m);
    seenCount_ = all.size();
    lastSeen_ = all.isEmpty() ? QString() : all.last().id;
    endResetModel();
    return;
  }
  QList<ChatMessage> added;
  for (qsizetype i = seenCount_; i < all.size(); ++i)
    if (passes(all.at(i))) added.append(all.at(i));
  seenCount_ = all.size();
  lastSeen_ = all.isEmpty() ? QString() : all.last().id;
  if (added.isEmpty()) return;
  const int first = static_cast<int>(shown_.size());
  beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
  shown_.append(added);
  endInsertRows();
  emit appended();
}

WidgetChatDelegate::WidgetChatDelegate(WidgetChatModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

std::optional<QColor> WidgetChatDelegate::authorColor(const std::optional<QString>& color) {
  if (!color || !color->startsWith(QLatin1Char('#')) || color->size() != 7) return std::nullopt;
  bool ok = false;
  const uint value = color->mid(1).toUInt(&ok, 16);
  return ok ? QColor::fromRgb(value) : QColor(Qt::black);
}

QColor WidgetChatDelegate::shownAuthorColor(const std::optional<QString>& color, double tint, Appearance a) {
  const auto own = authorColor(color);
  if (!own) return Palette::primary(a);
  // The fill lets a little of the desktop through: the name is fitted to the
  // fill over the desktop that brings it nearest the name's own lightness, a
  // black one in the light look and a white one in the dark; on any other it
  // reads better still.
  const QColor desktop = a == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
  const QColor fill = paintedOver(Palette::window.in(a, LiveWidgetPanel::kFillOpacity), desktop);
  return readableOn(*own, paintedOver(Palette::primary(a, tint), fill));
}

QSize WidgetChatDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage& m = model_.message(index.row());
  const bool tagged = !model_.only();
  const bool highlighted = model_.isHighlighted(m);
  // The list lays rows out at its viewport's width; the option's rectangle is not set here.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int width = view ? view->viewport()->width() : option.rect.width() > 0 ? option.rect.width() : 320;
  // Looked up by the id alone: the list asks for every row at each layout.
  const int shape = width * 4 + (tagged ? 2 : 0) + (highlighted ? 1 : 0);
  const auto cached = heights_.constFind(m.id);
  if (cached != heights_.constEnd() && cached->first == shape) return {width, cached->second};
  const RowGeometry g = geometry(QRect(0, 0, width, 100), tagged, highlighted);
  double height = 0;
  if (const auto label = m.kindLabel()) height += QFontMetricsF(kindFont()).height() + 1;
  QTextLayout layout;
  height += layoutText(layout, rowText(m), g.textWidth, Qt::white, Qt::white);
  const int h = static_cast<int>(std::ceil(height + 2 * kPadY)) + 1;  // 1: the list's spacing between rows
  if (heights_.size() > 4 * 600) heights_.clear();  // the hub keeps at most 600 messages
  heights_.insert(m.id, {shape, h});
  return {width, h};
}

void WidgetChatDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage& m = model_.message(index.row());
  const QWidget* view = option.widget;
  const Appearance a = appearanceOf(view);
  const bool tagged = !model_.only();
  const bool highlighted = model_.isHighlighted(m);
  QRect rowRect = option.rect.adjusted(0, 0, 0, -1);
  const RowGeometry g = geometry(rowRect, tagged, highlighted);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  const double tint = highlighted ? 0.12 : index.row() == hoverRow_ ? 0.06 : 0;
  if (tint > 0) look::fillRounded(*p, g.background, 7, Palette::primary(a, tint));
  if (tagged) drawPlatformGlyph(*p, g.glyph, m.platform);
  double y = g.top;
  if (const auto label = m.kindLabel()) {
    p->setFont(kindFont());
    p->setPen(Palette::warning.in(a));
    const double h = QFontMetricsF(kindFont()).height();
    p->drawText(QRectF(g.textLeft, y, g.textWidth, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *label);
    y += h + 1;
  }
  const RowText text = rowText(m);
  QTextLayout layout;
  layoutText(layout, text, g.textWidth, shownAuthorColor(m.color, tint, a), Palette::primary(a));
  if (m.mod && layout.lineCount() > 0) {
    const double s = gfx::symbolBoxForText(10);
    const QTextLine first = layout.lineAt(0);
    gfx::drawSymbol(*p, QRectF(g.textLeft, y + (first.height() - s) / 2, s, s), QStringLiteral("shield.lefthalf.filled"),
                    Palette::success.in(a), gfx::UiWeight::semibold);
  }
  layout.draw(p, QPointF(g.textLeft, y));
  if (highlighted) {
    const double s = gfx::symbolBoxForText(10.5);
    gfx::drawSymbol(*p, QRectF(g.background.right() - kPadX - s, g.top + 3, s, s),
                    QStringLiteral("rectangle.inset.bottomleft.filled"), Palette::ink.in(a));
  }
  p->restore();
}

WidgetChatList::WidgetChatList(ChatHub& hub, QWidget* parent)
    : QListView(parent), hub_(hub), model_(hub), delegate_(model_) {
  setModel(&model_);
  setItemDelegate(&delegate_);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setResizeMode(QListView::Adjust);
  setMouseTracking(true);
  setViewportMargins(0, 6, 0, 6);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  connect(&model_, &WidgetChatModel::appended, this, [this] { followNewest(true); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { followNewest(false); });
  followNewest(false);
}

void WidgetChatList::setOnly(std::optional<Platform> only) { model_.setOnly(only); }

bool WidgetChatList::atBottom() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

void WidgetChatList::followNewest(bool animated) {
  if (model_.shown().isEmpty()) return;
  QScrollBar* bar = verticalScrollBar();
  if (!animated || !isVisible() || StudioMotion::instant()) {  // reduce motion: straight to the newest
    if (glide_) glide_->stop();
    scrollToBottom();
    return;
  }
  executeDelayedItemsLayout();
  if (!glide_) {
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(200);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
  }
  glide_->stop();
  glide_->setStartValue(bar->value());
  glide_->setEndValue(bar->maximum());
  glide_->start();
}

QString WidgetChatList::onAirTitle(int row) const {
  return model_.isHighlighted(model_.message(row)) ? localized("Ekrandan Kaldır") : localized("Ekrana Getir");
}

void WidgetChatList::toggleOnAir(int row) {
  const ChatMessage& m = model_.message(row);
  const std::optional<ChatMessage> next = model_.isHighlighted(m) ? std::nullopt : std::optional<ChatMessage>(m);
  hub_.setHighlighted(next);
  viewport()->update();
}

void WidgetChatList::openMenu(int row, const QPoint& global) {
  QMenu menu(this);
  menu.addAction(onAirTitle(row), this, [this, row] { toggleOnAir(row); });
  if (moderationItems) {
    menu.addSeparator();
    moderationItems(menu, model_.message(row));
  }
  menu.exec(global);
}

void WidgetChatList::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid()) {
    openMenu(index.row(), event->globalPosition().toPoint());
    return;
  }
  QListView::mouseReleaseEvent(event);
}

void WidgetChatList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid()) openMenu(index.row(), event->globalPos());
}

void WidgetChatList::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  delegate_.setHoverRow(index.isValid() ? index.row() : -1);
  viewport()->update();
  QListView::mouseMoveEvent(event);
}

void WidgetChatList::leaveEvent(QEvent* event) {
  delegate_.setHoverRow(-1);
  viewport()->update();
  QListView::leaveEvent(event);
}

void WidgetChatList::resizeEvent(QResizeEvent* event) {
  const bool follow = atBottom();
  QListView::resizeEvent(event);
  if (follow) followNewest(false);
}

}  // namespace pellavo
