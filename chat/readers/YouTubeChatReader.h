#pragma once
// Reads the live chat of one YouTube broadcast until stopped: the server
// stream first (items as they are written), polling at YouTube's interval
// with a floor that grows in a quiet chat when streaming does not hold, back
// to streaming after 5 minutes, and a 10-minute wait once the daily quota is
// spent. Main thread; each batch and status goes to the owner.

#include "chat/readers/YouTubeChatItems.h"
#include "platforms/account/AccountClock.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

namespace API {
class StreamStop;
}

class YouTubeChatReader : public QObject {
 public:
  using TokenProvider = std::function<QCoro::Task<Result<QString>>()>;

  static constexpr double kQuickStream = 5;       // a stream shorter than this counts as failed
  static constexpr double kStreamRetry = 300;     // polling this long tries the stream again
  static constexpr double kQuotaWait = 600;
  static constexpr double kFailureWait = 20;

  struct Config {
    QString chat;
    QString label;  // " (yatay)", " (dikey)" or empty, for the log
    QDateTime start;
    TokenProvider token;
    PlatformEndpoints platforms;  // where the chat is read
  };

  YouTubeChatReader(Config config, AccountClock& clock, QObject* parent = nullptr);
  ~YouTubeChatReader() override;

  // A batch with its messages' rooms set; afterFirst is false for the chat's history.
  std::function<void(const youtube::Batch&, bool afterFirst)> onBatch;
  std::function<void(const QString&)> onStatus;

  void start();
  void stop();

  bool streaming() const { return streaming_; }
  // The poll wait for a suggested interval after `idle` seconds without messages.
  static double pollWait(double suggested, double idle);

 private:
  QCoro::Task<void> run();
  QCoro::Task<void> wait(double seconds);
  void apply(youtube::Batch batch);
  void judgeStream(double opened, bool gotData);
  void failed(const Failure& failure);
  void streamObject(const QByteArray& bytes, bool& gotData);
  void logStreamCut(const Failure& failure);
  void logFirstRead(qsizetype items);
  void retryStream();

  Config config_;
  AccountClock& clock_;
  Cancel cancel_ = CancelToken::make();
  std::shared_ptr<API::StreamStop> streamStop_;
  bool started_ = false;
  bool streaming_ = true;
  int quickFailures_ = 0;
  std::optional<double> streamOffSince_;
  std::optional<QString> pageToken_;
  QString lastFailure_;
  bool firstRead_ = true;
  bool streamAnnounced_ = false;
  double lastActivity_ = 0;
  double pendingWait_ = 0;
};

}  // namespace pellavo
