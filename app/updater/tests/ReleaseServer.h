#pragma once
// A release host on 127.0.0.1 for the download tests. Each path answers in
// one of a few ways a real server or network can: at once, in delayed chunks,
// without a length, with a body that never ends, or not at all.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace pellavo::updater::test {

struct Answer {
  enum class Way { whole, chunks, noLength, endless, hang };
  int status = 200;
  QByteArray body;
  Way way = Way::whole;
};

class ReleaseServer : public QObject {
 public:
  ReleaseServer();
  QUrl url(const QString& path) const;
  void route(const QByteArray& path, Answer answer) { routes_.insert(path, std::move(answer)); }
  int requests(const QByteArray& path) const { return counts_.value(path); }

 private:
  void accept();
  void answer(class QTcpSocket* socket, const QByteArray& path);

  QTcpServer server_;
  QHash<QByteArray, Answer> routes_;
  QHash<QByteArray, int> counts_;
};

}  // namespace pellavo::updater::test
