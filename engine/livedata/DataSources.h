#pragma once
// The one store of live data: the user's data sources (JSON addresses polled
// on a timer, and built-in ones that are never polled), every current value
// and array count, a status per source. Three producers own parts of the path
// space and replace them whole: each polled source its key, the stream
// "yayin.", the interactions "etkilesim.". After every change the store
// publishes its complete maps to its snapshot, which the renderers, the take
// recorder and the moments read.
//
// Only the source list is saved, to datasources.json (compact, in list order),
// replaced atomically; a file that could not be read is moved aside before
// the first save. Main thread only.

#include "engine/livedata/DataValue.h"
#include "engine/livedata/FlattenJSON.h"
#include "engine/livedata/LiveSnapshot.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace pellavo {

struct DataSource {
  QUuid id;
  QString key;
  QString url;   // "pellavo://…" marks a built-in source
  double interval = 30;  // seconds; never polled more often than every 5
  bool operator==(const DataSource&) const = default;
};

constexpr double kMinimumPollSeconds = 5;

// datasources.json's bytes and their reading; reading fails as a whole when
// any object lacks a key or has one of the wrong type.
QByteArray encodeDataSources(const QList<DataSource>& sources);
Result<QList<DataSource>> decodeDataSources(const QByteArray& bytes);

class DataSources : public QObject {
  Q_OBJECT

 public:
  explicit DataSources(QString filePath, QObject* parent = nullptr);
  ~DataSources() override;

  // Reads the file and starts polling; once.
  void init();
  void add(const DataSource& source);
  void update(const DataSource& source);
  void remove(const QUuid& id);
  // The stream's values, keys without "yayin.".
  void setStreamValues(const QMap<QString, DataValue>& values);
  // The interactions' values, keys with "etkilesim.".
  void setInteractionValues(const DataValues& values);

  const QList<DataSource>& sources() const { return sources_; }
  const DataValues& values() const { return values_; }
  const DataCounts& arrays() const { return arrays_; }
  const QHash<QUuid, QString>& status() const { return status_; }
  const QString& filePath() const { return path_; }
  // Where the unreadable file went at the last save, if it was moved aside.
  const std::optional<QString>& keptAside() const { return keptAside_; }
  // Requests sent so far.
  int64_t requestsSent() const { return requestsSent_; }
  // The published copy of the values and counts, for the readers on other
  // threads and the views; they hold it, so it may outlive the store.
  const std::shared_ptr<LiveSnapshot>& live() const { return live_; }

  std::vector<PathValue> fields(const DataSource& source, bool withElements) const {
    return dataFields(values_, source.key, withElements);
  }
  std::vector<PathCount> lists(const DataSource& source) const { return dataLists(arrays_, source.key); }
  std::vector<PathValue> fieldPaths(const QString& arrayPath) const { return dataFieldPaths(values_, arrayPath); }

 signals:
  void sourcesChanged();
  void valuesChanged();
  void arraysChanged();
  void statusChanged();

 private:
  void save();
  void startPolling(const DataSource& source);
  void stopPolling(const QUuid& id);
  QCoro::Task<> poll(DataSource source, uint64_t token);
  QCoro::Task<> fetch(DataSource source, uint64_t token);
  void handleReply(const DataSource& source, int status, const QByteArray& body);
  bool current(const QUuid& id, uint64_t token) const;
  void setStatus(const QUuid& id, const QString& text);
  void storeValues(DataValues values);
  void storeArrays(DataCounts arrays);
  void publish();

  struct Poller;
  QString path_;
  QList<DataSource> sources_;
  DataValues values_;
  DataCounts arrays_;
  QHash<QUuid, QString> status_;
  QHash<QUuid, std::shared_ptr<Poller>> tasks_;
  uint64_t nextToken_ = 1;
  int64_t requestsSent_ = 0;
  bool loaded_ = false;
  bool unsaved_ = false;     // a save was asked before the file was read
  bool moveAside_ = false;   // the file could not be read or decoded
  std::optional<QString> keptAside_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  const std::shared_ptr<LiveSnapshot> live_ = std::make_shared<LiveSnapshot>();
};

}  // namespace pellavo
