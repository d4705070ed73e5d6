#include "platforms/account/BrowserOpener.h"
#include "platforms/account/OAuth.h"
#include "platforms/account/testing/MakerStandIn.h"
#include "platforms/account/tests/AccountFixture.h"
#include "net/api/WebHelpers.h"
#include "support/Localized.h"
#include "test/support/LoopbackPorts.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <thread>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::MakerStandIn;

namespace {

// One request from the fake browser: its bytes in pieces, and what came back.
struct BrowserStep {
  // Each piece is written and flushed on its own, so a request can reach the listener cut in the
  // middle.
  QList<QByteArray> pieces;
  QByteArray reply{};
};

// The browser runs on its own thread: the listener answers on the main one.
class FakeBrowser {
 public:
  // The opener captures this, so the object must stay where it is until the destructor has removed
  // the opener.
  explicit FakeBrowser(quint16 port) : port_(port) {
    installBrowserOpener([this](const QUrl& url) {
      std::lock_guard g(lock_);
      opened_ = url;
      return true;
    });
  }
  ~FakeBrowser() {
    // Join first: the thread uses the members, and destroying a joinable std::thread ends the
    // process. This also covers a test left early by a failed assertion.
    if (thread_.joinable()) thread_.join();
    installBrowserOpener({});
  }
  std::optional<QUrl> opened() const {
    // Returns a copy under the lock, since the browser thread gets here too, through state().
    std::lock_guard g(lock_);
    return opened_;
  }
  // Call only once an address has been opened, as the optional is dereferenced unchecked.
  QString state() const { return QUrlQuery(*opened()).queryItemValue(QStringLiteral("state")); }
  QByteArray host() const { return "127.0.0.1:" + QByteArray::number(port_); }
  // What the identity provider's redirect makes the browser ask.
  QByteArray callback(const QByteArray& query, QByteArray host = {}) const {
    return get("/callback?" + query, host);
  }
  QByteArray get(const QByteArray& target, QByteArray host = {}) const {
    return "GET " + target + " HTTP/1.1\r\nHost: " + (host.isEmpty() ? this->host() : host) + "\r\n\r\n";
  }
  // Follows the authorization address to the provider, whose redirect names
  // the callback; then makes the requests `build` gives for that target.
  void run(std::function<std::vector<BrowserStep>(const QByteArray& target)> build) {
    done_ = false;
    // The address is copied on the calling thread, so opened() must have a value before run() is
    // called.
    const QUrl provider = *opened();
    thread_ = std::thread([this, provider, build = std::move(build)]() mutable {
      QByteArray target;
      {
        // The sockets are created on this thread and driven by blocking waits, so it needs no
        // event loop.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(provider.port()));
        if (socket.waitForConnected(5000)) {
          socket.write("GET " + provider.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\nHost: " +
                       provider.authority().toUtf8() + "\r\n\r\n");
          // Reading ends when the provider closes the connection or stays quiet for 5 s.
          QByteArray reply;
          while (socket.waitForReadyRead(5000)) reply += socket.readAll();
          // "Location: " is ten characters long, and trimmed() takes off the carriage return left
          // by the split. Only path and query are kept, so the request goes to port_ whatever port
          // the redirect names. Without the header the target stays empty.
          for (const QByteArray& line : reply.split('\n'))
            if (line.startsWith("Location: "))
              target = QUrl::fromEncoded(line.mid(10).trimmed()).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        }
      }
      std::vector<BrowserStep> steps = build(target);
      for (BrowserStep& step : steps) {
        // One connection per step, one after another, so a later step shows that the listener
        // still accepts after an earlier answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        // The steps left over keep an empty reply, which the comparison in the test then reports.
        if (!socket.waitForConnected(5000)) break;
        for (const QByteArray& piece : step.pieces) {
          socket.write(piece);
          socket.waitForBytesWritten(5000);
          socket.flush();
          std::this_thread::yield();
        }
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) step.reply += socket.readAll();
        // Bytes that came in with the close may still be in the buffer when the loop ends.
        step.reply += socket.readAll();
      }
      std::lock_guard g(lock_);
      // The results are stored before done_ turns true, so whoever sees done() finds them
      // complete.
      steps_ = std::move(steps);
      done_ = true;
    });
  }
  bool done() const { return done_; }
  std::vector<BrowserStep> steps() {
    // Call once per run, after done(): a second join would throw, and an early one would block the
    // thread that has to answer the browser.
    thread_.join();
    std::lock_guard g(lock_);
    return steps_;
  }

