/*
 * Checks the snapshots that a document hands out for drawing and mixing. Most tests write a small
 * take or project to a temporary folder, open it and compare the snapshot with what the files and
 * the edit hold. Lookups by time and by key are also tried on a snapshot filled by hand, where
 * clip times can be set exactly. The last test changes the edit through the history and takes a
 * new snapshot after each change, to see which cache keys react.
 */
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/document/testing/TakeFixture.h"

#include "editor/model/ProjectInfo.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;

TEST(EditorSnapshot, ShortsChatAndCaptionKey) {
  struct Case {
    std::optional<QJsonObject> shortFile;
    std::optional<EditorSnapshot::Vertical> vertical;
    bool hideChat;
  };
  // A take opened directly has no vertical style and keeps its chat. A short hides the chat unless
  // showChat is set. Style names are case-sensitive: "Camera" is not recognised and becomes
  // automatic.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, false},
      {QJsonObject{{"take", "../take"}, {"style", "camera"}}, EditorSnapshot::Vertical::camera, true},
      {QJsonObject{{"take", "../take"}, {"style", "Camera"}, {"showChat", true}}, EditorSnapshot::Vertical::automatic,
       false},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("take");
    writeTake(root.filePath("take"), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {120, 0}});
    QString folder = root.filePath("take");
    if (c.shortFile) {
      QDir(root.path()).mkpath("short");
      ASSERT_TRUE(writeJsonFile(root.filePath("short/kisa.json"), *c.shortFile));
      folder = root.filePath("short");
    }
    auto doc = EditorDocument::open(folder, EditorLibraries::none());
    ASSERT_TRUE(doc);
    auto snap = doc->snapshot();
    EXPECT_EQ(snap->vertical, c.vertical);
    EXPECT_EQ(snap->hideChat, c.hideChat);
    // The short is opened but not prepared, so the default caption style and a single clip are
    // expected in all three cases.
    EXPECT_DOUBLE_EQ(snap->captionStyle.y, 0.65);
    EXPECT_TRUE(snap->captionStyle.upper);
    ASSERT_EQ(snap->clips.size(), 1u);
    EXPECT_EQ(snap->clips[0].sceneID, doc->segments()[0].sceneID);
    EXPECT_TRUE(snap->momentConfig);
  }
  EditorEdit::CaptionStyle style;
  const std::vector<SilenceCut::Span> words{{0, 1, QString("merhaba"), {}, {}}};
  // The key ignores hidden but follows y, so showing or hiding captions does not invalidate what
  // is stored under it.
  const size_t key = captionKey(words, style);
  style.hidden = true;
  EXPECT_EQ(captionKey(words, style), key);
  style.y = 0.5;
  EXPECT_NE(captionKey(words, style), key);
}

