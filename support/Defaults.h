#pragma once
// The user defaults: typed values on one JSON file under the config folder,
// replaced atomically, with a change signal. "-key value" pairs on the command
// line win over the file for the life of the process.

#include "support/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo {

class Defaults : public QObject {
  Q_OBJECT

 public:
  // $XDG_CONFIG_HOME/Pellavo/defaults.json with the process arguments.
  static Defaults& shared();

  Defaults(QString filePath, const QStringList& arguments, QObject* parent = nullptr);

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
  // value really changes. A non-finite number is refused.
  Result<void> set(const QString& key, const QJsonValue& value);
  void remove(const QString& key) { (void)set(key, QJsonValue::Undefined); }

  QString filePath() const { return path_; }

  // Values given as "-key value" arguments; the platform parsed them as
  // property lists, so "()" is an empty list and "(a, b)" a list of texts.
  static QJsonObject parseArgumentDomain(const QStringList& arguments);

 signals:
  void changed(const QString& key);

 private:
  void load();

  const QString path_;
  mutable std::mutex lock_;
  std::mutex writeLock_;
  QJsonObject stored_;
  QJsonObject arguments_;
};

}  // namespace pellavo
