// The 3D store: its limit in UTF-8 bytes, one file per key, writes only for
// a store with a key, and values back after a restart.
#include "kits/scripthost/three/ThreeStore.h"


#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTimer>

namespace pellavo::three {
namespace {

class ThreeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit()); }
  void TearDown() override { qunsetenv("PELLAVO_KIT_ROOT"); }
  QString dataDir() const { return root_.path() + "/Packages/data"; }
  QTemporaryDir root_;
};

TEST_F(ThreeStoreTest, LimitCountsUTF8BytesAndReplacementsAreMeasured) {
  auto s = ThreeStore::create(std::nullopt, std::nullopt);
  EXPECT_TRUE(s->put("a", QString("ş")));
  EXPECT_EQ(s->bytes(), 3);
  EXPECT_TRUE(s->put("a", std::nullopt));
  EXPECT_EQ(s->bytes(), 0);
  EXPECT_TRUE(s->put("gone", std::nullopt)) << "removing an absent key is fine";
  // Exactly the limit is taken; one byte more is refused and changes nothing.
  const QString big(int(ThreeStore::kMaxBytes) - 1, QLatin1Char('x'));
  EXPECT_TRUE(s->put("b", big));
  EXPECT_EQ(s->bytes(), ThreeStore::kMaxBytes);
  EXPECT_FALSE(s->put("c", QString("y")));
  EXPECT_FALSE(s->get("c"));
  EXPECT_EQ(s->bytes(), ThreeStore::kMaxBytes);
  // A smaller value in place of a large one is accepted near the limit.
  EXPECT_TRUE(s->put("b", QString("small")));
  EXPECT_EQ(s->bytes(), 6);
}

TEST_F(ThreeStoreTest, KeyedStoresWriteOneFileEachAndComeBackAfterARestart) {
  const QString a = ThreeStore::fileFor("interaction:kit:p/one");
  const QString b = ThreeStore::fileFor("interaction:kit:p/two");
  EXPECT_NE(a, b);
  EXPECT_EQ(a, ThreeStore::fileFor("interaction:kit:p/one"));
  EXPECT_EQ(QFileInfo(a).fileName().size(), 24 + 5);
  EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(dataDir()).absolutePath());
  {
    auto s = ThreeStore::create(QString("interaction:kit:p/one"), std::nullopt);
    EXPECT_TRUE(s->put("fans", QString("[1,2,3]")));
    EXPECT_TRUE(s->put("wagons", QString("7")));
    s->flush();  // what the layer does when it ends
  }
  QFile file(a);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_FALSE(text.contains('\n')) << "compact JSON";
  auto again = ThreeStore::create(QString("interaction:kit:p/one"), std::nullopt);
  EXPECT_EQ(again->get("fans"), QString("[1,2,3]"));
  EXPECT_EQ(again->get("wagons"), QString("7"));
  EXPECT_FALSE(QFile::exists(b));
}

TEST_F(ThreeStoreTest, DelayedWriteOnceAfterChanges) {
  auto s = ThreeStore::create(QString("interaction:delayed"), std::nullopt);
  for (int i = 0; i < 10; ++i) s->put("k", QString::number(i));
  const QString path = *s->path();
  EXPECT_FALSE(QFile::exists(path)) << "nothing is written at once";
  // The write lands about two seconds later, with the values as they are then:
  // the folder's change is awaited (at most 10 s).
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
  QEventLoop loop;
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
    if (QFile::exists(path)) loop.quit();
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  if (!QFile::exists(path)) loop.exec();
  ASSERT_TRUE(QFile::exists(path));
  auto again = ThreeStore::create(QString("interaction:delayed"), std::nullopt);
  EXPECT_EQ(again->get("k"), QString("9"));
}

TEST_F(ThreeStoreTest, BadFilesAreIgnoredAndSnapshotsNeverWrite) {
  for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray("{\"a\":1}"), QByteArray("not json")}) {
    const QString path = ThreeStore::fileFor("interaction:bad");
    QDir().mkpath(dataDir());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    auto s = ThreeStore::create(QString("interaction:bad"), std::nullopt);
    EXPECT_EQ(s->bytes(), 0) << bad.constData();
    s->put("x", QString("1"));
    s->flush();
    auto again = ThreeStore::create(QString("interaction:bad"), std::nullopt);
    EXPECT_EQ(again->get("x"), QString("1")) << "replaced at the first write";
  }
  auto snap = ThreeStore::create(std::nullopt, QHash<QString, QString>{{"seat", "12"}});
  EXPECT_EQ(snap->get("seat"), QString("12"));
  snap->put("seat", QString("13"));
  snap->flush();
  EXPECT_FALSE(snap->path());
  EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files).size(), 1) << "only the keyed store's file";
}

}  // namespace
}  // namespace pellavo::three
