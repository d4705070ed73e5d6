/*
 * Draws the flat shapes of the studio's stock controls and works out where their parts lie, from a
 * style option and an appearance alone; nothing is kept between calls. StudioStyle calls the
 * painters while drawing and the measuring functions while laying out. Both sides share one
 * geometry: the scroll bar and spin box painters ask the same rect functions that StudioStyle
 * answers subControlRect with, and a menu entry's size adds up the columns its painter lays out.
 * Change one side and the other must follow. A painter that alters pen, font, hints or opacity
 * saves the QPainter first and restores it before returning.
 */
#include "studio/widgets/StudioStyleParts.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QAbstractSpinBox>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace pellavo::stylepart {
namespace {

// A menu's entries: the tint's inset from the menu's sides, the check
// column, the gaps before the text and after the shortcut.
constexpr int kItemInset = 4;
// These widths enter both menuItemSize and paintMenuItem; a column widened in only one of them
// clips the text or leaves a gap.
constexpr int kCheckColumn = 18;
constexpr int kTextLead = 8;
constexpr int kTextTrail = 12;
constexpr int kShortcutGap = 24;
constexpr int kArrowColumn = 14;
constexpr int kSeparatorHeight = 9;
constexpr int kItemHeight = 22;

// Width of the column that holds both arrows, one above the other.
constexpr int kSpinButton = 16;

QColor itemText(const QStyleOption* option, Appearance a) {
  return (option->state & QStyle::State_Enabled) ? Palette::primary(a) : Palette::tertiary(a);
}

}  // namespace

// Shared by line edits, text boxes, editable combo boxes and spin boxes. The focus ring goes on
// last, over the thin edge, and shows for any focus, a click included, where buttons ask for
// keyboard focus.
void paintField(QPainter& p, const QRectF& box, const QStyleOption* option, Appearance a) {
  const bool enabled = option->state & QStyle::State_Enabled;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, box, kFieldRadius, Palette::inputWell.in(a, enabled ? 1.0 : 0.5));
  look::strokeInside(p, box, kFieldRadius, Palette::primary(a, enabled ? 0.1 : 0.06), 0.75);
  if (option->state & QStyle::State_HasFocus)
    look::strokeInside(p, box, kFieldRadius, Palette::ink.in(a, 0.45), 1.5);
  p.restore();
}

void paintCheckBox(QPainter& p, const QStyleOption* option, Appearance a) {
  const QRectF area = QRectF(option->rect);
  const double side = std::min(area.width(), area.height());
  // The largest centred square: a 20 by 16 area gives a side of 16, starting 2 in from the left.
  const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
  const bool on = option->state & QStyle::State_On;
  const bool partly = option->state & QStyle::State_NoChange;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so box and mark fade together.
  if (!(option->state & QStyle::State_Enabled)) p.setOpacity(0.45);
  if (on || partly) {
    look::fillRounded(p, box, 4, Palette::ink.in(a));
    // Inset by 18% of the side: a box of 16 leaves a mark about 10.2 wide. A partly checked box
    // gets a bar 2 high across that width; if both states are set, the checkmark wins.
    const QRectF mark = box.adjusted(side * 0.18, side * 0.18, -side * 0.18, -side * 0.18);
    if (on)
      gfx::drawSymbol(p, mark, gfx::symbol("checkmark"), Palette::inkInverse.in(a), gfx::UiWeight::bold);
    else
      look::fillRounded(p, QRectF(mark.left(), box.center().y() - 1, mark.width(), 2), 1, Palette::inkInverse.in(a));
  } else {
    look::fillRounded(p, box, 4, Palette::inputWell.in(a));
    look::strokeInside(p, box, 4, Palette::primary(a, 0.25), 1);
  }
  p.restore();
}

// The maximum must lie above the minimum, or the share divides by zero; drawControl checks this
// and leaves busy bars to Fusion.
void paintProgress(QPainter& p, const QStyleOptionProgressBar* bar, Appearance a) {
  const QRectF track = QRectF(bar->rect);
  // Widened to 64 bits before subtracting, as a range across most of int would overflow. Progress
  // 30 in 0 to 120 gives 0.25; progress below the minimum clamps to 0 and draws nothing.
  const double share = std::clamp(double(qint64(bar->progress) - bar->minimum) / double(qint64(bar->maximum) - bar->minimum), 0.0, 1.0);
  if (share <= 0) return;
  // An inverted bar in a right-to-left layout is turned twice, so it fills from the left again.
  const bool fromRight = bar->invertedAppearance != (bar->direction == Qt::RightToLeft);
  QRectF fill = track;
  // At least as wide as the track is high, so the rounded ends keep their shape: 1% of a 200 by 6
  // track would be 2 wide and is drawn 6 wide.
  fill.setWidth(std::max(track.height(), track.width() * share));
  if (fromRight) fill.moveRight(track.right());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, fill, look::capsuleRadius(track), Palette::ink.in(a, 0.85));
  p.restore();
}

