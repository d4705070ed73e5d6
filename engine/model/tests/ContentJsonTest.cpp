/*
 * Checks how the content records of a scene are read from JSON, written back, compared and hashed.
 * Most tests start from a valid JSON text, change or add members and ask whether fromJson still
 * accepts the result. Others go from a value through toJson and back, to show that an absent
 * optional and a present one stay apart. The last test pins the values that newly made records
 * start with, which other tests here rely on when they compare against a default record.
 */
#include "TestSupport.h"

#include "engine/model/SceneHash.h"
#include "engine/model/SceneJson.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Whether a JSON text reads as the record, for the tables below.
template <class T>
bool reads(const char* json) {
  // Only success is kept; the value read and the reason for a refusal are dropped.
  return fromJson<T>(parseJson(json)).ok();
}

// A colour is an object of four numbers; the style table below shows that a hex string is refused
// in its place.
constexpr const char* kWhite = R"({"r": 1, "g": 1, "b": 1, "a": 1})";

// Puts the white colour in place of %1. The result owns its bytes, so a caller must keep it alive
// while it uses constData().
QByteArray withWhite(const char* format) { return QString::fromLatin1(format).arg(QLatin1String(kWhite)).toUtf8(); }

}  // namespace

TEST(ContentJson, TextStyleRequiredAndOptionalMembers) {
  // Font and fixedWidth are left out to show that they are optional. The vertical value is
  // trailing because a new style has center, so the check below proves that it was read.
  const QByteArray full = withWhite(R"({"size": 40, "weight": "bold", "color": %1, "align": "center",
      "shadow": false, "uppercase": false, "vertical": "trailing"})");
  auto style = fromJson<TextStyle>(parseJson(full.constData()));
  ASSERT_TRUE(style.ok());
  EXPECT_FALSE(style->font);
  EXPECT_FALSE(style->fixedWidth);
  EXPECT_EQ(style->vertical, TextStyle::Align::trailing);
  const QJsonObject back = toJson(*style);
  // An absent optional is left out of the output altogether, not written as null.
  EXPECT_FALSE(back.contains("font"));
  EXPECT_FALSE(back.contains("fixedWidth"));

  // An empty value stands for a missing member, which is different from QJsonValue(), a member
  // present with the value null.
  struct Case { const char* member; std::optional<QJsonValue> value; bool ok; };
  // Names of enum values are matched with their case, so Bold fails where bold works. Numbers and
  // booleans in quotes are refused too. Null passes for the optional font and fixedWidth, but not
  // for shadow, which must have a value.
  const Case cases[] = {
      {"weight", QJsonValue("Bold"), false},   {"weight", QJsonValue("heavy"), true},
      {"vertical", std::nullopt, false},      {"align", QJsonValue("left"), false},
      {"size", QJsonValue("40"), false},       {"size", std::nullopt, false},
      {"font", QJsonValue(), true},            {"font", QJsonValue(3), false},
      {"fixedWidth", QJsonValue(), true},      {"fixedWidth", QJsonValue("true"), false},
      {"shadow", QJsonValue(), false},         {"color", QJsonValue("#FFFFFF"), false},
  };
  for (const Case& c : cases) {
    // Each case edits a fresh parse of the valid text, so one change alone decides the outcome.
    SCOPED_TRACE(c.member);
    EXPECT_EQ(fromJson<TextStyle>(edited(parseJson(full.constData()), c.member, c.value)).ok(), c.ok);
  }
}

// Values that draw alike may still differ; the renderer must see them as different.
TEST(ContentJson, AbsentAndPresentOptionalsAreDifferentValues) {
  TextStyle absent;
  TextStyle no = absent;
  // False is what an absent value amounts to when drawn, yet it is stored as a present one, so
  // both equality and hash must tell them apart.
  no.fixedWidth = false;
  EXPECT_NE(absent, no);
  EXPECT_NE(strongHash(absent), strongHash(no));

  ShapeStyle solid{RGBA{1, 0, 0, 1}, {}};
  // A gradient between two equal colours looks like the solid fill, but its second colour is
  // present.
  ShapeStyle gradient{RGBA{1, 0, 0, 1}, RGBA{1, 0, 0, 1}};
  EXPECT_NE(solid, gradient);
  EXPECT_NE(strongHash(solid), strongHash(gradient));

  DataList plain;
  // A new DataList has a row background, so it must be removed to get the absent state.
  plain.rowBackground.reset();
  DataList clear = plain;
  clear.rowBackground = RGBA{0, 0, 0, 0};
  EXPECT_NE(plain, clear);
  EXPECT_FALSE(toJson(plain).contains("rowBackground"));
  // A fully transparent colour has to survive the round trip as a colour, and not come back as no
  // background.
  EXPECT_EQ(*fromJson<DataList>(toJson(clear)), clear);

  ChatBox bare;
  ChatBox styled = bare;
  // An empty PartStyle writes an empty object. Reading must turn that into a present style again,
  // or the box would not equal itself after saving.
  styled.style = PartStyle{};
  EXPECT_NE(bare, styled);
  EXPECT_EQ(*fromJson<ChatBox>(toJson(styled)), styled);
}

