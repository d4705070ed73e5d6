#pragma once
// The theme colours the guest views share, resolved for a widget's appearance.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"

#include <QAbstractButton>
#include <QPainter>

namespace pellavo::guestlook {

inline QColor yellow(const QWidget* w, double opacity = 1) { return Palette::warning.of(w, opacity); }
inline QColor green(const QWidget* w, double opacity = 1) { return Palette::success.of(w, opacity); }
// The inverted ground of a chosen or default button, and its ink.
inline QColor contrastFill(const QWidget* w, double opacity = 1) { return Palette::ink.of(w, opacity); }
inline QColor contrastInk(const QWidget* w, double opacity = 1) { return Palette::inkInverse.of(w, opacity); }
inline QColor primary(const QWidget* w, double opacity = 1) { return Palette::primary(appearanceOf(w), opacity / 0.85); }
inline QColor secondary(const QWidget* w) { return secondaryTone(w); }
inline QColor tertiary(const QWidget* w) { return Palette::tertiary(appearanceOf(w)); }


// The knock and deck buttons: a rounded pill, the ink inverted when solid,
// dimmed while disabled.
inline void paintPillButton(QPainter& p, const QAbstractButton* b, const QRectF& box, bool solid, double fontSize) {
  p.setOpacity(b->isEnabled() ? 1.0 : 0.4);
  p.setPen(Qt::NoPen);
  p.setBrush(solid ? contrastFill(b) : primary(b, 0.08));
  p.drawRoundedRect(box, 7, 7);
  p.setFont(gfx::uiFont(fontSize, gfx::UiWeight::semibold));
  p.setPen(solid ? contrastInk(b) : primary(b));
  p.drawText(box, Qt::AlignCenter, b->text());
}

}  // namespace pellavo::guestlook