void paintMenuPanel(QPainter& p, const QRect& rect, Appearance a) {
  p.save();
  p.fillRect(rect, Palette::elevated.in(a));
  p.setPen(QPen(Palette::primary(a, 0.14), 1));
  p.setBrush(Qt::NoBrush);
  // Half a pixel in, the pen of width 1 covers just the outermost pixel line, the room
  // PM_MenuPanelWidth reserves.
  p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
}

// Lays an entry out from the left as check column, label and shortcut, then the submenu arrow.
// With left 0 and width 200 the text runs from 26 to 187, which is 162 wide: the contents width
// for which menuItemSize returns 200.
void paintMenuItem(QPainter& p, const QStyleOptionMenuItem* item, Appearance a) {
  const QRect r = item->rect;
  p.save();
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    p.fillRect(QRect(r.left() + kItemInset + 6, r.center().y(), r.width() - 2 * (kItemInset + 6), 1),
               Palette::primary(a, 0.1));
    p.restore();
    return;
  }
  if (item->menuItemType == QStyleOptionMenuItem::EmptyArea) {
    p.restore();
    return;
  }
  const bool enabled = item->state & QStyle::State_Enabled;
  // A disabled entry gets no tint, even when the keyboard selection rests on it.
  const bool selected = enabled && (item->state & QStyle::State_Selected);
  p.setRenderHint(QPainter::Antialiasing);
  if (selected) look::fillRounded(p, QRectF(r.adjusted(kItemInset, 0, -kItemInset, 0)), 5, Palette::primary(a, 0.12));
  const QColor ink = itemText(item, a);
  const QRect check(r.left() + kTextLead, r.top(), kCheckColumn, r.height());
  // Checkmark and icon share one column, so a checked entry shows the mark in place of its icon.
  const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
  if (checked) {
    const double side = 10;
    gfx::drawSymbol(p, QRectF(check.left(), check.center().y() - side / 2 + 0.5, side, side), gfx::symbol("checkmark"), ink,
                    gfx::UiWeight::bold);
  } else if (!item->icon.isNull()) {
    const int side = std::min(16, r.height() - 4);
    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    item->icon.paint(&p, QRect(check.left(), r.center().y() - side / 2, side, side), Qt::AlignCenter, mode);
  }
  // QRect::right() is the last pixel inside the rect, hence the 1 added here and in the width of
  // the line below.
  const int textLeft = check.right() + 1;
  int textRight = r.right() - kTextTrail;
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    const double side = 9;
    gfx::drawSymbol(p, QRectF(r.right() - kTextTrail - side + 2, r.center().y() - side / 2 + 0.5, side, side),
                    gfx::symbol("chevron.right"), enabled ? Palette::secondary(a) : Palette::tertiary(a),
                    gfx::UiWeight::bold);
    textRight -= kArrowColumn;
  }
  QString text = item->text;
  // The first tab parts label from shortcut. Both are drawn in the same line, at opposite ends,
  // and the shortcut must be taken before the text is cut at the tab.
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  p.setFont(item->font);
  const QRect line(textLeft, r.top(), textRight - textLeft + 1, r.height());
  if (tab >= 0) {
    p.setPen(enabled ? Palette::secondary(a) : Palette::tertiary(a));
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text.mid(tab + 1));
    text.truncate(tab);
  }
  p.setPen(ink);
  p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
  p.restore();
}

// Contents 100 wide give 138, or 162 with a shortcut and 14 more with a submenu. A font 20 high
// makes the row 26; one of 16 or less keeps it at 22.
QSize menuItemSize(const QStyleOptionMenuItem* item, const QSize& contents) {
  if (item->menuItemType == QStyleOptionMenuItem::Separator) return {contents.width(), kSeparatorHeight};
  int width = kTextLead + kCheckColumn + contents.width() + kTextTrail;
  // The menu reserves its shortcut column only after measuring its first
  // entry with one: an entry's own shortcut keeps its gap as well.
  if (item->reservedShortcutWidth > 0 || item->text.contains(QLatin1Char('\t'))) width += kShortcutGap;
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) width += kArrowColumn;
  // The height comes from the font and the icon only: a combo box's list
  // hands in its whole row as the contents.
  int height = std::max(kItemHeight, QFontMetrics(item->font).height() + 6);
  if (!item->icon.isNull()) height = std::max(height, 16 + 4);
  return {width, height};
}

void paintMenuBarItem(QPainter& p, const QStyleOptionMenuItem* item, Appearance a) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const bool enabled = item->state & QStyle::State_Enabled;
  // Sunken counts as well as selected, so either state brings up the tint.
  if (enabled && (item->state & (QStyle::State_Selected | QStyle::State_Sunken)))
    look::fillRounded(p, QRectF(item->rect.adjusted(1, 3, -1, -3)), 5, Palette::primary(a, 0.12));
  p.setFont(item->font);
  p.setPen(itemText(item, a));
  p.drawText(item->rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
  p.restore();
}

