#pragma once
// The name card shown in a tile while no picture stands there: a dark field
// with the name's initial in a circle and, unless small, the name and a note.

#include "platform/picture/PixelBuffer.h"

#include <QImage>
#include <QString>

#include <optional>

namespace pellavo {

// None when the picture cannot be made (a refused size).
std::optional<QImage> guestCard(const QString& name, const QString& note, bool small, int width, int height);
// The card drawn into a 1280×720 BGRA buffer of one shared pool, for the
// frame store; none when the picture or the buffer cannot be made.
PixelBufferRef guestCardBuffer(const QString& name, const QString& note = QString(), bool small = false);

}  // namespace pellavo
