#pragma once
// A clip already in a store video cache under its address, as a finished
// download leaves it: what a moving preview plays without the network.

#include "store/views/media/StorePreviewMedia.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace pellavo::test {

inline bool cacheClip(const StoreVideos& videos, const QString& clip, const QString& address) {
  QDir().mkpath(videos.folder());
  return QFile::copy(clip, QDir(videos.folder()).filePath(StoreVideos::fileName(address)));
}

}  // namespace pellavo::test
