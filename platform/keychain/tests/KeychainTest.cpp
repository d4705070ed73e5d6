#include "platform/keychain/Keychain.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "platform/keychain/tests/KeyringSession.h"
#include "test/support/ChildRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

using namespace pellavo;
using pellavo::testing::KeyringSession;

namespace {

const QString kKey = QStringLiteral("test.token");

// Counts occurrences of the tag rather than lines, so the tests rely on a message carrying it
// once.
int keychainLogLines(const test::ChildRun& run) { return static_cast<int>(run.output.count("[anahtarlık]")); }

// The variable named here must be the one isChild() looks at, or the child's tests skip themselves
// instead of checking anything.
test::ChildRun runChild(const char* filter, QProcessEnvironment env) {
  return test::runTestsInChild(filter, std::move(env), QStringLiteral("PELLAVO_KEYCHAIN_CHILD"));
}

// Starts from the full environment so that the child still finds its programs and libraries; the
// insert replaces an inherited "off".
QProcessEnvironment keychainOn() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("on"));
  return env;
}

bool isChild() { return !qEnvironmentVariableIsEmpty("PELLAVO_KEYCHAIN_CHILD"); }

}  // namespace

// ---- Parts that run inside a child process ----

// Writes, overwrites and reads back, also from other threads; leaves kKey set
// to PELLAVO_KEYCHAIN_EXPECT for the next process.
TEST(KeychainChild, WriteAndOverwrite) {
  // In an ordinary run of the whole suite nobody has prepared the environment, so the test steps
  // aside instead of failing.
  if (!isChild()) GTEST_SKIP() << "only as a child process";
  // With the keychain off the rest would pass from memory and prove nothing about the real path.
  ASSERT_FALSE(keychainIsOff());
  // Differs from the expected value, so the second write has to replace an entry that already
  // exists.
  keychainWrite(QStringLiteral("ilk sır"), kKey);
  EXPECT_EQ(keychainRead(kKey), QStringLiteral("ilk sır"));
  const QString expected = qEnvironmentVariable("PELLAVO_KEYCHAIN_EXPECT");
  keychainWrite(expected, kKey);
  EXPECT_EQ(keychainRead(kKey), expected);

  // The two writes may overlap, but they use different keys, so the outcome does not depend on
  // which thread runs first.
  std::thread a([] { keychainWrite(QStringLiteral("A-değeri"), QStringLiteral("a.token")); });
  std::thread b([] { keychainWrite(QStringLiteral("B-değeri"), QStringLiteral("b.token")); });
  a.join();
  b.join();
  std::optional<QString> fromThread;
  // The value is compared after join(), so the thread has finished writing to it by then.
  std::thread c([&] { fromThread = keychainRead(QStringLiteral("a.token")); });
  c.join();
  EXPECT_EQ(fromThread, QStringLiteral("A-değeri"));
  EXPECT_EQ(keychainRead(QStringLiteral("b.token")), QStringLiteral("B-değeri"));
  // Both ways of deleting are covered: no value at all, and a null string.
  keychainWrite(std::nullopt, QStringLiteral("a.token"));
  keychainWrite(QString(), QStringLiteral("b.token"));
  EXPECT_EQ(keychainRead(QStringLiteral("a.token")), std::nullopt);
  EXPECT_EQ(keychainRead(QStringLiteral("b.token")), std::nullopt);
  // A secret that is not there is an answer, not a failure: callers replace it.
  const auto missing = keychainLookup(QStringLiteral("a.token"));
  // Has to stop the test here, as the next line dereferences the result.
  ASSERT_TRUE(missing.ok()) << missing.failure().detail.toStdString();
  EXPECT_EQ(*missing, std::nullopt);
  // valueOr turns a failed lookup into "nothing", which then fails the comparison too. It also
  // shows that deleting the other keys left this one alone.
  EXPECT_EQ(keychainLookup(kKey).valueOr(std::nullopt), expected);
}

// Reads kKey, expecting PELLAVO_KEYCHAIN_EXPECT (none when unset); with
// PELLAVO_KEYCHAIN_DELETE it then deletes it.
TEST(KeychainChild, ReadAndMaybeDelete) {
  if (!isChild()) GTEST_SKIP() << "only as a child process";
  std::optional<QString> expected;
  // Tests for "set" rather than "not empty": a variable set to an empty text still expects a
  // value, an unset one expects none.
  if (qEnvironmentVariableIsSet("PELLAVO_KEYCHAIN_EXPECT")) expected = qEnvironmentVariable("PELLAVO_KEYCHAIN_EXPECT");
  EXPECT_EQ(keychainRead(kKey), expected);
  if (qEnvironmentVariableIsSet("PELLAVO_KEYCHAIN_DELETE")) {
    keychainWrite(QString(), kKey);
    EXPECT_EQ(keychainRead(kKey), std::nullopt);
    keychainWrite(std::nullopt, kKey);  // deleting what is gone is fine
    EXPECT_EQ(keychainRead(kKey), std::nullopt);
  }
}

// ---- Tests ----

