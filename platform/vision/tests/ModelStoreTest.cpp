// The model store against a loopback HTTP stand-in that serves zip archives
// made here.

#include "test/support/OversizedServer.h"
#include "platform/vision/ModelStore.h"

#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <atomic>

namespace pellavo {
namespace {
using test::waitUntil;

// A file that does not open is reported, but the test goes on with empty bytes.
QByteArray tinyModel() {
  QFile f(QStringLiteral(PELLAVO_VISION_TEST_DATA "/tiny.onnx"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// For a link, `data` holds the target path; for a folder it is ignored.
struct Entry {
  QByteArray path, data;
  bool folder = false, link = false;
};

// Builds the archive in memory, within a fixed buffer of 1 MiB. Paths and link targets are written
// as given, which lets a test make entries that the store must refuse.
QByteArray zip(const std::vector<Entry>& entries) {
  QByteArray out(1 << 20, '\0');
  size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.constData());
    if (e.link) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.data.constData());
      archive_entry_set_perm(entry, 0777);
    } else {
      archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : AE_IFREG);
      archive_entry_set_perm(entry, e.folder ? 0755 : 0644);
      archive_entry_set_size(entry, e.folder ? 0 : e.data.size());
    }
    archive_write_header(a, entry);
    // Folders and links have no body; a file's body must follow its header and match the size set
    // there.
    if (!e.folder && !e.link) archive_write_data(a, e.data.constData(), size_t(e.data.size()));
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory, so `used` is complete only afterwards. The buffer
  // is then cut to that length, since the leftover zeros would otherwise be served and hashed too.
  archive_write_close(a);
  archive_write_free(a);
  out.truncate(qsizetype(used));
  return out;
}

// Gives 64 lower-case digits, the form a record's digest must have.
QString hexOf(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Serves one body for every GET, or a status without one; counts requests.
class StandIn : public QObject {
 public:
  StandIn() {
    // Port 0 lets the system pick a free port, so tests can run side by side. The handlers run on
    // the thread that made this object, and only while its event loop turns.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (!s->readAll().contains("\r\n\r\n")) return;
          ++requests;
          // The requested path is not looked at. Any status but 200 is sent with length 0 and no
          // body.
          QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                            QByteArray::number(status == 200 ? body.size() : 0) + "\r\nConnection: close\r\n\r\n";
          s->write(head + (status == 200 ? body : QByteArray()));
          // Disconnecting waits until the written bytes are sent; the socket then deletes itself
          // through the connection below.
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1/models/").arg(server_.serverPort()); }
  QByteArray body;
  int status = 200;
  std::atomic<int> requests{0};

 private:
  QTcpServer server_;
};

// Members are destroyed in reverse order, so the store goes before the clock, the server and the
// folder that it uses. Keep `store` declared after them.
struct Fixture {
  QTemporaryDir dir;
  StandIn server;
  // A clock that moves only when a test moves it, so the failure pause is tested without waiting.
  double now = 1000;
  std::unique_ptr<ModelStore> store;
  ModelRecord record;

  Fixture() {
    ModelStore::Options o;
    o.base = server.base();
    o.bundleFolder = dir.filePath(QStringLiteral("bundle"));
    o.installFolder = dir.filePath(QStringLiteral("Models"));
    o.tempFolder = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(o.tempFolder);
    o.now = [this] { return now; };
    store = std::make_unique<ModelStore>(o);
    // The default archive is a good one, with its model one folder down, so a plain fetch also
    // covers the search inside folders.
    serve(zip({{"m/", {}, true}, {"m/face.onnx", tinyModel()}}));
  }
  // Keeps the served bytes and the record in step; a test that wants a mismatch changes the record
  // afterwards. `file` is cut from the digest, so the digest is set first.
  void serve(const QByteArray& archive) {
    server.body = archive;
    record.name = QStringLiteral("FaceLandmarks");
    record.sha256 = hexOf(archive);
    record.file = record.sha256.left(16) + QStringLiteral("/facelandmarks.zip");
    record.bytes = archive.size();
  }
  // One call that starts a download, and its end.
  std::optional<QString> fetchOnce() {
    std::atomic<bool> ended{false};
    std::optional<QString> got;
    // Only a call that starts a download gets its callback, so no usable file may exist yet and no
    // failure pause may be running. The callback comes on the download's thread: `got` is written
    // before the atomic `ended`, which makes it visible to the waiting thread.
    EXPECT_FALSE(store->availableModel(record, [&](std::optional<QString> r) {
                        got = r;
                        ended = true;
                      }).has_value());
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    return got;
  }
  bool tempIsEmpty() const { return QDir(dir.filePath(QStringLiteral("tmp"))).isEmpty(); }
};

// The bundled file is found by the record's name alone; its content is not compared with the
// record's digest.
TEST(ModelStore, ABundledModelWinsAndIsNeverDownloaded) {
  Fixture f;
  QDir().mkpath(f.dir.filePath(QStringLiteral("bundle")));
  QFile bundled(f.dir.filePath(QStringLiteral("bundle/FaceLandmarks.onnx")));
  ASSERT_TRUE(bundled.open(QIODevice::WriteOnly));
  bundled.write(tinyModel());
  bundled.close();
  EXPECT_EQ(f.store->availableModel(f.record), bundled.fileName());
  EXPECT_EQ(f.store->inFlight(), 0);
  EXPECT_EQ(f.server.requests, 0);
}

TEST(ModelStore, DownloadsChecksAndInstallsOnceForTwoQuickCalls) {
  Fixture f;
  std::atomic<int> ends{0};
  std::optional<QString> installed;
  EXPECT_FALSE(f.store->availableModel(f.record, [&](std::optional<QString> r) {
                        installed = r;
                        ++ends;
                      }).has_value());
  // This call finds the first download still running: it starts none, and its callback is dropped,
  // which is why `ends` stays at 1 below.
  EXPECT_FALSE(f.store->availableModel(f.record, [&](std::optional<QString>) { ++ends; }).has_value());
  // Waits for both conditions, so the test does not depend on whether the callback or the drop of
  // the in-flight count comes first.
  ASSERT_TRUE(waitUntil([&] { return ends > 0 && f.store->inFlight() == 0; }));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(f.server.requests, 1);
  ASSERT_TRUE(installed.has_value());
  EXPECT_EQ(*installed, QDir(f.store->installedURL(f.record)).filePath(QStringLiteral("model.onnx")));
  EXPECT_TRUE(f.store->installedURL(f.record).endsWith(QStringLiteral("/FaceLandmarks-") + f.record.sha256.left(12) +
                                                        QStringLiteral(".model")));
  EXPECT_EQ(f.store->availableModel(f.record), installed);
  EXPECT_TRUE(f.tempIsEmpty());
}

// Past the 512 MiB an archive may have, announced and never sent: the
// download ends at once instead of waiting out its time-out.
TEST(ModelStore, AnArchiveAnnouncedPastTheLimitIsRefusedBeforeItIsRead) {
  Fixture f;
  // 600 MiB is 629145600 bytes against a limit of 536870912.
  pellavo::test::OversizedServer held(600LL * 1024 * 1024);
  ModelStore::Options o;
  o.base = held.url(QStringLiteral("/models/"));
  o.installFolder = f.dir.filePath(QStringLiteral("Models"));
  o.tempFolder = f.dir.filePath(QStringLiteral("tmp"));
  o.bundleFolder = f.dir.filePath(QStringLiteral("bundle"));
  // Replaces the fixture's store, so its own server is not asked here. `now` stays unset, which
  // means the media clock.
  f.store = std::make_unique<ModelStore>(o);
  EXPECT_FALSE(f.fetchOnce().has_value());
  EXPECT_EQ(held.requests(), 1);
  EXPECT_TRUE(f.tempIsEmpty());
}

TEST(ModelStore, AFailedDownloadBlocksTheNextForSixtySeconds) {
  Fixture f;
  f.server.status = 404;
  EXPECT_FALSE(f.fetchOnce().has_value());
  EXPECT_EQ(f.server.requests, 1);
  // The failure was noted at 1000. At 1060 the pause still holds, and at 1061 it is over, so
  // exactly 60 seconds counts as blocked.
  f.now += 60;
  EXPECT_FALSE(f.store->availableModel(f.record).has_value());
  EXPECT_EQ(f.store->inFlight(), 0);
  f.now += 1;
  f.server.status = 200;
  EXPECT_TRUE(f.fetchOnce().has_value());
  EXPECT_EQ(f.server.requests, 2);
}

TEST(ModelStore, BadArchivesInstallNothing) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool upperDigest = false;
    bool wrongDigest = false;
  };
  const std::vector<Case> cases = {
      {"digest differs in one character", {{"face.onnx", tinyModel()}}, false, true},
      {"digest in upper case", {{"face.onnx", tinyModel()}}, true},
      {"no model inside", {{"readme.txt", "hello"}}},
      {"an entry climbing out", {{"../x.onnx", tinyModel()}}},
      {"an absolute entry", {{"/tmp/pellavo-model-abs.onnx", tinyModel()}}},
      {"a link", {{"face.onnx", "/etc/passwd", false, true}}},
      {"not a model OpenCV reads", {{"face.onnx", "not a model"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case: in a shared one, the failure of one case would block the
    // download of the next for 60 seconds.
    Fixture f;
    f.serve(zip(c.entries));
    // The value is the same and only the letter case differs, so this shows that the digest is
    // compared as text.
    if (c.upperDigest) f.record.sha256 = f.record.sha256.toUpper();
    // Turns a 0 into 1 and any other digit into 0, so the digit is sure to change while the length
    // stays right.
    if (c.wrongDigest) f.record.sha256[5] = f.record.sha256[5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_FALSE(f.fetchOnce().has_value());
    EXPECT_FALSE(f.store->localURL(f.record).has_value());
    // The install folder may be missing or empty, but must hold nothing.
    EXPECT_FALSE(QDir(f.dir.filePath(QStringLiteral("Models"))).exists() &&
                 !QDir(f.dir.filePath(QStringLiteral("Models"))).isEmpty());
    EXPECT_TRUE(f.tempIsEmpty());
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("x.onnx"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/pellavo-model-abs.onnx")));
  }
}

TEST(ModelStore, ANewVersionRemovesTheOlderOnes) {
  Fixture f;
  const QString models = f.dir.filePath(QStringLiteral("Models"));
  for (const char* old : {"FaceLandmarks-aaaaaaaaaaaa.model", "FaceLandmarks-bbbbbbbbbbbb.model"})
    QDir().mkpath(QDir(models).filePath(QString::fromLatin1(old)));
  // Shares its hex part with an old version and differs only in name, so it shows that removal
  // goes by the model's name.
  QDir().mkpath(QDir(models).filePath(QStringLiteral("Other-aaaaaaaaaaaa.model")));
  ASSERT_TRUE(f.fetchOnce().has_value());
  QStringList left = QDir(models).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  // Sorted so that the comparison does not rest on the folder's listing order.
  left.sort();
  EXPECT_EQ(left, QStringList({QStringLiteral("FaceLandmarks-") + f.record.sha256.left(12) + QStringLiteral(".model"),
                               QStringLiteral("Other-aaaaaaaaaaaa.model")}));
}

TEST(ModelStore, InstalledOnlyWithItsModelFile) {
  Fixture f;
  // An installed folder without model.onnx must not count as a model, or callers would get a path
  // to nothing.
  QDir().mkpath(f.store->installedURL(f.record));
  EXPECT_FALSE(f.store->localURL(f.record).has_value());
}

TEST(ModelStore, OnlyHttpsOrLoopbackHttpBasesAreUsed) {
  struct Case {
    const char* base;
    bool allowed;
  };
  for (const Case& c : {Case{"https://models.example/models/", true}, Case{"http://127.0.0.1:8080/models/", true},
                        Case{"http://[::1]:8080/models/", true}, Case{"http://models.example/models/", false},
                        Case{"ftp://models.example/", false}, Case{"file:///tmp/models/", false},
                        Case{"not an address", false}})
    EXPECT_EQ(ModelStore::baseAllowed(QString::fromLatin1(c.base)), c.allowed) << c.base;
  // The second half shows that the store itself applies the rule: a refused base starts no
  // download, even for a record with a well-formed digest.
  ModelStore::Options o;
  o.base = QStringLiteral("http://models.example/models/");
  ModelStore refused(o);
  ModelRecord r;
  r.name = QStringLiteral("X");
  r.sha256 = QString(64, QLatin1Char('a'));
  EXPECT_FALSE(refused.availableModel(r).has_value());
  EXPECT_EQ(refused.inFlight(), 0);
}

// The base and the digests come from the settings the store is handed, and
// from nowhere else before that.
TEST(ModelStore, TheSettingsHandedGiveTheBaseAndTheDigests) {
  Fixture f;
  ModelStore::Options o;
  o.installFolder = f.dir.filePath(QStringLiteral("Models"));
  o.tempFolder = f.dir.filePath(QStringLiteral("tmp"));
  // Neither a base nor settings are given, so there is no digest to read and nowhere to download
  // from.
  f.store = std::make_unique<ModelStore>(o);
  EXPECT_TRUE(ModelRecord::faceLandmarks(*f.store).sha256.isEmpty());
  EXPECT_FALSE(f.store->availableModel(f.record).has_value());
  EXPECT_EQ(f.store->inFlight(), 0);

  Defaults settings(f.dir.filePath(QStringLiteral("defaults.json")), {});
  ASSERT_TRUE(settings.set(QStringLiteral("models.base"), QStringLiteral("http://models.example/models/")));
  ASSERT_TRUE(settings.set(QStringLiteral("models.FaceLandmarks.sha256"), f.record.sha256));
  f.store->readSettings(settings);
  const ModelRecord face = ModelRecord::faceLandmarks(*f.store);
  EXPECT_EQ(face.sha256, f.record.sha256);
  EXPECT_EQ(face.file, f.record.sha256.left(16) + QStringLiteral("/facelandmarks.zip"));
  // A refusal is not a failed download: the fetch further down starts at once, with no 60-second
  // pause.
  EXPECT_FALSE(f.store->availableModel(face).has_value()) << "a refused base downloads nothing";
  EXPECT_EQ(f.store->inFlight(), 0);

  ASSERT_TRUE(settings.set(QStringLiteral("models.base"), f.server.base()));
  // The base is taken over when the settings are handed in, so a changed one needs a second call.
  f.store->readSettings(settings);
  // fetchOnce() works on the fixture's record, so the one built from the settings takes its place.
  f.record = face;
  const std::optional<QString> installed = f.fetchOnce();
  ASSERT_TRUE(installed.has_value());
  EXPECT_TRUE(installed->startsWith(f.dir.filePath(QStringLiteral("Models/FaceLandmarks-") + face.sha256.left(12))));
  EXPECT_EQ(f.server.requests, 1);

  // Unlike the base, the digest follows the change without another readSettings(), so the settings
  // object must stay alive while digests are asked for.
  settings.remove(QStringLiteral("models.FaceLandmarks.sha256"));
  EXPECT_TRUE(f.store->digest(u"FaceLandmarks").isEmpty()) << "a digest is read when asked, not kept";
}

}  // namespace
}  // namespace pellavo
