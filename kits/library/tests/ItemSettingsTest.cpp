/*
 * Checks how an item's settings are changed, read back and kept under "kit.settings" in a defaults
 * file, within one process and between two. The in-process tests work in a temporary folder and
 * look at the file itself after a flush. For the shared case the test program runs itself again:
 * one test starts the parent's test on a private session bus, and that starts the child's, with
 * environment variables telling the runs their roles. Parent and child then take turns over the
 * child's standard input and output.
 */
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "test/support/PrivateBus.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>
#include <string>

namespace pellavo {

namespace {

// Unset in a normal run, "parent" or "child" in the runs started from here. The two role tests
// skip themselves unless their own value is set.
const char* kRole = "PELLAVO_ITEMSETTINGS_ROLE";
const char* kFile = "PELLAVO_ITEMSETTINGS_FILE";
const QString kItem = "kit:local.alkis/alkis";

// A missing, unreadable or non-object file gives an empty object, so the lookups that follow fail
// their expectations instead of stopping the test.
QJsonObject fileObject(const QString& path) {
  auto doc = readJsonFile(path);
  return doc && doc->isObject() ? doc->toObject() : QJsonObject();
}

}  // namespace

TEST(ItemSettings, ReservedKeysAndStoredValues) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/defaults.json";
  Defaults defaults(path, {});
  ItemSettings settings(defaults, false);
  int changes = 0;
  settings.onChange = [&] { ++changes; };

  EXPECT_TRUE(settings.soundOn(kItem));
  EXPECT_EQ(settings.level(kItem), 1.0);
  settings.change(kItem, "#level", 2.5);
  settings.change(kItem, "#sound", false);
  settings.change(kItem, "guc", 0.7);
  EXPECT_EQ(settings.level(kItem), 2.5);
  EXPECT_FALSE(settings.soundOn(kItem));
  EXPECT_EQ(changes, 3);
  // The file is read directly below, so pending changes have to be written out first.
  ASSERT_TRUE(defaults.flush());
  EXPECT_EQ(fileObject(path)["kit.settings"].toObject()[kItem].toObject(),
            (QJsonObject{{"#level", 2.5}, {"#sound", false}, {"guc", 0.7}}));

  // Unexpected types fall back to the defaults.
  settings.change(kItem, "#level", "loud");
  settings.change(kItem, "#sound", "no");
  EXPECT_EQ(settings.level(kItem), 1.0);
  EXPECT_TRUE(settings.soundOn(kItem));

  // The last key gone, the item goes, and so does the whole empty dictionary.
  for (const char* key : {"#level", "#sound", "guc"}) settings.change(kItem, key, std::nullopt);
  EXPECT_TRUE(settings.values(kItem).isEmpty());
  ASSERT_TRUE(defaults.flush());
  EXPECT_FALSE(fileObject(path).contains("kit.settings"));

  settings.change(kItem, "guc", 1);
  {
    // clear runs here under the settings' lock, taken by the caller, whereas change is called
    // without it.
    std::lock_guard guard(settings.lock);
    settings.clear(kItem);
  }
  EXPECT_TRUE(settings.values(kItem).isEmpty());
}

