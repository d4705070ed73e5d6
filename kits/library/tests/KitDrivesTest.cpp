/*
 * Checks how the drives of a setting are read: the spelling of target names, which targets a
 * setting may drive in a given moment, and the exact text of the reported problems. A setting
 * written as JSON is wrapped into a one-entry settings list, validated against a description of a
 * moment, and reduced to the drives kept plus the issues in the order they were reported. Both
 * halves are compared because they vary separately: an unknown key is reported while its drive is
 * kept, whereas a wrong target is reported and dropped.
 */
#include "kits/library/KitSetting.h"
#include "kits/library/tests/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace pellavo {

namespace {

// What is left out here matters as much as what is present: `blur` is not among the tracks, so the
// missing-track row has a known target to be refused. Adding it would take away that row's reason.
KitSetting::Moment moment() {
  KitSetting::Moment m;
  m.tracks = {"zoom", "shake", "flash", "fx", "tint", "tintAmount", "bars"};
  // One emitter means `emitters[0]` exists and `emitters[1].rate` is refused, while the two
  // sprites below let `sprites[1].size` through.
  m.emitters = 1;
  m.sprites = 2;
  m.hasText = true;
  m.hasTint = true;
  m.hasVoice = true;
  return m;
}

struct DrivesRead {
  std::vector<KitDrive> drives;
  QStringList messages;
};

// One setting, read as part of a moment.
DrivesRead readDrivesOf(const QByteArray& setting, const KitSetting::Moment& m = moment()) {
  // Shared with the KitObject, so the issues found during validation can still be read here
  // afterwards.
  auto report = std::make_shared<KitReport>();
  // `setting` must be a whole JSON object, braces included. Malformed text gives an empty document
  // and so no settings, which means a typo in a row shows up as wrong messages or a wrong count,
  // not as a parse error.
  KitObject top(QJsonDocument::fromJson("{\"settings\": [" + setting + "]}").object(), "", report);
  auto settings = KitSetting::validate(top, m, KitSetting::Limits::moment());
  DrivesRead out;
  // Validation may return no setting; the drives then stay empty and count as 0.
  if (!settings.empty()) out.drives = settings[0].drives;
  for (const auto& i : report->issues) out.messages << i.path + ": " + i.message;
  return out;
}

}  // namespace

// Parsing looks at spelling alone, without a moment: `sprites[3].tint` parses although the moment
// above has two sprites. A two-digit index and an upper-case property are refused. `zoom` gives no
// value because it has no dotted part, yet it is accepted as a drive below, so an empty result
// here does not by itself mean a bad target.
TEST(KitDrives, Targets) {
  using T = KitDrive::Target;
  EXPECT_EQ(KitDrive::parseTarget("emitters.rate"), (T{"emitters", std::nullopt, "rate"}));
  EXPECT_EQ(KitDrive::parseTarget("sprites[3].tint"), (T{"sprites", 3, "tint"}));
  EXPECT_EQ(KitDrive::parseTarget("emitters[10].rate"), std::nullopt);
  EXPECT_EQ(KitDrive::parseTarget("emitters.Rate"), std::nullopt);
  EXPECT_EQ(KitDrive::parseTarget("zoom"), std::nullopt);
}

