#pragma once
// Pictures that paths name, for every renderer of the process: still files
// through a byte-capped cache that notices changed files, symbols from the
// shipped icon set, clock texts through ICU and the font generation.

#include "engine/renderer/RendererServices.h"

#include <QDateTime>
#include <QHash>

#include <list>
#include <mutex>

namespace pellavo {

// Decoded still files, least recently used dropped past the byte cap; an
// entry whose file changed on disk (modification time or size) is read again.
class StillImageCache {
 public:
  static constexpr int64_t kDefaultByteLimit = int64_t(256) << 20;
  explicit StillImageCache(int64_t byteLimit = kDefaultByteLimit) : limit_(byteLimit) {}
  // Process-wide: one cache of decoded still files for every renderer and view, since a file is decoded once whoever shows it.
  static StillImageCache& shared();

  std::optional<Picture> picture(const QString& path);
  int64_t bytes() const;
  size_t size() const;
  int64_t decodes() const;
  void clear();

 private:
  struct Entry {
    QString path;
    Picture picture;
    QDateTime modified;
    int64_t fileSize = 0;
    int64_t bytes = 0;
  };
  mutable std::mutex lock_;
  std::list<Entry> entries_;  // most recently used first
  QHash<QString, std::list<Entry>::iterator> index_;
  int64_t limit_;
  int64_t bytes_ = 0;
  int64_t decodes_ = 0;
};

class StudioPathPictures : public PathPictures {
 public:
  std::optional<Picture> imageForPath(SceneRenderer&, const QString& path) override;
  std::optional<Picture> symbolImage(const QString& name, double size) override;
  QString clockText(const QString& pattern, const QDateTime& date) override;
  int64_t fontGeneration() const override;
};

}  // namespace pellavo
