#pragma once
// What the updater tests share: a signing key pair of their own, release
// archives built in the test, an install root in the user-owned layout, a
// stand-in for the account service, and a centre wired to all of them.

#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdateOffers.h"
#include "support/Defaults.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <vector>

namespace pellavo::updater::test {

inline const QString kAppId = QStringLiteral("io.pellavo.Pellavo");

class TestKey {
 public:
  TestKey();
  ~TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  QString publicBase64() const;
  QByteArray signBase64(const QByteArray& message) const;

 private:
  void* key_;
};

struct ArchiveEntry {
  enum class Type { file, folder, symlink, fifo, hardlink };
  QByteArray path;
  Type type = Type::file;
  QByteArray content{};  // a file's bytes, or a link's target
  int mode = 0644;
};
QByteArray makeArchive(const std::vector<ArchiveEntry>& entries);

// A release archive: manifest, bin/pellavo (a shell script running `script`) and one share file.
QByteArray releaseArchive(const QString& version, const QString& build, const QString& app = kAppId,
                          const QByteArray& script = "exit 0\n");

QString sha256Hex(const QByteArray& bytes);

// <dir>/root/releases/0.1.0-5/bin/pellavo with <dir>/root/current pointing at it.
struct InstallRoot {
  InstallRoot();
  QTemporaryDir dir;
  QString root;
  QString executable;
};

class FakeOffers : public UpdateOffers {
 public:
  std::optional<Release> latestRelease;
  std::optional<UpdateGate> blockGate, deferredGate;
  std::optional<Release> latest() const override { return latestRelease; }
  std::optional<UpdateGate> block() const override { return blockGate; }
  std::optional<UpdateGate> deferred() const override { return deferredGate; }
  QUrl websiteUrl() const override { return QUrl(QStringLiteral("https://pellavo.example/")); }
  void touch() { emit changed(); }
};

// A centre on private folders, running as version 0.1.0 build 5.
struct CenterRig {
  explicit CenterRig(QString executable = {});
  UpdateCenter::Environment environment() const;
  std::unique_ptr<UpdateCenter> make();

  QTemporaryDir dir;
  QString executable;
  std::unique_ptr<Defaults> defaults;
  FakeOffers offers;
  bool liveNow = false;
  int quits = 0;
  std::vector<QUrl> opened;
  std::vector<QString> shown;
  int transferTimeoutMs = 5'000;
  int64_t downloadLimit = int64_t{2} << 30;
};

Release release(const QString& version, const QString& build = {});

}  // namespace pellavo::updater::test
