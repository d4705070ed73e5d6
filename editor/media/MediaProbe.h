#pragma once
// Reading imported files into media items: videos and sound files through the
// FFmpeg demuxer (local files only), still pictures through the image reader.

#include "editor/model/EditorEdit.h"
#include "support/Result.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

// Reads the file; a failure saying why when it is neither a readable still
// picture nor a timed file longer than 0.05 s with a video or sound stream
// whose times can be trusted. Slow: keep it off the main thread.
Result<EditorEdit::MediaItem> readMedia(const QString& path);
// readMedia without the reason.
std::optional<EditorEdit::MediaItem> probeMedia(const QString& path);

// The probes run on a pool of at most four threads; the results keep the order
// of `paths` whatever order the probes finish in.
QFuture<std::vector<std::optional<EditorEdit::MediaItem>>> probeAllMedia(const QStringList& paths);
QFuture<std::optional<EditorEdit::MediaItem>> probeMediaInBackground(const QString& path);

}  // namespace pellavo
