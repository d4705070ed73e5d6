#pragma once
// The shared web client: one QNetworkAccessManager per thread, made on first
// use on that thread and deleted with it (with the application on the main
// thread). Requests must be sent and awaited on the thread that asked for it.

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;

namespace pellavo {

QNetworkAccessManager& sharedWebClient();

// A header name or value as bytes with every control character removed, so
// that text from outside cannot end the header line and add headers of its own.
QByteArray headerField(const QString& text);

}  // namespace pellavo
