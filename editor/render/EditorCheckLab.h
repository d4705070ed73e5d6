#pragma once
// `--editorcheck <take folder> [output folder]`: draws every logged frame of a
// take through the editor's frame renderer and through the take's own redraw,
// and prints how alike they are (PSNR of small thumbnails).

#include "support/CommandLine.h"

#include <QByteArray>

#include <optional>

namespace pellavo {

// None when the flag is absent or has nothing after it.
std::optional<int> editorCheckFlags(const CommandLine& line);

// 10·log10(65025 / mean squared error) over the colour bytes of two RGBA
// thumbnails of equal length; infinity when identical, 0 when they differ in length.
double thumbnailPsnr(const QByteArray& a, const QByteArray& b);

}  // namespace pellavo