// Places knob and pages along the bar's length. For a length of 200, range 0 to 300, page 100 and
// position 150, the knob is 50 long and starts at 75; the pages take 0 to 75 and 125 to 200, so
// the three parts tile the groove without gap or overlap.
QRect scrollBarRect(const QStyleOptionSlider* bar, QStyle::SubControl part, int minimumKnob) {
  const QRect r = bar->rect;
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const int length = horizontal ? r.width() : r.height();
  const qint64 range = qint64(bar->maximum) - bar->minimum;
  int knob = length;
  if (range > 0) {
    const double shown = double(bar->pageStep) / double(range + bar->pageStep);
    // The lower bound is capped at the length because std::clamp needs its bounds in order, and a
    // bar may be shorter than the least knob. With nothing to scroll the knob keeps the full
    // length.
    knob = std::clamp(int(length * shown), std::min(minimumKnob, length), length);
  }
  const int at = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                 std::max(0, length - knob), bar->upsideDown);
  const auto span = [&](int from, int extent) {
    return horizontal ? QRect(r.left() + from, r.top(), extent, r.height())
                      : QRect(r.left(), r.top() + from, r.width(), extent);
  };
  switch (part) {
    case QStyle::SC_ScrollBarGroove: return r;
    case QStyle::SC_ScrollBarSlider: return span(at, knob);
    case QStyle::SC_ScrollBarSubPage: return span(0, at);
    case QStyle::SC_ScrollBarAddPage: return span(at + knob, length - at - knob);
    default: return {};  // no arrows, no first and last buttons
  }
}

void paintScrollBar(QPainter& p, const QStyleOptionSlider* bar, Appearance a, int minimumKnob) {
  // With nothing to scroll, or when disabled, the bar stays blank though it keeps its room.
  if (bar->maximum <= bar->minimum || !(bar->state & QStyle::State_Enabled)) return;
  const bool horizontal = bar->orientation == Qt::Horizontal;
  const bool over = bar->state & QStyle::State_MouseOver;
  // Pressing the groove does not count as holding the knob. A held knob stays strong when the
  // pointer strays off the bar.
  const bool held = (bar->activeSubControls & QStyle::SC_ScrollBarSlider) && (bar->state & QStyle::State_Sunken);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (over || held) p.fillRect(bar->rect, Palette::primary(a, 0.04));
  QRectF knob = QRectF(scrollBarRect(bar, QStyle::SC_ScrollBarSlider, minimumKnob));
  // Slimmer in drawing only: on a bar 10 thick the knob looks 6 thick, while the rect used for
  // hits keeps all 10.
  knob = horizontal ? knob.adjusted(1, 2, -1, -2) : knob.adjusted(2, 1, -2, -1);
  look::fillRounded(p, knob, look::capsuleRadius(knob), Palette::primary(a, held ? 0.6 : over ? 0.45 : 0.32));
  p.restore();
}

// For a box of 100 by 26 the arrows fill x 82 to 97 and the text x 6 to 79. Without buttons the
// column is 0, the text gains that room and both arrow rects are empty.
QRect spinBoxRect(const QStyleOptionSpinBox* box, QStyle::SubControl part) {
  const QRect r = box->rect;
  const bool buttons = box->buttonSymbols != QAbstractSpinBox::NoButtons;
  const int column = buttons ? kSpinButton : 0;
  const QRect arrows(r.right() - column - 1, r.top() + 2, column, r.height() - 4);
  switch (part) {
    case QStyle::SC_SpinBoxFrame: return r;
    case QStyle::SC_SpinBoxEditField: return r.adjusted(6, 1, -(column + 4), -1);
    case QStyle::SC_SpinBoxUp: return buttons ? arrows.adjusted(0, 0, 0, -arrows.height() / 2) : QRect();
    // Halves round down, so an odd height gives its spare row to the up arrow: 21 splits into 11
    // and 10, with no row shared or lost.
    case QStyle::SC_SpinBoxDown: return buttons ? arrows.adjusted(0, arrows.height() - arrows.height() / 2, 0, 0) : QRect();
    default: return {};
  }
}

void paintSpinBox(QPainter& p, const QStyleOptionSpinBox* box, Appearance a) {
  if (box->frame) paintField(p, QRectF(box->rect), box, a);
  if (box->buttonSymbols == QAbstractSpinBox::NoButtons) return;
  const bool enabled = box->state & QStyle::State_Enabled;
  const auto arrow = [&](QStyle::SubControl part, QAbstractSpinBox::StepEnabledFlag can, const QString& name) {
    const QRectF area = QRectF(spinBoxRect(box, part));
    // An arrow fades on its own when its step is barred, as the up arrow does at the maximum of a
    // box that doesn't wrap.
    const bool able = enabled && (box->stepEnabled & can);
    const bool pressed = able && (box->activeSubControls & part) && (box->state & QStyle::State_Sunken);
    const double side = 8;
    const QRectF mark(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    gfx::drawSymbol(p, mark, name, !able ? Palette::tertiary(a) : pressed ? Palette::primary(a) : Palette::secondary(a),
                    gfx::UiWeight::bold);
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  arrow(QStyle::SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, gfx::symbol("chevron.up"));
  arrow(QStyle::SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, gfx::symbol("chevron.down"));
  p.restore();
}

}  // namespace pellavo::stylepart
