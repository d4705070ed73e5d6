#include "engine/livedata/LiveSnapshot.h"

#include "engine/livedata/DataFormats.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

struct Snapshot {
  std::mutex lock;
  DataValues values;
  DataCounts arrays;
  std::atomic<int64_t> generation{0};
};

// Process-wide: the exchange between the main thread that publishes and the
// render threads and take recorder that read, which outlive the views.
Snapshot& snapshot() {
  static Snapshot* s = new Snapshot;  // read by render threads until the process ends
  return *s;
}

struct Nudges {
  std::mutex lock;
  QHash<QUuid, double> pending;
};

// Process-wide: set on the main thread, taken by the metric renderer on its thread.
Nudges& nudges() {
  static Nudges* n = new Nudges;
  return *n;
}

bool horizontalSpace(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmedHorizontal(QStringView s) {
  while (!s.isEmpty() && horizontalSpace(s.front())) s = s.mid(1);
  while (!s.isEmpty() && horizontalSpace(s.back())) s.chop(1);
  return s;
}

}  // namespace

void publishLiveData(DataValues values, DataCounts arrays) {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  // The old maps are released after the lock: a reader's copy may still hold them.
  s.values.swap(values);
  s.arrays.swap(arrays);
  s.generation.fetch_add(1);
}

void mergeLiveData(const DataValues& entries) {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) s.values.insert(it.key(), it.value());
  s.generation.fetch_add(1);
}

std::optional<DataValue> liveValue(const QString& path) {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  if (auto it = s.values.constFind(path); it != s.values.constEnd()) return *it;
  return std::nullopt;
}

std::optional<double> dataNumber(const DataValue& value) {
  if (const double* n = std::get_if<double>(&value)) return *n;
  if (const bool* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  const QStringView text = trimmedHorizontal(std::get<QString>(value));
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  const QByteArray latin = text.toLatin1();
  const char* first = latin.constData();
  const char* last = first + latin.size();
  if (*first == '+') {  // the C conversion takes a plus sign, from_chars does not
    ++first;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
  }
  double out = 0;
  const auto [end, error] = std::from_chars(first, last, out);
  if (error != std::errc() || end != last) return std::nullopt;
  return out;
}

std::optional<double> liveNumber(const QString& path) {
  const auto value = liveValue(path);
  if (!value) return std::nullopt;
  return dataNumber(*value);
}

int64_t liveArrayCount(const QString& path) {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  return s.arrays.value(path, 0);
}

int64_t liveGeneration() { return snapshot().generation.load(); }

DataValues liveValues() {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  return s.values;
}

DataCounts liveArrays() {
  Snapshot& s = snapshot();
  std::lock_guard guard(s.lock);
  return s.arrays;
}

QString fillDataTemplateWith(const DataValues& values, const QString& text, const QString& basePath, int row,
                             const DataFormatter& formatter) {
  static const QString open = QStringLiteral("{{");
  static const QString close = QStringLiteral("}}");
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, at);
    if (start < 0) {
      out += QStringView(text).mid(at);
      return out;
    }
    out += QStringView(text).mid(at, start - at);
    const qsizetype end = text.indexOf(close, start + 2);
    if (end < 0) {
      out += QStringView(text).mid(start);
      return out;
    }
    const QStringView inner = QStringView(text).mid(start + 2, end - start - 2);
    QStringView pathText, formatText;
    const qsizetype bar = inner.indexOf(u'|');
    if (bar < 0) {
      pathText = inner;
    } else {
      // Empty pieces are dropped: "{{|tam}}" names the path "tam".
      const QStringView a = inner.left(bar), b = inner.mid(bar + 1);
      if (a.isEmpty()) pathText = b;
      else if (b.isEmpty()) pathText = a;
      else {
        pathText = a;
        formatText = b;
      }
    }
    pathText = trimmedHorizontal(pathText);
    formatText = trimmedHorizontal(formatText);
    const DataFormat format = parseDataFormat(formatText).value_or(DataFormat::plain);
    if (pathText == u'#') {
      out += QString::number(int64_t(row) + 1);
    } else {
      const QString path = pathText.toString();
      auto found = values.constEnd();
      if (!basePath.isNull()) found = values.constFind(basePath + u'.' + path);
      if (found == values.constEnd()) found = values.constFind(path);
      if (found != values.constEnd()) out += formatter.format(*found, format);
      else out += QChar(0x2014);
    }
    at = end + 2;
  }
}

QString fillDataTemplate(const QString& text, const QString& basePath, int row) {
  if (!text.contains(QLatin1String("{{"))) return text;
  return fillDataTemplateWith(liveValues(), text, basePath, row);
}

namespace metricNudges {

void set(const QUuid& layerID, double change) {
  Nudges& n = nudges();
  std::lock_guard guard(n.lock);
  n.pending.insert(layerID, change);
}

std::optional<double> take(const QUuid& layerID) {
  Nudges& n = nudges();
  std::lock_guard guard(n.lock);
  auto it = n.pending.find(layerID);
  if (it == n.pending.end()) return std::nullopt;
  const double change = *it;
  n.pending.erase(it);
  return change;
}

}  // namespace metricNudges

}  // namespace pellavo