// A reader on another thread keeps the hold, which may outlive the settings:
// it reads them while they exist and reads nothing once they ended.
TEST(ItemSettings, AHoldReadsNothingOnceTheSettingsEnded) {
  QTemporaryDir dir;
  Defaults defaults(dir.path() + "/defaults.json", {});
  std::shared_ptr<const ItemSettingsHold> hold;
  {
    ItemSettings settings(defaults, false);
    settings.transient = true;
    settings.change(kItem, "#level", 0.5);
    hold = settings.hold();
    double level = 0;
    // read answers whether the settings still existed, and so whether the function ran. The hold
    // is kept past the inner scope on purpose: there the settings are destroyed, and the same call
    // must answer false.
    EXPECT_TRUE(hold->read([&](const ItemSettings& s) { level = s.level(kItem); }));
    EXPECT_EQ(level, 0.5);
  }
  bool ran = false;
  EXPECT_FALSE(hold->read([&](const ItemSettings&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(ItemSettings, MalformedStoreReadsAsEmpty) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/defaults.json";
  // "a" is well formed and only "b" is not an object, yet both must read as empty: one bad entry
  // makes the whole store count as malformed.
  ASSERT_TRUE(writeJsonFile(path, QJsonObject{{"kit.settings", QJsonObject{{"a", QJsonObject{{"x", 1}}}, {"b", 3}}}}));
  Defaults defaults(path, {});
  ItemSettings settings(defaults, false);
  EXPECT_TRUE(settings.values("a").isEmpty());
  EXPECT_TRUE(settings.values("b").isEmpty());
}

TEST(ItemSettings, TransientChangesStayInMemory) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/defaults.json";
  const QJsonObject before{{"kit.settings", QJsonObject{{kItem, QJsonObject{{"guc", 1}}}}}};
  ASSERT_TRUE(writeJsonFile(path, before));
  Defaults defaults(path, {});
  ItemSettings settings(defaults, false);
  settings.transient = true;
  int changes = 0;
  settings.onChange = [&] { ++changes; };
  // The item starts with a stored 1. The 3 must be readable and reported through onChange, while
  // the flushed file still equals what was written at the start.
  settings.change(kItem, "guc", 3);
  EXPECT_EQ(settings.values(kItem)["guc"].toDouble(), 3);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(defaults.flush());
  EXPECT_EQ(fileObject(path), before);
}

// The kit tool server's side: stores a value in a settings file that the
// studio (the parent) has open, then tells it.
TEST(ItemSettingsChild, WriteAndSignal) {
  if (qgetenv(kRole) != "child") GTEST_SKIP() << "runs as the child of ItemSettingsProcesses";
  Defaults defaults(QString::fromLocal8Bit(qgetenv(kFile)), {});
  ItemSettings settings(defaults, false);
  // Printed once the defaults file is open, and std::endl flushes it, because the parent waits for
  // this word before it writes its own key.
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);  // the parent writes its own key meanwhile
  // The value is changed before the announcement, so that the parent finds it when the signal
  // arrives.
  settings.change(kItem, "guc", 2.5);
  settings.announce();
}

// The studio's side, on a private session bus.
TEST(ItemSettingsProcesses, ParentInsideBus) {
  if (qgetenv(kRole) != "parent") GTEST_SKIP() << "runs under dbus-run-session from TwoProcessesShareChanges";
  QTemporaryDir dir;
  const QString path = dir.path() + "/defaults.json";
  Defaults defaults(path, {});
  ItemSettings settings(defaults, true);
  int changes = 0;
  settings.onChange = [&] { ++changes; };

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kRole, "child");
  env.insert(kFile, path);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ItemSettingsChild.WriteAndSignal"});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray output;
  // Output can arrive in pieces, so it is collected until the word is complete; the collected text
  // also explains a later failure.
  ASSERT_TRUE(test::waitUntil([&] {
    output += child.readAllStandardOutput();
    return output.contains("ready");
  }));
  // The child opened the file before this key existed. Its later write must therefore add to what
  // is on disk and not put back the contents it first saw, which the check of "parent.key" below
  // proves.
  ASSERT_TRUE(defaults.set("parent.key", "ebeveyn"));
  ASSERT_TRUE(defaults.flush());
  child.write("go\n");
  ASSERT_TRUE(test::waitUntil([&] { return changes > 0; })) << output.toStdString();
  // The child may have ended while the wait above turned the event loop; a
  // finished process makes waitForFinished answer false at once.
  ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
  EXPECT_EQ(child.exitCode(), 0) << (output + child.readAll()).toStdString();
  test::waitUntil([] { return false; }, 0.3);  // a second signal would arrive by now

  EXPECT_EQ(changes, 1);
  EXPECT_EQ(settings.values(kItem), (QJsonObject{{"guc", 2.5}}));
  const QJsonObject file = fileObject(path);
  EXPECT_EQ(file["parent.key"].toString(), "ebeveyn");
  EXPECT_EQ(file["kit.settings"].toObject()[kItem].toObject()["guc"].toDouble(), 2.5);
  // The parent's own later write keeps the child's value.
  ASSERT_TRUE(defaults.set("parent.other", 1));
  ASSERT_TRUE(defaults.flush());
  EXPECT_TRUE(fileObject(path).contains("kit.settings"));
}

TEST(ItemSettingsProcesses, TwoProcessesShareChanges) {
  // A role is set in the runs started from here, so they never start further ones.
  if (!qgetenv(kRole).isEmpty()) GTEST_SKIP();
  const QString runner = QStandardPaths::findExecutable("dbus-run-session");
  if (runner.isEmpty()) GTEST_SKIP() << "dbus-run-session is not installed";
  QProcess parent;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kRole, "parent");
  parent.setProcessEnvironment(env);
  parent.setProcessChannelMode(QProcess::MergedChannels);
  parent.start(runner, test::privateBusArguments() << QCoreApplication::applicationFilePath()
                                                  << "--gtest_filter=ItemSettingsProcesses.ParentInsideBus");
  ASSERT_TRUE(parent.waitForStarted());
  ASSERT_TRUE(parent.waitForFinished(120000));
  const QByteArray output = parent.readAll();
  EXPECT_EQ(parent.exitCode(), 0) << output.toStdString();
  // The exit code alone is not enough: GoogleTest also ends with 0 when the test was skipped or
  // the filter matched nothing. Only a test that really ran gives this line.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace pellavo
