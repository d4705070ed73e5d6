#pragma once
// The values a 3D stage saves with save/load: text under text keys, at most
// 1 MiB in all (UTF-8 bytes of keys and values). A store with a key keeps them
// in one file per key under the packages root's "data" folder, written a
// little after each change and once more when the stage ends; a store
// without one never writes (previews, stills, checks).
//
// Threads: get/put on the stage's thread, the delayed write on a utility
// queue; the lock guards every field, files are written outside it.

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace pellavo::three {

class ThreeStore : public std::enable_shared_from_this<ThreeStore> {
 public:
  static constexpr qint64 kMaxBytes = 1048576;
  static constexpr double kSaveDelay = 2.0;

  static std::shared_ptr<ThreeStore> create(const std::optional<QString>& key,
                                            const std::optional<QHash<QString, QString>>& snapshot);
  // "<packages root>/data/<24 hex digits>.json" for a store key.
  static QString fileFor(const QString& key);

  std::optional<QString> get(const QString& key) const;
  // False when the store would grow past its limit; nothing changes then.
  // An absent value removes the key.
  bool put(const QString& key, const std::optional<QString>& value);
  void flush();

  const std::optional<QString>& path() const { return path_; }
  qint64 bytes() const;
  QHash<QString, QString> values() const;

 private:
  ThreeStore() = default;
  bool set(const QString& key, const std::optional<QString>& value);  // lock held
  void scheduleSave();

  std::optional<QString> path_;
  mutable std::mutex lock_;
  QHash<QString, QString> values_;
  qint64 bytes_ = 0;
  bool dirty_ = false;
  bool scheduled_ = false;
};

}  // namespace pellavo::three
