#pragma once
// The crash reports of earlier runs: the start-up check that offers, sends or
// ignores them by the user's choice, the user's answer, and the stored choice.
// The studio's is one of its models, on the main thread; reading and sending
// reports run on a queue of their own.

#include "app/crash/CrashReport.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;
class SerialQueue;

enum class CrashReportMode { ask, always, never };
inline constexpr std::array<CrashReportMode, 3> kCrashReportModes{CrashReportMode::ask, CrashReportMode::always,
                                                                  CrashReportMode::never};
QString toString(CrashReportMode mode);
// "always" and "never"; any other text, or none, reads as ask.
CrashReportMode crashReportModeFrom(const std::optional<QString>& text);

class CrashReports : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStartLimit = 3;

  struct Setup {
    Defaults* defaults = nullptr;  // required: the settings store
    QString appId;
    QStringList folders;
    // The maker's service, read on the main thread when sending starts.
    std::function<QUrl()> serviceBase;
    QHash<QString, QString> snapshotOptions;
  };

  // The studio's: the shared defaults, the crash folder, the UI snapshot
  // options; no service address until setServiceBase().
  static Setup studioSetup(Defaults& defaults);

  explicit CrashReports(Setup setup, QObject* parent = nullptr);
  // Sends not yet started are dropped and one in flight runs out on the queue's own thread, as when the
  // process ends with the reports still there: the quit never waits for the maker's service.
  ~CrashReports() override;

  CrashReportMode mode() const { return mode_; }
  Defaults& defaults() const { return *setup_.defaults; }
  // Saves the choice at every assignment.
  void setMode(CrashReportMode mode);
  const std::vector<CrashReport>& pending() const { return pending_; }
  bool hasPending() const { return !pending_.empty(); }
  void setServiceBase(std::function<QUrl()> base);
  bool hasServiceBase() const { return bool(setup_.serviceBase); }

  // The start-up check; runs once per instance. Main thread.
  void check();
  // The user's answer to the prompt. Main thread.
  void resolve(bool send, bool always);

  // Waits until the queue has finished what was started so far (tests, shutdown).
  void settle();

  // "diagnostics.seen" as stored: ISO 8601 UTC with milliseconds; anything else is no date.
  static std::optional<QDateTime> seenDate(const std::optional<QString>& text);
  static QString seenText(const QDateTime& when);

 signals:
  void modeChanged();
  void pendingChanged();

 private:
  // The queue's work touches nothing of the reports but through `self`: it may outlive them.
  static void scan(QPointer<CrashReports> self, const QStringList& folders, const QString& appId,
                   const QDateTime& since, CrashReportMode mode, const QUrl& base, const std::atomic<bool>& ending);
  static void sendAll(const std::vector<CrashReport>& reports, const QUrl& base, const std::atomic<bool>& ending);
  void setPending(std::vector<CrashReport> reports);
  QUrl base() const;

  Setup setup_;
  CrashReportMode mode_ = CrashReportMode::ask;
  std::vector<CrashReport> pending_;
  bool checked_ = false;
  std::shared_ptr<std::atomic<bool>> ending_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SerialQueue> queue_;
};

}  // namespace pellavo