TEST(EditorSnapshot, RowsEventsAndLookups) {
  QTemporaryDir dir;
  writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {120, 0}}, {},
            {MomentEngine::Event{"fire", "boom", 105, 2, false, false, "tuş:1", std::nullopt, std::nullopt,
                                 std::vector<double>{0.5, 0.5, 0.1, 0.1}}});
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  ASSERT_TRUE(doc);
  auto snap = doc->snapshot();
  ASSERT_EQ(snap->events.size(), 1u);
  EXPECT_EQ(snap->events[0].source, "tuş:1");  // a recorded event keeps its own
  // The take runs from 100 to 120, and the event keeps that clock: 105, not 5 seconds from the
  // start.
  EXPECT_DOUBLE_EQ(snap->events[0].time, 105);
  EXPECT_TRUE(snap->events[0].face);

  EditorSnapshot s;
  // Without clips the answer is still 0, so a caller has to check for an empty list before
  // indexing.
  EXPECT_EQ(s.clipIndexAt(3), 0u);
  const QUuid m = QUuid::createUuid();
  s.media.push_back(EditorEdit::MediaItem{m, "/a.mp4", "a", 10, 1920, 1080, 30, true, true, {}, {}});
  // Two clips start at 5, and the later one wins: clipIndexAt(5) gives 2. Times before the first
  // start or far past the last are clamped to 0 and 3.
  for (double ds : {0.0, 5.0, 5.0, 9.0}) {
    EditorSnapshot::Clip c;
    c.ds = ds;
    c.media = m;
    c.a = ds;
    c.b = ds + 4.981;
    s.clips.push_back(c);
  }
  EXPECT_EQ(s.clipIndexAt(-1), 0u);
  EXPECT_EQ(s.clipIndexAt(5), 2u);
  EXPECT_EQ(s.clipIndexAt(9), 3u);
  EXPECT_EQ(s.clipIndexAt(100), 3u);
  EXPECT_FALSE(s.continuesPrevious(0));
  // The source may skip slightly between clips that still count as continuous: a gap of 0.019 s
  // passes and 0.0201 s does not. The first clip has no predecessor and never continues one.
  s.clips[1].a = s.clips[0].b + 0.019;
  EXPECT_TRUE(s.continuesPrevious(1));
  s.clips[1].a = s.clips[0].b + 0.0201;
  EXPECT_FALSE(s.continuesPrevious(1));
  EXPECT_TRUE(s.mediaForKey("clip:2"));
  // The number is an index into the four clips, so "clip:4" is just past the end. Malformed keys
  // give nothing rather than falling back to a clip.
  for (const char* bad : {"clip:", "clip:x", "clip:-1", "clip:4", "ov:x", "other"}) EXPECT_FALSE(s.mediaForKey(bad)) << bad;
}

TEST(EditorSnapshot, MixAndRenderKeysChangeForTheirOwnValues) {
  QTemporaryDir dir;
  ProjectInfo info;
  info.title = "P";
  info.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  info.output = {1920, 1080};
  ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(info)));
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  ASSERT_TRUE(doc);
  const QUuid media = QUuid::createUuid();
  // One clip of 10 s and one overlay of 3 s tied to it, both from the same source, so each key has
  // something to depend on.
  doc->history().change([&](EditorEdit& e) {
    e.media.push_back(EditorEdit::MediaItem{media, "/a.mp4", "a", 10, 1920, 1080, 30, true, true, {}, {}});
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.media = media;
    c.b = 10;
    e.clips.push_back(c);
    EditorEdit::Overlay o;
    o.id = QUuid::createUuid();
    o.media = media;
    o.b = 3;
    o.clip = c.id;
    e.overlays.push_back(o);
  });
  const EditorLibraries& libs = doc->libraries();
  // Takes a fresh snapshot on each call, so the keys reflect the edit as it stands then.
  auto keys = [&] {
    auto s = doc->snapshot();
    return std::pair{s->renderKey(libs), s->mixKey()};
  };
  const auto before = keys();
  // Lane gain is sound only: the mix key changes and the render key stays.
  doc->history().change([](EditorEdit& e) { e.lanes["klip"].gain = -6; });
  const auto gain = keys();
  EXPECT_EQ(gain.first, before.first);
  EXPECT_NE(gain.second, before.second);
  // Moving the overlay does the reverse, changing the picture but not the mix.
  doc->history().change([](EditorEdit& e) { e.overlays[0].at = 2; });
  const auto moved = keys();
  EXPECT_NE(moved.first, gain.first);
  EXPECT_EQ(moved.second, gain.second);
  // Caption style touches neither key; captionKey covers it separately.
  doc->history().change([](EditorEdit& e) { e.captionStyle = EditorEdit::CaptionStyle{}; e.captionStyle->y = 0.3; });
  EXPECT_EQ(keys(), moved);
  auto snap = doc->snapshot();
  ASSERT_EQ(snap->overlays.size(), 1u);
  EXPECT_TRUE(snap->mediaForKey(snap->overlays[0].key));
  // Overlay keys are matched case-sensitively, so the lower-case form finds nothing.
  EXPECT_FALSE(snap->mediaForKey(snap->overlays[0].key.toLower()));
}
