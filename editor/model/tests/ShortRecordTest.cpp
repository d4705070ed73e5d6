// `kisa.json` as the engine writes, lists and strictly reads it: which keys a
// fresh record holds, which ones make it unreadable, what the editor's
// rewrite keeps, and how a recording's shorts are listed.

#include "editor/model/ShortInfo.h"
#include "support/JsonFile.h"
#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

ShortInfo fresh(const QString& title, const QString& created) {
  ShortInfo s;
  s.title = title;
  s.take = QStringLiteral("../..");
  s.a = 12.5;
  s.b = 40;
  s.created = QDateTime::fromString(created, Qt::ISODate);
  s.style = QStringLiteral("auto");
  s.keepCase = std::vector<QString>{};
  s.post = QString();
  s.hashtags = std::vector<QString>{};
  s.keywords = std::vector<QString>{};
  s.subjects = QMap<QString, std::vector<ShortInfo::FaceKey>>{};
  s.score = 72;
  return s;
}

void writeRecord(const QString& folder, const QJsonObject& o) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(writeJsonFile(QDir(folder).filePath("kisa.json"), o).ok());
}

}  // namespace

TEST(ShortRecord, FreshRecordHoldsTheRequiredKeysAndScoreOnly) {
  const QJsonObject o = fresh("Başlık", "2026-03-01T10:20:30.700Z").toJson();
  QStringList keys = o.keys();
  keys.sort();
  EXPECT_EQ(keys, QStringList({"a", "b", "created", "faces", "format", "hookLine", "prepared", "score", "style", "take",
                               "title", "words"}));
  EXPECT_EQ(o.value("created").toString(), "2026-03-01T10:20:30Z");  // whole seconds, UTC
  EXPECT_EQ(o.value("format").toInt(), 1);

  // Read back, the empty optional lists are nothing, not empty values.
  const auto back = ShortInfo::decode(o);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->keepCase);
  EXPECT_FALSE(back->hashtags);
  EXPECT_FALSE(back->post);
  EXPECT_FALSE(back->subjects);
  EXPECT_EQ(back->score, 72);
  EXPECT_EQ(back->title, "Başlık");
  EXPECT_DOUBLE_EQ(back->a, 12.5);
}

TEST(ShortRecord, StrictReadingNeedsEveryRequiredKey) {
  ShortInfo whole = fresh("x", "2026-03-01T10:20:30Z");
  whole.faceKeys.insert("cam", {{1, 0.5, 0.4, 0.2, 0.3}});
  whole.activity = QMap<QString, std::vector<ShortInfo::ActivityKey>>{{"m", {{2, 0.5, 0.5, 9}}}};
  const QJsonObject o = whole.toJson();
  ASSERT_TRUE(ShortInfo::decode(o));

  for (const char* key : {"format", "title", "hookLine", "take", "a", "b", "created", "style", "faces", "words",
                          "prepared"}) {
    QJsonObject less = o;
    less.remove(QLatin1String(key));
    EXPECT_FALSE(ShortInfo::decode(less)) << key;
    EXPECT_DOUBLE_EQ(ShortInfo::fromJson(less).b, key == std::string("b") ? 0 : 40) << "the editor still opens it";
  }
  struct Broken {
    const char* what;
    QJsonObject record;
  };
  QJsonObject noFaceH = o, noActivityE = o, emptyFaces = o, badDate = o;
  noFaceH["faces"] = QJsonObject{{"cam", QJsonArray{QJsonObject{{"t", 1}, {"x", 0.5}, {"y", 0.4}, {"w", 0.2}}}}};
  noActivityE["activity"] = QJsonObject{{"m", QJsonArray{QJsonObject{{"t", 1}, {"x", 0.5}, {"y", 0.4}}}}};
  badDate["created"] = "gestern";
  emptyFaces["faces"] = QJsonObject{};
  for (const Broken& b : {Broken{"face key without h", noFaceH}, Broken{"activity key without e", noActivityE},
                          Broken{"unreadable date", badDate}})
    EXPECT_FALSE(ShortInfo::decode(b.record)) << b.what;
  const auto empty = ShortInfo::decode(emptyFaces);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->faceKeys.isEmpty());

  // Optional keys may be null.
  QJsonObject nulls = o;
  nulls["post"] = QJsonValue::Null;
  nulls["score"] = QJsonValue::Null;
  const auto n = ShortInfo::decode(nulls);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->post);
  EXPECT_FALSE(n->score);
}

TEST(ShortRecord, EditorRewriteKeepsUnknownKeys) {
  QJsonObject o = fresh("x", "2026-03-01T10:20:30Z").toJson();
  o["laterKey"] = QJsonObject{{"n", 3}};
  ShortInfo opened = ShortInfo::fromJson(o);
  opened.prepared = true;
  const QJsonObject rewritten = opened.toJson();
  EXPECT_EQ(rewritten.value("laterKey"), QJsonValue(QJsonObject{{"n", 3}}));
  EXPECT_TRUE(rewritten.value("prepared").toBool());
  EXPECT_EQ(rewritten.value("score").toInt(), 72);
  EXPECT_EQ(rewritten.value("created").toString(), "2026-03-01T10:20:30Z");
}

TEST(ShortRecord, ListingIsOldestFirstAndSkipsWhatIsNotARecord) {
  QTemporaryDir take;
  const QString shorts = QDir(take.path()).filePath("Kısa Videolar");
  EXPECT_TRUE(ShortInfo::list(take.path()).empty());  // no shorts folder yet

  writeRecord(shorts + "/01 late", fresh("late", "2026-03-02T00:00:00Z").toJson());
  writeRecord(shorts + "/02 early", fresh("early", "2026-03-01T00:00:00Z").toJson());
  writeRecord(shorts + "/03 same second", fresh("same", "2026-03-01T00:00:00Z").toJson());
  QJsonObject damaged = fresh("damaged", "2026-03-01T00:00:00Z").toJson();
  damaged.remove("faces");
  writeRecord(shorts + "/04 damaged", damaged);
  ASSERT_TRUE(QDir().mkpath(shorts + "/05 no record"));
  QFile stray(shorts + "/notes.txt");
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.write("{}");
  stray.close();

  const auto listed = ShortInfo::list(take.path());
  QStringList titles;
  for (const auto& l : listed) titles << l.info.title;
  EXPECT_EQ(titles, QStringList({"early", "same", "late"}));
  EXPECT_EQ(listed[0].url, shorts + "/02 early");
}

TEST(ShortRecord, SavingIntoAMissingFolderWritesNothingAndSaysSo) {
  QTemporaryDir root;
  const QString gone = QDir(root.path()).filePath("gone");
  test::LogCapture log;
  EXPECT_FALSE(ShortMaker::saveInfo(gone, fresh("x", "2026-03-01T00:00:00Z")));
  EXPECT_FALSE(QFileInfo::exists(gone));
  EXPECT_EQ(log.count("[kısa] kisa.json yazılamadı"), 1);

  ASSERT_TRUE(ShortMaker::saveInfo(root.path(), fresh("x", "2026-03-01T00:00:00Z")));
  const auto back = readJsonFile(QDir(root.path()).filePath("kisa.json"));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(ShortInfo::decode(back.value().toObject()));
}
