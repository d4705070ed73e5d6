/*
 * Checks what a script's answers become on the C++ side: row sizes and pictures, animations,
 * motion, placements and the settings object, plus the rules for making and caching scripts. Two
 * helpers serve the tests: one makes a script through the shared cache, the other wraps a
 * JavaScript expression in row() and runs it on one fixed message. Many expected values are the
 * clamped or default ones for an answer out of range or of the wrong type. The cache outlives a
 * single test, so the test that counts its entries clears it first.
 */
#include "kits/overlays/chatlooks/ChatScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellavo {
namespace {

ChatMessage line() {
  ChatMessage m;
  m.id = QStringLiteral("m1");
  m.author = QStringLiteral("ayse");
  m.text = QStringLiteral("Merhaba");
  m.platform = Platform::youtube;
  return m;
}

// Records a failure and returns null when the source is refused, so a caller that goes on must
// test the pointer. ASSERT cannot be used here, as the function returns a value.
std::shared_ptr<ChatScript> script(const QString& source) {
  auto made = ChatScript::make(source, {}, {});
  EXPECT_TRUE(made.ok()) << (made.ok() ? std::string() : made.failure().message.toStdString());
  return made.ok() ? *made : nullptr;
}

// The expression replaces %1 and becomes the whole answer of row(). An empty result means either
// that the script was not made, which also records a failure, or that its answer was no usable
// row.
std::optional<ChatRow> rowOf(const QString& result, double W = 520, double scale = 1) {
  auto s = script(QStringLiteral("function row(m, W, s) { return %1; }").arg(result));
  if (!s) return std::nullopt;
  return s->row(line(), {}, W, scale);
}

TEST(ChatScript, RowsTakeTheirSizesFromTheScript) {
  struct Case {
    const char* result;
    std::optional<QSizeF> size;  // none: no row
  };
  // A height of 0.5 is refused rather than raised, while 5000 is cut to 2000. Width is always
  // brought into range: 10000 becomes 780, which is 1.5 times W = 520, and 0 becomes 1. A width
  // that is not a number counts as absent and gives W.
  const Case cases[] = {
      {"{height: 0.5, draw: function (c) {}}", std::nullopt},
      {"{draw: function (c) {}}", std::nullopt},
      {"{height: 40}", std::nullopt},
      {"7", std::nullopt},
      {"{height: 5000, draw: function (c) {}}", QSizeF(520, 2000)},
      {"{height: 40, draw: function (c) {}}", QSizeF(520, 40)},
      {"{height: 40, width: 10000, draw: function (c) {}}", QSizeF(780, 40)},
      {"{height: 40, width: 0, draw: function (c) {}}", QSizeF(1, 40)},
      {"{height: 40, width: 'wide', draw: function (c) {}}", QSizeF(520, 40)},
  };
  for (const Case& c : cases) {
    const auto row = rowOf(QLatin1String(c.result));
    EXPECT_EQ(row.has_value(), c.size.has_value()) << c.result;
    if (row && c.size) {
      EXPECT_EQ(row->size, *c.size) << c.result;
    }
  }
}

TEST(ChatScript, PaddedRowsAndAnimations) {
  const auto padded = rowOf("{width: 100, height: 40, pad: 20, draw: function (c) {}}", 520, 2);
  ASSERT_TRUE(padded);
  // The picture includes the margin on both sides, in pixels: (100 + 2 * 20) * 2 = 280 by (40 + 2
  // * 20) * 2 = 160. The size leaves the margin out but is scaled too, giving 200 by 80, while pad
  // stays in points.
  EXPECT_EQ(padded->image.size(), QSize(280, 160));
  EXPECT_EQ(padded->size, QSizeF(200, 80));
  EXPECT_EQ(padded->pad, 20);
  EXPECT_FALSE(padded->anim);
  struct Case {
    const char* result;
    bool live;
    double duration;
  };
  // A live row has no end, so its duration is infinite whatever animate says; otherwise animate is
  // the duration in seconds, cut to 120.
  const Case cases[] = {
      {"{height: 10, animate: 2, live: false, draw: function (c, t) {}}", false, 2},
      {"{height: 10, animate: 2, live: true, draw: function (c, t) {}}", true, INFINITY},
      {"{height: 10, animate: 500, draw: function (c, t) {}}", false, 120},
  };
  for (const Case& c : cases) {
    const auto row = rowOf(QLatin1String(c.result));
    ASSERT_TRUE(row && row->anim) << c.result;
    EXPECT_EQ(row->anim->live, c.live) << c.result;
    EXPECT_EQ(row->anim->duration, c.duration) << c.result;
  }
  // An animated row is drawn again at its time.
  auto s = script("function row(m, W, s) { return {height: 10, width: 100, animate: 1,"
                  " draw: function (c, t) { c.setFillColor([1, 0, 0, 1]); c.fill(rect(0, 0, 100 * t, 10)); }}; }");
  const auto animated = s->row(line(), {}, 520, 1);
  ASSERT_TRUE(animated && animated->anim);
  // The fill is 100 * t wide. The row's first picture has not reached x = 50, while at t = 0.6 the
  // fill ends at x = 60 and covers it.
  EXPECT_EQ(animated->image.pixelColor(50, 5).alpha(), 0);
  const auto later = animated->anim->draw(0.6, 1);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->pixelColor(50, 5), QColor(255, 0, 0));
}

