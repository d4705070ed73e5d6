/*
 * Keeps the list of live data sources in a JSON file, polls their web addresses and publishes the
 * values and array counts read from the replies. Each polled source has a coroutine that fetches,
 * sleeps and repeats; editing or removing a source replaces or takes away its token, and a loop
 * whose token is no longer current ends without storing its reply. Stream and interaction values
 * arrive by direct calls and share the same value map under their own prefixes. Nothing is written
 * to disk before init has read the file.
 */
#include "engine/livedata/DataSources.h"

#include "engine/livedata/PollSleep.h"
#include "engine/livedata/WebGet.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int kPollTimeoutMs = 10000;
const QString kStreamKey = QStringLiteral("yayin");
const QString kStreamPrefix = QStringLiteral("yayin.");
const QString kInteractionPrefix = QStringLiteral("etkilesim.");

// For the key "kur", the paths "kur" and "kur.usd" are owned but "kurum" is not. The size test
// comes first, so the index is never past the end.
bool ownedBy(const QString& path, const QString& key) {
  return path.startsWith(key) && (path.size() == key.size() || path[key.size()] == u'.');
}

template <class Map>
Map without(const Map& map, const std::function<bool(const QString&)>& drop) {
  Map out;
  out.reserve(map.size());
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    if (!drop(it.key())) out.insert(it.key(), it.value());
  return out;
}

// A JSON scalar as the compact encoder writes it.
QByteArray scalar(const QJsonValue& value) {
  // A QJsonDocument holds only arrays or objects, so the value is wrapped in an array and the two
  // brackets are cut off; this leaves the escaping to Qt.
  QByteArray bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return bytes.mid(1, bytes.size() - 2);
}

}  // namespace

QByteArray encodeDataSources(const QList<DataSource>& sources) {
  // Written by hand to keep the keys in this order; QJsonObject would sort them.
  QByteArray out = "[";
  for (qsizetype i = 0; i < sources.size(); ++i) {
    const DataSource& s = sources[i];
    if (i > 0) out += ',';
    // JSON has no infinity or NaN: Qt would write null, which decodeDataSources refuses along with
    // the whole file. 0 is written instead, and poll applies its minimum.
    out += "{\"id\":" + scalar(s.id.toString(QUuid::WithoutBraces).toUpper()) + ",\"key\":" + scalar(s.key) +
           ",\"url\":" + scalar(s.url) + ",\"interval\":" + scalar(std::isfinite(s.interval) ? s.interval : 0.0) +
           '}';
  }
  return out + ']';
}

Result<QList<DataSource>> decodeDataSources(const QByteArray& bytes) {
  const auto fail = [](const QString& detail) -> Result<QList<DataSource>> {
    return makeFailure(localized("Veri kaynakları okunamadı"), QStringLiteral("datasources"), detail);
  };
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) return fail(error.errorString());
  if (!document.isArray()) return fail(QStringLiteral("not an array"));
  QList<DataSource> out;
  // One bad entry refuses the whole list. init then marks the file to be set aside, so a later
  // save does not replace it with a partly read list.
  for (const QJsonValue& item : document.array()) {
    const QJsonObject o = item.toObject();
    if (!item.isObject() || !o.value(QLatin1String("id")).isString() || !o.value(QLatin1String("key")).isString() ||
        !o.value(QLatin1String("url")).isString() || !o.value(QLatin1String("interval")).isDouble())
      return fail(QStringLiteral("a source lacks a key or has one of the wrong type"));
    DataSource s;
    s.id = QUuid::fromString(o.value(QLatin1String("id")).toString());
    if (s.id.isNull()) return fail(QStringLiteral("an id is no UUID"));
    s.key = o.value(QLatin1String("key")).toString();
    s.url = o.value(QLatin1String("url")).toString();
    s.interval = o.value(QLatin1String("interval")).toDouble();
    out.append(s);
  }
  return out;
}

// The running loop of one polled source: a token that says whether it is
// still the current one, and its sleep, which removal ends at once.
struct DataSources::Poller {
  uint64_t token = 0;
  std::shared_ptr<PollSleep::State> sleep = PollSleep::makeState();
};

DataSources::DataSources(QString filePath, QObject* parent) : QObject(parent), path_(std::move(filePath)) {}

// alive_ is cleared before the sleeps are woken: a loop resumed by the wake tests it first and so
// never touches the members of a destroyed object.
DataSources::~DataSources() {
  *alive_ = false;
  for (const auto& poller : std::as_const(tasks_)) PollSleep::wake(poller->sleep);
}