 private:
  quint16 port_;
  mutable std::mutex lock_;
  std::optional<QUrl> opened_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::vector<BrowserStep> steps_;
};

class OAuthTest : public ::testing::Test {
 protected:
  OAuthConfig config() {
    OAuthConfig c;
    c.authorize = service.url(QStringLiteral("/authorize?old=1"));
    c.token = service.url(QStringLiteral("/v1/oauth/google/token"));
    c.clientID = QStringLiteral("istemci");
    c.scopes = {QStringLiteral("okuma"), QStringLiteral("yazma")};
    c.extra = {{QStringLiteral("access_type"), QStringLiteral("offline")}};
    return c;
  }
  MakerStandIn service;
  // Declaration order counts: port reads held, listener reads both, and members are initialized
  // from top to bottom.
  pellavo::test::HeldPort held;
  quint16 port = held.port();
  // 300 s for the whole wait and 10 s for a silent connection; ListenerLimits shortens each in
  // turn. The last value is the socket already held on the port.
  OAuthListenerSettings listener{port, 300, 10, held.socket()};
};

template <class T>
bool ready(const std::optional<T>& v) {
  return v.has_value();
}

}  // namespace

TEST_F(OAuthTest, AuthorizationAddressCarriesTheFixedParametersInOrder) {
  const QString verifier = makeCodeVerifier(64);
  const QUrl url = OAuth::authorizationURL(config(), QStringLiteral("durum"), OAuth::challengeFor(verifier));
  const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
  QStringList names;
  for (const auto& [n, v] : items) names << n;
  // The configured address comes with old=1 in its query, and that parameter must be gone here.
  EXPECT_EQ(names, QStringList({"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                                "code_challenge_method", "access_type"}));
  // Compared in encoded form: the space between scopes has to be %20, not a plus, and the redirect
  // address keeps its colons and slashes.
  EXPECT_TRUE(url.query(QUrl::FullyEncoded).contains(QStringLiteral("redirect_uri=http://127.0.0.1:47210/callback")));
  EXPECT_TRUE(url.query(QUrl::FullyEncoded).contains(QStringLiteral("scope=okuma%20yazma")));
  const QString challenge = QUrlQuery(url).queryItemValue(QStringLiteral("code_challenge"));
  // A 32-byte SHA-256 digest gives 43 base64 characters without padding (256 / 6, rounded up). The
  // characters ruled out below are the ones base64url does not use.
  EXPECT_EQ(challenge.size(), 43);
  EXPECT_FALSE(challenge.contains(QLatin1Char('=')) || challenge.contains(QLatin1Char('+')) || challenge.contains(QLatin1Char('/')));
}

TEST_F(OAuthTest, RedirectThroughTheLoopbackListener) {
  struct Case {
    const char* name;
    QString providerError;
    // The browser's requests, given the callback target the provider redirected to.
    std::function<std::vector<BrowserStep>(FakeBrowser&, const QByteArray& target)> steps;
    std::optional<OAuthError::Kind> error;
    std::vector<QByteArray> replies;  // a piece each step's answer holds
  };
  // The first case cuts the request after 12 and 32 bytes, the first cut inside the path: "GET
  // /callbac", then "k?". The last two ignore the provider's target and build a callback with the
  // right state themselves, one to bring in a description, the other to leave out the code.
  const QList<Case> cases = {
      {"request line split across segments", {},
       [](FakeBrowser& b, const QByteArray& target) {
         const QByteArray r = b.get(target);
         return std::vector<BrowserStep>{{{r.left(12), r.mid(12, 20), r.mid(32)}}};
       },
       std::nullopt, {"HTTP/1.1 200 OK"}},
      {"wrong host, icon, no target, wrong state, then the real redirect", {},
       [](FakeBrowser& b, const QByteArray& target) {
         // This request has the real code and state but a foreign Host. It gets 400 and must not
         // complete the sign-in; the three after it are turned down as well while the wait goes
         // on, and only the fifth ends it.
         return std::vector<BrowserStep>{{{b.get(target, "evil.example:47210")}},
                                         {{b.get("/favicon.ico")}},
                                         {{"GARBAGE\r\nHost: " + b.host() + "\r\n\r\n"}},
                                         {{b.callback("code=kod&state=baska")}},
                                         {{b.get(target)}}};
       },
       std::nullopt,
       {"HTTP/1.1 400", "HTTP/1.1 404", "HTTP/1.1 404", "durum (state) e\xC5\x9Fle\xC5\x9Fmedi", "HTTP/1.1 200 OK"}},
      {"refused at the provider", QStringLiteral("access_denied"),
       [](FakeBrowser& b, const QByteArray& target) { return std::vector<BrowserStep>{{{b.get(target)}}}; },
       OAuthError::Kind::denied, {"badge off"}},
      {"denied with a description", {},
       [](FakeBrowser& b, const QByteArray&) {
         return std::vector<BrowserStep>{
             {{b.callback("error=access_denied&error_description=Kullan%C4%B1c%C4%B1+reddetti&state=" + b.state().toUtf8())}}};
       },
       OAuthError::Kind::denied, {"badge off"}},
      {"no code", {},
       [](FakeBrowser& b, const QByteArray&) { return std::vector<BrowserStep>{{{b.callback("state=" + b.state().toUtf8())}}}; },
       OAuthError::Kind::badResponse, {"kod yok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBrowser browser(port);
    std::optional<Result<OAuth::TokenAndReply>> result;
    // The coroutine reaches result, listener and the fixture through the lambda's captures, so the
    // lambda is a named local that lives as long as running; a temporary would leave it with a
    // dangling closure.
    auto task = [&]() -> QCoro::Task<> { result.emplace(co_await OAuth::authorize(config(), Platform::youtube, nullptr, listener)); };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return browser.opened().has_value(); }));
    // Set before the browser starts, because the provider answers during run(). An empty value
    // clears what the previous case left.
    service.authorizationError = c.providerError;
    // Browser and case are captured by reference, which holds because the browser's destructor
    // joins the thread while both still exist.
    browser.run([&browser, &c](const QByteArray& target) { return c.steps(browser, target); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    if (c.error) {
      ASSERT_FALSE(*result);
      EXPECT_EQ(OAuthError::from(result->failure())->kind, *c.error);
      // The percent escapes are decoded, %C4%B1 to ı, but the plus stays a plus.
      if (QLatin1String(c.name) == QLatin1String("denied with a description")) {
        EXPECT_EQ(result->failure().message, QStringLiteral("İzin verilmedi: Kullanıcı+reddetti"));
      }
      if (!c.providerError.isEmpty()) {
        EXPECT_EQ(result->failure().message, QStringLiteral("İzin verilmedi: access_denied"));
      }
    } else {
      ASSERT_TRUE(*result) << result->failure().message.toStdString();
      EXPECT_EQ((*result)->first.access, QStringLiteral("relay-access"));
      // The exchange carried the verifier of the challenge sent to the browser.
      const auto& exchange = service.requests().last();
      const QUrlQuery form(QString::fromUtf8(exchange.body));
      // Hashing the verifier sent to the token endpoint has to give the challenge from the opened
      // address; a fresh verifier made for the exchange would fail here.
      EXPECT_EQ(OAuth::challengeFor(form.queryItemValue(QStringLiteral("code_verifier"))),
                QUrlQuery(*browser.opened()).queryItemValue(QStringLiteral("code_challenge")));
      EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("kod"));
      (*result)->second->send(OAuthPage::Connected{QStringLiteral("Kanal"), std::nullopt});
    }
    // Let go of the result, and on success of the reply object in it, before waiting for a browser
    // that reads until its connection closes.
    result.reset();
    ASSERT_TRUE(waitUntil([&] { return browser.done(); }));
    const auto steps = browser.steps();
    // Stops the test on a mismatch, since the loop below indexes replies by step.
    ASSERT_EQ(steps.size(), c.replies.size());
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_TRUE(steps[i].reply.contains(c.replies[i])) << i << ": " << steps[i].reply.left(200).toStdString();
  }
}

TEST_F(OAuthTest, ListenerLimits) {
  // The port in use: the call fails at once, naming the port.
  {
    // The settings for this call carry no held socket, so the listener has to bind the port itself
    // and finds it taken.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost));
    auto r = finish(OAuth::waitForCode(QUrl(QStringLiteral("https://idp.example/a")), QStringLiteral("s"),
                                       Platform::kick, nullptr, OAuthListenerSettings{squatter.serverPort(), 300, 10}));
    ASSERT_FALSE(r);
    EXPECT_EQ(OAuthError::from(r.failure())->kind, OAuthError::Kind::noListener);
    EXPECT_TRUE(r.failure().message.contains(QStringLiteral("47210")));
  }
  // Its run() is not called here; it is there so that waitForCode meets the recording opener.
  FakeBrowser browser(port);
  // A silent connection is dropped after its limit; while it waits a second is refused.
  OAuthListenerSettings shortLimits{port, 300, 0.3, held.socket()};
  auto cancel = CancelToken::make();
  std::optional<Result<OAuth::CodeAndReply>> result;
  auto task = [&]() -> QCoro::Task<> {
    result.emplace(co_await OAuth::waitForCode(QUrl(QStringLiteral("https://idp.example/a")), QStringLiteral("s"),
                                               Platform::kick, cancel, shortLimits));
  };
  auto running = task();
  // silent connects and writes nothing, so it occupies the listener until its 0.3 s are up.
  QTcpSocket silent, second;
  silent.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }));
  second.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(waitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
  // The second connection is closed without a single byte, not even an error page.
  EXPECT_TRUE(second.readAll().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
  // Dropping the silent connection does not end the wait; the cancel token below does.
  EXPECT_FALSE(result);
  cancel->cancel();
  ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
  EXPECT_EQ(OAuthError::from(result->failure())->kind, OAuthError::Kind::cancelled);
  EXPECT_EQ(result->failure().message, QStringLiteral("Bağlantı iptal edildi"));

  // Now the whole wait is the short one: 0.2 s pass without a request.
  OAuthListenerSettings quick{port, 0.2, 10, held.socket()};
  auto timedOut = finish(OAuth::waitForCode(QUrl(QStringLiteral("https://idp.example/a")), QStringLiteral("s"),
                                            Platform::kick, nullptr, quick));
  EXPECT_EQ(OAuthError::from(timedOut.failure())->kind, OAuthError::Kind::timeout);
}

TEST_F(OAuthTest, TokenEndpointReplies) {
  struct Case {
    int status;
    QByteArray body;
    std::optional<OAuthError::Kind> error;
    QString text;     // error text, or the access token
    double lifetime;  // on success
  };
  // 22 characters plus 300 make a body of 322 that is not JSON. The error text keeps the first
  // 200, so 178 of the x remain.
  const QByteArray capsBody = "INVALID REFRESH TOKEN " + QByteArray(300, 'x');
  // A lifetime may be a number or digits in a string, and the unreadable "soon" gives 3600 s. The
  // status decides the kind of error: the same invalid_grant body is rejected with 400 but
  // badResponse with 500, where the text also gains a prefix. A 200 without access_token is
  // badResponse and quotes the body.
  const QList<Case> cases = {
      {200, R"({"access_token":"a","expires_in":3600})", std::nullopt, "a", 3600},
      {200, R"({"access_token":"a","expires_in":"1800"})", std::nullopt, "a", 1800},
      {200, R"({"access_token":"a","expires_in":"soon"})", std::nullopt, "a", 3600},
      {400, R"({"error":"invalid_grant","error_description":"Süresi geçmiş"})", OAuthError::Kind::rejected, "Süresi geçmiş", 0},
      {500, R"({"error":"invalid_grant","error_description":"Süresi geçmiş"})", OAuthError::Kind::badResponse, "Beklenmeyen yanıt: Süresi geçmiş", 0},
      {401, capsBody, OAuthError::Kind::rejected, QString::fromLatin1(capsBody.left(200)), 0},
      {200, R"({"token":"a"})", OAuthError::Kind::badResponse, "Beklenmeyen yanıt: {\"token\":\"a\"}", 0},
  };
  OAuthConfig c = config();
  c.token = service.url(QStringLiteral("/token"));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body.toStdString());
    service.route("/token", {k.status, k.body});
    // Taken before the request, so the measured lifetime includes the time the call took; the
    // tolerance of 5 s absorbs that.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    auto r = finish(OAuth::refresh(c, QStringLiteral("eski")));
    if (k.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(OAuthError::from(r.failure())->kind, *k.error);
      EXPECT_EQ(r.failure().message, k.text);
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(r->access, k.text);
    EXPECT_EQ(r->refresh, QStringLiteral("eski"));  // kept when the platform does not rotate it
    EXPECT_NEAR(before.secsTo(r->expires), k.lifetime, 5);
  }
  // Client authentication: a secret goes in the header or the form, never both.
  service.route("/token", {200, R"({"access_token":"a"})"});
  // An empty secret sends neither, even with basicAuth on, while client_id is in the form each
  // time.
  for (auto [basic, secret, header, field] : {std::tuple{true, "", false, false}, std::tuple{true, "s", true, false},
                                              std::tuple{false, "s", false, true}}) {
    c.basicAuth = basic;
    c.clientSecret = QString::fromLatin1(secret);
    ASSERT_TRUE(finish(OAuth::refresh(c, QStringLiteral("eski"))));
    const auto& req = service.requests().last();
    EXPECT_EQ(req.hasHeader("Authorization"), header);
    if (header) { EXPECT_EQ(req.header("Authorization"), "Basic " + QByteArray("istemci:s").toBase64()); }
    EXPECT_EQ(req.body.contains("client_secret="), field);
    EXPECT_TRUE(req.body.contains("client_id=istemci"));
  }
}

TEST(OAuthPageTest, ResponseHeadScriptAndEscaping) {
  const OAuthPage failed{Platform::x, OAuthPage::Failed{QStringLiteral("Kod <b>geçersiz</b> & \"eski\"")}};
  const QByteArray response = failed.response();
  const qsizetype headEnd = response.indexOf("\r\n\r\n");
  const QByteArray head = response.left(headEnd), body = response.mid(headEnd + 4);
  const QRegularExpression nonceInHead(QStringLiteral("script-src 'nonce-([A-Za-z0-9_-]{22})'"));
  const auto m = nonceInHead.match(QString::fromLatin1(head));
  ASSERT_TRUE(m.hasMatch());
  // The policy in the head and the script tag must carry the same nonce, or the browser refuses to
  // run the script.
  EXPECT_TRUE(body.contains("<script nonce=\"" + m.captured(1).toLatin1() + "\">"));
  EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(body.size())));
  EXPECT_GT(body.size(), QString::fromUtf8(body).size());  // Turkish letters take two bytes
  EXPECT_TRUE(body.contains("Kod &lt;b&gt;geçersiz&lt;/b&gt; &amp; &quot;eski&quot;"));
  EXPECT_FALSE(body.contains("<b>geçersiz"));
  EXPECT_EQ(failed.title(), QStringLiteral("X (Twitter) bağlanamadı"));
  // Nonces differ from call to call, so a single one could lack a wrong character by chance.
  for (int i = 0; i < 50; ++i) {
    const QString nonce = makeScriptNonce();
    EXPECT_EQ(nonce.size(), 22);
    EXPECT_FALSE(nonce.contains(QLatin1Char('~')) || nonce.contains(QLatin1Char('.')));
  }

  // A picture address over http gets no img tag, and without a channel name the message falls back
  // to a general sentence.
  const OAuthPage http{Platform::youtube, OAuthPage::Connected{QString(), QUrl(QStringLiteral("http://x.example/a.png"))}};
  EXPECT_FALSE(http.hero().contains(QStringLiteral("<img")));
  EXPECT_EQ(http.message(), QStringLiteral("Hesabın artık yayın hedeflerinde. Pellavo'ya dönüp yayına hazırlanabilirsin."));
  // The address is encoded twice: as a URL, where the quote becomes %22, and as HTML, where &
  // becomes &amp;. A raw quote would end the src attribute early.
  const OAuthPage https{Platform::youtube, OAuthPage::Connected{QString(), QUrl(QStringLiteral("https://x.example/a.png?a=1&b=\""))}};
  const QString expectedSource = QStringLiteral("src=\"https://x.example/a.png?a=1&amp;b=%22\"");
  EXPECT_TRUE(https.hero().contains(expectedSource));
  const OAuthPage grey{Platform::rumble, OAuthPage::Declined{}};
  EXPECT_TRUE(grey.icon().contains(QStringLiteral("#8e8e93")));
}

