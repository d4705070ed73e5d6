#include "platforms/account/tests/AccountFixture.h"
#include "test/support/LoopbackPorts.h"

#include "test/support/LogCapture.h"

#include <QRegularExpression>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::StandInReply;

namespace {

class AccountCenterTest : public AccountFixture {};

// Held bound for the process's life, so the refusal is never another program's server.
QUrl closedPort() {
  static const test::RefusingPort refusing;
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()));
}

}  // namespace

// The expected values come from the fixture's files: the vendor "Deneme" and the product "Yazı
// Kutusu 14" join into one hardware name, and the line end of the machine-id file does not change
// the identifier.
TEST_F(AccountCenterTest, IdentifyingHeadersAsTheServiceReceivesThem) {
  struct Case {
    const char* build;
    const char* app;
    bool token;
  };
  // The case without a token has to come first, since storeLogin() leaves one in the keychain and
  // nothing in the loop removes it. An empty build keeps its brackets: "1.4.0 ()".
  for (const Case& c : {Case{"212", "1.4.0 (212)", false}, Case{"", "1.4.0 ()", true}}) {
    SCOPED_TRACE(c.app);
    if (c.token) storeLogin(clock.wallNow());
    AccountSettings s = settings();
    s.appBuild = QString::fromUtf8(c.build);
    auto center = make(s);
    const int before = service.requests().size();
    EXPECT_TRUE(finish(center->hello()));
    ASSERT_EQ(service.requests().size(), before + 1);
    const auto& r = service.requests().last();
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("X-Pellavo-App"), c.app);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(QString::fromLatin1(r.header("X-Pellavo-OS"))).hasMatch());
    // SHA-256 of the fixed salt and the machine id, first 16 bytes.
    EXPECT_EQ(r.header("X-Pellavo-Device"), *deviceIdentifierFor(QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_EQ(r.header("X-Pellavo-Device").size(), 32);
    // The product name is not ASCII, so the header is the name alone.
    EXPECT_EQ(QString::fromUtf8(r.header("X-Pellavo-Hardware")), QStringLiteral("Deneme Yazı Kutusu 14"));
    EXPECT_EQ(r.header("X-Lang"), "tr");
    EXPECT_EQ(r.header("Authorization"), c.token ? QByteArray("Bearer oturum-0") : QByteArray());
  }
  // The same machine sends the same identifier from a new process's centre.
  EXPECT_EQ(make()->identity().deviceIdentifier, deviceIdentifierFor(QStringLiteral("0123456789abcdef0123456789abcdef")));
}

// An empty product falls back to the model, an empty processor leaves no "; " behind, and a
// product name outside ASCII stands without the processor. Line breaks are dropped, because a CR
// LF inside a header value would end it and begin another header.
TEST(MakerIdentity, HardwareTextIsCutAndCleaned) {
  struct Case {
    QString model, product, cpu, expected;
  };
  // With the prefix "M; " this makes 203 characters, of which 120 stay: the prefix and 117
  // letters.
  const QString longCpu(200, QLatin1Char('c'));
  const QList<Case> cases = {
      {"Model", "", "CPU", "Model; CPU"},
      {"Model", "Vendor Box\n", "", "Vendor Box"},
      {"M", "", longCpu, ("M; " + longCpu).left(120)},
      {"Kutu\r\nX-Evil: 1", "", "CPU", "KutuX-Evil: 1; CPU"},
      {"Model", "Ürün", "CPU", "Ürün"},
  };
  for (const Case& c : cases) EXPECT_EQ(hardwareDescriptionFor(c.model, c.product, c.cpu), c.expected) << c.model.toStdString();
  // White space alone gives no identifier, instead of one that all such machines would share.
  EXPECT_FALSE(deviceIdentifierFor(QStringLiteral("  \n")));
  // The language and the page name change together. A page without a known counterpart, such as
  // "tr/baska", keeps its whole path, language included.
  EXPECT_EQ(sitePath(QStringLiteral("tr/magaza"), QStringLiteral("en")), QStringLiteral("en/store"));
  EXPECT_EQ(sitePath(QStringLiteral("tr/baska"), QStringLiteral("en")), QStringLiteral("tr/baska"));
  EXPECT_EQ(sitePath(QStringLiteral("tr/magaza"), QStringLiteral("tr")), QStringLiteral("tr/magaza"));
}

