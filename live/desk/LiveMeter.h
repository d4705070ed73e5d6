#pragma once
// The recorder of the broadcast on air and keeper of the finished reports.
// The go-live engine starts it, ticks it from its statistics loop and
// finishes it; the chat hub hands it every new chat item. Every operation
// runs on the main thread; only the writing of report files runs on the
// meter's own queue.

#include "platforms/account/Platform.h"
#include "live/desk/LiveReport.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct ChatMessage;
class SerialQueue;

// What the meter reads of one destination of the go-live engine: its live
// status and its account.
struct MeterDestination {
  Platform platform = Platform::youtube;
  QString text;  // the status text, or the failure reason
  bool failed = false;
  std::optional<int64_t> viewers;
  std::optional<QUrl> link;
  bool streaming = false;  // a publisher runs, or it is being added or removed while live
  bool useAccount = false;
  std::optional<QString> displayName;
  bool operator==(const MeterDestination&) const = default;
};
// The destinations that have a live status, in any order.
using MeterReading = std::vector<MeterDestination>;

class LiveMeter : public QObject {
  Q_OBJECT
 public:
  static constexpr double kSampleEvery = 10;
  static constexpr double kSaveEvery = 60;
  static constexpr int kHistoryLimit = 200;

  // $XDG_DATA_HOME/Pellavo/Reports, or "Reports" in the bench folder.
  static QString reportsFolder();

  // The studio's is one of its models. `now` is the wall clock (injectable for tests).
  explicit LiveMeter(QString folder = reportsFolder(), std::function<QDateTime()> now = {}, QObject* parent = nullptr);
  ~LiveMeter() override;

  const std::optional<LiveReport>& current() const { return current_; }
  const std::optional<LiveReport>& pending() const { return pending_; }
  const std::vector<LiveReport>& history() const { return history_; }
  const LiveReport::Counts& messages() const { return messages_; }
  const LiveReport::Counts& follows() const { return follows_; }
  bool loaded() const { return loaded_; }
  QString folder() const { return folder_; }

  // The report of that id: the pending one, one of the history or a demo made here.
  std::optional<LiveReport> report(const QUuid& id) const;
  // A made-up report kept in memory only (never saved), for the snapshot route.
  LiveReport makeDemo(int minutes);

  int64_t totalMessages() const;
  int64_t totalFollows() const;

  void record(const ChatMessage& message);
  void start(const QString& title, const QDateTime& started);
  void tick(const MeterReading& reading);
  void takeSample(const MeterReading& reading);
  void finish(const MeterReading& reading, const std::optional<QString>& recording);
  void loadHistory();
  void deleteReport(const QUuid& id);
  // The go-live window clears it once it has opened the report sheet.
  void setPending(const std::optional<LiveReport>& report);

  // The file of a report and the background write of a copy of it.
  QString reportPath(const QUuid& id) const;
  void saveReport(const LiveReport& report);
  // Waits until every save and deletion queued so far has run.
  void flushFiles();

  // The destination's line as a report keeps it.
  static LiveReport::Row rowFor(const MeterDestination& destination);

 signals:
  void currentChanged();
  void pendingChanged();
  void historyChanged();
  void messagesChanged();
  void followsChanged();

 private:
  QDateTime now() const;
  void setCurrent(std::optional<LiveReport> report);
  void setHistory(std::vector<LiveReport> history);
  void deleteFile(const QUuid& id);

  QString folder_;
  std::function<QDateTime()> now_;
  std::unique_ptr<SerialQueue> files_;
  std::optional<LiveReport> current_;
  std::optional<LiveReport> pending_;
  std::vector<LiveReport> history_;
  std::vector<LiveReport> demos_;
  LiveReport::Counts messages_;
  LiveReport::Counts follows_;
  QDateTime lastSample_;
  QDateTime lastSave_;
  bool loaded_ = false;
  // Reports whose failed save was logged; touched only on the file queue.
  std::shared_ptr<QSet<QUuid>> loggedFailures_;
};

}  // namespace pellavo
