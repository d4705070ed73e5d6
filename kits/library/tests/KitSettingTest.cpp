/*
 * Checks how the settings of a kit item are validated and then turned into what a shader receives.
 * `read` runs a JSON list through `KitSetting::validate` and keeps both the settings and the
 * reported issues, because settings can come back even when something was wrong. Validation gives
 * each setting a slot, its first position among at most 16 numbers; a color takes three and the
 * other types one. The later tests feed the validated settings to the functions that work out
 * shader values, the user's text, the summary and the variations.
 */
#include "kits/library/KitSetting.h"
#include "kits/library/tests/Printers.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {

namespace {

struct Read {
  std::vector<KitSetting> settings;
  std::vector<KitIssue> issues;
};

// The list is wrapped in an object so that issue paths begin with "settings", as they would in a
// document. The report is shared with the reader object and filled during `validate`, so the
// issues are copied afterwards. Broken JSON turns into an empty object without an error here, so a
// typo in a test's text looks like missing settings.
Read read(const QByteArray& settingsJson, const KitSetting::Limits& limits = KitSetting::Limits::transition(),
          const std::optional<KitSetting::Moment>& moment = std::nullopt) {
  auto report = std::make_shared<KitReport>();
  const QJsonObject doc = QJsonDocument::fromJson("{\"settings\": " + settingsJson + "}").object();
  KitObject top(doc, "", report);
  Read out;
  out.settings = KitSetting::validate(top, moment, limits);
  out.issues = report->issues;
  return out;
}

// The level is not included, so a warning and an error with the same words look alike; a test that
// cares has to check `level` itself.
QStringList messages(const Read& r) {
  QStringList out;
  for (const auto& i : r.issues) out << i.path + ": " + i.message;
  return out;
}

// Returns the items without brackets so that they can be joined with `colors`. The "s" and "c"
// prefixes keep the ids of the two lists apart.
QByteArray sliders(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += (i ? "," : "") + QByteArray(R"({"id": "s)") + QByteArray::number(i) + R"(", "name": "S", "type": "slider", "default": 0.5})";
  return out;
}

QByteArray colors(int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += (i ? "," : "") + QByteArray(R"({"id": "c)") + QByteArray::number(i) + R"(", "name": "C", "type": "color", "default": "#fff"})";
  return out;
}

}  // namespace

TEST(KitSetting, EveryMessageOfValidate) {
  struct Case {
    const char* what;
    QByteArray json;
    KitSetting::Limits limits;
    QStringList expected;
  };
  const auto transition = KitSetting::Limits::transition();
  // The whole list is compared in order, so an extra message fails a case just as a missing one
  // does. In "seventeen numbers" five colors and two sliders need 5 × 3 + 2 = 17 and go over by
  // one; with one slider the sum is exactly 16 and passes. Nine sliders need only nine numbers, so
  // there it is the limit of 8 items that is reported.
  const Case cases[] = {
      {"bad id", R"([{"id": "Hiz", "name": "Hız", "type": "slider", "default": 0}])", transition,
       {"settings[0].id: lowercase letters, digits and _ (1 to 20 characters, starting with a letter)"}},
      {"missing id", R"([{"name": "Hız", "type": "slider", "default": 0}])", transition,
       {"settings[0].id: required",
        "settings[0].id: lowercase letters, digits and _ (1 to 20 characters, starting with a letter)"}},
      {"id twice",
       R"([{"id": "a", "name": "A", "type": "slider", "default": 0}, {"id": "a", "name": "B", "type": "slider", "default": 0}, {"id": "a", "name": "C", "type": "slider", "default": 0}])",
       transition, {"settings[1].id: \"a\" is used twice", "settings[2].id: \"a\" is used twice"}},
      {"blank name", R"([{"id": "a", "name": "  ", "type": "slider", "default": 0}])", transition,
       {"settings[0].name: the label the user sees; 1 to 30 characters"}},
      {"min not below max", R"([{"id": "a", "name": "A", "type": "slider", "min": 2, "max": 2, "default": 2}])", transition,
       {"settings[0].max: must be greater than min"}},
      {"default outside", R"([{"id": "a", "name": "A", "type": "slider", "min": 0, "max": 1, "default": 3}])", transition,
       {"settings[0].default: must be between min and max"}},
      {"toggle without default", R"([{"id": "a", "name": "A", "type": "toggle"}])", transition,
       {"settings[0].default: required: true or false"}},
      {"toggle with a number", R"([{"id": "a", "name": "A", "type": "toggle", "default": 1}])", transition,
       {"settings[0].default: must be true or false"}},
      {"one option", R"([{"id": "a", "name": "A", "type": "choice", "options": ["x"], "default": 0}])", transition,
       {"settings[0].options: give 2 to 6 option names"}},
      {"choice default past the end", R"([{"id": "a", "name": "A", "type": "choice", "options": ["x", "y", "z"], "default": 2.5}])",
       transition, {"settings[0].default: the index of the default option, 0…2"}},
      {"no options at all", R"([{"id": "a", "name": "A", "type": "choice", "default": 1}])", transition,
       {"settings[0].options: give 2 to 6 option names", "settings[0].default: the index of the default option, 0…0"}},
      {"text in a lens", R"([{"id": "a", "name": "A", "type": "text", "default": ""}])", KitSetting::Limits::plain(),
       {"settings[0].type: a text setting is only for transitions and interactions"}},
      {"second text in a moment",
       R"([{"id": "a", "name": "A", "type": "text", "default": ""}, {"id": "b", "name": "B", "type": "text", "default": ""}])",
       KitSetting::Limits::moment(), {"settings[1].type: one text setting per item"}},
      {"many lines outside interactions", R"([{"id": "a", "name": "A", "type": "text", "lines": true, "default": ""}])",
       transition, {"settings[0].lines: multi-line text is only for interactions"}},
      {"text without default", R"([{"id": "a", "name": "A", "type": "text"}])", transition,
       {"settings[0].default: required: the text shown until the user types their own (\"\" for none)"}},
      {"line break in one line", R"([{"id": "a", "name": "A", "type": "text", "default": "a\nb"}])", transition,
       {"settings[0].default: one line; no line breaks (\"lines\": true for several lines)"}},
      {"max past the limit", R"([{"id": "a", "name": "A", "type": "text", "max": 40, "default": ""}])", transition,
       {"settings[0].max: must be between 1 and 32 (is 40)"}},
      {"drives outside a moment", R"([{"id": "a", "name": "A", "type": "slider", "default": 0, "drives": ["zoom"]}])", transition,
       {"settings[0].drives: only moments have `drives`; a transition reads its settings in the shader (`KitSet s`)"}},
      {"unknown key", R"([{"id": "a", "name": "A", "type": "slider", "default": 0, "colour": 1}])", transition,
       {"settings[0].colour: unknown field. Fields allowed here: default, id, max, min, name, note, type"}},
      {"seventeen numbers", "[" + colors(5) + "," + sliders(2) + "]", KitSetting::Limits::moment(),
       {"settings: the settings need 17 numbers; at most 16 (a color takes three)"}},
      {"sixteen numbers", "[" + colors(5) + "," + sliders(1) + "]", KitSetting::Limits::moment(), {}},
      {"nine settings", "[" + sliders(9) + "]", KitSetting::Limits::moment(),
       {"settings: too many items (9, at most 8)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(messages(read(c.json, c.limits)), c.expected) << c.what;

  // Text settings per item, and an alert's vector check left out.
  QByteArray texts = "[";
  // Five text settings, t0 to t4: the first four fill the allowance, so only index 4 is reported.
  for (int i = 0; i < 5; ++i)
    texts += (i ? "," : "") + QByteArray(R"({"id": "t)") + QByteArray::number(i) + R"(", "name": "T", "type": "text", "default": ""})";
  texts += "]";
  EXPECT_EQ(messages(read(texts, KitSetting::Limits::interaction())),
            QStringList{"settings[4].type: at most 4 text settings"});
  // The same 17 numbers that are refused for a moment pass for an alert.
  EXPECT_TRUE(read("[" + colors(5) + "," + sliders(2) + "]", KitSetting::Limits::alert()).issues.empty());
}

TEST(KitSetting, ValuesSlotsAndDefaults) {
  const Read r = read(R"([
    {"id": "guc", "name": " Güç ", "type": "slider", "min": 2, "max": 2, "default": 2, "note": "  not  "},
    {"id": "renk", "name": "Renk", "type": "color", "default": "#1A2B3CCC"},
    {"id": "acik", "name": "Açık", "type": "toggle", "default": true},
    {"id": "yon", "name": "Yön", "type": "choice", "options": ["a", "b", "c", "d"], "default": 2.5},
    {"id": "yazi", "name": "Yazı", "type": "text", "default": "Merhaba", "max": 12, "upper": true, "empty": "scene",
     "size": 0.1, "font": "Inter-Bold"}
  ])");
  EXPECT_TRUE(r.issues.size() == 1) << messages(r).join("\n").toStdString();  // min == max
  ASSERT_EQ(r.settings.size(), 5u);
  const auto& s = r.settings;
  EXPECT_EQ(s[0].name, "Güç");
  EXPECT_EQ(s[0].note, "not");
  // The equal bounds are reported, yet the setting is kept and its max is raised slightly above
  // min, so the range never has zero width.
  EXPECT_EQ(std::get<KitSetting::Slider>(s[0].kind).max, 2.0001);
  // An eight-digit color is accepted, but its last two digits are dropped.
  EXPECT_EQ(s[1].color, "#1A2B3C");
  EXPECT_EQ(s[1].slot, 1);
  // The slider has slot 0 and the color fills 1 to 3, so the toggle starts at 4. The choice then
  // takes 5 and the text 6.
  EXPECT_EQ(s[2].slot, 4);
  EXPECT_EQ(s[2].number, 1);
  // 2.5 is rounded up to 3, which is still a valid index among four options.
  EXPECT_EQ(s[3].number, 3);
  EXPECT_EQ(s[4].slot, 6);
  EXPECT_EQ(s[4].kind, (KitSetting::Kind{KitSetting::Text{12, true, "Inter-Bold", 0.1, true}}));
  EXPECT_EQ(s[4].string, "Merhaba");
}

TEST(KitSetting, FontsNotOnThisComputerAreAWarning) {
  const Read r = read(R"([{"id": "a", "name": "A", "type": "text", "default": "", "font": "NoSuchFont-Bold"}])");
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].level, KitIssue::Level::warning);
  // Only the start and the end of the message are fixed; the wording between them can change
  // without breaking the test.
  EXPECT_TRUE(r.issues[0].message.startsWith("\"NoSuchFont-Bold\" is not installed on this computer; "));
  EXPECT_TRUE(r.issues[0].message.endsWith("(Inter-Bold, DejaVuSans-Bold, NotoSans-Bold)"));
  // Family names and PostScript names both count, in any case.
  EXPECT_TRUE(read(R"([{"id": "a", "name": "A", "type": "text", "default": "", "font": "dejavu sans"}])").issues.empty());
  // This check and the one before it need DejaVu Sans and Noto Sans to be available on the machine
  // that runs the tests.
  EXPECT_TRUE(read(R"([{"id": "a", "name": "A", "type": "text", "default": "", "font": "NotoSans-Bold"}])").issues.empty());
}

TEST(KitSetting, ShaderValuesClampAndFallBack) {
  // The expected numbers below follow this order: position 0 is the slider, 1 to 3 the color, 4
  // the toggle, 5 the choice and 6 the number of letters in the text.
  const Read r = read(R"([
    {"id": "guc", "name": "G", "type": "slider", "min": -1, "max": 1, "default": 0.5},
    {"id": "renk", "name": "R", "type": "color", "default": "#FF0000"},
    {"id": "acik", "name": "A", "type": "toggle", "default": false},
    {"id": "yon", "name": "Y", "type": "choice", "options": ["a", "b", "c"], "default": 1},
    {"id": "yazi", "name": "T", "type": "text", "default": "abc", "max": 4}
  ])");
  ASSERT_TRUE(r.issues.empty()) << messages(r).join("\n").toStdString();
  struct Case {
    const char* what;
    QJsonObject values;
    KitSet expected;
  };
  // Numbers out of range are pulled to the nearest valid value: 5 becomes 1 for the slider and 9
  // becomes index 2 for the choice, while 0.6 switches the toggle on. A value of the wrong type or
  // an unreadable color gives the default instead. Blank text is not replaced by the default; it
  // counts as 0 letters.
  const Case cases[] = {
      {"defaults", {}, {0.5f, 1, 0, 0, 0, 1, 3}},
      {"clamped", {{"guc", 5}, {"yon", 9}, {"acik", 0.6}}, {1, 1, 0, 0, 1, 2, 3}},
      {"negative choice", {{"yon", -3}, {"guc", -4}}, {-1, 1, 0, 0, 0, 0, 3}},
      {"wrong types", {{"guc", "x"}, {"renk", 3}, {"yon", true}}, {0.5f, 1, 0, 0, 0, 1, 3}},
      {"colour text", {{"renk", "#00FF00"}}, {0.5f, 0, 1, 0, 0, 1, 3}},
      {"bad colour text", {{"renk", "green"}}, {0.5f, 1, 0, 0, 0, 1, 3}},
      {"text length", {{"yazi", "ab\ncd"}}, {0.5f, 1, 0, 0, 0, 1, 4}},
      {"blank text", {{"yazi", "   "}}, {0.5f, 1, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(KitSetting::shaderValues(r.settings, c.values), c.expected) << c.what;

  // A setting that would run past the sixteenth number is left out.
  KitSetting late;
  late.id = "late";
  late.kind = KitSetting::Color{};
  // The last position is 15, and a color at 14 would need 14, 15 and 16. The setting is dropped
  // whole; since white is not zero, a partly written color would show up in the comparison.
  late.slot = 14;
  late.color = "#FFFFFF";
  EXPECT_EQ(KitSetting::shaderValues({late}, {}), KitSet{});
}

TEST(KitSetting, TextValues) {
  const Read r = read(R"([{"id": "yazi", "name": "T", "type": "text", "default": "izmi", "max": 4, "upper": true}])");
  ASSERT_TRUE(r.issues.empty());
  // The line break becomes a space first and the text is then cut to 4 characters, so the "d" is
  // lost.
  EXPECT_EQ(KitSetting::currentText(r.settings[0], {{"yazi", "ab\ncd"}})->text, "ab c");
  // A "\r\n" pair counts as one break and gives one space, not two.
  EXPECT_EQ(KitSetting::currentText(r.settings[0], {{"yazi", "a\r\nb"}})->text, "a b");
  // The text stays in lowercase although the setting asks for capitals; those are applied later,
  // in `resolvedText`.
  EXPECT_EQ(KitSetting::textValue(r.settings, {})->text, "izmi");
  EXPECT_EQ(KitSetting::textValue({}, {}), std::nullopt);

  KitSetting::TextValue izmir{"izmir", "Inter-Bold", 0.06, true, false};
  // Capitals depend on the current language: Turkish turns "i" into "İ", English into "I". The
  // language is shared state, so the test leaves it at "tr" when it is done.
  setKitLanguage("tr");
  EXPECT_EQ(izmir.resolvedText(std::nullopt), "İZMİR");
  setKitLanguage("en");
  EXPECT_EQ(izmir.resolvedText(std::nullopt), "IZMIR");
  setKitLanguage("tr");
}

TEST(KitSetting, SummaryAndVariations) {
  const Read r = read(R"([
    {"id": "guc", "name": "G", "type": "slider", "min": 0, "max": 2.5, "default": 1},
    {"id": "renk", "name": "R", "type": "color", "default": "#FF0000"},
    {"id": "yon", "name": "Y", "type": "choice", "options": ["sol", "sag"], "default": 1},
    {"id": "acik", "name": "A", "type": "toggle", "default": false},
    {"id": "yazi", "name": "T", "type": "text", "default": "", "max": 3}
  ])");
  ASSERT_TRUE(r.issues.empty()) << messages(r).join("\n").toStdString();
  // The positions in the text are the slots, so the color names three of them and `SETC` is given
  // the first. The toggle comes after the choice here, which is why it has position 5.
  EXPECT_EQ(KitSetting::summary(r.settings),
            "guc → s.v[0] (0…2.5) · renk → s.v[1], s.v[2], s.v[3] (r, g, b; or SETC(s, 1)) · "
            "yon → s.v[4] (0…1: sol, sag) · acik → s.v[5] (0 or 1) · "
            "yazi → text of up to 3 letters: s.v[6] = TEXTN(s) letters, drawn with TEXTGLYPH(s, i, q) "
            "(topic \"transitions\", section \"Text the user types\")");
  // Each variation changes one setting and leaves the rest at their defaults. The slider gives
  // both ends of its range, the choice and the toggle only the value that is not the default, and
  // the text its full length of 3 and a single letter. The color gives none.
  const std::vector<QJsonObject> expected{{{"guc", 0}},     {{"guc", 2.5}}, {{"yon", 0}},
                                          {{"acik", 1}},    {{"yazi", "WWW"}}, {{"yazi", "W"}}};
  EXPECT_EQ(KitSetting::variations(r.settings), expected);
  // Six sliders with two ends each could give up to twelve variations; the list stops at eight.
  EXPECT_EQ(KitSetting::variations(read("[" + sliders(6) + "]").settings).size(), 8u);
}

}  // namespace pellavo