TEST_F(AccountCenterTest, BaseAddressMustBeHttpsUnlessLoopback) {
  EXPECT_TRUE(checkedServiceBase(QUrl(QStringLiteral("https://api.example.com"))));
  EXPECT_TRUE(checkedServiceBase(QUrl(QStringLiteral("http://127.0.0.1:8080"))));
  EXPECT_TRUE(checkedServiceBase(QUrl(QStringLiteral("http://localhost"))));
  EXPECT_FALSE(checkedServiceBase(QUrl(QStringLiteral("http://api.example.com"))));
  EXPECT_FALSE(checkedServiceBase(QUrl(QStringLiteral("ftp://127.0.0.1"))));
  AccountSettings s = settings();
  s.base = QUrl(QStringLiteral("http://api.example.com"));
  // A refused base is not used as it stands: the centre has an https address in its place.
  EXPECT_EQ(make(s)->base().scheme(), QStringLiteral("https"));
}

TEST_F(AccountCenterTest, ServiceFailuresBecomeTheirCodeMessageAndStatus) {
  struct Case {
    int status;
    QByteArray body;
    QString code;
    QString message;
  };
  // Code and message count only together. The second body has a code but no message, so its "x" is
  // dropped and the general code and text take over. The status is passed on in each case.
  const QList<Case> cases = {
      {403, R"({"error":{"code":"x","message":"y"}})", "x", "y"},
      {403, R"({"error":{"code":"x"}})", "error", "Bir şey ters gitti. Biraz sonra yeniden dene."},
      {500, "<html>", "error", "Bir şey ters gitti. Biraz sonra yeniden dene."},
  };
  auto center = make();
  for (const Case& c : cases) {
    service.route("/v1/dene", {c.status, c.body});
    auto r = finish(center->call(QStringLiteral("GET"), QStringLiteral("/v1/dene")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.failure().code, c.code);
    EXPECT_EQ(r.failure().message, c.message);
    EXPECT_EQ(r.failure().status, c.status);
  }
  service.route("/v1/bos", {200, ""});
  auto empty = finish(center->call(QStringLiteral("GET"), QStringLiteral("/v1/bos")));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isObject());

  AccountSettings s = settings();
  s.base = closedPort();
  auto unreachable = finish(make(s)->call(QStringLiteral("GET"), QStringLiteral("/v1/app/hello")));
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.failure().code, QStringLiteral("network"));
  // No HTTP reply arrived, so there is no status to report.
  EXPECT_EQ(unreachable.failure().status, 0);
}

TEST_F(AccountCenterTest, RevokedRawReplyStartsExactlyOneCheckIn) {
  struct Case {
    int status;
    QByteArray body;
    bool token;
    int hellos;
  };
  // A check-in follows when the service turns down the token the centre holds, by a 401 or by the
  // code account_suspended under another status. The same 401 without a token starts none, and
  // neither does a 400 with an unrelated code.
  const QList<Case> cases = {
      {401, R"({"error":{"code":"unauthorized","message":"Oturum yok"}})", true, 1},
      {401, "", false, 0},
      {400, R"({"error":{"code":"account_suspended","message":"Askıda"}})", true, 1},
      {400, R"({"error":{"code":"other","message":"Başka"}})", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    if (c.token) storeLogin(clock.wallNow());
    else keychainWrite(std::nullopt, QStringLiteral("account.token"));
    auto center = make();
    service.route("/v1/guests/rooms", {c.status, c.body});
    const int before = service.count("/v1/app/hello");
    auto r = finish(center->send(QStringLiteral("GET"), QStringLiteral("/v1/guests/rooms"), {{"a", "1"}}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.failure().status, c.status);
    // The check-in is not part of the task send() returns, so it may still be on its way when that
    // task has finished.
    if (c.hellos) {
      ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == before + 1; }));
    }
    // One more request through the same loop: a second check-in would have arrived by its end.
    (void)finish(center->send(QStringLiteral("GET"), QStringLiteral("/v1/none")));
    EXPECT_EQ(service.count("/v1/app/hello"), before + c.hellos);
  }
}

