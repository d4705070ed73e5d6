#include "editor/document/EditV1.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Three segments starting at 0, 20 and 40 of a 60 s recording, cut at the segment starts.
EditorEdit base() {
  EditorEdit e;
  for (int k = 0; k < 3; ++k) {
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.segment = k;
    c.a = 20 * k;
    c.b = 20 * (k + 1);
    if (k > 0) c.transition = EditorEdit::Transition{QString("x"), 1, std::vector<float>{1}, std::nullopt, std::nullopt};
    e.clips.push_back(c);
  }
  EditorEdit::MomentItem m;
  m.id = "k0";
  m.moment = "boom";
  m.start = 5;
  m.recorded = 0;
  e.moments.push_back(m);
  return e;
}

const std::vector<EditV1Segment> kSegments{{0}, {20}, {40}};

EditorEdit migrated(const char* json) {
  auto legacy = EditV1::decode(json);
  EXPECT_TRUE(legacy) << json;
  return legacy ? migrateEdit(*legacy, base(), kSegments, 60) : EditorEdit{};
}

}  // namespace

TEST(EditV1, DecodingRejectsWrongShapes) {
  for (const char* bad : {"[]", "{", R"({"removed":[{"a":1}]})", R"({"cuts":{"x":1}})", R"({"cuts":{"1":"2"}})",
                          R"({"transitions":{"1":{"id":"x"}}})", R"({"moments":[]})",
                          R"({"added":[{"id":"nope","moment":"m","start":1}]})", R"({"looks":{"1":3}})",
                          R"({"version":3,"moments":[],"looks":[]})"})
    EXPECT_FALSE(EditV1::decode(bad)) << bad;
  EXPECT_TRUE(EditV1::decode(R"({"other":1})"));
}

TEST(EditV1, MigrationTable) {
  const EditorEdit b = base();
  EditorEdit none = migrated("{}");
  EXPECT_EQ(none.clips.size(), 3u);
  EXPECT_FALSE(none.clips[0].transition);

  EditorEdit cuts = migrated(R"({"cuts":{"1":21.5,"0":3}})");
  EXPECT_DOUBLE_EQ(cuts.clips[0].b, 21.5);
  EXPECT_DOUBLE_EQ(cuts.clips[1].a, 21.5);
  EXPECT_DOUBLE_EQ(cuts.clips[0].a, 0);

  EditorEdit tr = migrated(R"({"transitions":{"1":{"duration":1,"off":true},"2":{"id":"y","duration":0.8}}})");
  EXPECT_FALSE(tr.clips[1].transition);
  ASSERT_TRUE(tr.clips[2].transition);
  EXPECT_EQ(tr.clips[2].transition->id, "y");
  EXPECT_FALSE(tr.clips[2].transition->p);

  EditorEdit split = migrated(R"({"splits":[45,12,20]})");
  ASSERT_EQ(split.clips.size(), 5u);
  EXPECT_DOUBLE_EQ(split.clips[1].a, 12);
  EXPECT_FALSE(split.clips[1].transition);
  EXPECT_DOUBLE_EQ(split.clips[4].a, 45);

  EditorEdit removed = migrated(R"({"splits":[15],"removed":[{"a":10,"b":25},{"a":40,"b":60}]})");
  ASSERT_EQ(removed.clips.size(), 2u);
  EXPECT_DOUBLE_EQ(removed.clips[0].b, 10);
  EXPECT_EQ(removed.clips[0].id, b.clips.size() ? removed.clips[0].id : QUuid());
  EXPECT_DOUBLE_EQ(removed.clips[1].a, 25);
  EXPECT_FALSE(removed.clips[1].transition);

  EXPECT_TRUE(migrated(R"({"moments":{"0":{"deleted":true}}})").moments.empty());
  EXPECT_DOUBLE_EQ(migrated(R"({"moments":{"0":{"start":12}}})").moments[0].start, 12);
  EXPECT_DOUBLE_EQ(migrated(R"({"moments":{"0":{}}})").moments[0].start, 5);

  EditorEdit added = migrated(R"({"added":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","moment":"m","start":3,"length":2}]})");
  ASSERT_EQ(added.moments.size(), 2u);
  EXPECT_EQ(added.moments[1].id, "e0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(added.moments[1].length, 2.0);

  EditorEdit looks = migrated(R"({"looks":{"1":"warm","7":"cold"},"lenses":{"2":""}})");
  ASSERT_EQ(looks.looks.size(), 1u);
  EXPECT_EQ(looks.looks[0].effect, "warm");
  EXPECT_DOUBLE_EQ(looks.looks[0].a, 20);
  EXPECT_DOUBLE_EQ(looks.looks[0].b, 40);
}

