#include "sources/wifi/WiFiNetworks.h"
#include "sources/wifi/WiFiSendSheet.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pellavo;

namespace {

// The keychain stands in as a map for the whole process; each test uses its
// own network names so that they do not meet.
class WiFi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::setenv("PELLAVO_KEYCHAIN", "off", 1); }
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
  WiFiNetworks networks{defaults};
};


}  // namespace

TEST_F(WiFi, SavesOnePasswordPerNetworkAndPicksTheBestKnown) {
  networks.save("Ofis-1", "eski");
  networks.save("Ofis-1", "şifre ğüİ");  // replaced, UTF-8 kept
  networks.save("Ev-1", "evdeki");
  EXPECT_EQ(networks.password("Ofis-1"), QString("şifre ğüİ"));
  EXPECT_EQ(networks.last(), QString("Ev-1"));
  EXPECT_EQ(networks.saved().size(), 2u);
  EXPECT_EQ(defaults.stringList("wifi.networks"), QStringList({"Ofis-1", "Ev-1"}));
  // Nothing secret in the defaults.
  ASSERT_TRUE(defaults.flush());
  QFile file(defaults.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_TRUE(stored.contains("Ev-1"));
  EXPECT_FALSE(stored.contains("evdeki"));

  struct Case {
    std::optional<QString> current;
    QString expected;
  };
  const Case cases[] = {{QString("Ofis-1"), "Ofis-1"},   // the current network wins over the last one
                        {QString("Kafe-1"), "Ev-1"},     // current without a password: the last saved
                        {std::nullopt, "Ev-1"}};
  for (const Case& c : cases) EXPECT_EQ(networks.bestKnown(c.current)->first, c.expected);
  (void)defaults.set("wifi.last", "Silinmiş-1");
  EXPECT_EQ(networks.bestKnown(std::nullopt)->first, "Ofis-1");  // then the first saved
}

TEST_F(WiFi, NoNetworkManagerMeansNoName) {
  // Without NetworkManager on the bus nothing is asked, so nothing waits for a bus time-out.
  QDBusConnection bus = QDBusConnection::systemBus();
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered("org.freedesktop.NetworkManager"))
    GTEST_SKIP() << "NetworkManager runs here";
  EXPECT_FALSE(currentWiFiName());
}

TEST_F(WiFi, SheetPrefillsFromTheLastNetworkAndFillsSavedPasswords) {
  networks.save("Stüdyo-2", "gizli");
  networks.save("Ev-2", "evde");
  (void)defaults.set("wifi.last", "Stüdyo-2");
  std::optional<std::pair<QString, QString>> sent;
  WiFiSendSheet sheet("GoPro", [&](const QString& n, const QString& p) { sent = {n, p}; }, std::nullopt, networks,
                      [] { return std::nullopt; });
  EXPECT_EQ(sheet.ssidField()->text(), "Stüdyo-2");
  EXPECT_EQ(sheet.passwordField()->text(), "gizli");
  EXPECT_EQ(sheet.focusTarget(), sheet.passwordField());

  sheet.ssidField()->setText("Ev-2");
  EXPECT_EQ(sheet.passwordField()->text(), "evde");
  sheet.passwordField()->setText(" yazılan ");
  sheet.ssidField()->setText("  Yeni-2 \n");  // no saved password: the typed one stays
  EXPECT_EQ(sheet.passwordField()->text(), " yazılan ");

  sheet.eyeButton()->click();
  EXPECT_EQ(sheet.passwordField()->echoMode(), QLineEdit::Normal);
  sheet.eyeButton()->click();
  EXPECT_EQ(sheet.passwordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(sheet.passwordField()->text(), " yazılan ");

  sheet.sendButton()->click();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->first, "Yeni-2");       // trimmed
  EXPECT_EQ(sent->second, " yazılan ");   // exactly as typed
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(WiFi, SheetWithNothingKnownWaitsForAName) {
  int sends = 0;
  WiFiSendSheet sheet("Insta360 GO", [&](const QString&, const QString&) { ++sends; }, std::nullopt, networks,
                      [] { return std::nullopt; });
  EXPECT_TRUE(sheet.ssidField()->text().isEmpty());
  EXPECT_EQ(sheet.focusTarget(), sheet.ssidField());
  EXPECT_FALSE(sheet.sendButton()->isEnabled());
  sheet.ssidField()->setText("   ");
  sheet.sendNow();
  EXPECT_EQ(sends, 0);
  EXPECT_FALSE(sheet.sendButton()->isEnabled());

  // The find fails: the note shows and the button comes back.
  sheet.findButton()->click();
  EXPECT_FALSE(sheet.findButton()->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.findButton()->isEnabled(); }, pellavo::test::kTestLimitMs));
  EXPECT_EQ(sheet.note()->text(),
            localized("Ağ adı okunamadı: NetworkManager yanıt vermedi ya da bilgisayar Wi-Fi'ye bağlı değil. Adı elle yaz."));
  EXPECT_EQ(sheet.findButton()->text(), localized("Bu bilgisayarın ağı"));
}

TEST_F(WiFi, SheetFindFillsTheNameAndItsPasswordAndPresetSkipsThePrefill) {
  networks.save("Çatı-3", "kiremit");
  (void)defaults.set("wifi.last", "Çatı-3");
  WiFiSendSheet preset("Sony", {}, std::pair<QString, QString>{"Verilen", "parola"}, networks,
                       [] { return QString("Çatı-3"); });
  EXPECT_EQ(preset.ssidField()->text(), "Verilen");
  EXPECT_EQ(preset.passwordField()->text(), "parola");

  bool current = false;
  WiFiSendSheet sheet("Sony", {}, std::nullopt, networks, [&]() -> std::optional<QString> {
    if (!current) return std::nullopt;
    return QString("Çatı-3");
  });
  sheet.ssidField()->setText("Başka");
  current = true;
  sheet.findButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.findButton()->isEnabled(); }, pellavo::test::kTestLimitMs));
  EXPECT_EQ(sheet.ssidField()->text(), "Çatı-3");
  EXPECT_EQ(sheet.passwordField()->text(), "kiremit");
  EXPECT_TRUE(sheet.note()->isHidden());
  EXPECT_EQ(sheet.focusTarget(), sheet.passwordField());

  // A picture of the sheet for a person to look at.
  sheet.ssidField()->setText("");
  sheet.findButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.findButton()->isEnabled(); }, pellavo::test::kTestLimitMs));
  current = false;
  sheet.findButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.findButton()->isEnabled(); }, pellavo::test::kTestLimitMs));
  sheet.adjustSize();
  const QString folder = QDir::temp().filePath("pellavo-snapshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(sheet.grab().save(folder + "/wifi-send-sheet.png"));
}
