#pragma once
// The user defaults: typed values on one JSON file under the config folder,
// replaced atomically, with a change signal. "-key value" pairs on the command
// line win over the file for the life of the process.
//
// Several processes of the studio (the studio and the kit tool server) share
// the file: a write takes an advisory lock on "defaults.json.lock", re-reads
// the file and applies only the keys this process set or removed since its
// last write, so no process puts back another's keys from a stale copy.
//
// Reads see a new value at once; the file is written at most once per
// kWriteDelayMs (a slider drag is one write, not dozens), and pending changes
// are written on flush(), when the application quits, at process exit and
// when the object is destroyed. A file that could not be read nor moved aside
// is kept as it is: changes then last for this run only.

#include "support/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;

#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo {

class Defaults : public QObject {
  Q_OBJECT

 public:
  // $XDG_CONFIG_HOME/Pellavo/defaults.json with the process arguments.
  // Process-wide: the settings store: one file of the user's settings for the whole process.
  static Defaults& shared();

  static constexpr int kWriteDelayMs = 500;

  Defaults(QString filePath, const QStringList& arguments, QObject* parent = nullptr);
  // Writes what is pending.
  ~Defaults() override;

  // Undefined when unset. A typed getter gives none when the value is of
  // another type, so "a value of the wrong type counts as unset" is one call.
  QJsonValue value(const QString& key) const;
  bool contains(const QString& key) const { return !value(key).isUndefined(); }
  std::optional<QString> string(const QString& key) const;
  std::optional<bool> boolean(const QString& key) const;
  std::optional<double> number(const QString& key) const;
  std::optional<int64_t> integer(const QString& key) const;  // whole numbers only
  std::optional<QStringList> stringList(const QString& key) const;
  std::optional<QJsonObject> object(const QString& key) const;
  std::optional<QJsonArray> array(const QString& key) const;

  // Undefined or null removes the key. Emits changed() only when the stored
  // value really changes. A non-finite number is refused. The file is written
  // later (see above); a failed write is logged then. Any thread.
  Result<void> set(const QString& key, const QJsonValue& value);
  void remove(const QString& key) { (void)set(key, QJsonValue::Undefined); }

  // Writes pending changes now; success when nothing was pending. Any thread.
  Result<void> flush();
  // Takes the file's current value of `key` (another process changed it);
  // emits changed() when that differs. A key with a change of this process
  // still waiting to be written keeps its value.
  void reload(const QString& key);
  // Writes of the file so far (flushes that had something to write).
  int writes() const;

  QString filePath() const { return path_; }

  // Values given as "-key value" arguments; the platform parsed them as
  // property lists, so "()" is an empty list and "(a, b)" a list of texts.
  static QJsonObject parseArgumentDomain(const QStringList& arguments);

 signals:
  void changed(const QString& key);

 private:
  void load();
  void scheduleWrite();
  void startTimer();
  Result<void> write(bool quiet);
  friend void flushSharedAtExit();

  const QString path_;
  mutable std::mutex lock_;
  std::mutex writeLock_;
  QJsonObject stored_;
  QJsonObject arguments_;
  bool dirty_ = false;       // under lock_
  QSet<QString> touched_;    // under lock_: keys set or removed since the last write
  bool keepFile_ = false;    // the unreadable file stays: never written
  bool keptLogged_ = false;  // under writeLock_
  int writes_ = 0;           // under lock_
  QTimer* timer_ = nullptr;  // on this object's thread
  bool quitHooked_ = false;  // on this object's thread
};

}  // namespace pellavo
