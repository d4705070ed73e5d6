#include "editor/model/EditorOrder.h"
#include "editor/model/EditorStory.h"
#include "editor/model/LanePacking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellavo;

namespace {

EditorEdit::Clip clip(double a, double b, std::optional<double> speed = std::nullopt) {
  EditorEdit::Clip c;
  c.id = QUuid::createUuid();
  c.a = a;
  c.b = b;
  c.speed = speed;
  return c;
}

}  // namespace

TEST(EditorStory, ClipsLieEndToEndAtTheirLimitedRate) {
  EXPECT_EQ(EditorEdit::spans({}), EditorStory{});

  const auto two = EditorEdit::spans({clip(0, 10, 2), clip(5, 9)});
  ASSERT_EQ(two.spans.size(), 2u);
  EXPECT_DOUBLE_EQ(two.spans[0].ds, 0);
  EXPECT_DOUBLE_EQ(two.spans[0].rate, 2);
  EXPECT_DOUBLE_EQ(two.spans[1].ds, 5);
  EXPECT_DOUBLE_EQ(two.spans[1].rate, 1);
  EXPECT_DOUBLE_EQ(two.end, 9);

  struct Case {
    std::optional<double> speed;
    double rate;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{std::nullopt, 1}, Case{0, 0.1}, Case{0.01, 0.1}, Case{20, 8}, Case{8, 8}, Case{nan, 0.1},
                       Case{-3, 0.1}}) {
    EXPECT_DOUBLE_EQ(playingRate(c.speed), c.rate);
  }
  EXPECT_DOUBLE_EQ(EditorEdit::spans({clip(0, 1, 0)}).end, 10);
}

TEST(EditorStory, LocateGivesTheClipMediaAndSourceTimeOfAStoryTime) {
  EditorEdit::Clip first = clip(10, 15);  // story 0–5
  EditorEdit::Clip second = clip(2, 10, 2);  // story 5–9
  second.media = QUuid::createUuid();
  const auto story = EditorEdit::spans({first, second});
  struct Case {
    double t;
    QUuid clip;
    double source;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{0, first.id, 10}, Case{4.99, first.id, 14.99}, Case{5, second.id, 2},
                       Case{6, second.id, 4}, Case{-1, first.id, 10}, Case{nan, first.id, 10},
                       Case{30, second.id, 52}}) {
    SCOPED_TRACE(c.t);
    const auto place = EditorStory::locate(story.spans, c.t);
    EXPECT_EQ(place.clip, c.clip);
    EXPECT_EQ(place.media, c.clip == second.id ? second.media : std::nullopt);
    EXPECT_NEAR(place.time, c.source, 1e-9);
  }
  EXPECT_EQ(EditorStory::locate({}, 3), (EditorStory::Place{std::nullopt, std::nullopt, 3}));
  EXPECT_EQ(EditorStory::locate({}, -3), (EditorStory::Place{std::nullopt, std::nullopt, 0}));

  EXPECT_EQ(EditorStory::span(second.id, story.spans), story.spans[1]);
  EXPECT_FALSE(EditorStory::span(std::nullopt, story.spans));
  EXPECT_FALSE(EditorStory::span(QUuid::createUuid(), story.spans));
}

namespace {

using Item = LaneItem<QString>;
QHash<QString, int64_t> pack(const std::vector<Item>& items, const QSet<QString>& touched = {}) {
  return packLanes(items, touched);
}

}  // namespace

TEST(LanePacking, StoredLanesArePreferencesThatUntouchedItemsKeep) {
  EXPECT_TRUE(pack({}).isEmpty());
  EXPECT_TRUE(pack({{"a", 2, {}}}).isEmpty());

  // Without stored lanes the earlier start wins row 0; equal starts go by list order.
  EXPECT_EQ(pack({{"late", {}, {{3, 8}}}, {"early", {}, {{1, 5}}}}),
            (QHash<QString, int64_t>{{"early", 0}, {"late", 1}}));
  EXPECT_EQ(pack({{"x", {}, {{1, 5}}}, {"y", {}, {{1, 5}}}}), (QHash<QString, int64_t>{{"x", 0}, {"y", 1}}));

  // A touched item gives way to an untouched one on the same lane, whatever the starts.
  EXPECT_EQ(pack({{"moved", 0, {{0, 4}}}, {"still", 0, {{2, 6}}}}, {"moved"}),
            (QHash<QString, int64_t>{{"still", 0}, {"moved", 1}}));
  // Both touched or both untouched: the earlier start keeps the lane.
  EXPECT_EQ(pack({{"b", 0, {{2, 6}}}, {"a", 0, {{0, 4}}}}, {"a", "b"}),
            (QHash<QString, int64_t>{{"a", 0}, {"b", 1}}));
  // A stored lane comes before every lane-less item, even one that starts earlier.
  EXPECT_EQ(pack({{"free", {}, {{0, 10}}}, {"kept", 0, {{5, 6}}}}),
            (QHash<QString, int64_t>{{"kept", 0}, {"free", 1}}));
  // Lanes 2 and 5 with nothing in the way close up to rows 0 and 1.
  EXPECT_EQ(pack({{"two", 2, {{0, 1}}}, {"five", 5, {{0, 1}}}}), (QHash<QString, int64_t>{{"two", 0}, {"five", 1}}));
  EXPECT_EQ(pack({{"alone", 3, {{0, 1}}}, {"neg", -2, {{5, 6}}}}), (QHash<QString, int64_t>{{"neg", 0}, {"alone", 1}}));
}

