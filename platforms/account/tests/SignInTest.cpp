/*
 * Drives an AccountCenter through browser sign-in against the fixture's service, clock, keychain
 * and defaults. A test calls startSignIn, waits for the Waiting phase, then passes a callback
 * address to handleAuthURL and checks the phase, the problem text and what was stored. The wait
 * has to come first: a callback that arrives while the start request still runs counts as foreign.
 * Replies arrive asynchronously, so checks on their effects sit behind waitUntil, while the
 * polling test also moves the clock by hand.
 */
#include "platforms/account/tests/AccountFixture.h"

#include "test/support/LogCapture.h"

#include <QUrlQuery>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class SignInTest : public AccountFixture {
 protected:
  QUrl callback(const QString& request, const QString& code) {
    QUrl url(QStringLiteral("pellavo://auth"));
    url.setQuery(QUrlQuery{{QStringLiteral("request"), request}, {QStringLiteral("code"), code}});
    return url;
  }
  bool waiting(const AccountCenter& c) { return std::holds_alternative<phase::Waiting>(c.phase()); }
  bool signedOut(const AccountCenter& c) { return std::holds_alternative<phase::SignedOut>(c.phase()); }
};

}  // namespace

TEST_F(SignInTest, BrowserSignInEndToEnd) {
  auto center = make();
  int activated = 0;
  AccountSettings s = settings();
  s.activateApp = [&] { ++activated; };
  center = make(s);
  center->startSignIn(false);
  EXPECT_TRUE(std::holds_alternative<phase::Starting>(center->phase()));
  // Starting is set before startSignIn returns, Waiting once the service has answered. The request
  // id used for the callback below is read after that.
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first(), QUrl(service.signInPage));
  const auto start = service.requests().last();
  EXPECT_EQ(start.path, "/v1/app/signin/start");
  EXPECT_FALSE(start.hasHeader("Authorization"));

  // The callback itself brings the app forward and enters Finishing, so both are checked without a
  // wait. The user and the token follow when the exchange is answered.
  center->handleAuthURL(callback(service.lastRequest(), service.issuedCode));
  EXPECT_EQ(activated, 1);
  EXPECT_TRUE(std::holds_alternative<phase::Finishing>(center->phase()));
  ASSERT_TRUE(waitUntil([&] { return center->signedInUser().has_value(); }));
  EXPECT_EQ(center->signedInUser()->name, QStringLiteral("Deniz"));
  EXPECT_EQ(keychainRead(QStringLiteral("account.token")), QStringLiteral("oturum-1"));
  EXPECT_EQ(defaults->string(QStringLiteral("account.verified")), clock.wallNow().toString(Qt::ISODateWithMs));
  // The new login checks in at once, with its token.
  ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/hello") == 1; }));
  // last() is the hello request because the wait above saw its count reach 1; without that wait it
  // could still be a sign-in request.
  EXPECT_EQ(service.requests().last().header("Authorization"), "Bearer oturum-1");
  EXPECT_EQ(center->gate(), AccountGate(gate::Studio{}));

  // The second callback for the same request is foreign; signed in, it only logs.
  LogCapture log;
  center->handleAuthURL(callback(service.lastRequest(), service.issuedCode));
  EXPECT_TRUE(log.contains(QStringLiteral("beklenmeyen giriş adresi")));
  EXPECT_FALSE(center->problem());
}

