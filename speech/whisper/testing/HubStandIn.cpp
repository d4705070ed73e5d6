#include "speech/whisper/testing/HubStandIn.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace pellavo::hubtest {

struct HubStandIn::Shared {
  mutable std::mutex lock;
  QString repo;
  std::map<QString, QByteArray> files;
  std::map<QString, std::pair<Fault, int>> faults;
  std::map<QString, int> fetches;
  std::vector<QByteArray> authorizations;
  std::vector<QPointer<QTcpSocket>> stalled;
};

namespace {

QByteArray listing(const std::map<QString, QByteArray>& files) {
  QJsonArray out;
  for (const auto& [name, bytes] : files) {
    const QByteArray blob = "blob " + QByteArray::number(bytes.size()) + '\0' + bytes;
    QJsonObject o{{"type", "file"},
                  {"path", name},
                  {"size", double(bytes.size())},
                  {"oid", QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex())}};
    if (name.endsWith(QLatin1String(".safetensors")))
      o.insert("lfs", QJsonObject{{"oid", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
                                  {"size", double(bytes.size())},
                                  {"pointerSize", 134}});
    out.append(o);
  }
  // A folder and a nested file, which the client leaves aside.
  out.append(QJsonObject{{"type", "directory"}, {"path", "onnx"}, {"size", 0}, {"oid", QString(40, 'a')}});
  return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

QByteArray answer(int status, const QByteArray& reason, const QByteArray& body, const QByteArray& extra = {},
                  qint64 announced = -1) {
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: " +
         QByteArray::number(announced >= 0 ? announced : body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body;
}

// Lives on the stand-in's thread.
class Server : public QObject {
 public:
  explicit Server(std::shared_ptr<HubStandIn::Shared> shared) : shared_(std::move(shared)) {}
  quint16 start() {
    server_ = new QTcpServer(this);
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          if (!buffer->contains("\r\n\r\n")) return;
          respond(s, *buffer);
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    return server_->serverPort();
  }

 private:
  void respond(QTcpSocket* s, const QByteArray& request) {
    const QByteArray path = request.split(' ').value(1);
    QByteArray auth;
    for (const QByteArray& line : request.split('\n'))
      if (line.toLower().startsWith("authorization:")) auth = line.mid(14).trimmed();
    std::unique_lock guard(shared_->lock);
    shared_->authorizations.push_back(auth);
    const QByteArray repo = shared_->repo.toUtf8();
    const QByteArray resolve = '/' + repo + "/resolve/main/";
    const QByteArray cdn = "/cdn/" + repo + '/';
    if (path == "/api/models/" + repo + "/tree/main") {
      s->write(answer(200, "OK", listing(shared_->files)));
    } else if (path.startsWith(resolve)) {
      const QString name = QString::fromUtf8(path.mid(resolve.size()));
      auto& fault = shared_->faults[name];
      QByteArray target = cdn + path.mid(resolve.size());
      if (fault.first == Fault::badRedirect && fault.second > 0) {
        --fault.second;
        target = "http://example.invalid" + target;
      }
      s->write(answer(302, "Found", {}, "Location: " + target + "\r\n"));
    } else if (path.startsWith(cdn) && shared_->files.count(QString::fromUtf8(path.mid(cdn.size())))) {
      const QString name = QString::fromUtf8(path.mid(cdn.size()));
      ++shared_->fetches[name];
      QByteArray body = shared_->files.at(name);
      auto& fault = shared_->faults[name];
      Fault now = Fault::none;
      if (fault.second > 0 && fault.first != Fault::badRedirect) {
        --fault.second;
        now = fault.first;
      }
      switch (now) {
        case Fault::truncated: body.truncate(body.size() / 2); break;
        case Fault::wrongBytes: body[body.size() / 2] = char(body[body.size() / 2] ^ 0x5a); break;
        case Fault::announceTooLarge:
          s->write(answer(200, "OK", body, {}, body.size() + 4096));
          s->disconnectFromHost();
          return;
        case Fault::stall:
          s->write(answer(200, "OK", body.left(16), {}, body.size()));
          shared_->stalled.push_back(s);
          return;  // left open: nothing more comes
        case Fault::unauthorized:
          s->write(answer(401, "Unauthorized", "Access to model is restricted."));
          s->disconnectFromHost();
          return;
        case Fault::notFound:
          s->write(answer(404, "Not Found", "Entry not found"));
          s->disconnectFromHost();
          return;
        default: break;
      }
      s->write(answer(200, "OK", body));
    } else {
      s->write(answer(404, "Not Found", {}));
    }
    s->disconnectFromHost();
  }

  std::shared_ptr<HubStandIn::Shared> shared_;
  QTcpServer* server_ = nullptr;
};

}  // namespace

HubStandIn::HubStandIn() : shared_(std::make_shared<Shared>()), thread_(new QThread) {
  auto* server = new Server(shared_);
  server_ = server;
  server->moveToThread(thread_);
  QObject::connect(thread_, &QThread::finished, server, &QObject::deleteLater);
  thread_->start();
  QMetaObject::invokeMethod(server, [this, server] { port_ = server->start(); }, Qt::BlockingQueuedConnection);
}

HubStandIn::~HubStandIn() {
  releaseStalls();
  thread_->quit();
  thread_->wait();
  delete thread_;
}

QString HubStandIn::endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void HubStandIn::serve(const QString& repo, const std::map<QString, QByteArray>& files) {
  std::lock_guard guard(shared_->lock);
  shared_->repo = repo;
  shared_->files = files;
}

void HubStandIn::spoil(const QString& file, Fault fault, int times) {
  std::lock_guard guard(shared_->lock);
  shared_->faults[file] = {fault, times};
}

int HubStandIn::fetches(const QString& file) const {
  std::lock_guard guard(shared_->lock);
  const auto it = shared_->fetches.find(file);
  return it == shared_->fetches.end() ? 0 : it->second;
}

std::vector<QByteArray> HubStandIn::authorizations() const {
  std::lock_guard guard(shared_->lock);
  return shared_->authorizations;
}

void HubStandIn::releaseStalls() {
  std::vector<QPointer<QTcpSocket>> stalled;
  {
    std::lock_guard guard(shared_->lock);
    stalled.swap(shared_->stalled);
  }
  QMetaObject::invokeMethod(
      server_,
      [stalled] {
        for (const QPointer<QTcpSocket>& s : stalled)
          if (s) s->abort();
      },
      Qt::BlockingQueuedConnection);
}

HubAccess standInAccess(const HubStandIn& hub) {
  HubAccess a;
  a.endpoint = hub.endpoint();
  a.downloadTimeout = 3600;
  return a;
}

std::map<QString, QByteArray> modelLikeFiles() {
  std::map<QString, QByteArray> files;
  for (const char* name : {"config.json", "generation_config.json", "preprocessor_config.json", "tokenizer.json", "vocab.json",
                           "merges.txt", "added_tokens.json", "special_tokens_map.json", "normalizer.json"})
    files[QString::fromLatin1(name)] = QByteArray("{\"name\":\"") + name + "\"}\n";
  QByteArray weights(256 * 1024, '\0');
  for (int i = 0; i < weights.size(); ++i) weights[i] = char((i * 131) ^ (i >> 7));
  files[QStringLiteral("model.safetensors")] = weights;
  // A file the client does not ask for.
  files[QStringLiteral("README.md")] = "# a model\n";
  return files;
}

}  // namespace pellavo::hubtest