TEST(LanePacking, EveryShowMustFitAndTouchingShowsShareARow) {
  // The second show of "both" collides on row 0, so it goes up whole.
  EXPECT_EQ(pack({{"first", {}, {{0, 2}}}, {"both", {}, {{3, 4}, {1, 2.5}}}}),
            (QHash<QString, int64_t>{{"first", 0}, {"both", 1}}));
  EXPECT_EQ(pack({{"a", {}, {{0, 10}}}, {"b", {}, {{9.99995, 12}}}}), (QHash<QString, int64_t>{{"a", 0}, {"b", 0}}));
  EXPECT_EQ(pack({{"a", {}, {{0, 10}}}, {"b", {}, {{9.9, 12}}}}), (QHash<QString, int64_t>{{"a", 0}, {"b", 1}}));

  // The UUID instance behaves the same; a text id never matches a UUID.
  const QUuid u1 = QUuid::createUuid(), u2 = QUuid::createUuid();
  const auto rows = packLanes<QUuid>({{u1, 0, {{0, 4}}}, {u2, 0, {{1, 2}}}}, {u1});
  EXPECT_EQ(rows.value(u2), 0);
  EXPECT_EQ(rows.value(u1), 1);
}

namespace {
struct Show {
  int row;
  double ds;
  int tag;
};
struct Timed {
  double start;
  int tag;
};
template <class T>
std::vector<int> tags(const std::vector<T>& list) {
  std::vector<int> out;
  for (const T& x : list) out.push_back(x.tag);
  return out;
}
}  // namespace

TEST(EditorOrder, SortsAreStableByTheirKeysAlone) {
  std::vector<Show> shows{{0, 5.0, 1}, {0, 2.0, 2}, {1, 0.0, 3}, {0, 2.0, 4}};
  EditorOrder::byRowThenStart(shows);
  EXPECT_EQ(tags(shows), (std::vector<int>{2, 4, 1, 3}));

  std::vector<Timed> rows{{3, 1}, {1, 2}, {3, 3}, {std::nan(""), 4}, {0, 5}};
  EditorOrder::byStart(rows);
  EXPECT_EQ(tags(rows), (std::vector<int>{5, 2, 1, 3, 4}));
  EditorOrder::byStart(rows);  // already in order: unchanged
  EXPECT_EQ(tags(rows), (std::vector<int>{5, 2, 1, 3, 4}));

  // Text order is by code point, upper case before lower, no locale.
  const QMap<QString, int> mix{{"mic", 1}, {"guest", 2}};
  EXPECT_EQ(EditorOrder::entriesByKey(mix).front().first, "guest");
  std::vector<QString> texts{"a", "B", "ç", "z"};
  EditorOrder::byText(texts);
  EXPECT_EQ(texts, (std::vector<QString>{"B", "a", "z", "ç"}));
  // Canonically equal texts compare equal and keep their order.
  std::vector<QString> forms{QString::fromUtf8("c\u0327"), QString::fromUtf8("\u00e7")};
  EditorOrder::byText(forms);
  EXPECT_EQ(forms.front(), QString::fromUtf8("c\u0327"));

  std::vector<std::pair<double, double>> segments{{5, 6}, {1, 2}, {5, 3}};
  EditorOrder::bySegmentStart(segments);
  EXPECT_EQ(segments, (std::vector<std::pair<double, double>>{{1, 2}, {5, 6}, {5, 3}}));

  QStringList files{"/d/b.mp4", "/d/A.mp4", "/d/clip 10.mp4", "/d/clip 2.mp4"};
  sortFilePaths(files);
  EXPECT_EQ(files, (QStringList{"/d/A.mp4", "/d/b.mp4", "/d/clip 2.mp4", "/d/clip 10.mp4"}));
}
