// The heat map: bins of a second at least, chat moved back 8 s, the weights
// with and without chat, flat bins, marks; and which candidates have a
// thumbnail source.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

class ShortsHeatMapTest : public ::testing::Test {
 protected:
  void open(const std::vector<std::pair<double, double>>& clips) {
    ProjectInfo p;
    p.title = "Proje";
    p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(writeJsonFile(dir.filePath(kProjectInfoFile), toJson(p)).ok());
    EditorEdit e;
    EditorEdit::MediaItem m;
    m.id = QUuid::createUuid();
    m.path = dir.filePath("a.mp4");
    m.duration = 600;
    m.width = 1280;
    m.height = 720;
    m.hasVideo = m.hasAudio = true;
    e.media = {m};
    for (const auto& [a, b] : clips) {
      EditorEdit::Clip c;
      c.id = QUuid::createUuid();
      c.media = m.id;
      c.a = a;
      c.b = b;
      e.clips.push_back(c);
    }
    ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    center = std::make_unique<ShortsCenter>(
        *doc, ShortsEnvironment{&defaults, [] { return std::vector<ShortEngine>{}; }, [] {}, {"pellavo"}, {}, {}, {}, {}});
  }

  QTemporaryDir dir;
  Defaults defaults{QDir(dir.path()).filePath("defaults.json"), {}};
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;
};

ShortFinder::ChatLine chat(double t) { return {t, "izleyici", "merhaba"}; }

}  // namespace

TEST_F(ShortsHeatMapTest, ChatCountsEightSecondsEarlierAndShortRecordingsSpanOneSecond) {
  open({});
  ShortFinder::Input input;
  input.duration = 0.4;
  center->buildHeatMap(input);
  EXPECT_DOUBLE_EQ(center->mapLength, 1);
  ASSERT_EQ(center->heat.size(), 160u);

  // One second per bin: only the messages at 7.5 s and 8.5 s land in bin 0, and 30 s in bin 22.
  input.duration = 160;
  input.chatLog = {chat(5), chat(7.5), chat(8.5), chat(30)};
  center->buildHeatMap(input);
  // The chat bins normalise to 1 where messages landed; 0.4 of it, smoothed.
  EXPECT_DOUBLE_EQ(center->heat[0], 3 * 0.4 / 4);
  EXPECT_DOUBLE_EQ(center->heat[22], 0.4 / 2);
  EXPECT_DOUBLE_EQ(center->heat[21], 0.4 / 4);
  EXPECT_DOUBLE_EQ(center->heat[5], 0);
}

TEST_F(ShortsHeatMapTest, WithoutChatSoundAndEventsCarryTheWeight) {
  open({});
  ShortFinder::Input input;
  input.duration = 160;
  for (int i = 0; i < 160; ++i) input.levels.push_back({double(i), i == 80 ? 10.0 : 1.0});
  input.audioEvents = {{40.2, 40.5, "kahkaha"}, {100, 90, "alkış"}};  // the second ends before it starts
  input.supportLog = {{3, "a", "follow", ""}, {4, "b", "superchat", "5 TL"}};
  input.momentLog = {{6, "Konfeti"}};
  center->buildHeatMap(input);
  EXPECT_DOUBLE_EQ(center->heat[80], 0.8 / 2);          // the loud bin; its neighbours get a quarter
  EXPECT_DOUBLE_EQ(center->heat[79], 0.8 / 4);
  EXPECT_DOUBLE_EQ(center->heat[40], 0.2 / 2);          // a short event still sets its bin
  EXPECT_DOUBLE_EQ(center->heat[100], 0);
  EXPECT_EQ(center->marks, (std::vector<ShortsCenter::Mark>{{4, "support"}, {6, "moment"}, {40.2, "laugh"}, {100, "laugh"}}));

  // Flat bins normalise to nothing.
  EXPECT_EQ(ShortsCenter::normalizeBins(std::vector<double>(160, -30)), std::vector<double>(160, 0));
}

TEST_F(ShortsHeatMapTest, ThumbnailsComeFromTheClipPlayingThere) {
  open({{100, 110}, {200, 260}});  // story 0–10 plays 100–110, story 10–70 plays 200–260
  ShortFinder::Candidate c;
  c.id = QUuid::createUuid();
  c.start = 20;
  c.end = 50;
  const auto source = center->thumbnailSource(c);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->video, dir.filePath("a.mp4"));
  EXPECT_DOUBLE_EQ(source->time, 200 + 10 + 2);  // two seconds in: a third of 30 s is more
  c.start = 1;
  c.end = 4;  // a third of 3 s
  EXPECT_DOUBLE_EQ(center->thumbnailSource(c)->time, 102);
  c.start = 80;
  c.end = 90;
  EXPECT_FALSE(center->thumbnailSource(c)) << "no clip plays there";
}