TEST_F(AccountCenterTest, WebSocketRequestFollowsTheBaseScheme) {
  // This has to stand before storeLogin(): without a token no request is made at all.
  EXPECT_FALSE(make()->webSocketRequest(QStringLiteral("/v1/guests/host"), {{"room", "7"}}));
  storeLogin(clock.wallNow());
  const auto request = make()->webSocketRequest(QStringLiteral("/v1/guests/host"), {{"room", "7"}});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url().scheme(), QStringLiteral("ws"));
  EXPECT_EQ(request->url().path(), QStringLiteral("/v1/guests/host"));
  EXPECT_EQ(request->url().query(), QStringLiteral("room=7"));
  EXPECT_EQ(request->rawHeader("Authorization"), "Bearer oturum-0");
}

TEST_F(AccountCenterTest, HelloRepliesDecideTheGate) {
  const QByteArray user = R"("user":{"id":"u1","email":"deniz@example.com","name":"Deniz Yeni"})";
  struct Case {
    const char* name;
    bool signedIn;
    StandInReply reply;
    bool ok;
    AccountGate gate;
    bool offline;
  };
  AccountRelease v2{QStringLiteral("2.0")}, v2b6{QStringLiteral("2.0"), QStringLiteral("6")};
  AccountRelease v3{QStringLiteral("3.0")};
  // Builds decide only between equal versions: ours is 1.4.0 (212), so a minimum of 1.4.0 (213)
  // blocks and 1.4.0 alone does not. When a latest release is given, the update gate names it,
  // here 3.0, and not the minimum of 2.0. An end date that is text but no date is dropped, while
  // the suspension and its message stay.
  const QList<Case> cases = {
      {"fresh install, nothing", false, {200, "{}"}, true, gate::SignIn{}, false},
      {"signed in, active", true, {200, "{" + user + "}"}, true, gate::Studio{}, false},
      {"empty body", true, {200, ""}, true, gate::Studio{}, false},
      {"suspended without message", true, {200, R"({"account":{"state":"suspended"}})"}, true, gate::Suspended{}, false},
      {"suspended, bad until", true,
       {200, R"({"account":{"state":"suspended","message":"Şikâyet","until":"yarın"}})"}, true,
       gate::Suspended{QStringLiteral("Şikâyet"), std::nullopt}, false},
      {"deleted without message", true, {200, R"({"account":{"state":"deleted"}})"}, true,
       gate::Deleted{QStringLiteral("Bu hesap silindi.")}, false},
      {"signed out by service", true, {200, R"({"account":{"state":"signed_out"}})"}, true, gate::SignIn{}, false},
      {"minimum without build, same version", false,
       {200, R"({"minimum":{"version":"1.4.0"}})"}, true, gate::SignIn{}, false},
      {"minimum build above ours", false,
       {200, R"({"minimum":{"version":"1.4.0","build":"213"}})"}, true,
       gate::UpdateRequired{AccountRelease{QStringLiteral("1.4.0"), QStringLiteral("213")}}, false},
      {"minimum above, latest newer", true,
       {200, R"({"minimum":{"version":"2.0"},"latest":{"version":"3.0"}})"}, true, gate::UpdateRequired{v3}, false},
      {"account without state", true, {200, R"({"account":{}})"}, false, gate::Studio{}, false},
      {"404 counts as an answer", true, {404, ""}, true, gate::Studio{}, false},
      {"500", true, {500, ""}, false, gate::Studio{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn) storeLogin(clock.wallNow());
    else keychainWrite(std::nullopt, QStringLiteral("account.token"));
    auto center = make();
    service.setHello({c.reply});
    // A 500 or an account without a state fails the check-in, and the gate then stays where the
    // stored login puts it. None of these cases is offline, because the service did reply.
    EXPECT_EQ(finish(center->hello()), c.ok);
    EXPECT_EQ(center->gate(), c.gate) << describeGate(center->gate()).toStdString();
    EXPECT_EQ(center->offline(), c.offline);
  }
  // The deleted account's login is gone at once.
  storeLogin(clock.wallNow());
  auto center = make();
  service.setHello({{200, R"({"account":{"state":"deleted","message":"Gitti"}})"}});
  finish(center->hello());
  EXPECT_FALSE(center->token());
  EXPECT_FALSE(defaults->contains(QStringLiteral("account.user")));
  EXPECT_FALSE(keychainRead(QStringLiteral("account.token")));
}

TEST_F(AccountCenterTest, OfflineGraceLastsThirtyDaysFromTheLastConfirmation) {
  struct Case {
    const char* name;
    std::optional<qint64> ageDays;  // negative: dated ahead of the clock
    AccountGate gate;
  };
  // A login without a saved date is let in, but one dated ahead of the clock gets no grace. The
  // age of -3 becomes addDays(3).
  const QList<Case> cases = {
      {"29 days", 29, gate::Studio{}},
      {"31 days", 31, gate::Unreachable{}},
      {"missing", std::nullopt, gate::Studio{}},
      {"in the future", -3, gate::Unreachable{}},
  };
  AccountSettings s = settings();
  s.base = closedPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeLogin(clock.wallNow());
    if (c.ageDays) (void)defaults->set(QStringLiteral("account.verified"), clock.wallNow().addDays(-*c.ageDays).toString(Qt::ISODate));
    else defaults->remove(QStringLiteral("account.verified"));
    auto center = make(s);
    EXPECT_FALSE(finish(center->hello()));
    EXPECT_TRUE(center->offline());
    EXPECT_EQ(center->gate(), c.gate);
  }
  // A token without a readable user is signed out: unreachable while offline.
  (void)defaults->set(QStringLiteral("account.user"), QJsonObject{{"id", "u1"}});
  auto center = make(s);
  finish(center->hello());
  EXPECT_EQ(center->gate(), AccountGate(gate::Unreachable{}));
}

