#pragma once
// The GET of live data and remote pictures: http and https only, a transfer
// time-out, "User-Agent: Pellavo", and a body counted as it arrives and
// abandoned at a size limit. Runs on the main thread.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>

namespace pellavo {

constexpr int64_t kLiveBodyLimit = 25'000'000;

struct WebGetResult {
  bool sent = false;       // an answer came (any status); else errorText says why
  int status = 0;          // the HTTP status; 0 for none
  QByteArray body;
  bool tooLarge = false;   // the body reached the limit and was abandoned
  QString errorText;
};

// True for an absolute http or https address with a host.
bool isWebAddress(const QUrl& url);

QCoro::Task<WebGetResult> webGet(QUrl url, int timeoutMs, int64_t limit = kLiveBodyLimit);

}  // namespace pellavo
