/*
 * Keeps one network client per thread, strips control bytes from header text and judges a reply's
 * size from its status and headers alone.
 */
#include "net/api/WebClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

namespace pellavo {

QNetworkAccessManager& sharedWebClient() {
  // QPointer turns null once the client's owner deletes it, so a later call on this thread makes a
  // new one.
  thread_local QPointer<QNetworkAccessManager> client;
  if (!client) {
    auto* made = new QNetworkAccessManager;
    QThread* thread = QThread::currentThread();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == thread) {
      made->setParent(app);
    } else {
      // A finishing QThread still runs deferred deletes after `finished`.
      QObject::connect(thread, &QThread::finished, made, &QObject::deleteLater);
    }
    client = made;
  }
  return *client;
}

QByteArray headerField(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bytes.removeIf([](char c) {
    const auto u = static_cast<unsigned char>(c);
    // UTF-8 bytes of non-ASCII characters are 0x80 or above, so "ş" stays whole while "a\r\nb"
    // becomes "ab".
    return u < 0x20 || u == 0x7F;
  });
  return bytes;
}

bool announcesMoreThan(const QNetworkReply& reply, qint64 limit) {
  if (reply.operation() == QNetworkAccessManager::HeadOperation) return false;
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if ((status >= 100 && status < 200) || status == 204 || status == 304) return false;
  bool known = false;
  // A missing length leaves `known` false, so a body of unannounced size passes here.
  const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  return known && length > limit;
}

}  // namespace pellavo
