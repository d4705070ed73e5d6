#pragma once
// A long reply read as it arrives (a chat stream held open by the server).
// Sent through the shared web client with the same header cleaning and token
// redirect rule as API::request; the reader decides how much it keeps, so no
// whole-body cap applies here.

#include "net/api/Api.h"

#include <QByteArrayView>
#include <QPointer>

#include <functional>
#include <memory>

class QNetworkReply;

namespace pellavo::API {

// Stops a running stream from outside (the consumer has gone). Main thread.
class StreamStop {
 public:
  void stop();
  bool stopped() const { return stopped_; }

 private:
  friend QCoro::Task<Result<int>> stream(QString, QUrl, Headers, std::function<bool(int, QByteArrayView)>, int,
                                         std::shared_ptr<StreamStop>);
  QPointer<QNetworkReply> reply_;
  bool stopped_ = false;
};

// Hands every piece of the body to `onBytes` with the reply's status (0 when
// not HTTP) as it arrives; `onBytes` returning false ends the transfer. Gives
// the status once the body has ended, also when the reader or `stop` ended
// it; fails only when the transfer broke ("transport"). `timeoutMs` is the
// longest silence allowed.
QCoro::Task<Result<int>> stream(QString method, QUrl url, Headers headers,
                                std::function<bool(int status, QByteArrayView bytes)> onBytes, int timeoutMs,
                                std::shared_ptr<StreamStop> stop = nullptr);

}  // namespace pellavo::API
