#pragma once
// Snapshots of views for checking by eye: a widget rendered at device-pixel
// ratio 2 into a PNG.

#include "support/Result.h"

#include <QString>

class QWidget;

namespace pellavo::gfx {

// Writes `widget` to `path` at twice its logical size and prints
// "yazıldı: <name>.png (W×H)". A widget not shown yet is shown off screen first.
Result<QString> writeWindowPng(QWidget* widget, const QString& path);
// The same picture, written without a line; for callers that print their own.
Result<QString> writeWidgetPng(QWidget* widget, const QString& path);

}  // namespace pellavo::gfx
