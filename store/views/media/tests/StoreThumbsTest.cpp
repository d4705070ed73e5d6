// The store's picture loader against a local picture server: which addresses
// it fetches, the names of its variants, one download shared by callers, the
// file layer across runs, and what counts as a failed load (none, no file,
// nothing kept, the next ask tries again).

#include "store/views/media/StoreThumbs.h"

#include "net/api/tests/LocalHttpServer.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::test {

namespace {

using testing::CannedReply;
using testing::LocalHttpServer;

QByteArray png(QSize size, QColor colour) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

class StoreThumbsTest : public ::testing::Test {
 protected:
  std::optional<QImage> ask(StoreThumbs& thumbs, const QString& address, bool moment = false, bool square = false,
                            int largest = 800) {
    return finish(thumbs.image(address, moment, square, largest));
  }
  QString address(const char* path) const { return server.url(QString::fromLatin1(path)).toString(); }
  int requestsTo(const QByteArray& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

  QTemporaryDir dir;
  LocalHttpServer server;
  StoreThumbs thumbs{dir.path()};
};

}  // namespace

TEST_F(StoreThumbsTest, FetchesOnlySecureAddressesAndThisComputer) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"https://cdn.example.com/a.png", true},
      {"https://cdn.example.com:8443/a.png?w=2", true},
      {"http://127.0.0.1:8080/a.png", true},
      {"http://localhost/a.png", true},
      {"http://LOCALHOST:9/a.png", true},
      {"http://cdn.example.com/a.png", false},
      {"http://127.0.0.2/a.png", false},
      {"http://localhost.example.com/a.png", false},
      {"ftp://127.0.0.1/a.png", false},
      {"file:///etc/passwd", false},
      {"https:///a.png", false},
      {"https:a.png", false},
      {"/resimler/a.png", false},
      {"", false},
      {"http://[::1/a.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(StoreThumbs::acceptedAddress(QString::fromLatin1(c.address)).has_value(), c.accepted);
  }
  EXPECT_FALSE(StoreThumbs::acceptedAddress(std::nullopt));
  // A refused address asks nobody and leaves nothing behind.
  EXPECT_FALSE(finish(thumbs.image(std::nullopt, false, false, 800)));
  EXPECT_FALSE(ask(thumbs, "http://cdn.example.com/a.png"));
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(StoreThumbsTest, KeysNameEveryVariantAndFilesAreTheirDigests) {
  const QString a = QStringLiteral("https://cdn.example.com/kapak.png");
  const struct {
    bool moment;
    bool square;
    int largest;
    QString key;
  } cases[] = {
      {false, false, 800, a + "#800"},
      {true, false, 800, a + "#an#800"},
      {false, true, 200, a + "#kare#200"},
      {true, true, 240, a + "#an#kare#240"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(StoreThumbs::key(a, c.moment, c.square, c.largest), c.key);
  }
  // Files of earlier runs are found again only if the name stays this digest.
  const QString key = a + "#an#kare#240";
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).left(16).toHex();
  EXPECT_EQ(StoreThumbs::fileName(key), QString::fromLatin1(digest) + ".png");
  EXPECT_EQ(StoreThumbs::fileName(key).size(), 36);
  EXPECT_EQ(StoreThumbs::defaultFolder(), qEnvironmentVariable("XDG_CACHE_HOME") + "/Pellavo/onizleme");
}

TEST_F(StoreThumbsTest, CallersOfOneVariantShareOneDownload) {
  server.route("/ikon.png", {200, png({300, 200}, Qt::red), {{"Content-Type", "image/png"}}, true});
  const QString url = address("/ikon.png");
  const QString key = StoreThumbs::key(url, false, true, 800);
  std::optional<QImage> first, second;
  auto one = [&]() -> QCoro::Task<> { first = co_await thumbs.image(url, false, true, 800); };
  auto two = [&]() -> QCoro::Task<> { second = co_await thumbs.image(url, false, true, 800); };
  auto a = one();
  auto b = two();
  EXPECT_TRUE(thumbs.loading(key));
  ASSERT_TRUE(waitUntil([&] { return first && second; }));
  EXPECT_EQ(first->size(), QSize(200, 200));
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(requestsTo("/ikon.png"), 1);
  EXPECT_TRUE(thumbs.holds(key));
  EXPECT_FALSE(thumbs.loading(key));
  // The loader is nobody's session: no cookie, no token.
  EXPECT_FALSE(server.requests().front().hasHeader("Cookie"));
  EXPECT_FALSE(server.requests().front().hasHeader("Authorization"));

  // Another variant of the same address is another entry and another file.
  ASSERT_TRUE(ask(thumbs, url, false, false, 800));
  EXPECT_EQ(requestsTo("/ikon.png"), 2);
  EXPECT_TRUE(thumbs.holds(StoreThumbs::key(url, false, false, 800)));
  EXPECT_EQ(files().size(), 2);
  // The memory layer answers without asking again.
  ASSERT_TRUE(ask(thumbs, url, false, true, 800));
  EXPECT_EQ(requestsTo("/ikon.png"), 2);
}

