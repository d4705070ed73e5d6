#pragma once
// JSON web requests with the error style that every platform and account API
// of the studio shares. The calls are coroutines: they suspend the calling task
// for the transfer and resume on the calling thread, which needs an event loop.
//
// Failures come back as our Failure: an HTTP error reply gives
//   message = "<text> (<status>)", code = the platform's reason or "http",
//   status = the HTTP status, reply = the text and reason as the platform gave
//   them, detail = "HTTP <status> [<reason>]: <text>" for the log
// (API::Failure::from reads the reply back for callers that need status or
// reason); a transfer that got no usable HTTP reply gives code "transport"
// with a user text of our own and Qt's error text as the detail; a reply body
// over kReplyBodyLimit gives "too-large".

#include "support/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace pellavo {

namespace API {

// Bodies above this are not read (nor parsed); the transfer is aborted.
inline constexpr qint64 kReplyBodyLimit = 8 * 1024 * 1024;

inline constexpr int kRequestTimeoutMs = 20'000;
inline constexpr int kUploadTimeoutMs = 60'000;

// An HTTP error reply: its status, a text for the user and the platform's
// machine-readable reason when the reply had one. A view of our Failure: the
// status and Failure::reply carry it, so nothing is recovered from codes.
struct Failure {
  int status = 0;
  QString message;
  std::optional<QString> reason;

  // message + " (" + status + ")"
  QString errorDescription() const;
  pellavo::Failure toFailure() const;
  // The HTTP failure inside a Failure made by toFailure(); none for any other failure.
  static std::optional<Failure> from(const pellavo::Failure& failure);

  bool operator==(const Failure&) const = default;
};

using Headers = QMap<QString, QString>;

// Sends `method` to `url` and decodes the JSON reply (an empty or unreadable
// body reads as an empty object; a bare text, number or null is accepted).
// A given bearer (even an empty one) goes into "Authorization"; `headers`
// override same-named headers except "Content-Type", which a body fixes to JSON.
QCoro::Task<Result<QJsonValue>> request(QString method, QUrl url, std::optional<QString> bearer = std::nullopt,
                                        std::optional<QJsonValue> body = std::nullopt, Headers headers = {});

// One raw transfer for callers that read the reply themselves (their own
// failure bodies, byte payloads). Sent through the same client, header
// cleaning, body cap and token redirect rule as request(). Only a transfer
// without a usable HTTP reply fails ("transport", "too-large"); every HTTP
// status comes back as a Reply. `timeoutMs` 0 keeps kRequestTimeoutMs.
struct Reply {
  int status = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
};
// `carriesSecret`: the address or body holds a token or secret (a form post
// of one), so like a bearer request it never follows a redirect to another origin.
// `bodyLimit` replaces kReplyBodyLimit for callers that fetch larger payloads.
QCoro::Task<Result<Reply>> exchange(QString method, QUrl url, Headers headers, std::optional<QByteArray> body = std::nullopt,
                                    int timeoutMs = 0, bool carriesSecret = false, qint64 bodyLimit = kReplyBodyLimit);

// The user text inside an error reply of the many shapes platforms use.
std::optional<QString> failureMessage(const std::optional<QJsonValue>& value);

}  // namespace API

// POSTs raw bytes with a bearer token; the reply body matters only on failure.
QCoro::Task<Result<void>> uploadWithBearer(QUrl url, QString token, QByteArray body, QString contentType);

}  // namespace pellavo
