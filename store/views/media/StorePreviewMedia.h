#pragma once
// The media of the store's moving previews: the preview video on the local
// disk (downloaded once per address into the user's cache folder, kept across
// runs) and frame strips, the video's pictures at 15 a second decoded once at
// the size they are shown and kept in memory up to a fixed cost. Simultaneous
// requests for one address or one strip share one download or one decode; a
// failure gives nothing, is not remembered, and the next request tries again.
//
// Main thread only; downloads arrive on the loader's network client (never
// the account's token, no cookies), decoding runs on the global thread pool.

#include "store/views/media/StorePreviewCaches.h"

#include <QCache>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace pellavo {

// 32 lower-case hex digits: the first 16 bytes of the SHA-256 of the UTF-8 text.
QString shortDigest(const QString& text);

class StoreVideos {
 public:
  static constexpr qint64 kSizeLimit = 24 * 1024 * 1024;

  // Process-wide: a cache of downloaded preview videos, since a preview is fetched once whichever store page shows it.
  static StoreVideos& shared();
  // A cache of its own on `folder` (tests).
  explicit StoreVideos(QString folder);
  ~StoreVideos();
  StoreVideos(const StoreVideos&) = delete;
  StoreVideos& operator=(const StoreVideos&) = delete;

  // The local copy of the video at `address`, downloaded when needed; none
  // for a refused address (the picture rules: https, or anything on this
  // computer) and for every failure.
  QCoro::Task<std::optional<QString>> file(QString address);
  // The file's name: the digest of the address, then its extension or "mp4".
  static QString fileName(const QString& address);
  // $XDG_CACHE_HOME/Pellavo/onizleme-video.
  static QString defaultFolder();
  QString folder() const { return folder_; }
  bool downloading(const QString& address) const { return inflight_.contains(address); }

 private:
  QCoro::Task<bool> download(QUrl address, QString destination);

  QString folder_;
  QHash<QString, QFuture<std::optional<QString>>> inflight_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class StoreFrames {
 public:
  static constexpr qint64 kMemoryLimit = 64 * 1024 * 1024;

  struct Strip {
    std::vector<QImage> images;  // one per 1/15 s, in time order; never empty
    qint64 bytes = 0;            // count × width × height × 4
  };
  using StripRef = std::shared_ptr<const Strip>;

  // Process-wide: a cache of decoded preview frames, since a video is decoded once whichever store page shows it.
  static StoreFrames& shared();
  // Strips from the files of `videos`.
  explicit StoreFrames(StoreVideos& videos);
  StoreFrames(const StoreFrames&) = delete;
  StoreFrames& operator=(const StoreFrames&) = delete;

  // The strip under `key`, built when needed from the video at `address` at
  // `width` × `height` pixels (never larger than the source).
  QCoro::Task<StripRef> strip(QString address, QString key, int width, int height);
  // The strip under `key` if it is in memory now.
  StripRef cached(const QString& key) const;
  bool building(const QString& key) const { return inflight_.contains(key); }

  // Decodes `file` at `width` × `height`: the largest centred crop of the
  // target's shape, scaled down to it but never up; the first picture at or
  // after every 1/15 s. None when the file has no readable video. A strip
  // stops before it would pass the memory limit (a longer one could never be kept).
  static std::optional<Strip> make(const QString& file, int width, int height);

 private:
  struct Holder {
    StripRef strip;
  };
  StoreVideos& videos_;
  mutable QCache<QString, Holder> memory_;
  QHash<QString, QFuture<StripRef>> inflight_;
};

}  // namespace pellavo
