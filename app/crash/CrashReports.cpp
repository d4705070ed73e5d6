/*
 * Keeps the user's choice and the pending reports on the main thread and leaves files and network
 * to a serial queue. check() starts one scan: in ask mode its result returns through setPending
 * and waits for resolve, in always mode it is sent at once, in never mode it is dropped. Queue
 * work gets copies, a guarded pointer and the shared ending_ flag, so it can run on after the
 * object is gone. For always mode to send, the service base has to be set before check().
 */
#include "app/crash/CrashReports.h"

#include "app/crash/CrashCapture.h"
#include "app/crash/CrashSender.h"
#include "app/shell/AppIdentity.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "support/DiagnosticOptions.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QPointer>
#include <QRegularExpression>

#include <sys/resource.h>
#include <unistd.h>

namespace pellavo {

QString toString(CrashReportMode mode) {
  switch (mode) {
    case CrashReportMode::ask: return QStringLiteral("ask");
    case CrashReportMode::always: return QStringLiteral("always");
    case CrashReportMode::never: return QStringLiteral("never");
  }
  return QStringLiteral("ask");
}

CrashReportMode crashReportModeFrom(const std::optional<QString>& text) {
  if (text == QLatin1String("always")) return CrashReportMode::always;
  if (text == QLatin1String("never")) return CrashReportMode::never;
  return CrashReportMode::ask;
}

CrashReports::Setup CrashReports::studioSetup(Defaults& defaults) {
  Setup setup;
  setup.defaults = &defaults;
  setup.appId = appId();
  setup.folders = {crash::crashFolder()};
  setup.snapshotOptions = uiSnapshotOptions();
  return setup;
}

// The nice value of 10 applies to the queue's thread alone, since Linux takes a thread id here; it
// is set from work on that queue because gettid() names the calling thread.
CrashReports::CrashReports(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), queue_(std::make_unique<SerialQueue>("crash-reports")) {
  // Reading and sending reports never competes with the studio's own work.
  queue_->async([] { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); });
  mode_ = crashReportModeFrom(findSetting(*setup_.defaults, keys::diagnosticsMode));
  // The settings may write the choice directly.
  connect(setup_.defaults, &Defaults::changed, this, [this](const QString& key) {
    if (!keys::diagnosticsMode.is(key)) return;
    const CrashReportMode stored = crashReportModeFrom(findSetting(*setup_.defaults, keys::diagnosticsMode));
    // setMode assigns mode_ before it writes, so its own write is found equal here and modeChanged
    // is not emitted twice.
    if (stored == mode_) return;
    mode_ = stored;
    emit modeChanged();
  });
}

// The flag goes up before anything else: with three reports and the first being sent, the loop in
// sendAll stops before the second.
CrashReports::~CrashReports() {
  *ending_ = true;
  // The last reference goes on the queue's own thread, which then ends by itself instead of being joined; the
  // reset runs inside the work, not when the queue drops the finished work under its lock.
  SerialQueue& queue = *queue_;
  // The capture moves queue_ away, so the queue is called through the reference taken before.
  queue.async([last = std::move(queue_)]() mutable { last.reset(); });
}

void CrashReports::setMode(CrashReportMode mode) {
  const bool changed = mode != mode_;
  mode_ = mode;
  (void)writeSetting(*setup_.defaults, keys::diagnosticsMode, toString(mode));
  if (changed) emit modeChanged();
}

void CrashReports::setServiceBase(std::function<QUrl()> base) { setup_.serviceBase = std::move(base); }

QUrl CrashReports::base() const { return setup_.serviceBase ? setup_.serviceBase() : QUrl(); }

// The pattern comes first because Qt's ISO reading also takes looser forms. A month of 13 fits the
// pattern and is caught by isValid().
std::optional<QDateTime> CrashReports::seenDate(const std::optional<QString>& text) {
  static const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
  if (!text || !shape.match(*text).hasMatch()) return std::nullopt;
  QDateTime when = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!when.isValid()) return std::nullopt;
  return when.toUTC();
}

QString CrashReports::seenText(const QDateTime& when) { return when.toUTC().toString(Qt::ISODateWithMs); }

void CrashReports::check() {
  if (checked_) return;
  checked_ = true;
  if (setup_.snapshotOptions.contains(QStringLiteral("crashprompt"))) {
    setPending({CrashReportFiles::sample()});
    return;
  }
  // Read before the next line overwrites it. The new time is stored ahead of the scan, so a report
  // found now is not offered again at the next start, answered or not.
  const std::optional<QDateTime> since = seenDate(findSetting(*setup_.defaults, keys::diagnosticsSeen));
  (void)writeSetting(*setup_.defaults, keys::diagnosticsSeen, seenText(QDateTime::currentDateTimeUtc()));
  // First start: reports older than it are never offered.
  if (!since) return;
  const CrashReportMode mode = mode_;
  const QUrl base = mode == CrashReportMode::always ? this->base() : QUrl();
  queue_->async([self = QPointer<CrashReports>(this), folders = setup_.folders, appId = setup_.appId, since = *since,
                 mode, base, ending = ending_] { scan(self, folders, appId, since, mode, base, *ending); });
}

void CrashReports::scan(QPointer<CrashReports> self, const QStringList& folders, const QString& appId,
                        const QDateTime& since, CrashReportMode mode, const QUrl& base,
                        const std::atomic<bool>& ending) {
  // Newest first and at most 3: of five new reports the two oldest are passed over, and later
  // starts skip them too because the seen time has moved on.
  std::vector<CrashReport> found = CrashReportFiles::find(folders, since, false, kStartLimit, appId);
  if (found.empty()) return;
  logLine(QStringLiteral("[sorun] ") + QString::number(found.size()) + QStringLiteral(" çökme dökümü bulundu (") +
          toString(mode) + QLatin1Char(')'));
  switch (mode) {
    case CrashReportMode::ask:
      onMain([self = std::move(self), found = std::move(found)]() mutable {
        // self is tested on the main thread, where the object lives, not on the queue, where it
        // could vanish between the test and the call.
        if (self) self->setPending(std::move(found));
      });
      break;
    case CrashReportMode::always: sendAll(found, base, ending); break;
    case CrashReportMode::never: break;
  }
}

void CrashReports::sendAll(const std::vector<CrashReport>& reports, const QUrl& base, const std::atomic<bool>& ending) {
  for (const CrashReport& report : reports) {
    if (ending) return;
    logLine(CrashSender::post(report, base));
  }
}

void CrashReports::setPending(std::vector<CrashReport> reports) {
  if (reports == pending_) return;
  pending_ = std::move(reports);
  emit pendingChanged();
}

void CrashReports::resolve(bool send, bool always) {
  // Copied before setPending({}) empties the list and signals that the prompt can close. The
  // sample is left out, so it is not sent.
  std::vector<CrashReport> taken;
  for (const CrashReport& report : pending_)
    if (report.id != CrashReportFiles::kSampleId) taken.push_back(report);
  setPending({});
  if (always) setMode(CrashReportMode::always);
  if (send && !taken.empty()) {
    const QUrl base = this->base();
    queue_->async([taken = std::move(taken), base, ending = ending_] { sendAll(taken, base, *ending); });
  }
}

void CrashReports::settle() {
  queue_->sync([] {});
}

}  // namespace pellavo
