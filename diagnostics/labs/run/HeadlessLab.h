#pragma once
// What every headless lab shares: the run's set-up (settings writes off,
// secrets in memory only, report lines written as they come), the report
// line writer, the picture evaluator (the CPU one unless PELLAVO_RENDERER
// asks for GL, so results match in CI), PNG and JPEG writers, and the check
// for the vision models a lab needs.

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

void prepareHeadlessLab();
// One line on standard output, UTF-8, flushed.
void printLine(const QString& line);

PictureRenderer labPictureRenderer();

// `rect` of `picture` as PNG at `path` (not atomically); false when it could
// not be drawn or written.
bool writePng(const PictureRenderer& renderer, const Picture& picture, const RectF& rect, const QString& path);
// The same as JPEG at `quality` (0 to 100).
bool writeJpeg(const QImage& image, const QString& path, int quality);

// The vision's "unavailable" line for the first of `files` missing from the
// model folder; none when all are there.
std::optional<QString> missingModel(const QStringList& files);

}  // namespace pellavo
