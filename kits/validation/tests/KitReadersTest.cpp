/*
 * Small JSON texts are read through a KitObject, and both the returned value and the exact
 * findings left in a shared KitReport are compared. A Reading bundles one report with the top
 * object that writes into it, so findings from one case can't leak into the next. The interface
 * language and the both-languages rule are process-wide instead, so tests that change them must
 * put them back before the next test runs. Findings are compared as whole lists, which pins their
 * order and wording as well as their number.
 */
#include "kits/validation/KitReport.h"
#include "support/KitLanguage.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {

namespace {

// Malformed JSON gives a null document and therefore an empty object. A typo in a case thus shows
// up as missing fields, not as a parse failure.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

struct Reading {
  // Must stay declared before top: members are initialised in declaration order, and top's
  // constructor takes this pointer.
  std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
  KitObject top;
  explicit Reading(const char* json, const QString& path = {}) : top(parse(json), path, report) {}
  // Returns a copy, so findings added by a later read appear only when this is called again.
  std::vector<KitIssue> issues() const { return report->issues; }
};

KitIssue err(const QString& path, const QString& message) { return {KitIssue::Level::error, path, message}; }

// Restores the process-wide switches a test changes.
struct LanguageScope {
  // Both switches are set, so leaving out the second argument turns the both-languages rule off
  // instead of keeping its current state.
  explicit LanguageScope(const QString& lang, bool both = false) {
    setKitLanguage(lang);
    KitObject::setRequireBothLanguages(both);
  }
  // Resets to the fixed values "tr" and false, not to whatever was set before. Scopes therefore
  // don't nest: the end of an inner one would also end the settings of the outer one.
  ~LanguageScope() {
    setKitLanguage("tr");
    KitObject::setRequireBothLanguages(false);
  }
};

}  // namespace

// Every row reads "kit" with the range 1 to 999 and expects either a value or one finding, never
// both.
TEST(KitReaders, Numbers) {
  struct Case {
    const char* json;
    bool required;
    std::optional<double> value;
    QString message;  // empty: no finding
  };
  // A null counts as missing, so it gives "required". A wrong type or an out-of-range number is
  // reported even when the field is optional; only absence is then accepted silently. Nothing is
  // converted: true is not 1 and the string "0.5" is not a number. The upper bound is inclusive,
  // so 999 passes and 1000 does not.
  const Case cases[] = {
      {R"({"kit": 5})", true, 5, ""},
      {R"({"kit": true})", true, std::nullopt, "must be a number"},
      {R"({"kit": null})", true, std::nullopt, "required"},
      {R"({})", true, std::nullopt, "required"},
      {R"({})", false, std::nullopt, ""},
      {R"({"kit": "0.5"})", false, std::nullopt, "must be a number"},
      {R"({"kit": [1]})", false, std::nullopt, "must be a number"},
      {R"({"kit": 1000})", false, std::nullopt, "must be between 1 and 999 (is 1000)"},
      {R"({"kit": 0.5})", false, std::nullopt, "must be between 1 and 999 (is 0.5)"},
      {R"({"kit": 999})", false, 999, ""},
  };
  for (const auto& c : cases) {
    // The start path is joined to the key with a dot, so a finding on "kit" is expected at
    // layers[2].frame.kit.
    Reading r(c.json, "layers[2].frame");
    EXPECT_EQ(r.top.number("kit", c.required, 1, 999), c.value) << c.json;
    if (c.message.isEmpty()) EXPECT_TRUE(r.issues().empty()) << c.json;
    else EXPECT_EQ(r.issues(), std::vector{err("layers[2].frame.kit", c.message)}) << c.json;
  }
}

// Neither round calls setKitLanguage before reading, so the shown text has to come from the
// running language: "Poll" for en and "Anket" for tr.
TEST(KitReaders, TwoLanguageTextsSpeakTheInterfaceLanguageBeforeItIsApplied) {
  const QString running = runningLanguage();
  for (const auto& [language, shown] : {std::pair{"en", "Poll"}, std::pair{"tr", "Anket"}}) {
    forTesting::followInterfaceLanguage();
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    Reading r(R"({"name": {"tr": "Anket", "en": "Poll"}})");
    EXPECT_EQ(r.top.text("name", true, std::nullopt, 60), QString::fromLatin1(shown)) << language;
  }
  // Both settings outlive the test. The running language goes back to the remembered one, and the
  // kit language to "tr", the same state a LanguageScope leaves behind.
  forTesting::setRunningLanguage(running);
  setKitLanguage("tr");
}