TEST(ChatScript, MotionReadsItsKeysAndKeepsDefaults) {
  struct Case {
    const char* result;
    std::function<void(const ChatMotion&)> check;
  };
  // Names are matched with their case, and an unknown one keeps the default, as 'TOP' and
  // 'sideways' show. Numbers are clamped: an enter duration of 9 becomes 5, a gap of -500 becomes
  // -200 and a life of 1000 becomes 600. max drops its fraction, 7.9 to 7. An answer that is no
  // object leaves the whole motion at its defaults.
  const Case cases[] = {
      {"{stack: 'TOP'}", [](const ChatMotion& m) { EXPECT_EQ(m.stack, ChatMotion::Stack::bottom); }},
      {"{stack: 'top'}", [](const ChatMotion& m) { EXPECT_EQ(m.stack, ChatMotion::Stack::top); }},
      {"{enter: {from: 'sideways'}}", [](const ChatMotion& m) { EXPECT_EQ(m.from, ChatMotion::From::below); }},
      {"{enter: {from: 'pop', duration: 9, fade: 0}}",
       [](const ChatMotion& m) {
         EXPECT_EQ(m.from, ChatMotion::From::pop);
         EXPECT_EQ(m.enter, 5);
         EXPECT_TRUE(m.enterFade);  // 0 is no flag
       }},
      {"{max: 7.9, gap: -500, life: 1000}",
       [](const ChatMotion& m) {
         EXPECT_EQ(m.max, 7);
         EXPECT_EQ(m.gap, -200);
         EXPECT_EQ(m.life, 600);
       }},
      {"{exit: {to: 'shrink', duration: 1}, fadeTop: false, always: true, effects: 9, effectsLive: true}",
       [](const ChatMotion& m) {
         EXPECT_EQ(m.to, ChatMotion::To::shrink);
         EXPECT_EQ(m.exit, 1);
         EXPECT_FALSE(m.fadeTop);
         EXPECT_TRUE(m.always);
         EXPECT_EQ(m.effects, 9);
         EXPECT_TRUE(m.effectsLive);
       }},
      {"5", [](const ChatMotion& m) { EXPECT_EQ(m, ChatMotion{}); }},
  };
  for (const Case& c : cases) {
    // An empty row() is enough, since making a script asks only that the function exists and does
    // not run it on a sample.
    auto s = script(QStringLiteral("function row() {} function motion(s) { return %1; }").arg(QLatin1String(c.result)));
    ASSERT_TRUE(s && s->hasMotion);
    SCOPED_TRACE(c.result);
    c.check(s->motion({}));
  }
}

