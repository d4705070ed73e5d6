/*
 * Builds one report in memory while a broadcast runs and keeps the finished ones as JSON files in
 * a folder. A start opens the report, chat items raise per-platform counters, and ticks copy those
 * counters with the viewer numbers into timed samples, saving now and then. Finishing takes a last
 * sample, saves the report, and makes it both the head of the history and the pending report.
 * Between broadcasts, counting and sampling return at once. The current report, the history and
 * the pending report change through setters that signal only a real difference, and file writes
 * and deletions go through one serial queue.
 */
#include "live/desk/LiveMeter.h"

#include "platforms/chatmessage/ChatMessage.h"
#include "platform/SerialQueue.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace pellavo {

namespace {

// At or after `since` + `seconds`; an unset moment lies in the distant past.
bool elapsed(const QDateTime& since, const QDateTime& now, double seconds) {
  // Compared in milliseconds: for 10 seconds, 9,999 ms is too early and 10,000 ms is enough.
  return !since.isValid() || since.msecsTo(now) >= static_cast<qint64>(seconds * 1000);
}

int platformOrder(const QString& id) {
  // An id that names no known platform ranks by the platform count, behind enumerators numbered
  // from zero.
  const auto p = platformFromString(id);
  return p ? static_cast<int>(*p) : static_cast<int>(kAllPlatforms.size());
}

// Writes `bytes` into a temporary file that then replaces `path`.
Result<void> writeAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return makeFailure(localized("Yayın raporu kaydedilemedi"), {}, file.errorString());
  // A short write returns before commit; QSaveFile then drops its temporary file and leaves the
  // earlier report in place.
  if (file.write(bytes) != bytes.size() || !file.commit())
    return makeFailure(localized("Yayın raporu kaydedilemedi"), {}, file.errorString());
  return success();
}

}  // namespace

QString LiveMeter::reportsFolder() {
  if (const auto& bench = benchFolder()) return QDir(*bench).filePath(QStringLiteral("Reports"));
  return QDir(Paths::supportDir()).filePath(QStringLiteral("Reports"));
}

