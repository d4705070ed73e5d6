#include "support/JsonFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <limits>

using namespace pellavo;

TEST(JsonFile, SortedPrettyAndByteStable) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a/b.json");
  const QJsonObject doc{{"zeta", 1}, {"alpha", QJsonArray{1, 2}}, {"mid", "ğş"}};
  ASSERT_TRUE(writeJsonFile(path, doc).ok());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray first = f.readAll();
  EXPECT_LT(first.indexOf("alpha"), first.indexOf("mid"));
  EXPECT_LT(first.indexOf("mid"), first.indexOf("zeta"));
  EXPECT_TRUE(first.contains('\n'));
  auto back = readJsonFile(path);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(writeJsonFile(path, *back).ok());
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), first);
}

TEST(JsonFile, NonFiniteIsRefusedAndOldFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("s.json");
  ASSERT_TRUE(writeJsonFile(path, QJsonObject{{"x", 1}}).ok());
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    auto r = writeJsonFile(path, QJsonObject{{"nested", QJsonArray{QJsonObject{{"y", bad}}}}});
    EXPECT_FALSE(r.ok());
    auto back = readJsonFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->toObject().value("x").toInt(), 1);
  }
}

TEST(JsonFile, FragmentsOnlyWhenAllowed) {
  struct Case { const char* text; bool allowed; bool ok; };
  const Case cases[] = {
      {"\"hi\"", true, true}, {"42", true, true}, {"null", true, true}, {"{}", false, true},
      {"[1]", false, true},   {"\"hi\"", false, false}, {"{", true, false}, {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeJson(c.text, c.allowed).ok(), c.ok);
  }
  EXPECT_EQ(decodeJson("\"hi\"", true)->toString(), "hi");
  EXPECT_EQ(*encodeJson(QJsonValue("x"), false), QByteArray("\"x\""));
}

TEST(JsonFile, UnreadableFileIsMovedAsideNotLost) {
  QTemporaryDir dir;
  const QString path = dir.filePath("scenes.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{broken");
  f.close();
  EXPECT_FALSE(readJsonFile(path).ok());
  auto aside = moveAside(path);
  ASSERT_TRUE(aside.ok());
  EXPECT_FALSE(QFile::exists(path));
  QFile moved(*aside);
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), QByteArray("{broken"));
}
