#pragma once
// The badge of a streaming platform: a coloured tile or disc with the
// platform's mark. YouTube, Twitch, Kick and X have marks of their own; every
// other platform gets a plain grey badge. Drawn with QPainter on the caller's
// thread; the painter's state is restored afterwards.

#include "platforms/account/Platform.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace pellavo {

// `rect` is in the painter's own (y-down) coordinates.
void drawPlatformBadge(QPainter& painter, Platform platform, bool circular, const QRectF& rect);

// The Twitch mark fitted to `rect` as four closed sub-paths (outline, screen,
// two eyes); filled with the odd-even rule the screen is a hole. With
// `flipped` the glyph runs downwards from the rectangle's top edge of a y-up
// space, otherwise downwards in a y-down space.
QPainterPath twitchGlyphPath(bool flipped, const QRectF& rect);

}  // namespace pellavo