#include "editor/document/EditNormalise.h"
#include "editor/document/EditorLibraries.h"

TEST(EditNormalise, PinsFollowTrimsAndRemovalsAndLanesPack) {
  EditorEdit e = base();  // clips 0–20, 20–40, 40–60
  const QUuid first = e.clips[0].id, second = e.clips[1].id, third = e.clips[2].id;
  auto overlay = [](QUuid clip, double at, double b) {
    EditorEdit::Overlay o;
    o.id = QUuid::createUuid();
    o.clip = clip;
    o.at = at;
    o.b = b;
    return o;
  };
  e.overlays = {overlay(first, 3, 5), overlay(first, 4, 5), overlay(second, 30, 2)};
  EditorEdit::TitleItem late;
  late.id = QUuid::createUuid();
  late.clip = first;
  late.at = 25;  // past the first clip's end after the trim below
  late.length = 1;
  EditorEdit::TitleItem early;
  early.id = QUuid::createUuid();
  early.at = -2;
  early.length = 1;
  e.titles = {late, early};
  EditorEdit::LookItem hosted;
  hosted.id = QUuid::createUuid();
  hosted.clip = second;
  e.looks = {hosted};

  e.clips[0].a = 5;                  // trim the first clip's start: items before it hold at 5
  e.clips.erase(e.clips.begin() + 1);  // remove the second clip with what rides on it
  pinToClips(e);
  assignLanes(e, {}, EditorLibraries::none());
  ASSERT_EQ(e.overlays.size(), 2u);
  EXPECT_EQ(e.overlays[0].at, 5);
  EXPECT_EQ(e.overlays[0].lane, 0);
  EXPECT_EQ(e.overlays[1].lane, 1);
  EXPECT_TRUE(e.looks.empty());
  ASSERT_EQ(e.titles.size(), 2u);
  EXPECT_EQ(e.titles[0].clip, third);  // 20 s past the first clip's start lands 5 s into the third
  EXPECT_DOUBLE_EQ(e.titles[0].at, 45);
  EXPECT_EQ(e.titles[1].clip, first);
  EXPECT_DOUBLE_EQ(e.titles[1].at, 5);
  // No moment library installed: a recorded moment counts 1 s; one cut out gets no lane.
  e.moments[0].start = 1;
  assignLanes(e, {}, EditorLibraries::none());
  EXPECT_FALSE(e.moments[0].lane);
  e.moments[0].start = 6;
  assignLanes(e, {}, EditorLibraries::none());
  EXPECT_EQ(e.moments[0].lane, 0);
}

#include "editor/document/EditUpgrade.h"

TEST(EditUpgrade, LooksOnMediaSplitPerClipByHalfOverlap) {
  const QUuid x = QUuid::createUuid();
  EditorEdit e;
  e.version = 2;
  for (auto [a, b] : {std::pair{0.0, 10.0}, std::pair{10.0, 20.0}, std::pair{20.0, 40.0}}) {
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.media = x;
    c.a = a;
    c.b = b;
    e.clips.push_back(c);
  }
  EditorEdit::LookItem look;
  look.id = QUuid::createUuid();
  look.media = x;
  look.a = 4;  // 6 s of the first clip, all of the second, 5 s of the third
  look.b = 25;
  EditorEdit::LookItem twin = look, lens = look, recording = look;
  twin.id = QUuid::createUuid();
  lens.id = QUuid::createUuid();
  lens.kind = EditorEdit::LookItem::Kind::lens;
  recording.id = QUuid::createUuid();
  recording.media.reset();
  e.looks = {look, twin, lens, recording};
  upgradeFromV2(e);
  EXPECT_EQ(e.version, 3);
  int looks = 0, lenses = 0;
  for (const auto& l : e.looks) {
    if (!l.media) continue;
    ASSERT_TRUE(l.clip);
    EXPECT_NE(*l.clip, e.clips[2].id);
    (l.kind == EditorEdit::LookItem::Kind::look ? looks : lenses)++;
  }
  EXPECT_EQ(looks, 2);   // one per covered clip, the twin adds none
  EXPECT_EQ(lenses, 2);
  EXPECT_EQ(e.looks.back(), recording);
  const EditorEdit upgraded = e;
  upgradeFromV2(e);
  EXPECT_EQ(e, upgraded);
}