void DataSources::init() {
  if (loaded_) return;
  loaded_ = true;
  QList<DataSource> read;
  QFile file(path_);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      moveAside_ = true;
    } else {
      auto decoded = decodeDataSources(file.readAll());
      if (decoded) read = std::move(*decoded);
      else moveAside_ = true;
    }
  }
  // Sources made before the file was read (the stream's) keep their place in front.
  QList<DataSource> merged;
  for (const DataSource& s : std::as_const(sources_)) {
    if (std::none_of(read.begin(), read.end(), [&](const DataSource& r) { return r.key == s.key; })) merged.append(s);
  }
  merged.append(read);
  const bool changed = merged != sources_;
  sources_ = merged;
  if (changed) emit sourcesChanged();
  if (unsaved_) save();
  for (const DataSource& s : std::as_const(sources_)) startPolling(s);
}

void DataSources::save() {
  if (!loaded_) {
    // Writing now would replace the sources the file holds with ours alone.
    unsaved_ = true;
    return;
  }
  unsaved_ = false;
  if (moveAside_ && QFileInfo::exists(path_)) {
    auto aside = moveAside(path_, QStringLiteral(".broken-"));
    if (!aside) return;  // never write over sources we could not read
    keptAside_ = *aside;
  }
  // Cleared only once the old file has moved or is gone. After a failed move the flag stays set
  // and the next save tries again.
  moveAside_ = false;
  // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed write
  // leaves the old list whole.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(encodeDataSources(sources_));
  (void)file.commit();
}

void DataSources::add(const DataSource& source) {
  for (const DataSource& s : std::as_const(sources_))
    if (s.key == source.key) return;
  sources_.append(source);
  emit sourcesChanged();
  save();
  startPolling(source);
}

void DataSources::update(const DataSource& source) {
  for (DataSource& s : sources_) {
    if (s.id != source.id) continue;
    s = source;
    emit sourcesChanged();
    save();
    startPolling(source);
    return;
  }
}

void DataSources::remove(const QUuid& id) {
  // Stopped first, so a reply still on its way finds no current token and cannot bring the removed
  // values back.
  stopPolling(id);
  for (const DataSource& s : std::as_const(sources_)) {
    if (s.id != id) continue;
    const QString key = s.key;
    auto owned = [&key](const QString& path) { return ownedBy(path, key); };
    storeValues(without(values_, owned));
    storeArrays(without(arrays_, owned));
    publish();
    break;
  }
  const auto before = sources_.size();
  sources_.removeIf([&id](const DataSource& s) { return s.id == id; });
  if (sources_.size() != before) emit sourcesChanged();
  if (status_.remove(id)) emit statusChanged();
  save();
}

void DataSources::setStreamValues(const QMap<QString, DataValue>& values) {
  // The stream's source is made on first use and goes in front; its address scheme keeps
  // startPolling from fetching it. Before init, save only notes that a write is due.
  if (std::none_of(sources_.begin(), sources_.end(), [](const DataSource& s) { return s.key == kStreamKey; })) {
    sources_.prepend(DataSource{QUuid::createUuid(), kStreamKey, QStringLiteral("pellavo://yayin"), 3600});
    emit sourcesChanged();
    save();
  }
  for (const DataSource& s : std::as_const(sources_)) {
    if (s.key == kStreamKey) {
      setStatus(s.id, QStringLiteral("ok"));
      break;
    }
  }
  // The stream's old values go as a group, so a name missing from the new set disappears. The
  // names come without the prefix: "x" is stored as "yayin.x".
  DataValues next = without(values_, [](const QString& p) { return p.startsWith(kStreamPrefix); });
  for (auto it = values.cbegin(); it != values.cend(); ++it) next.insert(kStreamPrefix + it.key(), it.value());
  storeValues(std::move(next));
  publish();
}

void DataSources::setInteractionValues(const DataValues& values) {
  DataValues mine;
  // Unlike the stream's names, these must be full paths that already start with the prefix. An
  // equal set returns early; a set with an unprefixed path would never compare equal.
  for (auto it = values_.cbegin(); it != values_.cend(); ++it)
    if (it.key().startsWith(kInteractionPrefix)) mine.insert(it.key(), it.value());
  if (mine == values) return;
  DataValues next = without(values_, [](const QString& p) { return p.startsWith(kInteractionPrefix); });
  for (auto it = values.cbegin(); it != values.cend(); ++it) next.insert(it.key(), it.value());
  storeValues(std::move(next));
  publish();
}

