#pragma once
// The store's small pictures (item icons and covers, creator avatars, the
// covers of submissions under review, the editor's effect tiles): an address
// turned into a decoded, cropped and scaled picture, fetched once per variant
// and kept in three layers: a memory cache, the loads under way (shared by
// every caller asking for the same variant) and PNG files that outlive the
// run. Failures are never reported: the caller gets no picture and keeps its
// placeholder.
//
// Main thread only. Reading a cached file, decoding, scaling and writing run
// on the global thread pool; the download runs on the loader's own network
// client, which never carries the account's token and keeps no cookies.

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace pellavo {

class StoreThumbs {
 public:
  // Bodies above this many bytes are dropped while they arrive; exactly this many are accepted.
  static constexpr qint64 kBodyLimit = 8 * 1024 * 1024;
  static constexpr int kMemoryCount = 400;

  // The process's loader, on the user's cache folder; made on first use.
  // Process-wide: a cache of the store's pictures on the user's cache folder, since a picture is fetched once whichever page shows it.
  static StoreThumbs& shared();

  // A loader of its own on `folder` (tests, and a second "run" over the same
  // files). Loads still running when it goes end with none.
  explicit StoreThumbs(QString folder);
  ~StoreThumbs();
  StoreThumbs(const StoreThumbs&) = delete;
  StoreThumbs& operator=(const StoreThumbs&) = delete;

  // The picture at `address`, the moment sheet's one panel when `moment`,
  // its centred square when `square`, its longer side at most `largest`
  // pixels (never enlarged). None for a missing or refused address and for
  // every failure.
  QCoro::Task<std::optional<QImage>> image(std::optional<QString> address, bool moment, bool square, int largest);

  // The address as fetched: absolute, and https, or plain http only to this
  // computer (localhost, 127.0.0.1). Anything else is refused.
  static std::optional<QUrl> acceptedAddress(const std::optional<QString>& address);
  // A store download's request (pictures and preview videos): no cookie
  // either way, given up after a minute without a byte, as the platform's
  // own loader does.
  static QNetworkRequest request(const QUrl& address);
  // Owns a reply until it is done; Qt deletes it on its own thread's loop.
  struct DeleteLater {
    void operator()(QObject* object) const;
  };
  // The variant's name in every layer: the address, "#an", "#kare", "#" and the size.
  static QString key(const QString& address, bool moment, bool square, int largest);
  // The cache file's name for a key: 32 lower-case hex digits of the SHA-256
  // digest's first 16 bytes, then ".png".
  static QString fileName(const QString& key);
  // $XDG_CACHE_HOME/Pellavo/onizleme.
  static QString defaultFolder();

  // The fetch step of one variant: the cache file, else the download, the
  // decoding and the file write. Started by image() only.
  QCoro::Task<std::optional<QImage>> fetch(QUrl address, QString file, bool moment, bool square, int largest);
  // The picture stored in `file`, decoded at once, or none.
  static std::optional<QImage> readFile(const QString& file);
  // Downloaded bytes to the variant's picture, or none (outside bytes: the
  // reader keeps its allocation limit, so a huge declared size is refused).
  static std::optional<QImage> decode(const QByteArray& bytes, bool moment, bool square, int largest);

  QString folder() const { return folder_; }
  // Whether the memory layer holds `key`, and whether a load of it runs.
  bool holds(const QString& key) const { return memory_.contains(key); }
  bool loading(const QString& key) const { return inflight_.contains(key); }

 private:
  // The body of a 200 reply within the limit, or none.
  QCoro::Task<std::optional<QByteArray>> download(QUrl address);
  void makeFolder();

  QString folder_;
  bool folderMade_ = false;
  QCache<QString, QImage> memory_;
  QHash<QString, QFuture<std::optional<QImage>>> inflight_;
  std::unique_ptr<QNetworkAccessManager> network_;
  // Cleared when the loader goes: a load resuming after that touches nothing of it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pellavo