TEST(Keychain, OffKeepsSecretsInThisProcessOnly) {
  // Checked before the first write, as with the keychain on these secrets could land in the
  // keyring of whoever runs the tests.
  ASSERT_TRUE(keychainIsOff());  // the test main sets PELLAVO_KEYCHAIN=off
  keychainWrite(QStringLiteral("sır"), kKey);
  EXPECT_EQ(keychainRead(kKey), QStringLiteral("sır"));
  keychainWrite(QStringLiteral("yeni sır"), kKey);
  EXPECT_EQ(keychainRead(kKey), QStringLiteral("yeni sır"));
  keychainWrite(QString(), kKey);
  EXPECT_EQ(keychainRead(kKey), std::nullopt);
  // Writes again so that the second way of deleting has something to remove.
  keychainWrite(QStringLiteral("geri"), kKey);
  keychainWrite(std::nullopt, kKey);
  EXPECT_EQ(keychainRead(kKey), std::nullopt);
  EXPECT_EQ(keychainRead(QStringLiteral("hiç.yazılmadı")), std::nullopt);
  const auto missing = keychainLookup(QStringLiteral("hiç.yazılmadı"));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, std::nullopt);

  // Stays in this process while the child runs. The child gets no PELLAVO_KEYCHAIN_EXPECT and
  // therefore expects to find nothing under the same key.
  keychainWrite(QStringLiteral("kalır mı"), kKey);
  // A new process starts empty, and with the keychain off it never looks for a
  // Secret Service (which would say so in the log).
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
  // No bus answers at this address, so an attempt to reach one would fail and show up in the line
  // count below.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
  const test::ChildRun run = runChild("KeychainChild.ReadAndMaybeDelete", env);
  EXPECT_EQ(run.exitCode, 0) << run.output.constData();
  EXPECT_EQ(keychainLogLines(run), 0) << run.output.constData();
  EXPECT_EQ(keychainRead(kKey), QStringLiteral("kalır mı"));
}

TEST(Keychain, WithoutSecretServiceSecretsLiveForTheRun) {
  // No bus at all, and a bus on which nobody offers the Secret Service.
  QTemporaryDir nowhere;
  KeyringSession busOnly;
  QString why;
  const bool haveBus = busOnly.start(&why, false);
  // The case without a bus comes first, so it is still checked on machines that lack dbus-daemon;
  // the skip happens in the second round.
  for (const bool useBus : {false, true}) {
    if (useBus && !haveBus) GTEST_SKIP() << "the bus case needs dbus-daemon: " << why.toStdString();
    QProcessEnvironment env = keychainOn();
    if (useBus) {
      busOnly.applyTo(env);
    } else {
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + nowhere.filePath("bus"));
    }
    env.insert(QStringLiteral("PELLAVO_KEYCHAIN_EXPECT"), QStringLiteral("bellekte sır"));
    const test::ChildRun run = runChild("KeychainChild.WriteAndOverwrite", env);
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    // The child makes many keychain calls, yet the missing service is reported once for the whole
    // run.
    EXPECT_EQ(keychainLogLines(run), 1) << run.output.constData();
    EXPECT_FALSE(run.output.contains("sır")) << "a secret reached the log";
    EXPECT_FALSE(run.output.contains("değeri")) << "a secret reached the log";
  }
}

TEST(Keychain, SecretServiceRoundTrip) {
  // Must outlive all three children, since the keyring they share ends with it.
  KeyringSession session;
  QString why;
  if (!session.start(&why)) GTEST_SKIP() << "no gnome-keyring session here: " << why.toStdString();
  QProcessEnvironment env = keychainOn();
  session.applyTo(env);
  // Letters outside ASCII show that the text encoding survives the trip through the keyring.
  const QString secret = QStringLiteral("yenilenen jeton ğüşiöç ✓");

  QProcessEnvironment first = env;
  first.insert(QStringLiteral("PELLAVO_KEYCHAIN_EXPECT"), secret);
  const test::ChildRun write = runChild("KeychainChild.WriteAndOverwrite", first);
  // The later steps need the stored secret, so a failure ends the test here.
  ASSERT_EQ(write.exitCode, 0) << write.output.constData();
  EXPECT_EQ(keychainLogLines(write), 0) << write.output.constData();

  // Another process finds the overwritten secret in the keyring, then deletes it.
  QProcessEnvironment second = first;
  second.insert(QStringLiteral("PELLAVO_KEYCHAIN_DELETE"), QStringLiteral("1"));
  const test::ChildRun readBack = runChild("KeychainChild.ReadAndMaybeDelete", second);
  EXPECT_EQ(readBack.exitCode, 0) << readBack.output.constData();
  EXPECT_EQ(keychainLogLines(readBack), 0) << readBack.output.constData();

  // The plain environment names no expected value, so this third process passes if the deletion
  // outlasted the process that made it.
  const test::ChildRun gone = runChild("KeychainChild.ReadAndMaybeDelete", env);
  EXPECT_EQ(gone.exitCode, 0) << gone.output.constData();
}

// A key committed just before quitting still reaches the keychain, even one
// that answers slowly.
TEST(Keychain, QuittingWaitsForAWriteStillUnderWay) {
  if (isChild()) GTEST_SKIP() << "not in a child process";
  pellavo::testing::KeychainStandIn standIn;
  standIn.setStoreDelay(std::chrono::milliseconds(300));
  const QString key = QStringLiteral("test.quit");
  keychainStoreInBackground(QStringLiteral("anahtar"), key, {});
  // Quits on the first pass of the event loop, far sooner than the 300 ms the store takes. It goes
  // through a timer because quit() has no effect before exec() runs.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  // Read directly after exec() returns, so the value is there only if quitting waited for the
  // write.
  EXPECT_EQ(standIn.stored(key), QStringLiteral("anahtar"));
}
