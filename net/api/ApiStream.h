#pragma once
// A long GET whose reply body is handed over as it arrives (activity streams
// that stay open for minutes). Sent through the shared web client with the
// same header cleaning and token redirect rule as API::request; no body cap,
// since the caller consumes the bytes as they come.

#include "net/api/Api.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;

namespace pellavo::API {

class Stream : public QObject {
 public:
  // Starts the request at once; the callbacks run on the calling thread.
  Stream(QUrl url, Headers headers, int timeoutMs, QObject* parent = nullptr);
  ~Stream() override;

  // The HTTP status once the reply's head is in (0 for a reply that is not HTTP).
  std::function<void(int status)> onHead;
  std::function<void(const QByteArray& bytes)> onBytes;
  // The end: none when the body ended normally, else the transfer's failure.
  // Not called after abort().
  std::function<void(std::optional<pellavo::Failure>)> onEnd;

  void abort();
  bool finished() const { return finished_; }

 private:
  void readHead();
  void readBody();
  void end();

  QPointer<QNetworkReply> reply_;
  bool headRead_ = false;
  bool finished_ = false;
};

}  // namespace pellavo::API