TEST_F(AccountCenterTest, GateRaisedWhileLiveWaitsForTheEndOfTheStream) {
  storeLogin(clock.wallNow());
  auto center = make();
  live = true;
  LogCapture log;
  service.setHello({{200, R"({"account":{"state":"suspended","message":"Dur"}})"}});
  finish(center->hello());
  // The second check-in finds the same gate already waiting, so it is not logged again.
  finish(center->hello());
  const AccountGate suspended = gate::Suspended{QStringLiteral("Dur"), std::nullopt};
  EXPECT_EQ(center->deferred(), suspended);
  EXPECT_FALSE(center->block());
  EXPECT_EQ(log.count(QStringLiteral("engel yayın bitince gösterilecek")), 1);
  EXPECT_EQ(center->gate(), AccountGate(gate::Studio{}));

  clock.advance(5);
  // A look that still finds the stream running schedules the next one, so one timer is pending
  // again.
  EXPECT_TRUE(waitUntil([&] { return clock.pending() == 1; }));
  EXPECT_FALSE(center->block());
  // isLive reads this member at each call, so the change counts from the next look.
  live = false;
  clock.advance(5);
  ASSERT_TRUE(waitUntil([&] { return center->block().has_value(); }));
  EXPECT_EQ(center->block(), suspended);
  EXPECT_FALSE(center->deferred());

  // Lifting is never held back and drops a waiting gate.
  center->dismissGate();
  live = true;
  service.setHello({{200, R"({"minimum":{"version":"9.0"}})"}});
  finish(center->hello());
  EXPECT_TRUE(center->deferred());
  service.setHello({{200, "{}"}});
  finish(center->hello());
  EXPECT_FALSE(center->deferred());
  live = false;
  clock.advance(5);
  // With no gate left waiting, the look is not scheduled again.
  EXPECT_TRUE(waitUntil([&] { return clock.pending() == 0; }));
  EXPECT_FALSE(center->block());
}

TEST_F(AccountCenterTest, DismissingASuspensionSignsOutAndTellsTheService) {
  storeLogin(clock.wallNow());
  auto center = make();
  service.setHello({{200, R"({"account":{"state":"suspended"}})"}});
  finish(center->hello());
  center->dismissGate();
  EXPECT_FALSE(center->token());
  // The token is dropped at once while this request is still under way. It carries the token that
  // was just given up, so the service can tell which session ends.
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/device/signout") == 1; }));
  EXPECT_EQ(service.requests().last().header("Authorization"), "Bearer oturum-0");
  EXPECT_EQ(center->gate(), AccountGate(gate::SignIn{}));
  // Signing out without a token sends nothing.
  center->signOut();
  // This round trip gives a stray sign-out time to arrive before the count is read.
  finish(center->hello());
  EXPECT_EQ(service.count("/v1/device/signout"), 1);
}