TEST(OAuthPageTest, ReplyAnswersOnceAndOnDrop) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  struct Case {
    int sends;
    const char* expected;
  };
  // With no send, dropping the reply writes the page for an unfinished connection; with two, the
  // second send adds nothing, so the client counts one response either way.
  for (const Case& c : {Case{0, "Bağlantı tamamlanmadı"}, Case{2, "Kanal artık yayın hedeflerinde"}}) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* conn = server.nextPendingConnection();
    {
      // The inner block holds the only reference here, so its end destroys the reply before the
      // client starts to read.
      auto reply = std::make_shared<OAuthReply>(conn, Platform::twitch);
      for (int i = 0; i < c.sends; ++i) reply->send(OAuthPage::Connected{QStringLiteral("Kanal"), std::nullopt});
    }
    QByteArray got;
    // readAll() empties the socket's buffer, so each poll appends to got; the read after the loop
    // picks up what arrived along with the close.
    ASSERT_TRUE(waitUntil([&] {
      got += client.readAll();
      return client.state() == QAbstractSocket::UnconnectedState;
    }));
    got += client.readAll();
    EXPECT_EQ(got.count("HTTP/1.1 200 OK"), 1);
    EXPECT_TRUE(QString::fromUtf8(got).contains(QString::fromUtf8(c.expected)));
    delete conn;
  }
}

TEST(OAuthPageTest, SamplePagesAreWritten) {
  QTemporaryDir dir;
  // Neither level of this path exists yet, so writeSamples has to create both.
  const QString folder = dir.filePath(QStringLiteral("oauth/pages"));
  OAuthPage::writeSamples(folder);
  const QStringList files = QDir(folder).entryList(QDir::Files);
  EXPECT_EQ(files.size(), 6) << files.join(' ').toStdString();
  // The file name includes the application language, so the test follows whichever one is set.
  QFile failed(folder + QStringLiteral("/x-failed-") + appLanguage() + QStringLiteral(".html"));
  ASSERT_TRUE(failed.open(QIODevice::ReadOnly));
  const QByteArray html = failed.readAll();
  // The sample's failure text contains markup and must come out escaped. Its script nonce is a
  // fixed x, unlike the random one in a served page.
  EXPECT_TRUE(html.contains("&lt;b&gt;test&lt;/b&gt;"));
  EXPECT_TRUE(html.contains("<script nonce=\"x\">"));
}
