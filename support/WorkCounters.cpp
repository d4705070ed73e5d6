#include "support/WorkCounters.h"

#include "support/DiagnosticOptions.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace pellavo::work {

namespace {

struct Registry {
  std::mutex lock;
  std::map<QString, std::unique_ptr<Part>> parts;
};

// Process-wide: the counters of the process's own work, which every part adds to from its thread and the
// benches read; a library's measure of itself that no model owns.
Registry& registry() {
  static Registry* r = new Registry;  // never freed: parts are held by static references past main()
  return *r;
}

}  // namespace

Part& part(const QString& name) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto& slot = r.parts[name];
  if (!slot) slot = std::make_unique<Part>(name);
  return *slot;
}

std::vector<Reading> readAll() { return readStarting(QString()); }

std::vector<Reading> readStarting(const QString& prefix) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  std::vector<Reading> out;
  for (const auto& [name, p] : r.parts)
    if (name.startsWith(prefix)) out.push_back({name, p->times(), p->ns()});
  return out;
}

QByteArray format(const std::vector<Reading>& readings) {
  QByteArray text;
  for (const Reading& r : readings) {
    // A name never holds a tab or a line break of its own.
    QString name = r.name;
    name.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text += name.toUtf8() + '\t' + QByteArray::number(qint64(r.times)) + '\t' + QByteArray::number(qint64(r.ns)) + '\n';
  }
  return text;
}

std::vector<Reading> parse(const QByteArray& text) {
  std::vector<Reading> out;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 3 || fields[0].isEmpty()) continue;
    bool timesOk = false, nsOk = false;
    const qint64 times = fields[1].toLongLong(&timesOk);
    const qint64 ns = fields[2].toLongLong(&nsOk);
    if (!timesOk || !nsOk || times < 0 || ns < 0) continue;
    out.push_back({QString::fromUtf8(fields[0]), times, ns});
  }
  return out;
}

void publishEverySecond() {
  const auto& folder = benchFolder();
  if (!folder) return;
  static std::atomic<int64_t> lastWritten{0};
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  int64_t last = lastWritten.load(std::memory_order_relaxed);
  if (now - last < 1000 || !lastWritten.compare_exchange_strong(last, now)) return;
  QSaveFile file(*folder + QStringLiteral("/work.tsv"));
  if (!file.open(QIODevice::WriteOnly)) return;
  // The time of the writing, so that a reader divides by the span the sums cover.
  std::vector<Reading> readings = readAll();
  readings.push_back({QString::fromLatin1(kWrittenAt), 0,
                      std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count()});
  file.write(format(readings));
  file.commit();
}

}  // namespace pellavo::work
