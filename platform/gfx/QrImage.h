#pragma once
// QR codes of the studio's own links (the companion app's store page, the
// pairing link, guest invitations): level M, 8-bit mode, 8 pixels per module.

#include <QImage>
#include <QString>

#include <optional>

namespace pellavo::gfx {

// Cached by text; none when the text does not fit a QR code.
std::optional<QImage> qrImage(const QString& text);

}  // namespace pellavo::gfx