// Each helper below supplies the fixed part of one record and appends the members that a case is
// about. One missing from both parts, such as the limit of a list, is then truly missing.
TEST(ContentJson, RecordTables) {
  const QByteArray style = withWhite(R"({"size": 40, "weight": "semibold", "color": %1, "align": "leading",
      "shadow": false, "uppercase": false, "vertical": "center"})");
  const QString s = QString::fromUtf8(style);
  auto ticker = [&](const char* members) {
    // This form of arg fills all the places in one pass, so a percent sign inside an inserted text
    // is not taken for another place.
    return QStringLiteral(R"({"style": %1, "background": %2, %3})").arg(s, kWhite, members).toUtf8();
  };
  auto list = [&](const char* members) {
    return QStringLiteral(R"({"source": "a", "template": "{{#}}", "layout": "grid", "columns": 2, "spacing": 14,
        "style": %1, "interval": 4, "speed": 110, %2})").arg(s, members).toUtf8();
  };
  // The case's members come last. Where one repeats a fixed member, as goal does here or layout in
  // a list, the name is in the text twice and the case relies on the later value being read.
  auto metric = [&](const char* members) {
    return QStringLiteral(R"({"path": "p", "format": "", "label": "l", "prefix": "", "suffix": "", "goal": 1000,
        "countUp": true, "pulse": true, "arrow": false, "bubble": true, "style": %1, "accent": %2, "track": %2, %3})")
        .arg(s, kWhite, members)
        .toUtf8();
  };
  auto chat = [&](const char* members) {
    return QStringLiteral(R"({"look": "cards", "platforms": [], "events": true, "size": 30, "alignRight": false,
        "icons": true, "background": 0.8, %1})").arg(members).toUtf8();
  };
  // The reader is stored as a function so that one table can hold cases for different record
  // types.
  struct Case { const char* what; QByteArray json; std::function<bool(const QJsonValue&)> read; bool ok; };
  // JSON has a single number type, so 8 and 8.0 are the same limit. 8.5 is refused for its
  // fraction, and 1e300 for its size although it is whole. Free values of a chat or three box may
  // be booleans, numbers or strings, but not null or arrays.
  const Case cases[] = {
      {"ticker without items", ticker(R"("items": [], "separator": " | ", "speed": 120)"), [](auto& j) { return fromJson<TickerContent>(j).ok(); }, true},
      {"ticker without separator", ticker(R"("items": ["a"], "speed": 120)"), [](auto& j) { return fromJson<TickerContent>(j).ok(); }, false},
      {"ticker item not text", ticker(R"("items": [1], "separator": "", "speed": 120)"), [](auto& j) { return fromJson<TickerContent>(j).ok(); }, false},
      {"list limit 8", list(R"("limit": 8)"), [](auto& j) { return fromJson<DataList>(j).ok(); }, true},
      {"list limit 8.0", list(R"("limit": 8.0)"), [](auto& j) { return fromJson<DataList>(j).ok(); }, true},
      {"list limit 8.5", list(R"("limit": 8.5)"), [](auto& j) { return fromJson<DataList>(j).ok(); }, false},
      {"list limit 1e300", list(R"("limit": 1e300)"), [](auto& j) { return fromJson<DataList>(j).ok(); }, false},
      {"list limit missing", list(R"("imageField": "x")"), [](auto& j) { return fromJson<DataList>(j).ok(); }, false},
      {"list layout unknown", list(R"("limit": 8, "layout": "stack")"), [](auto& j) { return fromJson<DataList>(j).ok(); }, false},
      {"metric ring with goal 0", metric(R"("display": "ring", "goal": 0)"), [](auto& j) { return fromJson<Metric>(j).ok(); }, true},
      {"metric display unknown", metric(R"("display": "gauge")"), [](auto& j) { return fromJson<Metric>(j).ok(); }, false},
      {"metric without display", metric(R"("arrow": true)"), [](auto& j) { return fromJson<Metric>(j).ok(); }, false},
      {"chat box with life", chat(R"("life": 0)"), [](auto& j) { return fromJson<ChatBox>(j).ok(); }, true},
      {"chat box without life", chat(R"("pack": "p")"), [](auto& j) { return fromJson<ChatBox>(j).ok(); }, false},
      {"chat values of every type", chat(R"("life": 0, "values": {"a": true, "b": 2, "c": "x"})"), [](auto& j) { return fromJson<ChatBox>(j).ok(); }, true},
      {"chat value null", chat(R"("life": 0, "values": {"a": null})"), [](auto& j) { return fromJson<ChatBox>(j).ok(); }, false},
      {"chat style enter unknown", chat(R"("life": 0, "style": {"enter": "fly"})"), [](auto& j) { return fromJson<ChatBox>(j).ok(); }, false},
      {"three box with item only", R"({"item": "kit:x/y"})", [](auto& j) { return fromJson<ThreeBox>(j).ok(); }, true},
      {"three box without item", R"({"path": "/p"})", [](auto& j) { return fromJson<ThreeBox>(j).ok(); }, false},
      {"three value array", R"({"item": "i", "values": {"a": [1]}})", [](auto& j) { return fromJson<ThreeBox>(j).ok(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QJsonValue json = parseJson(c.json.constData());
    // Without this check a slip in a template would make the text unreadable, and the cases that
    // expect a refusal would pass for the wrong reason.
    ASSERT_TRUE(json.isObject()) << c.json.constData();
    EXPECT_EQ(c.read(json), c.ok);
  }
}

// Unlike TextStyle, this record takes both a missing member and a null as its default. A value
// that is present but of the wrong type or name still fails the whole record.
TEST(ContentJson, CaptionBoxFillsMissingMembersButRefusesBadOnes) {
  auto empty = fromJson<CaptionBox>(parseJson("{}"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, CaptionBox{});
  EXPECT_EQ(empty->accent, "#FFD43B");
  auto nulls = fromJson<CaptionBox>(parseJson(R"({"look": null, "lines": null, "show": null, "accent": null})"));
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(*nulls, CaptionBox{});
  auto some = fromJson<CaptionBox>(parseJson(R"({"look": "clean", "lines": 1})"));
  ASSERT_TRUE(some.ok());
  EXPECT_EQ(some->look, CaptionBox::Look::clean);
  EXPECT_EQ(some->lines, 1);
  EXPECT_EQ(some->show, CaptionBox::Show::both);
  // The last entry shows that a fault inside the nested style also refuses the box around it.
  for (const char* bad : {R"({"look": "banner"})", R"({"lines": 2.5})", R"({"size": "42"})", R"({"show": "all"})",
                          R"({"style": {"weight": "thin"}})"})
    EXPECT_FALSE(reads<CaptionBox>(bad)) << bad;
  // Every member is written except an absent style.
  const QJsonObject written = toJson(CaptionBox{});
  EXPECT_EQ(written.size(), 8);
  EXPECT_FALSE(written.contains("style"));
}

// Only values that differ from the default are written, so a default style becomes an empty object
// and a style with spacing 1 an object with that one member.
TEST(ContentJson, PartStyleOfNothingIsTheDefault) {
  auto style = fromJson<PartStyle>(parseJson("{}"));
  ASSERT_TRUE(style.ok());
  EXPECT_TRUE(style->isDefault());
  EXPECT_TRUE(toJson(*style).isEmpty());
  PartStyle changed;
  changed.spacing = 1;
  EXPECT_FALSE(changed.isDefault());
  EXPECT_EQ(toJson(changed), QJsonObject({{"spacing", 1}}));
}

TEST(ContentJson, NewRecordsHaveTheDesignedValues) {
  const TickerContent t;
  EXPECT_TRUE(t.items.empty());
  // The spaces on both sides belong to the separator, since the comparison is exact.
  EXPECT_EQ(t.separator, QString::fromUtf8("   \xE2\x80\xA2   "));
  EXPECT_EQ(t.speed, 120);
  EXPECT_EQ(t.style.size, 40);
  EXPECT_FALSE(t.style.shadow);
  EXPECT_EQ(t.style.weight, TextStyle::Weight::semibold);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces. The 11.0 makes the division a floating one; 11 / 255 would be 0.
  EXPECT_EQ(t.background, (RGBA{11.0 / 255, 11.0 / 255, 16.0 / 255, 0.85}));
  const DataList l;
  EXPECT_EQ(l.limit, 8);
  EXPECT_EQ(l.columns, 2);
  EXPECT_EQ(l.rowBackground, (RGBA{0, 0, 0, 0.5}));
  EXPECT_EQ(l.style, t.style);
  const Metric m;
  EXPECT_EQ(m.style.size, 96);
  EXPECT_EQ(m.style.weight, TextStyle::Weight::bold);
  EXPECT_EQ(m.style.align, TextStyle::Align::center);
  EXPECT_TRUE(m.style.shadow);
  EXPECT_EQ(m.accent, (RGBA{48.0 / 255, 209.0 / 255, 88.0 / 255, 1}));
  EXPECT_EQ(m.track, (RGBA{1, 1, 1, 0.16}));
  EXPECT_TRUE(m.countUp && m.pulse && m.bubble && !m.arrow);
  const ChatBox c;
  EXPECT_EQ(c.look, ChatBox::Look::cards);
  EXPECT_TRUE(c.events && c.icons && !c.alignRight);
  EXPECT_EQ(c.size, 30);
  EXPECT_EQ(c.background, 0.8);
  const CaptionBox cap;
  EXPECT_EQ(cap.size, 42);
  EXPECT_EQ(cap.lines, 2);
  EXPECT_EQ(cap.hold, 4);
  EXPECT_EQ(cap.background, 0.72);
}
