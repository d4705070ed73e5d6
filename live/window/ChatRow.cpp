#include "live/window/ChatRow.h"

#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace pellavo {
namespace {

constexpr double kOuter = 6, kInnerX = 12, kInnerY = 6, kGlyph = 16, kGap = 9;

QString onAirLabel(bool onAir) { return onAir ? localized("Kaldır") : localized("Ekrana getir"); }

// The text run: shield, author, two blanks and the text, laid out as plain text.
struct Run {
  QString text;
  QList<QTextLayout::FormatRange> formats;
};

Run runOf(const ChatMessage& m, Appearance a, RowFill fill) {
  Run run;
  QTextCharFormat shield;
  if (m.mod) {
    run.text = QStringLiteral("🛡 ");
    shield.setForeground(Palette::success.in(a));
    shield.setFont(gfx::uiFont(10.5, gfx::UiWeight::semibold));
    run.formats.append({0, int(run.text.size()), shield});
  }
  QTextCharFormat author;
  author.setFont(gfx::uiFont(12.5, gfx::UiWeight::semibold));
  author.setForeground(shownAuthorColor(m.color, fill, a));
  run.formats.append({int(run.text.size()), int(m.author.size()), author});
  run.text += m.author;
  if (!m.text.isEmpty()) {
    QTextCharFormat body;
    body.setFont(gfx::uiFont(12.5));
    body.setForeground(Palette::primary(a));
    run.formats.append({int(run.text.size()), int(m.text.size()) + 2, body});
    run.text += QStringLiteral("  ") + m.text;
  }
  return run;
}

double layoutRun(QTextLayout& layout, double width) {
  layout.setFont(gfx::uiFont(12.5));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(10.0, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

double buttonWidth(bool onAir) {
  return QFontMetricsF(gfx::uiFont(11, gfx::UiWeight::semibold)).horizontalAdvance(onAirLabel(onAir)) + 18;
}

}  // namespace

std::optional<QColor> authorColor(const std::optional<QString>& color) {
  if (!color || color->size() != 7 || !color->startsWith(QLatin1Char('#'))) return std::nullopt;
  bool ok = false;
  const uint value = color->mid(1).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  for (const QChar c : color->mid(1))
    if (!std::isxdigit(c.toLatin1())) return std::nullopt;
  return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

namespace {

QColor fillColour(RowFill fill, Appearance a) {
  switch (fill) {
    case RowFill::onAir: return Palette::ink.in(a, 0.12);
    case RowFill::event: return Palette::ink.in(a, 0.06);
    case RowFill::hover: return Palette::primary(a, 0.04);
    case RowFill::none: break;
  }
  return Qt::transparent;
}

QFont kindFont() { return gfx::uiFont(10.5, gfx::UiWeight::bold); }

// An event's heading ("Super Chat · $100.00") wraps in a narrow list rather
// than losing its amount to an ellipsis.
QRectF kindBox(const QString& label, double x, double y, double width) {
  const QRectF bound = QFontMetricsF(kindFont()).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, label);
  return {x, y, width, std::ceil(bound.height())};
}

}  // namespace

QColor shownAuthorColor(const std::optional<QString>& color, RowFill fill, Appearance a) {
  const auto own = authorColor(color);
  if (!own) return Palette::primary(a);
  return readableOn(*own, paintedOver(fillColour(fill, a), Palette::panel.in(a)));
}

RowFill rowFill(bool onAir, bool event, bool hover) {
  if (onAir) return RowFill::onAir;
  if (event) return RowFill::event;
  if (hover) return RowFill::hover;
  return RowFill::none;
}

ChatRowDelegate::ChatRowDelegate(MessageOf messageOf, OnAir onAir, QObject* parent)
    : QStyledItemDelegate(parent), messageOf_(std::move(messageOf)), onAir_(std::move(onAir)) {}

QRectF ChatRowDelegate::onAirButton(const QRectF& rect, bool onAir) {
  const QRectF inner = rect.adjusted(kOuter + kInnerX, kInnerY, -kOuter - kInnerX, -kInnerY);
  const double w = buttonWidth(onAir);
  return {inner.right() - w, inner.top(), w, 24};
}

QRectF ChatRowDelegate::menuButton(const QRectF& rect, bool onAir) {
  const QRectF button = onAirButton(rect, onAir);
  return {button.left() - kGap - 24, button.top(), 24, 24};
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage* found = messageOf_(index);
  if (!found) return {};
  const ChatMessage& m = *found;
  const bool onAir = onAir_(m);
  // The rows take the list's width; the option's rectangle is not set yet here.
  double width = 320;
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) width = view->viewport()->width();
  else if (option.rect.width() > 0) width = option.rect.width();
  const double textWidth = width - 2 * kOuter - 2 * kInnerX - kGlyph - kGap - (buttonWidth(onAir) + kGap + 24 + kGap);
  QTextLayout layout(runOf(m, Appearance::dark, RowFill::none).text);
  double h = layoutRun(layout, textWidth);
  if (const auto label = m.kindLabel()) h += kindBox(*label, 0, 0, textWidth).height() + 2;
  h = std::max(h, 24.0);
  return {int(width), int(std::ceil(h + 2 * kInnerY + 2))};
}

void ChatRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ChatMessage* found = messageOf_(index);
  if (!found) return;
  const ChatMessage& m = *found;
  const bool onAir = onAir_(m);
  const bool hover = hovered_.isValid() && hovered_ == index;
  const Appearance a = appearanceOf(option.widget);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  const QRectF row = QRectF(option.rect).adjusted(kOuter, 1, -kOuter, -1);
  const RowFill rowKind = rowFill(onAir, m.isEvent(), hover);
  if (rowKind != RowFill::none) look::fillRounded(*p, row, 8, fillColour(rowKind, a));
  const QRectF inner = row.adjusted(kInnerX, kInnerY - 1, -kInnerX, -kInnerY + 1);
  drawPlatformGlyph(*p, QRectF(inner.left(), inner.top() + 1, kGlyph, kGlyph), m.platform);
  const QRectF button = onAirButton(QRectF(option.rect), onAir);
  const QRectF menu = menuButton(QRectF(option.rect), onAir);
  double x = inner.left() + kGlyph + kGap, y = inner.top();
  const double textWidth = menu.left() - kGap - x;
  if (const auto label = m.kindLabel()) {
    p->setFont(kindFont());
    p->setPen(Palette::ink.in(a));
    const QRectF box = kindBox(*label, x, y, textWidth);
    p->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *label);
    y += box.height() + 2;
  }
  const Run run = runOf(m, a, rowKind);
  QTextLayout layout(run.text);
  layout.setFormats(run.formats);
  layoutRun(layout, textWidth);
  layout.draw(p, QPointF(x, y));
  // The moderation menu and the on-air button.
  gfx::drawSymbol(*p, menu.adjusted(6, 6, -6, -6), gfx::symbol("ellipsis"), Palette::secondary(a), gfx::UiWeight::bold);
  QColor fill, ink;
  if (onAir) {
    fill = Palette::primary(a, 0.08);
    ink = Palette::primary(a);
  } else if (hover) {
    fill = Palette::ink.in(a);
    ink = Palette::inkInverse.in(a);
  } else {
    fill = Palette::primary(a, 0.05);
    ink = Palette::secondary(a);
  }
  look::fillRounded(*p, button, 12, fill);
  p->setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
  p->setPen(ink);
  p->drawText(button, Qt::AlignCenter, onAirLabel(onAir));
  p->restore();
}

}  // namespace pellavo
