// The shorts engine's shared rules: text fixes on caption words, wide groups,
// face boxes over time, the framing plan, and `kisa.json` read and written back.

#include "editor/model/ShortInfo.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

SilenceCut::Span word(double start, double end, const QString& text) {
  SilenceCut::Span s;
  s.start = start;
  s.end = end;
  s.text = text;
  return s;
}

}  // namespace

TEST(ShortInfo, FixesReplaceWholeWordRunsLongestFirstAndShareTheirTime) {
  const std::vector<SilenceCut::Span> words{word(0, 1, "Pella"), word(1, 2, "vo'yu"), word(2, 3, "aç"), word(3, 4, "pella")};
  const auto fixed = ShortAI::applyFixes({{"pella", "Pellavo"}, {"Pella vo'yu", "Pellavo'yu"}, {"", "x"}, {"aç", ""}}, words);
  ASSERT_EQ(fixed.size(), 3u);
  EXPECT_EQ(fixed[0].text, "Pellavo'yu");
  EXPECT_DOUBLE_EQ(fixed[0].start, 0);
  EXPECT_DOUBLE_EQ(fixed[0].end, 2);
  EXPECT_EQ(fixed[1].text, "aç");
  EXPECT_EQ(fixed[2].text, "Pellavo");

  // Two words for one: the time is shared by letter count.
  const auto split = ShortAI::applyFixes({{"merhabalar", "merhaba millet"}}, {word(10, 14, "Merhabalar")});
  ASSERT_EQ(split.size(), 2u);
  EXPECT_NEAR(split[0].end, 10 + 4 * 7.0 / 13, 1e-9);
  EXPECT_DOUBLE_EQ(split[1].end, 14);
  EXPECT_FALSE(split[1].brk);
}

TEST(ShortInfo, GroupsFacesAndFramingPlans) {
  ShortGroup::Seat a{0.2, 0.4, 0.15, 0.15, {0, 0, 0.5, 1}, {{1, 2}, {5, 3}}};
  ShortGroup::Seat b = a;
  b.w = 0.2;
  EXPECT_TRUE(ShortGroup::isWideGroup(std::vector{a, a}));
  EXPECT_FALSE(ShortGroup::isWideGroup(std::vector{a, b}));  // the upper middle of two is 0.2
  EXPECT_FALSE(ShortGroup::isWideGroup(std::vector{a}));
  EXPECT_FALSE(ShortGroup::isWideGroup(std::nullopt));
  EXPECT_DOUBLE_EQ(ShortGroup::talkAmount(a.talk, 1, 4), 2);

  const std::vector<ShortInfo::FaceKey> keys{{0, 0.2, 0.2, 0.1, 0.1}, {2, 0.6, 0.4, 0.3, 0.1}};
  EXPECT_DOUBLE_EQ(interpolatedFaceBox(keys, 1).x, 0.4);
  EXPECT_DOUBLE_EQ(interpolatedFaceBox(keys, -5).x, 0.2);
  EXPECT_DOUBLE_EQ(interpolatedFaceBox(keys, 9).w, 0.3);

  const double S = 16.0 / 9, A = 9.0 / 16;
  const std::vector<ShortInfo::FaceKey> one{{1, 0.5, 0.5, 0.1, 0.1}};
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ShortMaker::framingPlan(std::nullopt, one, 4, S, A)));
  const std::vector<ShortInfo::FaceKey> two{{1, 0.9, 0.5, 0.05, 0.1}, {2, 0.9, 0.5, 0.05, 0.1}};
  const auto crop = ShortMaker::framingPlan(std::nullopt, two, 4, S, A);
  ASSERT_TRUE(std::holds_alternative<NRect>(crop));
  EXPECT_NEAR(std::get<NRect>(crop).x + std::get<NRect>(crop).w, 1, 1e-9);  // held inside the picture
  const auto split = ShortMaker::framingPlan(ShortInfo::FaceKey{0, 0.1, 0.5, 0.05, 0.1}, two, 4, S, A);
  ASSERT_TRUE(std::holds_alternative<ShortMaker::Split>(split));
  EXPECT_DOUBLE_EQ(std::get<ShortMaker::Split>(split).x, 0.9);
  const StudioScene scene = ShortMaker::layoutScene({0, 0.1, 0.5, 0.05, 0.1}, 0.9, S, A);
  ASSERT_EQ(scene.layers.size(), 2u);
  EXPECT_EQ(scene.name, "Bölünmüş");
  EXPECT_LE(scene.layers[0].crop.x + scene.layers[0].crop.w, 1 + 1e-9);
}

TEST(ShortInfo, UnknownKeysSurviveTheRewrite) {
  const QJsonObject o{{"take", "../k"}, {"a", 1}, {"b", 9}, {"yeni", QJsonArray{1, 2}},
                      {"faces", QJsonObject{{"ID", QJsonArray{QJsonObject{{"t", 1}, {"x", 0.5}}}}}}};
  ShortInfo info = ShortInfo::fromJson(o);
  EXPECT_FALSE(info.prepared);
  EXPECT_EQ(info.faceKeys.value("ID").size(), 1u);
  info.prepared = true;
  QJsonObject expected = o;
  expected.insert("prepared", true);
  // The required keys the old record lacked are written with their empty values.
  for (const char* key : {"title", "hookLine", "style"}) expected.insert(key, "");
  expected.insert("format", 1);
  expected.insert("words", QJsonArray{});
  EXPECT_EQ(info.toJson(), expected);
}