TEST(ChatScript, PlacementsAreRangedAndMissingOnesStayEmpty) {
  // alpha 3 is cut to 1, scale -1 is raised to 0, and x is 2 * 10 = 20 for index 2. y and rotate
  // stay unset, so they can be told apart from an explicit 0.
  auto s = script("function row() {} function place(r, s) { return {alpha: 3, scale: -1, x: r.index * 10}; }");
  ASSERT_TRUE(s && s->hasPlace);
  ChatPlaceInfo info;
  info.index = 2;
  const auto place = s->place(info, {});
  ASSERT_TRUE(place);
  EXPECT_EQ(place->alpha, 1);
  EXPECT_EQ(place->scale, 0);
  EXPECT_EQ(place->x, 20);
  EXPECT_FALSE(place->y);
  EXPECT_FALSE(place->rotate);
  auto without = script("function row() {}");
  EXPECT_FALSE(without->hasPlace);
  EXPECT_FALSE(without->place(info, {}));
}

TEST(ChatScript, MakingChecksAndTheCacheHoldsSeventeen) {
  auto noRow = ChatScript::make("function place() {}", {}, {});
  ASSERT_FALSE(noRow.ok());
  EXPECT_EQ(noRow.failure().message, "- the script must define row(m, W, s) (see get_guide(\"chats\"))");
  // One character over the limit. The blanks define no row either, so the exact message shows that
  // the length is checked first.
  auto tooLong = ChatScript::make(QString(200001, QLatin1Char(' ')), {}, {});
  ASSERT_FALSE(tooLong.ok());
  EXPECT_EQ(tooLong.failure().message, "- the script is 200001 characters; at most 200000");
  // Comparing raw pointers proves that equal sources share one object, not just equal content.
  EXPECT_EQ(script("function row() {}").get(), script("function row() {}").get());
  // Scripts made earlier in the same process would otherwise count towards the 17.
  ChatScript::clearCache();
  for (int i = 0; i < 17; ++i) script(QStringLiteral("function row() { return %1; }").arg(i));
  EXPECT_EQ(ChatScript::cacheSize(), 17);
  script("function row() { return 18; }");
  // The eighteenth source does not push out a single entry: the full cache is emptied and only the
  // new script remains. Scripts still held through a shared_ptr live on.
  EXPECT_EQ(ChatScript::cacheSize(), 1);
}

TEST(ChatScript, SettingsObjectsAndColourTexts) {
  // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex.
  EXPECT_EQ(hexColorText({1, 0, 0.5, 1}), "#FF0080");
  EXPECT_EQ(hexColorText({0, 0, 0, 0.5}), "#00000080");
  PartStyle style;
  style.nameColor = RGBA{1, 1, 1, 1};
  style.weight = TextStyle::Weight::bold;
  style.enter = PartStyle::Enter::pop;
  const QVariantMap part = partStyleObject(style);
  EXPECT_EQ(part.value("namecolor").toString(), "#FFFFFF");
  // Setting a name colour also sets names to 1. Enums reach scripts as numbers, so renumbering
  // them would change what existing scripts see.
  EXPECT_EQ(part.value("names").toInt(), 1);
  EXPECT_EQ(part.value("weight").toInt(), 3);
  EXPECT_EQ(part.value("enter").toInt(), 2);
  EXPECT_FALSE(part.contains("font"));

  // background shares its id with a field of the box, to show which of the two wins; accent tests
  // a stored value of the wrong kind.
  std::vector<KitSetting> settings(2);
  settings[0].id = "background"; settings[0].kind = KitSetting::Slider{}; settings[0].number = 0.8;
  settings[1].id = "accent"; settings[1].kind = KitSetting::Color{}; settings[1].color = "#FF0000";
  ChatLookStyle box;
  box.background = 0.5;
  box.icons = false;
  box.size = 44;
  box.values.insert("accent", KitValue::number(3));  // a number where a colour goes: the default
  const QVariantMap s = chatSettingsObject(settings, box);
  EXPECT_EQ(s.value("background").toDouble(), 0.5);  // from the box, over the declared default
  EXPECT_EQ(s.value("accent").toString(), "#FF0000");
  EXPECT_EQ(s.value("icons").toBool(), false);
  EXPECT_EQ(s.value("size").toDouble(), 44);
}

}  // namespace
}  // namespace pellavo