TEST_F(SignInTest, RefusalExpiryAndForeignCallbacksEndTheWait) {
  struct Case {
    const char* name;
    QString status;
    double expiresIn;
    QString problem;
  };
  // Two cases end through the service's answer, the third through time: its status stays pending
  // while the code lives 3 s, and the clock steps of 2 s pass that on the second step, at 4 s.
  const QList<Case> cases = {
      {"denied", QStringLiteral("denied"), 600, QStringLiteral("Giriş tarayıcıda iptal edildi.")},
      {"expired", QStringLiteral("expired"), 600, QStringLiteral("Giriş isteğinin süresi doldu. Yeniden dene.")},
      {"deadline", QStringLiteral("pending"), 3, QStringLiteral("Giriş isteğinin süresi doldu. Yeniden dene.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.pollStatus = c.status;
    service.expiresIn = c.expiresIn;
    service.interval = 0.5;  // below the floor of 2 s
    auto center = make();
    center->startSignIn(false);
    ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
    ASSERT_TRUE(waitUntil([&] { return clock.nextDelay().has_value(); }));
    EXPECT_DOUBLE_EQ(*clock.nextDelay(), 2.0);
    // The service outlives the loop's cases, so its counts add up and each case needs its own
    // starting count. With 5 polls before, round 0 waits for a 6th and round 1 for a 7th.
    const int polls = service.count("/v1/app/signin/status");
    // Each poll is waited for before the clock moves on, until the code expires.
    for (int i = 0; !signedOut(*center); ++i) {
      // The next poll must already be waiting on the clock before it moves; an advance made too
      // early would not set it off.
      ASSERT_TRUE(waitUntil([&] { return clock.pending() == 1 || signedOut(*center); }));
      clock.advance(2);
      // The round that ends the wait may send no poll at all, so being signed out also ends this
      // wait.
      ASSERT_TRUE(waitUntil([&] { return service.count("/v1/app/signin/status") > polls + i || signedOut(*center); }));
    }
    ASSERT_TRUE(waitUntil([&] { return signedOut(*center); }));
    EXPECT_EQ(center->problem(), c.problem);
    // A late callback for the dropped request is foreign.
    center->handleAuthURL(callback(service.lastRequest(), service.issuedCode));
    // The foreign-callback message takes the place of the one that ended the wait.
    EXPECT_EQ(center->problem(), QStringLiteral("Bu giriş başka bir pencereden başlatılmış. Burada yeniden \"Giriş Yap\" de."));
    EXPECT_TRUE(signedOut(*center));
  }
}

TEST_F(SignInTest, CallbacksThatDoNotCount) {
  auto center = make();
  center->startSignIn(true);
  // Nothing is pending while the start request runs: foreign.
  center->handleAuthURL(callback(QStringLiteral("istek-1"), QStringLiteral("kod-1")));
  // The foreign callback reports a problem but does not stop the start request, which still
  // reaches Waiting below.
  EXPECT_TRUE(center->problem());
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  EXPECT_TRUE(waiting(*center));
  // Another host, or the right request without a code: ignored without a word.
  center->cancelSignIn();
  center->startSignIn(false);
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  EXPECT_FALSE(center->problem());
  QUrl other = callback(service.lastRequest(), service.issuedCode);
  // Request and code are both right here, so the host alone is what makes the address ignored.
  other.setHost(QStringLiteral("review"));
  center->handleAuthURL(other);
  center->handleAuthURL(QUrl(QStringLiteral("pellavo://auth?request=") + service.lastRequest()));
  EXPECT_TRUE(waiting(*center));
  EXPECT_FALSE(center->problem());
}

TEST_F(SignInTest, InsecureSignInPageIsNeverOpened) {
  service.signInPage = QStringLiteral("http://pellavo.example/giris");
  auto center = make();
  center->startSignIn(false);
  ASSERT_TRUE(waitUntil([&] { return signedOut(*center); }));
  // The http page is refused before the browser opener is called, and the user sees the general
  // connection message.
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(center->problem(), QStringLiteral("Sunucuya ulaşılamadı. İnternetini kontrol edip yeniden dene."));
}

TEST_F(SignInTest, WrongCodeAndCancelledExchangeLeaveTheOldSessionAlone) {
  auto center = make();
  center->startSignIn(false);
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  center->handleAuthURL(callback(service.lastRequest(), QStringLiteral("sahte")));
  ASSERT_TRUE(waitUntil([&] { return signedOut(*center); }));
  EXPECT_EQ(center->problem(), QStringLiteral("Kod geçersiz"));
  EXPECT_FALSE(center->token());

  center->startSignIn(false);
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  center->handleAuthURL(callback(service.lastRequest(), service.issuedCode));
  // The exchange is already under way. The phase falls back to SignedOut at once, while the
  // problem text comes later.
  center->cancelSignIn();
  EXPECT_TRUE(signedOut(*center));
  // Waiting for this text lets the cancelled exchange finish first, so the token checks after it
  // show that a late reply stored nothing.
  ASSERT_TRUE(waitUntil([&] { return center->problem() == QStringLiteral("Giriş tamamlanamadı. Yeniden dene."); }));
  EXPECT_FALSE(center->token());
  EXPECT_FALSE(keychainRead(QStringLiteral("account.token")));
}

TEST_F(SignInTest, ATestServerKeepsTheSignInInMemoryAndLeavesTheRealOneAlone) {
  // The user's real login, as the built-in service left it.
  storeLogin(clock.wallNow());
  AccountSettings s = settings();
  s.keptBase.reset();  // the stand-in is not the built-in service
  auto center = make(s);
  EXPECT_TRUE(center->transient());
  EXPECT_FALSE(center->token()) << "the real token is not read for a test server";
  center->startSignIn(false);
  ASSERT_TRUE(waitUntil([&] { return waiting(*center); }));
  center->handleAuthURL(callback(service.lastRequest(), service.issuedCode));
  ASSERT_TRUE(waitUntil([&] { return center->signedInUser().has_value(); }));
  // The new token oturum-1 lives in the centre, while the keychain below still holds oturum-0.
  EXPECT_EQ(center->token(), QStringLiteral("oturum-1"));
  EXPECT_EQ(keychainRead(QStringLiteral("account.token")), QStringLiteral("oturum-0"));
  EXPECT_EQ(defaults->object(QStringLiteral("account.user"))->value("id").toString(), QStringLiteral("u1"));
  // Read before signOut, to show that signing out of the test server leaves the stored
  // verification time as it was.
  const auto verified = defaults->string(QStringLiteral("account.verified"));
  center->signOut();
  EXPECT_FALSE(center->token());
  EXPECT_EQ(keychainRead(QStringLiteral("account.token")), QStringLiteral("oturum-0"));
  EXPECT_TRUE(defaults->contains(QStringLiteral("account.user")));
  EXPECT_EQ(defaults->string(QStringLiteral("account.verified")), verified);

  // The built-in service (and one the settings name as kept) is not transient.
  EXPECT_FALSE(make()->transient());
  AccountSettings builtIn = settings();
  // With keptBase cleared, the base address alone must be recognised as the built-in service,
  // trailing slash included.
  builtIn.base = QUrl(QStringLiteral("https://api.pellavo.app/"));
  builtIn.keptBase.reset();
  EXPECT_FALSE(make(builtIn)->transient());
}
