#pragma once
// One download of the updater: a fresh network access manager without cookies
// or cache, no redirect to a less safe scheme, a transfer time-out, status 200
// only, and a cap on the body. The body is streamed into a file, or kept in
// memory when no file is given (the small signature). Lives on the main thread.

#include "support/Result.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace pellavo::updater {

class ReleaseDownload : public QObject {
 public:
  struct Options {
    QUrl url;
    QString destination;  // empty: keep the body in memory
    int64_t limit = int64_t{2} << 30;  // the body may not pass this many bytes
    int timeoutMs = 60'000;            // without any data for this long, the transfer fails
    double progressInterval = 0.066;   // seconds between progress reports at most
  };
  using Progress = std::function<void(int64_t received, int64_t total)>;
  using Done = std::function<void(Result<QByteArray>)>;  // the body when kept in memory

  ReleaseDownload(Options options, Progress progress, Done done, QObject* parent = nullptr);
  ~ReleaseDownload() override;

  void start();
  // Stops the transfer; `done` is never called after this.
  void abort();

 private:
  void readBody();
  void finish();
  void fail(const QString& detail);
  void progressed(int64_t received, int64_t total);

  Options options_;
  Progress progress_;
  Done done_;
  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> reply_;
  QFile file_;
  QByteArray memory_;
  int64_t received_ = 0;
  QElapsedTimer sinceReport_;
  bool ended_ = false;
};

}  // namespace pellavo::updater
