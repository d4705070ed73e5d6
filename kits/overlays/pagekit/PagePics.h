#pragma once
// The process-wide cache of reduced web pictures that page parts and canvas
// scripts draw (avatars and pictures a script names). Never waits: a picture
// not fetched yet answers nothing and its download starts.

#include <QImage>
#include <QString>

#include <optional>

namespace pellavo::PagePics {

// The picture at `address`, reduced (never enlarged) so that its shorter
// side is at most `side` pixels; nothing while it loads or for an empty address.
std::optional<QImage> image(const QString& address, double side);

// Empties the cache (tests).
void clear();

}  // namespace pellavo::PagePics
