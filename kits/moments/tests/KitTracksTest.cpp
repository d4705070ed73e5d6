/*
 * Tests the key tracks behind a moment: sampling and easing between keys, the JSON readers that
 * report and drop bad keys, the pose built from several tracks, and the limit on flashes. Read
 * pairs a JSON object with a report for the reader tests, while track() and pulses() build tracks
 * directly, so the sampling and flash tests do not depend on parsing.
 */
#include "kits/moments/Moment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using E = KitTrack::Ease;

// `report` must stay declared before `object`: members are initialized in that order, and the
// constructor hands the report to the object.
struct Read {
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitObject object;
  explicit Read(const char* json) : object(QJsonDocument::fromJson(json).object(), "tracks", report) {}
  QStringList findings() const {
    QStringList out;
    for (const KitIssue& i : report->issues) out << toString(i.level) + " " + i.path + ": " + i.message;
    return out;
  }
};

KitTrack track(std::vector<KitTrack::Key> keys) {
  KitTrack t;
  t.keys = std::move(keys);
  return t;
}

TEST(KitTracks, SamplingAndEasing) {
  struct Case {
    KitTrack track;
    double x, value;
  };
  // A key's ease shapes the stretch that leads up to it. Hold keeps the earlier value until the
  // key's own time, so 0.999 gives 1 and time 1 gives 3; `in` halfway to 4 gives 4 × 0.5³ = 0.5.
  // Outside the keys the nearest one counts, and an empty track gives 0.
  const Case cases[] = {
      {track({}), 3, 0},
      {track({{0, 1, E::linear}, {1, 3, E::hold}}), 0.999, 1},
      {track({{0, 1, E::linear}, {1, 3, E::hold}}), 1, 3},
      {track({{0, 1, E::linear}, {1, 3, E::hold}}), 7, 3},
      {track({{0, 1, E::linear}, {1, 3, E::linear}}), -2, 1},
      {track({{0, 0, E::linear}, {1, 5, E::linear}, {1, 9, E::linear}}), 1, 9},  // equal times: the later key
      {track({{0, 0, E::linear}, {1, 1, E::back}}), 0.5, 1.05},
      {track({{0, 0, E::linear}, {1, 1, E::back}}), 0.8, 1.0368},
      {track({{0, 0, E::linear}, {1, 1, E::elastic}}), 0.1, 1.25},
      {track({{0, 0, E::linear}, {1, 1, E::expoIn}}), 0, 0},
      {track({{0, 0, E::linear}, {2, 4, E::in}}), 1, 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(kitTrackValue(c.track, c.x), c.value, 1e-9) << c.x;
}

TEST(KitTracks, ReadersReportAndDropKeys) {
  {
    Read r(R"({"zoom": [{"t": 0, "v": 1}, {"t": 2, "v": 2}, {"t": 1, "v": 3}]})");
    const auto t = readKitTrack(r.object, "zoom", 5, 1, 3);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->keys.size(), 2u);
    EXPECT_EQ(r.findings(), QStringList{"error tracks.zoom[2]: keys must be in time order (t 1 comes after t 2)"});
  }
  {
    Read r(R"({"zoom": []})");
    EXPECT_FALSE(readKitTrack(r.object, "zoom", 5, 1, 3));
    EXPECT_EQ(r.findings(), QStringList{"error tracks.zoom: needs at least one key: {\"t\": seconds, \"v\": value}"});
  }
  {
    // The one key breaks four rules at once: time past the limit 5, value above 3, unknown ease,
    // unknown field. Each is reported, and with no key left there is no track.
    Read r(R"({"zoom": [{"t": 9, "v": 4, "ease": "wobble", "x": 1}]})");
    EXPECT_FALSE(readKitTrack(r.object, "zoom", 5, 1, 3));
    EXPECT_EQ(r.findings().size(), 4);
  }
  {
    Read r(R"({"tint": [{"t": 0, "v": "#000000"}, {"t": 0.5, "v": "#808080"}, {"t": 1, "v": "#FF8FB8", "ease": "out"}]})");
    const auto rgb = readColorTrack(r.object, "tint", 2);
    ASSERT_TRUE(rgb);
    EXPECT_TRUE(r.findings().isEmpty());
    // Colors are scaled so that the brightest channel is 1: #808080 gives 1, not 128/255, while
    // black stays 0 and #FF8FB8 keeps its values because its red is already full.
    EXPECT_EQ((*rgb)[0].keys[0].v, 0);
    EXPECT_NEAR((*rgb)[1].keys[1].v, 1, 1e-12);
    EXPECT_NEAR((*rgb)[0].keys[2].v, 1, 1e-12);
    EXPECT_NEAR((*rgb)[1].keys[2].v, 0x8F / 255.0, 1e-12);
    EXPECT_NEAR((*rgb)[2].keys[2].v, 0xB8 / 255.0, 1e-12);
    EXPECT_EQ((*rgb)[2].keys[2].ease, E::out);
  }
  {
    // In each list the second key is refused and the first survives.
    Read r(R"({"tint": [{"t": 1, "v": "#FF0000"}, {"t": 0, "v": "#00FF00"}], "freeze": [{"t": 0, "v": true}, {"t": 1}]})");
    EXPECT_EQ(readColorTrack(r.object, "tint", 2)->at(0).keys.size(), 1u);
    const auto freeze = readSwitchTrack(r.object, "freeze", 2);
    ASSERT_TRUE(freeze);
    EXPECT_EQ(freeze->keys.size(), 1u);
    EXPECT_EQ(freeze->keys[0].ease, E::hold);
    EXPECT_EQ(r.findings(), (QStringList{"error tracks.tint[1]: keys must be in time order",
                                         "error tracks.freeze[1].v: required"}));
  }
}

TEST(KitTracks, PoseFollowsTracksAndLoops) {
  MomentTracks tracks;
  tracks.tracks["zoom"] = track({{0, 1, E::linear}, {2, 2, E::linear}});
  tracks.tracks["rotate"] = track({{0, 0, E::linear}, {2, 90, E::linear}});
  tracks.tracks["focusX"] = constantTrack(0.25);
  // With a loop of 2, time 5.5 wraps to 1.5, three quarters of the way: zoom 1.75 and 67.5°,
  // expected in radians.
  tracks.loop = 2;
  const Moment::Pose a = momentPose(tracks, 5.5), b = momentPose(tracks, 1.5);
  EXPECT_EQ(a, b);
  EXPECT_FLOAT_EQ(a.zoom, 1.75f);
  EXPECT_NEAR(a.rotate, 67.5 * 3.14159265 / 180, 1e-6);
  EXPECT_FALSE(a.focus);  // focusX alone
  EXPECT_EQ(a.tint, (std::array<float, 4>{1, 1, 1, 0}));
  EXPECT_EQ(momentPose(MomentTracks{}, 3), Moment::Pose::identity());
}

// Starts dark, then pulse i jumps to 1 at 0.05 + i × spacing and is back at 0 half a spacing
// later, plus fallTime. At spacing 0.22 the rises are at 0.05, 0.27, 0.49 and 0.71.
KitTrack pulses(int count, double spacing, E fall, double fallTime = 0) {
  KitTrack t;
  t.keys.push_back({0, 0, E::linear});
  for (int i = 0; i < count; ++i) {
    const double s = 0.05 + i * spacing;
    t.keys.push_back({s, 1, E::hold});
    t.keys.push_back({s + spacing / 2 + fallTime, 0, fall});
  }
  return t;
}

TEST(KitTracks, PhotosensitiveFlashRule) {
  struct Case {
    const char* what;
    std::optional<KitTrack> flash, dim;
    bool refused;
  };
  // More than three full flashes within a second are refused. Pulses that fade out over 0.1 s and
  // swings as small as 0.9 to 1 do not count.
  const Case cases[] = {
      {"four hold pulses in 0.9 s", pulses(4, 0.22, E::hold), std::nullopt, true},
      {"three hold pulses in a second", pulses(3, 0.3, E::hold), std::nullopt, false},
      {"four pulses fading out over 0.1 s", [] {
         KitTrack t;
         t.keys.push_back({0, 0, E::linear});
         for (int i = 0; i < 4; ++i) {
           const double s = 0.05 + i * 0.22;
           t.keys.push_back({s, 1, E::hold});
           t.keys.push_back({s + 0.1, 0, E::linear});
         }
         return t;
       }(), std::nullopt, false},
      {"flash between 0.9 and 1", [] {
         KitTrack t;
         for (int i = 0; i < 20; ++i) t.keys.push_back({i * 0.05, i % 2 ? 1.0 : 0.9, E::hold});
         return t;
       }(), std::nullopt, false},
      {"dim alone, four pulses", std::nullopt, [] {
         KitTrack t = pulses(4, 0.22, E::hold);
         for (auto& k : t.keys) k.v *= 0.9;
         return t;
       }(), true},
  };
  for (const Case& c : cases) {
    KitReport report;
    checkPhotosensitiveFlashes(c.flash ? &*c.flash : nullptr, c.dim ? &*c.dim : nullptr, report, 5);
    EXPECT_EQ(!report.issues.empty(), c.refused) << c.what;
    if (c.refused && !report.issues.empty()) {
      // A finding from `dim` alone is filed under the flash path as well.
      EXPECT_EQ(report.issues[0].path, "tracks.flash");
      EXPECT_TRUE(report.issues[0].message.startsWith("the picture flashes more than three times within one second (around t = 0.1)"))
          << report.issues[0].message.toStdString();
    }
  }
}

}  // namespace
}  // namespace pellavo