// Reads no file: the history stays empty until loadHistory runs.
LiveMeter::LiveMeter(QString folder, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      now_(std::move(now)),
      files_(std::make_unique<SerialQueue>("pellavo.reports")),
      loggedFailures_(std::make_shared<QSet<QUuid>>()) {}

// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the
// complete type to destroy it.
LiveMeter::~LiveMeter() = default;

QDateTime LiveMeter::now() const { return now_ ? now_() : QDateTime::currentDateTimeUtc(); }

std::optional<LiveReport> LiveMeter::report(const QUuid& id) const {
  if (pending_ && pending_->id == id) return pending_;
  for (const auto* list : {&history_, &demos_})
    for (const LiveReport& r : *list)
      if (r.id == id) return r;
  return std::nullopt;
}

LiveReport LiveMeter::makeDemo(int minutes) {
  demos_.push_back(LiveReport::demo(minutes, now()));
  return demos_.back();
}

int64_t LiveMeter::totalMessages() const { return LiveReport::total(messages_); }

int64_t LiveMeter::totalFollows() const { return LiveReport::total(follows_); }

// The counters run until the next start; finish leaves them standing. With a start at 20:00:00, an
// item stamped 19:59:55 counts and one stamped 19:59:54 does not. Kinds other than messages and
// follows change nothing.
void LiveMeter::record(const ChatMessage& message) {
  if (!current_) return;
  // Late chat from before the broadcast (a reader's backlog) is not counted.
  if (message.time < current_->started.addSecs(-5)) return;
  const QString key = toString(message.platform);
  if (std::holds_alternative<ChatMessage::Message>(message.kind)) {
    messages_[key] += 1;
    emit messagesChanged();
  } else if (std::holds_alternative<ChatMessage::Follow>(message.kind)) {
    follows_[key] += 1;
    emit followsChanged();
  }
}

void LiveMeter::start(const QString& title, const QDateTime& started) {
  // Loading first means finish later puts this report in front of the stored history.
  loadHistory();
  if (!messages_.isEmpty()) {
    messages_.clear();
    emit messagesChanged();
  }
  if (!follows_.isEmpty()) {
    follows_.clear();
    emit followsChanged();
  }
  // The invalid time makes the first tick sample at once, while the save clock starts now, so the
  // first periodic save waits kSaveEvery seconds.
  lastSample_ = QDateTime();
  lastSave_ = now();
  LiveReport report;
  report.id = QUuid::createUuid();
  report.title = title;
  report.started = started.toUTC();
  // The duration is zero until a sample moves the end forward.
  report.ended = report.started;
  setCurrent(std::move(report));
}

void LiveMeter::tick(const MeterReading& reading) {
  if (!current_) return;
  if (!elapsed(lastSample_, now(), kSampleEvery)) return;
  takeSample(reading);
  // Reached only on a tick that sampled, so each periodic save contains a fresh sample: with
  // samples at 0, 10, 20 and so on, the first save comes at 60 seconds.
  if (!elapsed(lastSave_, now(), kSaveEvery)) return;
  lastSave_ = now();
  saveReport(*current_);
}

LiveReport::Row LiveMeter::rowFor(const MeterDestination& d) {
  LiveReport::Row row;
  row.platform = toString(d.platform);
  if (d.platform == Platform::custom) {
    row.name = localized("Özel sunucu");
  } else {
    const QString label = reportPlatformLabel(d.platform);
    row.name = d.useAccount ? label + QStringLiteral(" · ") + d.displayName.value_or(label) : label;
  }
  // The status text is kept only for a failure; otherwise the row reads as finished, even in
  // samples taken while still live.
  row.result = d.failed ? d.text : localized("Bitti");
  row.failed = d.failed;
  row.link = d.link;
  return row;
}

void LiveMeter::takeSample(const MeterReading& reading) {
  if (!current_) return;
  // The work is done on a copy so that setCurrent can compare it with the old report and signal
  // once.
  LiveReport copy = *current_;
  const QDateTime at = now();
  lastSample_ = at;
  // A platform without a known number gets no entry, which keeps "unknown" apart from zero
  // viewers.
  LiveReport::Counts viewers;
  for (const MeterDestination& d : reading)
    if (d.streaming && d.viewers) viewers.insert(toString(d.platform), *d.viewers);
  copy.ended = at;
  copy.samples.push_back({copy.started.secsTo(copy.ended), viewers, messages_, follows_});
  for (const MeterDestination& d : reading) {
    LiveReport::Row row = rowFor(d);
    // Rows are matched by platform id: the latest status replaces the older one, and a platform
    // gone from the reading keeps its last row.
    auto it = std::find_if(copy.platforms.begin(), copy.platforms.end(),
                           [&](const LiveReport::Row& r) { return r.platform == row.platform; });
    if (it != copy.platforms.end()) {
      *it = std::move(row);
    } else {
      copy.platforms.push_back(std::move(row));
    }
  }
  std::stable_sort(copy.platforms.begin(), copy.platforms.end(), [](const LiveReport::Row& a, const LiveReport::Row& b) {
    return platformOrder(a.platform) < platformOrder(b.platform);
  });
  setCurrent(std::move(copy));
}

void LiveMeter::finish(const MeterReading& reading, const std::optional<QString>& recording) {
  if (!current_) return;
  // Must come before current_ is cleared, since takeSample needs it; it ignores the sampling
  // interval, so the report ends at this moment.
  takeSample(reading);
  LiveReport report = *current_;
  report.recording = recording;
  setCurrent(std::nullopt);
  saveReport(report);
  std::vector<LiveReport> history = history_;
  std::erase_if(history, [&](const LiveReport& r) { return r.id == report.id; });
  history.insert(history.begin(), report);
  setHistory(std::move(history));
  // Set last, so that listeners to pendingChanged already find the report in the history.
  setPending(report);
}

void LiveMeter::loadHistory() {
  if (loaded_) return;
  // Set before reading, so the folder is read once per meter even if nothing in it decodes.
  loaded_ = true;
  std::vector<LiveReport> read;
  const QDir dir(folder_);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    if (QFileInfo(name).suffix() != QLatin1String("json")) continue;
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    auto report = LiveReport::decode(file.readAll());
    if (report) read.push_back(std::move(report.value()));
  }
  std::vector<LiveReport> list = history_;
  QSet<QUuid> known;
  for (const LiveReport& r : history_) known.insert(r.id);
  // The periodic saves put the running broadcast in the same folder; without this it would show up
  // as finished.
  if (current_) known.insert(current_->id);
  for (LiveReport& r : read) {
    // Two files may carry one id (a copy under another name): the first wins.
    if (known.contains(r.id)) continue;
    known.insert(r.id);
    list.push_back(std::move(r));
  }
  std::stable_sort(list.begin(), list.end(), [](const LiveReport& a, const LiveReport& b) { return a.started > b.started; });
  if (list.size() > static_cast<size_t>(kHistoryLimit)) {
    // The list is newest first, so the oldest go: of 203 reports, indexes 200 to 202 lose their
    // files too.
    for (size_t i = kHistoryLimit; i < list.size(); ++i) deleteFile(list[i].id);
    list.resize(kHistoryLimit);
  }
  setHistory(std::move(list));
}

void LiveMeter::deleteReport(const QUuid& id) {
  std::vector<LiveReport> history = history_;
  std::erase_if(history, [&](const LiveReport& r) { return r.id == id; });
  setHistory(std::move(history));
  // Queued behind any save of the same report, so an earlier save cannot bring the file back.
  deleteFile(id);
}

void LiveMeter::setPending(const std::optional<LiveReport>& report) {
  if (pending_ == report) return;
  pending_ = report;
  emit pendingChanged();
}

QString LiveMeter::reportPath(const QUuid& id) const {
  return QDir(folder_).filePath(id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
}

void LiveMeter::saveReport(const LiveReport& report) {
  const QString path = reportPath(report.id);
  // Everything is captured by value: the main thread can go on sampling during the write, and the
  // shared set does not depend on the meter's lifetime.
  files_->async([path, folder = folder_, report, logged = loggedFailures_] {
    QDir().mkpath(folder);
    const auto written = writeAtomically(path, report.encoded());
    // Once per report: the periodic saves of a broadcast would repeat it every minute.
    if (!written && !logged->contains(report.id)) {
      logged->insert(report.id);
      logLine(QStringLiteral("[rapor] yayın raporu kaydedilemedi: ") + QFileInfo(path).fileName() + QStringLiteral(" (") +
              written.failure().detail + QLatin1Char(')'));
    }
  });
}

void LiveMeter::deleteFile(const QUuid& id) {
  files_->async([path = reportPath(id)] { QFile::remove(path); });
}

void LiveMeter::flushFiles() {
  // The empty job returns only after the jobs queued before it.
  files_->sync([] {});
}

void LiveMeter::setCurrent(std::optional<LiveReport> report) {
  if (current_ == report) return;
  current_ = std::move(report);
  emit currentChanged();
}

void LiveMeter::setHistory(std::vector<LiveReport> history) {
  if (history_ == history) return;
  history_ = std::move(history);
  emit historyChanged();
}

}  // namespace pellavo
