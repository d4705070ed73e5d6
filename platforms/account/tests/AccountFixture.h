#pragma once
// What the account tests share: the stand-in service, a fake clock, private
// defaults and a machine of fixed identity.

#include "platforms/account/AccountCenter.h"
#include "platforms/account/BrowserOpener.h"
#include "platforms/account/testing/MakerStandIn.h"
#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"
#include "test/support/FinishTask.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace pellavo::test {

class AccountFixture : public ::testing::Test {
 protected:
  AccountFixture() {
    writeFile(QStringLiteral("machine-id"), "0123456789abcdef0123456789abcdef\n");
    QDir(dir.path()).mkpath(QStringLiteral("dmi"));
    writeFile(QStringLiteral("dmi/product_name"), "Yazı Kutusu 14\n");
    writeFile(QStringLiteral("dmi/sys_vendor"), "Deneme\n");
    writeFile(QStringLiteral("cpuinfo"), "processor\t: 0\nmodel name\t: Test CPU @ 3.00GHz\n");
    defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
    keychainWrite(std::nullopt, QStringLiteral("account.token"));
    installBrowserOpener([this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
  ~AccountFixture() override { installBrowserOpener({}); }

  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  AccountSettings settings() {
    AccountSettings s;
    s.base = service.base();
    // These tests follow the sign-in onto disk; the stand-in stands for the real service.
    s.keptBase = service.base();
    s.website = QUrl(QStringLiteral("https://pellavo.example"));
    s.appVersion = QStringLiteral("1.4.0");
    s.appBuild = QStringLiteral("212");
    s.language = QStringLiteral("tr");
    s.machineIdPath = dir.filePath(QStringLiteral("machine-id"));
    s.dmiFolder = dir.filePath(QStringLiteral("dmi"));
    s.cpuInfoPath = dir.filePath(QStringLiteral("cpuinfo"));
    s.clock = &clock;
    s.defaults = defaults.get();
    s.background = false;
    s.watchers = false;
    s.isLive = [this] { return live; };
    return s;
  }

  // A test that moves the base keeps following the sign-in onto disk, unless
  // it cleared keptBase to see the transient form.
  std::unique_ptr<AccountCenter> make(AccountSettings s) {
    if (s.keptBase) s.keptBase = s.base;
    return std::make_unique<AccountCenter>(std::move(s));
  }
  std::unique_ptr<AccountCenter> make() { return make(settings()); }

  // A stored login as a previous run left it.
  void storeLogin(const QDateTime& verified) {
    keychainWrite(QStringLiteral("oturum-0"), QStringLiteral("account.token"));
    (void)defaults->set(QStringLiteral("account.user"),
                        QJsonObject{{"id", "u1"}, {"email", "deniz@example.com"}, {"name", "Deniz"}});
    (void)defaults->set(QStringLiteral("account.verified"), verified.toString(Qt::ISODateWithMs));
  }

  QTemporaryDir dir;
  pellavo::testing::MakerStandIn service;
  FakeAccountClock clock;
  std::unique_ptr<Defaults> defaults;
  QList<QUrl> opened;
  bool live = false;
};

}  // namespace pellavo::test
