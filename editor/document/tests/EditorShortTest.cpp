// Shorts prepared on their first opening, and the speaker layouts of project shorts.

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;

namespace {

QJsonObject readObject(const QString& path) { return readJsonFile(path)->toObject(); }

EditorEdit wideMediaEdit(const std::vector<std::pair<double, double>>& ranges, QUuid& media) {
  EditorEdit e;
  EditorEdit::MediaItem m;
  m.id = media = QUuid::createUuid();
  m.path = "/genis.mp4";
  m.duration = 120;
  m.width = 1920;
  m.height = 1080;
  m.hasVideo = true;
  e.media = {m};
  for (const auto& [a, b] : ranges) {
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.media = m.id;
    c.a = a;
    c.b = b;
    e.clips.push_back(c);
  }
  return e;
}

}  // namespace

TEST(EditorShort, ARecordingShortIsPreparedOnceAndKeepsUnknownKeys) {
  QTemporaryDir root;
  const QString take = root.filePath("kayit"), folder = root.filePath("kisa");
  QDir().mkpath(take);
  QDir().mkpath(folder);
  writeTake(take, {stateLine(0, QUuid::createUuid())}, {{0, 0}, {30, 0}, {60, 0}});
  QJsonObject info{{"take", "../kayit"},
                   {"a", 10},
                   {"b", 30},
                   {"segments", QJsonArray{QJsonArray{10, 20}, QJsonArray{25, 30}, QJsonArray{1}}},
                   {"coldA", 12},
                   {"coldB", 15},
                   {"captionPreset", "clean"},
                   {"hookLine", "Bunu izle"},
                   {"words", QJsonArray{QJsonObject{{"start", 11}, {"end", 11.4}, {"text", "merhaba"}}}},
                   {"silence", "fast"},
                   {"gelecekAlan", "kalsın"}};
  ASSERT_TRUE(writeJsonFile(QDir(folder).filePath(kShortInfoFile), info).ok());

  auto doc = EditorDocument::open(folder);
  ASSERT_TRUE(doc);
  doc->operations().prepareShort();
  EXPECT_NEAR(doc->duration(), 15 + 3, 1e-6);  // 10–20, 25–30 and the cold open 12–15 in front
  ASSERT_FALSE(doc->edit().clips.empty());
  EXPECT_DOUBLE_EQ(doc->edit().clips.front().a, 12);
  EXPECT_DOUBLE_EQ(doc->edit().clips.front().b, 15);
  ASSERT_TRUE(doc->edit().captionStyle);
  EXPECT_EQ(doc->edit().captionStyle->preset, EditorEdit::CaptionStyle::Preset::clean);
  EXPECT_FALSE(doc->edit().captionStyle->upper);
  ASSERT_TRUE(doc->edit().captions);
  EXPECT_EQ(doc->edit().captions->size(), 1u);
  ASSERT_EQ(doc->edit().titles.size(), 1u);
  EXPECT_EQ(doc->edit().titles[0].text, "Bunu izle");
  EXPECT_DOUBLE_EQ(doc->edit().titles[0].length, 3);
  EXPECT_FALSE(doc->history().canUndo());
  EXPECT_TRUE(doc->shortInfo()->prepared);
  doc->flushSave();
  const QJsonObject written = readObject(QDir(folder).filePath(kShortInfoFile));
  EXPECT_TRUE(written.value("prepared").toBool());
  EXPECT_EQ(written.value("gelecekAlan").toString(), "kalsın");
  const EditorEdit prepared = doc->edit();
  doc.reset();

  auto again = EditorDocument::open(folder);
  ASSERT_TRUE(again);
  again->operations().prepareShort();
  EXPECT_EQ(again->edit(), prepared);
  EXPECT_FALSE(again->history().canUndo());
}

TEST(EditorShort, AProjectShortWithTwoSmallSeatsGetsTheStackedScene) {
  QTemporaryDir dir;
  ProjectInfo p;
  p.title = "Kısa";
  p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  p.output = {1080, 1920};
  ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
  QUuid media;
  const EditorEdit e = wideMediaEdit({{0, 10}}, media);
  ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
  const QString key = media.toString(QUuid::WithoutBraces).toUpper();
  const auto seat = [](double x, double w, QJsonArray cell, double talk) {
    return QJsonObject{{"x", x}, {"y", 0.4}, {"w", w}, {"h", w}, {"cell", cell},
                       {"talk", QJsonArray{QJsonObject{{"t", 5}, {"v", talk}}}}};
  };
  const QJsonObject info{{"project", true},
                         {"seats", QJsonObject{{key, QJsonArray{seat(0.25, 0.15, {0, 0, 0.5, 1}, 1),
                                                                 seat(0.75, 0.18, {0.5, 0, 1, 1}, 4)}}}}};
  ASSERT_TRUE(writeJsonFile(dir.filePath(kShortInfoFile), info).ok());
  auto doc = EditorDocument::open(dir.path());
  ASSERT_TRUE(doc);
  doc->operations().prepareShort();
  const EditorEdit::Clip& clip = doc->edit().clips.at(0);
  ASSERT_TRUE(clip.scene);
  EXPECT_EQ(clip.scene->name, "Konuşanlar");
  ASSERT_EQ(clip.scene->layers.size(), 2u);
  EXPECT_GE(clip.scene->layers[0].crop.x, 0.5);  // the one who talks more is on top
  EXPECT_LE(clip.scene->layers[1].crop.x + clip.scene->layers[1].crop.w, 0.5 + 1e-9);
  EXPECT_FALSE(clip.frame);
}

TEST(EditorShort, LayoutsCropSplitAndPushInOnEveryOtherJumpCut) {
  QUuid media;
  EditorEdit e = wideMediaEdit({{0, 4}, {5, 9}, {10, 14}, {15, 19}}, media);
  ShortInfo info;
  EditorOperations::layoutSpeakers(e, {}, info, {}, 9.0 / 16);
  const double cw = 0.31640625;
  ASSERT_TRUE(e.clips[0].crop);
  EXPECT_NEAR(e.clips[0].crop->x, (1 - cw) / 2, 1e-9);
  EXPECT_NEAR(e.clips[0].crop->w, cw, 1e-9);
  EXPECT_NEAR(e.clips[1].crop->w, cw / 1.1, 1e-9);  // the first jump cut pushes in
  EXPECT_NEAR(e.clips[2].crop->w, cw, 1e-9);        // the next does not
  EXPECT_NEAR(e.clips[3].crop->w, cw / 1.1, 1e-9);
  EXPECT_FALSE(e.captionStyle);

  // A small face in a wide source without subjects: the split scene, captions lifted.
  EditorEdit split = wideMediaEdit({{0, 4}}, media);
  const QString key = media.toString(QUuid::WithoutBraces).toUpper();
  QMap<QString, std::vector<ShortInfo::FaceKey>> faces{{key, {{1, 0.8, 0.3, 0.05, 0.09}}}};
  info.punchIn = false;
  EditorOperations::layoutSpeakers(split, faces, info, {}, 9.0 / 16);
  ASSERT_TRUE(split.clips[0].scene);
  EXPECT_EQ(split.clips[0].scene->name, "Bölünmüş");
  EXPECT_FALSE(split.clips[0].crop);
  ASSERT_TRUE(split.captionStyle);
  EXPECT_DOUBLE_EQ(split.captionStyle->y, 0.6);
}
