#pragma once
// Snapshots of views for checking by eye: a widget rendered at device-pixel
// ratio 2 into a PNG.

#include "support/Result.h"

#include <QString>

class QImage;
class QWidget;

namespace pellavo::gfx {

// Writes `widget` to `path` at twice its logical size and prints
// "yazıldı: <name>.png (W×H)". A widget not shown yet is shown off screen first.
Result<QString> writeWindowPng(QWidget* widget, const QString& path);
// The same picture, written without a line; for callers that print their own.
Result<QString> writeWidgetPng(QWidget* widget, const QString& path);

// Whether this run measures the look of what it draws (PELLAVO_LOOK_CHECK=1).
bool lookCheckRun();
// For a caller that draws `widget` into a picture of its own: plants the
// asked faults and waits for its picture views, before it draws.
void prepareLook(QWidget* widget);
// Prints the look check's lines for `picture` of `widget` ("[görünüm] …" and
// "[yazı] …", named `name`), which the snapshot run collects.
void printLook(QWidget* widget, QImage& picture, const QString& name);

}  // namespace pellavo::gfx