TEST_F(StoreThumbsTest, ALaterRunReadsTheFileWithoutARequest) {
  server.route("/kapak.png", {200, png({1200, 600}, Qt::blue), {}, true});
  const QString url = address("/kapak.png");
  const std::optional<QImage> fetched = ask(thumbs, url, true, false, 800);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->size(), QSize(300, 270));
  const QString file = dir.filePath(StoreThumbs::fileName(StoreThumbs::key(url, true, false, 800)));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(files(), QStringList{QFileInfo(file).fileName()});  // no temporary name left over

  // A new loader on the same folder, with the server gone quiet: the file
  // holds the finished variant, not cropped again.
  server.route("/kapak.png", {404, {}, {}, true});
  StoreThumbs later(dir.path());
  const std::optional<QImage> read = ask(later, url, true, false, 800);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), QSize(300, 270));
  EXPECT_EQ(requestsTo("/kapak.png"), 1);
}

TEST_F(StoreThumbsTest, FailedLoadsGiveNoneKeepNothingAndTryAgain) {
  const QByteArray picture = png({40, 40}, Qt::green);
  QByteArray exact = picture;
  exact.append(QByteArray(StoreThumbs::kBodyLimit - exact.size(), '\0'));  // PNG readers stop at the end chunk
  QByteArray over = exact + '\0';
  const struct {
    const char* name;
    CannedReply reply;
    bool picture;
  } cases[] = {
      {"not found", {404, picture, {}, true}, false},
      {"not modified", {304, {}, {}, true}, false},
      {"partial content", {206, picture, {}, true}, false},
      {"broken bytes", {200, "bozuk veri, resim değil", {}, true}, false},
      {"exactly the limit", {200, exact, {}, true}, true},
      {"one byte past the limit", {200, over, {}, true}, false},
      // Without a length the limit is found while reading.
      {"past the limit, unannounced", {200, over + QByteArray(1 << 20, '\0'), {}, false}, false},
      {"within the limit, unannounced", {200, picture, {}, false}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray path = "/resim" + QByteArray::number(++n) + ".png";
    server.route(path, c.reply);
    const QString url = address(path.constData());
    const QString key = StoreThumbs::key(url, false, false, 800);
    EXPECT_EQ(ask(thumbs, url).has_value(), c.picture);
    EXPECT_EQ(thumbs.holds(key), c.picture);
    EXPECT_FALSE(thumbs.loading(key));
    EXPECT_EQ(QFile::exists(dir.filePath(StoreThumbs::fileName(key))), c.picture);
    if (!c.picture) {
      // Asked again, it loads again. The count may grow by more than one: the
      // network layer resends a request once on a kept connection the server
      // closed, as after a body cut off at the limit.
      const int before = requestsTo(path);
      ask(thumbs, url);
      EXPECT_GT(requestsTo(path), before);
    }
  }
}

// A server that sends more than the limit and then keeps the connection open
// without ending the body: only a limit kept while reading ends this load.
TEST_F(StoreThumbsTest, ABodyPastTheLimitIsDroppedWhileItArrives) {
  QTcpServer endless;
  ASSERT_TRUE(endless.listen(QHostAddress::LocalHost, 0));
  QList<QTcpSocket*> open;
  QObject::connect(&endless, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = endless.nextPendingConnection();
    open.append(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      socket->readAll();
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
      socket->write(QByteArray(StoreThumbs::kBodyLimit + 4096, '\0'));
    });
  });
  const QString url = QStringLiteral("http://127.0.0.1:%1/sonsuz.png").arg(endless.serverPort());
  EXPECT_FALSE(ask(thumbs, url));
  EXPECT_TRUE(files().isEmpty());
  EXPECT_FALSE(thumbs.loading(StoreThumbs::key(url, false, false, 800)));
}

TEST_F(StoreThumbsTest, ARedirectIsFollowedOnlyToAnAcceptedAddress) {
  // 127.0.0.2 is this computer too, but not an address the loader fetches
  // plain: a redirect there must not reach it.
  QTcpServer elsewhere;
  ASSERT_TRUE(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  int reached = 0;
  QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
    ++reached;
    QTcpSocket* socket = elsewhere.nextPendingConnection();
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(png({50, 50}, Qt::yellow).size()) +
                  "\r\nConnection: close\r\n\r\n" + png({50, 50}, Qt::yellow));
    socket->disconnectFromHost();
  });
  const QByteArray outside = "http://127.0.0.2:" + QByteArray::number(elsewhere.serverPort()) + "/asil.png";
  server.route("/asil.png", {200, png({50, 50}, Qt::yellow), {}, true});
  server.route("/yonlen.png", {302, {}, {{"Location", server.url("/asil.png").toString().toLatin1()}}, true});
  server.route("/disari.png", {302, {}, {{"Location", outside}}, true});
  EXPECT_TRUE(ask(thumbs, address("/yonlen.png")));
  EXPECT_FALSE(ask(thumbs, address("/disari.png")));
  EXPECT_EQ(reached, 0);
  EXPECT_FALSE(ask(thumbs, QString::fromLatin1(outside)));  // and asked straight, it is refused unasked
  EXPECT_EQ(reached, 0);
}

}  // namespace pellavo::test
