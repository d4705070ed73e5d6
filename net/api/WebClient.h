#pragma once
// The shared web client: one QNetworkAccessManager per thread, made on first
// use on that thread and deleted with it (with the application on the main
// thread). Requests must be sent and awaited on the thread that asked for it.

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace pellavo {

QNetworkAccessManager& sharedWebClient();

// A header name or value as bytes with every control character removed, so
// that text from outside cannot end the header line and add headers of its own.
QByteArray headerField(const QString& text);

// Whether the reply's headers announce a body of more than `limit` bytes, so
// that a download past its limit is refused as soon as they arrive, before
// any of the body is read. A reply that carries no body (to a HEAD request,
// 1xx, 204, 304) announces nothing.
bool announcesMoreThan(const QNetworkReply& reply, qint64 limit);

}  // namespace pellavo
