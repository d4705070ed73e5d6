#pragma once
// Finished text pictures (text blocks, ticker strips, settled metrics) kept
// between frames. Entries age out ten seconds after their last use, and the
// least recently used go first once the pictures' bytes pass the cap, so a
// scene whose texts change every frame cannot grow it without bound.

#include "platform/picture/Picture.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>

namespace pellavo {

class TextCache {
 public:
  static constexpr int64_t kDefaultByteLimit = int64_t(96) << 20;
  static constexpr double kMaxAge = 10;

  explicit TextCache(int64_t byteLimit = kDefaultByteLimit) : limit_(byteLimit) {}

  // The picture under `key`, marked used at `now`.
  std::optional<Picture> find(const QString& key, double now);
  void insert(const QString& key, const Picture& picture, int64_t bytes, double now);
  // Drops entries not used within the last ten seconds.
  void age(double now);
  void clear();

  bool contains(const QString& key) const { return index_.contains(key); }
  size_t size() const { return entries_.size(); }
  int64_t bytes() const { return bytes_; }
  int64_t byteLimit() const { return limit_; }
  int64_t misses() const { return misses_; }
  int64_t inserts() const { return inserts_; }

 private:
  struct Entry {
    QString key;
    Picture picture;
    int64_t bytes = 0;
    double used = 0;
  };
  std::list<Entry> entries_;  // most recently used first
  QHash<QString, std::list<Entry>::iterator> index_;
  int64_t limit_;
  int64_t bytes_ = 0;
  int64_t misses_ = 0;
  int64_t inserts_ = 0;
};

}  // namespace pellavo
