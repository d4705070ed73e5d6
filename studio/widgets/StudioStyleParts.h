#pragma once
// The studio style's drawing of menus, scroll bars, spin boxes and text
// boxes, kept apart from the buttons and fields in StudioStyle.cpp. Every
// function draws in the studio's appearance `a` and leaves the painter as it
// found it.

#include "studio/widgets/Appearance.h"

#include <QRect>
#include <QSize>
#include <QStyle>

class QPainter;
class QStyleOption;
class QStyleOptionMenuItem;
class QStyleOptionProgressBar;
class QStyleOptionSlider;
class QStyleOptionSpinBox;
class QWidget;

namespace pellavo::stylepart {

inline constexpr double kFieldRadius = 6;

// The input well of line edits and text boxes, with its ring while focused.
void paintField(QPainter& p, const QRectF& box, const QStyleOption* option, Appearance a);

// A check box's square: the well with an edge when off, filled with the ink
// and an inverse check (or dash, when partly on) when on.
void paintCheckBox(QPainter& p, const QStyleOption* option, Appearance a);

// A horizontal progress bar's fill up to its value, from its start.
void paintProgress(QPainter& p, const QStyleOptionProgressBar* bar, Appearance a);

// A menu's surface: the raised fill and a hairline edge.
void paintMenuPanel(QPainter& p, const QRect& rect, Appearance a);
// One entry of a menu or of a menu bar's popup: separator, or text with its
// check, shortcut and submenu arrow; the hovered entry on a rounded tint.
void paintMenuItem(QPainter& p, const QStyleOptionMenuItem* item, Appearance a);
QSize menuItemSize(const QStyleOptionMenuItem* item, const QSize& contents);
// A menu bar's title, tinted while open or hovered.
void paintMenuBarItem(QPainter& p, const QStyleOptionMenuItem* item, Appearance a);

// Scroll bars are a thin capsule on no track: no arrows, the groove is the
// whole bar and the knob is long in proportion to the page shown.
QRect scrollBarRect(const QStyleOptionSlider* bar, QStyle::SubControl part, int minimumKnob);
void paintScrollBar(QPainter& p, const QStyleOptionSlider* bar, Appearance a, int minimumKnob);

// A spin box is the input well with two small chevrons at its end.
QRect spinBoxRect(const QStyleOptionSpinBox* box, QStyle::SubControl part);
void paintSpinBox(QPainter& p, const QStyleOptionSpinBox* box, Appearance a);

}  // namespace pellavo::stylepart
