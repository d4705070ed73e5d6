#pragma once
// The theme colours the guest views share, resolved for a widget's appearance.

#include "studio/look/Palette.h"

namespace pellavo::guestlook {

inline QColor yellow(const QWidget* w, double opacity = 1) { return Palette::warning.of(w, opacity); }
inline QColor green(const QWidget* w, double opacity = 1) { return Palette::success.of(w, opacity); }
// The inverted ground of a chosen or default button, and its ink.
inline QColor contrastFill(const QWidget* w, double opacity = 1) { return Palette::ink.of(w, opacity); }
inline QColor contrastInk(const QWidget* w, double opacity = 1) { return Palette::inkInverse.of(w, opacity); }
inline QColor primary(const QWidget* w, double opacity = 1) { return Palette::primary(appearanceOf(w), opacity / 0.85); }
inline QColor secondary(const QWidget* w) { return Palette::secondary(appearanceOf(w)); }
inline QColor tertiary(const QWidget* w) { return Palette::tertiary(appearanceOf(w)); }

}  // namespace pellavo::guestlook
