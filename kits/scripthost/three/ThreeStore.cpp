/*
 * Keeps a small text table in memory and, when it has a path, mirrors it to a JSON file. put()
 * changes the table under the lock and schedules a save on a shared queue; flush() copies the
 * table under the lock and writes the copy after letting go. Two flags join the steps:
 * `scheduled_` keeps one delayed save pending at a time, and `dirty_` lets a flush with nothing
 * new return without writing.
 */
#include "kits/scripthost/three/ThreeStore.h"

#include "kits/library/KitLibrary.h"
#include "platform/SerialQueue.h"
#include "support/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace pellavo::three {
namespace {

// The limit counts UTF-8 bytes, not QString characters: "ş" is one character but two bytes.
qint64 utf8Size(const QString& s) { return s.toUtf8().size(); }

qint64 sizeOf(const QHash<QString, QString>& values) {
  qint64 n = 0;
  for (auto it = values.begin(); it != values.end(); ++it) n += utf8Size(it.key()) + utf8Size(it.value());
  return n;
}

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& saveQueue() {
  static SerialQueue* queue = new SerialQueue("three.store");  // lives as long as the process
  return *queue;
}

}  // namespace

// Hashing lets a key hold any characters, slashes included, and still give a valid file name of
// fixed length: 12 digest bytes make 24 hex digits.
QString ThreeStore::fileFor(const QString& key) {
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).left(12);
  return KitLibrary::rootURL() + QStringLiteral("/data/") + QString::fromLatin1(digest.toHex()) +
         QStringLiteral(".json");
}

// A key wins over a snapshot, which is used only without one. No lock is taken, as nobody else
// holds the store yet. path_ is set only here, which is why the other methods read it without the
// lock.
std::shared_ptr<ThreeStore> ThreeStore::create(const std::optional<QString>& key,
                                               const std::optional<QHash<QString, QString>>& snapshot) {
  std::shared_ptr<ThreeStore> s(new ThreeStore);
  if (key) {
    Paths::ensureFolder(KitLibrary::rootURL() + QStringLiteral("/data"));
    s->path_ = fileFor(*key);
    QFile file(*s->path_);
    if (file.open(QIODevice::ReadOnly)) {
      const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
      if (doc.isObject()) {
        QHash<QString, QString> values;
        bool texts = true;
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end() && texts; ++it) {
          if (!it.value().isString()) texts = false;
          else values.insert(it.key(), it.value().toString());
        }
        // The file is taken whole or not at all: a single value that isn't text leaves the store
        // empty.
        if (texts) {
          s->values_ = std::move(values);
          s->bytes_ = sizeOf(s->values_);
        }
      }
    }
  } else if (snapshot) {
    s->values_ = *snapshot;
    s->bytes_ = sizeOf(s->values_);
  }
  return s;
}

std::optional<QString> ThreeStore::get(const QString& key) const {
  std::lock_guard guard(lock_);
  auto it = values_.constFind(key);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

bool ThreeStore::set(const QString& key, const std::optional<QString>& value) {
  const auto present = values_.constFind(key);
  // The old entry's size is taken off before the new one is added. Replacing "42" under "n" with
  // "hello" takes off 3 bytes and adds 6; a removal adds 0.
  const qint64 old = present == values_.constEnd() ? 0 : utf8Size(key) + utf8Size(*present);
  const qint64 next = value ? utf8Size(key) + utf8Size(*value) : 0;
  const qint64 total = bytes_ - old + next;
  // Checked before anything is changed, so a refused value leaves the old one in place.
  if (total > kMaxBytes) return false;
  bytes_ = total;
  if (value) values_.insert(key, *value);
  else values_.remove(key);
  dirty_ = true;
  return true;
}

bool ThreeStore::put(const QString& key, const std::optional<QString>& value) {
  bool ok = false;
  {
    std::lock_guard guard(lock_);
    ok = set(key, value);
  }
  // Must stay outside the block above: scheduleSave takes the same mutex, which is not recursive.
  if (ok) scheduleSave();
  return ok;
}

void ThreeStore::scheduleSave() {
  if (!path_) return;
  {
    std::lock_guard guard(lock_);
    // Changes made while a save is pending join it, because flush() copies the table only when it
    // runs.
    if (scheduled_) return;
    scheduled_ = true;
  }
  // A waiting save doesn't keep the store alive; if the store goes first, nothing is written, so
  // its owner has to flush before letting go.
  std::weak_ptr<ThreeStore> weak = weak_from_this();
  saveQueue().after(kSaveDelay, [weak] {
    if (auto self = weak.lock()) self->flush();
  });
}

void ThreeStore::flush() {
  if (!path_) return;
  QHash<QString, QString> copy;
  {
    std::lock_guard guard(lock_);
    // Cleared together with taking the copy, so a put() during the file write schedules a save of
    // its own.
    scheduled_ = false;
    if (!dirty_) return;
    dirty_ = false;
    copy = values_;
  }
  QJsonObject o;
  for (auto it = copy.begin(); it != copy.end(); ++it) o.insert(it.key(), it.value());
  // QSaveFile writes to a temporary file and replaces the real one on commit, so an interrupted
  // write leaves the previous contents whole.
  QSaveFile file(*path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
  file.commit();
}

qint64 ThreeStore::bytes() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

// Returns a copy, so the caller can walk it without the lock while the stage goes on saving.
QHash<QString, QString> ThreeStore::values() const {
  std::lock_guard guard(lock_);
  return values_;
}

}  // namespace pellavo::three
