#pragma once
// Pictures named by web addresses, for render threads that may never wait:
// image() answers at once with what is cached and starts the download in the
// background when there is none, when it is older than ten minutes, or a
// minute after a failure. At most one download per address runs at a time;
// downloads start on the main thread, decoding runs on the "remote-images"
// queue. Only http and https addresses are fetched.

#include "platform/picture/Picture.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class RemoteImages : public std::enable_shared_from_this<RemoteImages> {
 public:
  static constexpr double kRefreshSeconds = 600;
  static constexpr double kRetrySeconds = 60;
  static constexpr int kTimeoutMs = 15000;
  static constexpr int kTrimAbove = 200;
  static constexpr int kTrimTo = 120;

  // Process-wide: a cache of downloaded pictures for render threads that may never wait, since an address is fetched once whichever layer shows it.
  static RemoteImages& shared();
  // The wall clock ages are measured on; tests pass their own.
  explicit RemoteImages(std::function<QDateTime()> wallClock = {});

  // Callable from any thread; never waits for the network.
  std::optional<Picture> image(const QString& address);

  // For tests and diagnostics.
  int64_t downloadsStarted() const;
  qsizetype cached() const;
  bool isLoading(const QString& address) const;

 private:
  struct Entry {
    Picture img;
    QDateTime at;
  };
  void fetch(const QString& address);  // with the lock held
  void received(const QString& address, std::optional<Picture> picture);
  QDateTime now() const { return wallClock_ ? wallClock_() : QDateTime::currentDateTimeUtc(); }

  std::function<QDateTime()> wallClock_;
  mutable std::mutex lock_;
  QHash<QString, Entry> cache_;
  QSet<QString> loading_;
  QHash<QString, QDateTime> failed_;
  int64_t downloads_ = 0;
};

}  // namespace pellavo