TEST(KitDrives, EveryMessageOfReadDrives) {
  const QString p = "settings[0].drives";
  // The fragments end in a comma and have no braces, so a row can append its `drives` and the loop
  // closes the object. This range fits zoom's 0…4 but not flash's 0…1.
  const QString slider = R"("id": "a", "name": "A", "type": "slider", "min": 0, "max": 2, "default": 1, )";
  const QString color = R"("id": "a", "name": "A", "type": "color", "default": "#FF0000", )";
  // Two options call for two factors: [0.5, 4] is accepted for zoom, whose limit is 4, while [0.5,
  // 2] fails for flash because 2 is above 1.
  const QString choice = R"("id": "a", "name": "A", "type": "choice", "options": ["x", "y"], "default": 0, )";
  struct Case {
    const char* what;
    QString setting;
    QStringList expected;
    // Counted apart from the messages, since the row that lists zoom twice has one message and
    // still keeps the first zoom.
    size_t kept;
  };
  // A problem with the list itself is reported at the bare path and ends the reading: nine zooms
  // give one message about the length, not eight about repeats. A problem with an entry carries
  // its index and the next entries are still read, so two numeric targets on a color setting give
  // two messages.
  const Case cases[] = {
      {"accepted", slider + R"("drives": ["zoom", "emitters.rate", "sprites[1].size", "voice.pitch", "shader.amount"])", {}, 5},
      {"not a list", slider + R"("drives": "zoom")",
       {p + ": a list of 1 to 8 targets, like [\"zoom\", \"emitters.rate\"]"}, 0},
      {"empty list", slider + R"("drives": [])", {p + ": a list of 1 to 8 targets, like [\"zoom\", \"emitters.rate\"]"}, 0},
      {"a number", slider + R"("drives": [3])",
       {p + "[0]: a target name like \"zoom\", or {\"target\": \"emitters.rate\", \"values\": [0.5, 1, 2]}"}, 0},
      {"unknown key kept", slider + R"("drives": [{"target": "zoom", "gain": 2}])",
       {p + "[0]: unknown key \"gain\"; a drive is a target name or {\"target\", \"values\"}"}, 1},
      {"not a target", slider + R"("drives": ["wobble"])",
       {p + "[0]: \"wobble\" is not a target. Numbers: zoom, shake, rotate, gray, tintAmount, flash, split, vignette, "
            "bars, dim, blur, textAlpha, textScale, shader.amount, voice.pitch, voice.robot, voice.echo, "
            "emitters.{rate, size, speed, gravity, spin, opacity}, sprites.{size, opacity}. Colors: tint, text.color, "
            "text.outline, emitters.tint, sprites.tint. One emitter or sprite: emitters[0].rate"},
       0},
      {"sprite property", slider + R"("drives": ["sprites.speed"])",
       {p + "[0]: \"sprites.speed\" is not a target. Numbers: zoom, shake, rotate, gray, tintAmount, flash, split, "
            "vignette, bars, dim, blur, textAlpha, textScale, shader.amount, voice.pitch, voice.robot, voice.echo, "
            "emitters.{rate, size, speed, gravity, spin, opacity}, sprites.{size, opacity}. Colors: tint, text.color, "
            "text.outline, emitters.tint, sprites.tint. One emitter or sprite: emitters[0].rate"},
       0},
      {"missing emitter", slider + R"("drives": ["emitters[1].rate"])",
       {p + "[0]: the moment has no emitters[1].rate: add that track, emitter, sprite, text or voice first"}, 0},
      {"missing track", slider + R"("drives": ["blur"])",
       {p + "[0]: the moment has no blur: add that track, emitter, sprite, text or voice first"}, 0},
      {"colour target, slider", slider + R"("drives": ["tint"])", {p + "[0]: \"tint\" takes a color setting"}, 0},
      {"sprite tint, slider", slider + R"("drives": ["sprites.tint"])", {p + "[0]: \"sprites.tint\" takes a color setting"}, 0},
      {"colour on a number", color + R"("drives": ["zoom", "emitters.rate"])",
       {p + "[0]: a color setting drives only colors (tint, text.color, text.outline, emitters.tint, sprites.tint)",
        p + "[1]: a color setting drives only colors (tint, text.color, text.outline, emitters.tint, sprites.tint)"},
       0},
      {"colours accepted", color + R"("drives": ["tint", "text.color", "text.outline", "emitters.tint", "sprites[1].tint"])", {}, 5},
      {"colour with values", color + R"("drives": [{"target": "tint", "values": [1]}])",
       {p + "[0]: `values` is only for a choice setting"}, 0},
      {"twice", slider + R"("drives": ["zoom", "zoom"])", {p + "[1]: \"zoom\" is listed twice"}, 1},
      {"choice without values", choice + R"("drives": ["zoom"])",
       {p + "[0]: a choice needs {\"target\": \"zoom\", \"values\": [one factor per option]} (2 numbers)"}, 0},
      {"choice factor too big", choice + R"("drives": [{"target": "flash", "values": [0.5, 2]}])",
       {p + "[0]: each factor must be 0…1 (a flash can only be made weaker)"}, 0},
      {"choice accepted", choice + R"("drives": [{"target": "zoom", "values": [0.5, 4]}])", {}, 1},
      {"slider with values", slider + R"("drives": [{"target": "zoom", "values": [1, 2]}])",
       {p + "[0]: `values` is only for a choice setting; a slider's own value is the factor"}, 0},
      {"slider past flash", R"("id": "a", "name": "A", "type": "slider", "min": 0, "max": 5, "default": 1, "drives": ["flash"])",
       {p + "[0]: the slider's value multiplies flash, so its min…max must stay inside 0…1 (a flash can only be made "
            "weaker) (1 = as you wrote it)"},
       0},
      {"slider below zero", R"("id": "a", "name": "A", "type": "slider", "min": -1, "max": 1, "default": 0, "drives": ["zoom"])",
       {p + "[0]: the slider's value multiplies zoom, so its min…max must stay inside 0…4 (1 = as you wrote it)"}, 0},
      {"nine drives", slider + R"("drives": ["zoom", "zoom", "zoom", "zoom", "zoom", "zoom", "zoom", "zoom", "zoom"])",
       {p + ": a list of 1 to 8 targets, like [\"zoom\", \"emitters.rate\"]"}, 0},
  };
  for (const auto& c : cases) {
    const DrivesRead r = readDrivesOf(("{" + c.setting + "}").toUtf8());
    EXPECT_EQ(r.messages, c.expected) << c.what;
    EXPECT_EQ(r.drives.size(), c.kept) << c.what;
  }
  // What the moment lacks is unavailable.
  KitSetting::Moment bare;
  // The setting is a color and both targets take colors, so the refusals can come only from the
  // empty moment.
  const DrivesRead r = readDrivesOf(("{" + color + R"("drives": ["tint", "text.color"]})").toUtf8(), bare);
  EXPECT_EQ(r.messages, (QStringList{p + "[0]: the moment has no tint: add that track, emitter, sprite, text or voice first",
                                     p + "[1]: the moment has no text.color: add that track, emitter, sprite, text or voice first"}));
  const DrivesRead voice = readDrivesOf(("{" + slider + R"("drives": ["voice.echo", "textAlpha"]})").toUtf8(), bare);
  EXPECT_EQ(voice.messages.size(), 2);
}

}  // namespace pellavo