void DataSources::startPolling(const DataSource& source) {
  stopPolling(source.id);
  if (source.url.startsWith(QLatin1String("pellavo://"))) {
    setStatus(source.id, QStringLiteral("ok"));
    return;
  }
  auto poller = std::make_shared<Poller>();
  poller->token = nextToken_++;
  // Inserted before poll is called: the coroutine runs at once up to its first wait and looks up
  // its entry in tasks_ there.
  tasks_.insert(source.id, poller);
  poll(source, poller->token);
}

void DataSources::stopPolling(const QUuid& id) {
  if (auto poller = tasks_.take(id)) PollSleep::wake(poller->sleep);
}

bool DataSources::current(const QUuid& id, uint64_t token) const {
  const auto it = tasks_.constFind(id);
  return it != tasks_.constEnd() && (*it)->token == token;
}

// The source comes by value because the coroutine outlives the caller's reference; alive and the
// sleep state are copied into its frame for the same reason.
QCoro::Task<> DataSources::poll(DataSource source, uint64_t token) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<PollSleep::State> sleepState = tasks_.value(source.id)->sleep;
  // std::max with NaN as its first argument returns NaN, so that case is tested apart.
  const double period =
      std::isnan(source.interval) ? kMinimumPollSeconds : std::max(source.interval, kMinimumPollSeconds);
  while (*alive && current(source.id, token)) {
    co_await fetch(source, token);
    // The object may have been destroyed or the source replaced during the wait, so no member is
    // read before alive is tested.
    if (!*alive || !current(source.id, token)) co_return;
    PollSleep sleep(period, sleepState);
    co_await sleep;
  }
}

QCoro::Task<> DataSources::fetch(DataSource source, uint64_t token) {
  const QUrl url(source.url);
  // Only web addresses are fetched: a file or resource address would publish local files.
  if (!isWebAddress(url)) {
    setStatus(source.id, localized("Adres geçersiz"));
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  ++requestsSent_;
  const WebGetResult result = co_await webGet(url, kPollTimeoutMs);
  // An outcome of a source that was edited or removed meanwhile is dropped.
  if (!*alive || !current(source.id, token)) co_return;
  if (!result.sent) {
    setStatus(source.id, localized("Alınamadı: %@", result.errorText));
    co_return;
  }
  handleReply(source, result.status, result.body);
}

void DataSources::handleReply(const DataSource& source, int status, const QByteArray& body) {
  // Any status up to 399 goes on to parsing. An error, here or in the parse, leaves the source's
  // earlier values in place and only changes its status.
  if (status > 399) {
    setStatus(source.id, localized("Sunucu hatası %lld", int64_t(status)));
    return;
  }
  const auto parsed = parseDataReply(body);
  if (!parsed) {
    setStatus(source.id, localized("Alınamadı: %@", parsed.failure().message));
    return;
  }
  DataValues freshValues;
  DataCounts freshArrays;
  flattenJSON(*parsed, source.key, freshValues, freshArrays);
  const QString key = source.key;
  auto owned = [&key](const QString& path) { return ownedBy(path, key); };
  // All old paths of the source go before the new ones are added, so a field missing from this
  // reply disappears, while other sources' values stay.
  DataValues nextValues = without(values_, owned);
  for (auto it = freshValues.cbegin(); it != freshValues.cend(); ++it) nextValues.insert(it.key(), it.value());
  DataCounts nextArrays = without(arrays_, owned);
  for (auto it = freshArrays.cbegin(); it != freshArrays.cend(); ++it) nextArrays.insert(it.key(), it.value());
  storeValues(std::move(nextValues));
  storeArrays(std::move(nextArrays));
  // Called after both maps are replaced, so live_ gets the values and counts of the same reply.
  publish();
  setStatus(source.id, QStringLiteral("ok"));
}

void DataSources::setStatus(const QUuid& id, const QString& text) {
  status_.insert(id, text);
  emit statusChanged();
}

void DataSources::storeValues(DataValues values) {
  if (values == values_) return;
  values_ = std::move(values);
  emit valuesChanged();
}

void DataSources::storeArrays(DataCounts arrays) {
  if (arrays == arrays_) return;
  arrays_ = std::move(arrays);
  emit arraysChanged();
}

void DataSources::publish() { live_->publish(values_, arrays_); }

}  // namespace pellavo
