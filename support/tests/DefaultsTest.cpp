#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>

using namespace pellavo;

TEST(Defaults, TypedValuesSurviveAnotherInstance) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  {
    Defaults d(path, {});
    ASSERT_TRUE(d.set("control.port", 4477).ok());
    ASSERT_TRUE(d.set("secretGuard.enabled", true).ok());
    ASSERT_TRUE(d.set("app.language", "tr").ok());
    ASSERT_TRUE(d.set("audio.center.v1", QJsonObject{{"v", 1}}).ok());
  }
  Defaults d(path, {});
  EXPECT_EQ(d.integer("control.port"), 4477);
  EXPECT_EQ(d.boolean("secretGuard.enabled"), true);
  EXPECT_EQ(d.string("app.language"), QString("tr"));
  EXPECT_TRUE(d.object("audio.center.v1").has_value());
  // A value of the wrong type counts as unset.
  EXPECT_FALSE(d.string("control.port").has_value());
  EXPECT_FALSE(d.boolean("app.language").has_value());
  EXPECT_FALSE(d.integer("missing").has_value());
}

TEST(Defaults, ChangeSignalOnlyOnRealChange) {
  QTemporaryDir dir;
  Defaults d(dir.filePath("d.json"), {});
  QSignalSpy spy(&d, &Defaults::changed);
  ASSERT_TRUE(d.set("k", 1).ok());
  ASSERT_TRUE(d.set("k", 1).ok());
  d.remove("k");
  d.remove("k");
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(d.set("k", std::numeric_limits<double>::quiet_NaN()).ok());
  EXPECT_FALSE(d.contains("k"));
}

TEST(Defaults, ArgumentDomainWinsOverFile) {
  QTemporaryDir dir;
  Defaults d(dir.filePath("d.json"),
             {"--mcp", "-cameras.added", "()", "-control.port", "5000", "-name", "Ada", "-list", "(a, \"b c\")",
              "-flag", "YES", "-trailing"});
  ASSERT_TRUE(d.set("control.port", 4477).ok());
  EXPECT_EQ(d.integer("control.port"), 5000);
  EXPECT_EQ(d.array("cameras.added")->size(), 0);
  EXPECT_EQ(d.string("name"), QString("Ada"));
  EXPECT_EQ(d.stringList("list"), QStringList({"a", "b c"}));
  EXPECT_EQ(d.boolean("flag"), true);
  EXPECT_FALSE(d.contains("trailing"));
  EXPECT_FALSE(d.contains("-mcp"));
}

TEST(Defaults, UnreadableFileIsKeptAside) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not json");
  f.close();
  Defaults d(path, {});
  EXPECT_FALSE(d.contains("x"));
  const QStringList aside = QDir(dir.path()).entryList({"d.json.*"});
  ASSERT_EQ(aside.size(), 1);
  ASSERT_TRUE(d.set("x", 1).ok());
  Defaults again(path, {});
  EXPECT_EQ(again.integer("x"), 1);
}