TEST(KitReaders, Texts) {
  LanguageScope scope("tr");
  struct Case {
    const char* json;
    std::optional<QStringList> choices;
    std::optional<QString> value;
    std::vector<KitIssue> issues;
  };
  // The same message covers a blank half, an extra language and a half that is not a string.
  const QString two = "text in two languages must be exactly {\"tr\": \"…\", \"en\": \"…\"}, both filled";
  // Holds 61 letters despite its name, one more than the limit of 60 used below.
  const QString sixty(61, QLatin1Char('a'));
  // Has to be a named variable that outlives the table, because Case keeps a bare pointer to these
  // bytes.
  const QByteArray longJson = QByteArray(R"({"name": ")") + sixty.toUtf8() + R"("})";
  // A half made of spaces counts as unfilled, yet spaces around real text are kept: " Işık " comes
  // back untrimmed. A plain empty string is a valid value. With choices given, a two-language
  // object is refused as not being a string, even though its "tr" half is one of the choices.
  const Case cases[] = {
      {R"({"name": "Sahne"})", std::nullopt, "Sahne", {}},
      {R"({"name": ""})", std::nullopt, "", {}},
      {longJson.constData(), std::nullopt, std::nullopt, {err("name", "too long (61 characters, at most 60)")}},
      {R"({"name": {"tr": "Işık", "en": "Light"}})", std::nullopt, "Işık", {}},
      {R"({"name": {"tr": " Işık ", "en": "Light"}})", std::nullopt, " Işık ", {}},
      {R"({"name": {"tr": "Işık", "en": " "}})", std::nullopt, std::nullopt, {err("name", two)}},
      {R"({"name": {"tr": "a", "en": "b", "de": "c"}})", std::nullopt, std::nullopt, {err("name", two)}},
      {R"({"name": {"tr": "a", "en": 3}})", std::nullopt, std::nullopt, {err("name", two)}},
      {R"({"name": 3})", std::nullopt, std::nullopt, {err("name", "must be a string")}},
      {R"({"name": "c"})", QStringList{"a", "b"}, std::nullopt, {err("name", "must be one of: \"a\", \"b\"")}},
      {R"({"name": {"tr": "a", "en": "b"}})", QStringList{"a"}, std::nullopt, {err("name", "must be a string")}},
      {R"({"name": "b"})", QStringList{"a", "b"}, "b", {}},
  };
  for (const auto& c : cases) {
    Reading r(c.json);
    EXPECT_EQ(r.top.text("name", false, c.choices, 60), c.value) << c.json;
    EXPECT_EQ(r.issues(), c.issues) << c.json;
  }
  // Turkish is measured first; one finding at most.
  const QByteArray both = QByteArray(R"({"name": {"tr": ")") + sixty.toUtf8() + R"(", "en": ")" + sixty.toUtf8() + R"("}})";
  Reading r(both.constData(), "layers[0]");
  EXPECT_EQ(r.top.text("name", true, std::nullopt, 60), std::nullopt);
  // A length finding inside a two-language text adds the language to the path, here name.tr. The
  // English half is just as long but adds no second finding.
  EXPECT_EQ(r.issues(), std::vector{err("layers[0].name.tr", "too long (61 characters, at most 60)")});
}

TEST(KitReaders, LengthsCountWhatPeopleSee) {
  // A joined family emoji and a letter with a combining accent count one each.
  Reading r(R"({"name": "👨‍👩‍👧e\u0301"})");
  EXPECT_TRUE(r.top.text("name", true, std::nullopt, 2).has_value());
  EXPECT_FALSE(r.top.text("name", true, std::nullopt, 1).has_value());
  // Both reads share one report, so this single finding also proves that the first read left none.
  EXPECT_EQ(r.issues(), std::vector{err("name", "too long (2 characters, at most 1)")});
}

TEST(KitReaders, BothLanguagesRule) {
  LanguageScope scope("en", true);
  // Ends with an open quotation mark; the expected findings append the offending text and then the
  // closing quote and bracket.
  const QString both = "write it in both languages, so Turkish and English speakers both understand: "
                       "{\"tr\": \"…\", \"en\": \"…\"} (was \"";
  struct Case {
    const char* json;
    QString key;
    std::optional<QString> value;
    std::vector<KitIssue> issues;
  };
  // Only letters outside the {{…}} tokens call for a translation: "{{viewers|kisa}} 2025" leaves
  // digits and passes, while "{{a}} x" leaves an x and is reported. Unlike a wrong type, this
  // finding does not withhold the value, so the plain text is still returned.
  const Case cases[] = {
      {R"({"name": "{{viewers|kisa}} 2025"})", "name", "{{viewers|kisa}} 2025", {}},
      {R"({"name": "Canlı"})", "name", "Canlı", {err("name", both + "Canlı\")")}},
      {R"({"label": "{{a}} x"})", "label", "{{a}} x", {err("label", both + "{{a}} x\")")}},
      {R"({"url": "Canlı"})", "url", "Canlı", {}},  // not a bilingual key
      {R"({"name": {"tr": "Canlı", "en": "Live"}})", "name", "Live", {}},
  };
  for (const auto& c : cases) {
    Reading r(c.json);
    EXPECT_EQ(r.top.text(c.key, true, std::nullopt, 60), c.value) << c.json;
    EXPECT_EQ(r.issues(), c.issues) << c.json;
  }
  // The first 40 characters of a long text, and the length rule still applies.
  const QString words = QString("abcdefghij").repeated(5);
  const QByteArray json = QByteArray(R"({"title": ")") + words.toUtf8() + R"("})";
  Reading r(json.constData());
  EXPECT_EQ(r.top.text("title", true, std::nullopt, 45), std::nullopt);
  // The text has 50 characters. The language finding quotes the first 40 and comes first, then the
  // length finding counts all 50 against 45. It is the length that makes the read return nothing.
  EXPECT_EQ(r.issues(), (std::vector{err("title", both + words.left(40) + "\")"),
                                     err("title", "too long (50 characters, at most 45)")}));
}

TEST(KitReaders, Strings) {
  // English is chosen so that a two-language item or list visibly yields its second half, such as
  // "c" or "p", "q".
  LanguageScope scope("en");
  struct Case {
    const char* json;
    std::optional<QStringList> choices;
    std::optional<QStringList> value;
    std::vector<KitIssue> issues;
  };
  const QString twoList = "a list in two languages must be {\"tr\": […], \"en\": […]} with the same number of items";
  // The limits are 3 items of at most 6 characters. Reading stops at the first overlong item: with
  // 7 and 8 letters in items 1 and 2, only options[1] is reported. An incomplete language object
  // is reported at its own index, but a number in the list is reported against the whole list. A
  // missing field gives no value and an empty array gives an empty list, both without a finding.
  const Case cases[] = {
      {R"({"options": ["a", {"tr": "b", "en": "c"}]})", std::nullopt, QStringList{"a", "c"}, {}},
      {R"({"options": {"tr": ["x", "y"], "en": ["p", "q"]}})", std::nullopt, QStringList{"p", "q"}, {}},
      {R"({"options": {"tr": ["x"], "en": ["p", "q"]}})", std::nullopt, std::nullopt, {err("options", twoList)}},
      {R"({"options": {"tr": ["x"], "en": ["p"], "de": []}})", std::nullopt, std::nullopt, {err("options", twoList)}},
      {R"({"options": ["a", {"tr": "b"}]})", std::nullopt, std::nullopt,
       {err("options[1]", "must be a string or {\"tr\": \"…\", \"en\": \"…\"}")}},
      {R"({"options": ["a", 2]})", std::nullopt, std::nullopt, {err("options", "must be an array of strings")}},
      {R"({"options": "a"})", std::nullopt, std::nullopt, {err("options", "must be an array of strings")}},
      {R"({"options": ["a", "b", "c", "d"]})", std::nullopt, std::nullopt, {err("options", "too many items (4, at most 3)")}},
      {R"({"options": ["a", "bbbbbbb", "cccccccc"]})", std::nullopt, std::nullopt,
       {err("options[1]", "too long (at most 6 characters)")}},
      {R"({"options": ["a", "z"]})", QStringList{"a", "b"}, std::nullopt, {err("options[1]", "must be one of: a, b")}},
      {R"({"options": {"tr": ["a"], "en": ["a"]}})", QStringList{"a"}, std::nullopt,
       {err("options", "must be an array of strings")}},
      {R"({})", std::nullopt, std::nullopt, {}},
      {R"({"options": []})", std::nullopt, QStringList{}, {}},
  };
  for (const auto& c : cases) {
    Reading r(c.json);
    EXPECT_EQ(r.top.strings("options", c.choices, 3, 6), c.value) << c.json;
    EXPECT_EQ(r.issues(), c.issues) << c.json;
  }
  // Switched on after the table, whose plain lists would otherwise be reported too. The scope
  // opened at the top switches it off again.
  KitObject::setRequireBothLanguages(true);
  Reading r(R"({"tags": ["2025", "oyun", "maç"]})");
  // The list is returned in spite of the finding, and there is one finding for the whole list, not
  // one for each item with letters.
  EXPECT_EQ(r.top.strings("tags", std::nullopt, 5, 10), (QStringList{"2025", "oyun", "maç"}));
  EXPECT_EQ(r.issues(), std::vector{err("tags", "write the list in both languages: {\"tr\": […], \"en\": […]} with the "
                                                "same number of items, in the same order")});
}

TEST(KitReaders, ObjectsColorsAndFlags) {
  {
    Reading r(R"({"layers": [{"a": 1}, 3, {"b": 2}], "frame": 2})");
    const auto layers = r.top.objects("layers", true, 60);
    ASSERT_TRUE(layers);
    // The 3 in the middle is reported and skipped, while the objects around it are kept.
    ASSERT_EQ(layers->size(), 2u);
    // The path keeps the index from the JSON: the second object returned is still layers[2], so
    // findings point at the right place in the source.
    EXPECT_EQ((*layers)[1].path(), "layers[2]");
    EXPECT_EQ(r.top.object("frame", true), std::nullopt);
    EXPECT_EQ(r.top.object("missing", true), std::nullopt);
    EXPECT_EQ(r.issues(), (std::vector{err("layers[1]", "must be an object"), err("frame", "must be an object"),
                                       err("missing", "required")}));
    // Children write into the same report under their own paths.
    auto nested = (*layers)[0];
    EXPECT_EQ(nested.number("a", true, 2, 3), std::nullopt);
    EXPECT_EQ(r.issues().back(), err("layers[0].a", "must be between 2 and 3 (is 1)"));
  }
  {
    QJsonArray many;
    // Makes 61 objects, one over the limit. The list is then refused as a whole and not cut down
    // to 60.
    for (int i = 0; i < 61; ++i) many.append(QJsonObject{});
    auto report = std::make_shared<KitReport>();
    KitObject top(QJsonObject{{"layers", many}, {"x", 1}}, "", report);
    EXPECT_EQ(top.objects("layers", false, 60), std::nullopt);
    EXPECT_EQ(top.objects("x", false, 60), std::nullopt);
    EXPECT_EQ(report->issues, (std::vector{err("layers", "too many items (61, at most 60)"), err("x", "must be an array")}));
  }
  {
    Reading r(R"({"c": "#abc", "d": "red", "e": 3, "on": true, "off": 0})");
    // In the short form each digit is doubled: a becomes AA, which is 170, b gives 187 and c gives
    // 204. Alpha is 1 when it isn't written.
    EXPECT_EQ(r.top.color("c", true), (RGBA{170 / 255.0, 187 / 255.0, 204 / 255.0, 1}));
    EXPECT_EQ(r.top.color("d", true), std::nullopt);
    EXPECT_EQ(r.top.color("e", false), std::nullopt);
    EXPECT_EQ(r.top.color("f", true), std::nullopt);
    EXPECT_EQ(r.top.boolean("on"), true);
    // 0 is not taken as false; it gives no value and a finding, whereas an absent flag gives no
    // value and no finding.
    EXPECT_EQ(r.top.boolean("off"), std::nullopt);
    EXPECT_EQ(r.top.boolean("absent"), std::nullopt);
    const QString hex = "must be a hex color like \"#1A2B3C\" or \"#1A2B3CCC\" (with alpha)";
    EXPECT_EQ(r.issues(), (std::vector{err("d", hex), err("e", hex), err("f", "required"),
                                       err("off", "must be true or false")}));
  }
}

// Asking for a key is what makes it allowed, whether through a typed reader, value() or
// markUsed(). "absent" is listed although the JSON lacks it.
TEST(KitReaders, UnknownFieldsNameTheKeysAskedFor) {
  Reading r(R"({"x": 1, "zeta": 2, "alpha": 3, "kind": "a"})", "layers[0]");
  r.top.number("x", true, 0, 9);
  r.top.value("kind");
  r.top.markUsed("absent");
  // Belongs after all other reads, since a key that has not been asked for by now counts as
  // unknown.
  r.top.rejectUnknownFields();
  // The allowed keys are sorted, not in the order of asking, and the findings are sorted too:
  // alpha comes before zeta although the JSON has them the other way round.
  const QString allowed = "unknown field. Fields allowed here: absent, kind, x";
  EXPECT_EQ(r.issues(), (std::vector{err("layers[0].alpha", allowed), err("layers[0].zeta", allowed)}));
}

}  // namespace pellavo
