/*
 * Checks AlertScript: what plan() makes of a script's result, how cards and free frames are drawn,
 * and how make() validates and shares scripts. script() wraps a function body into a whole alert()
 * and compiles it, and planOf() runs that once for a follow event on a 1920 × 1080 output. Most
 * expectations concern fallbacks, as a script may leave out nearly any field or give a wrong one.
 * The cache is shared by the whole process, so the test that counts its entries empties it first.
 */
#include "kits/overlays/alerts/AlertScript.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellavo {
namespace {

// A fixed event, so differences between plans come from the script body alone.
ChatMessage follow() {
  ChatMessage m;
  m.id = QStringLiteral("f1");
  m.platform = Platform::kick;
  m.author = QStringLiteral("ayse");
  m.kind = ChatMessage::Follow{};
  return m;
}

std::shared_ptr<AlertScript> script(const QString& body) {
  // The body stands on its own line, so a trailing line comment in it can't swallow the closing
  // brace.
  auto made = AlertScript::make(QStringLiteral("function alert(e, W, H, s) {\n%1\n}").arg(body), {}, {});
  EXPECT_TRUE(made.ok()) << (made.ok() ? std::string() : made.failure().message.toStdString());
  // The failed expectation doesn't stop the test, so callers have to check for null.
  return made.ok() ? *made : nullptr;
}

std::optional<AlertPlan> planOf(const QString& body, double scale = 1) {
  auto s = script(body);
  if (!s) return std::nullopt;
  // `s` ends here, but a free plan holds its own reference to the script and can outlive it.
  return s->plan(follow(), {}, 1920, 1080, scale);
}

// A fragment of an object literal and not a whole one, so the cases can put other fields in front
// of it.
const QString kCard = QStringLiteral("card: {width: 300, height: 100, draw: function (c) {}}");

// The bodies range from plain values and an empty function, which returns undefined, to cards
// without a draw function or a height, and a thrown error. Each ends in none, so a caller needs
// just one check.
TEST(AlertPlan, ResultsThatAreNoPlanGiveNone) {
  const char* bodies[] = {
      "return 3;", "return 'kart';", "", "return {};", "return {card: 5};", "return {card: {width: 10, height: 10}};",
      "return {card: {width: 300, draw: function (c) {}}};",  // width without height
      "throw new Error('kırık');",
  };
  for (const char* body : bodies) EXPECT_FALSE(planOf(QLatin1String(body))) << body;
}

TEST(AlertPlan, NumbersTakeTheirDefaultsAndRanges) {
  struct Case {
    QString body;
    std::function<void(const AlertPlan&)> check;
  };
  // Three rules are covered: a number out of range is cut to the nearest limit, an unusable or
  // missing one takes the default, and an unknown name falls back to the default name. Each field
  // is treated by itself, so giving only `distance` leaves the other entry values alone.
  const Case cases[] = {
      {"return {duration: 0, " + kCard + "};", [](const AlertPlan& p) { EXPECT_EQ(p.duration, 1); }},
      {"return {duration: 100, " + kCard + "};", [](const AlertPlan& p) { EXPECT_EQ(p.duration, 30); }},
      {"return {" + kCard + "};",
       [](const AlertPlan& p) {
         EXPECT_EQ(p.duration, 5.5);
         EXPECT_FALSE(p.x);
         EXPECT_EQ(p.y, 64);
         EXPECT_EQ(p.anchor, "top");
         EXPECT_EQ(p.from, AlertPlan::From::top);
         EXPECT_EQ(p.to, AlertPlan::To::fade);
         EXPECT_EQ(p.exit, 0.28);
         EXPECT_FALSE(p.glass);
       }},
      {"return {duration: NaN, glass: 1, at: {x: 9000, y: -5000, anchor: 'center'}, " + kCard + "};",
       [](const AlertPlan& p) {
         // NaN is not clamped to either limit; it counts as missing.
         EXPECT_EQ(p.duration, 5.5);
         EXPECT_TRUE(p.glass);
         // 9000 is cut to 8000, and the y of -5000 to -4000.
         EXPECT_EQ(p.x, 8000);
         EXPECT_EQ(p.y, -4000);
         EXPECT_EQ(p.anchor, "center");
       }},
      {"return {enter: {distance: 40}, " + kCard + "};",
       [](const AlertPlan& p) {
         EXPECT_EQ(p.distance, 40);
         EXPECT_EQ(p.enter, 0.38);
         EXPECT_EQ(p.startScale, 0.94);
       }},
      {"return {enter: {from: 'pop'}, exit: {to: 'shrink', duration: 9}, " + kCard + "};",
       [](const AlertPlan& p) {
         EXPECT_EQ(p.from, AlertPlan::From::pop);
         EXPECT_EQ(p.to, AlertPlan::To::shrink);
         // An exit of 9 seconds is cut to the maximum of 5.
         EXPECT_EQ(p.exit, 5);
       }},
      {"return {enter: {from: 'POP'}, exit: {to: 'sideways'}, " + kCard + "};",
       [](const AlertPlan& p) {
         // Names are compared with their case, so 'POP' is as unknown as 'sideways'.
         EXPECT_EQ(p.from, AlertPlan::From::top);
         EXPECT_EQ(p.to, AlertPlan::To::fade);
       }},
      {"return {card: {width: 0, height: 10, pad: 500, draw: function (c) {}}};",
       [](const AlertPlan& p) {
         const auto& card = std::get<AlertPlan::Card>(p.mode);
         // A given width of 0 is raised to 1, unlike a missing one, which gives no plan.
         EXPECT_EQ(card.size, QSizeF(1, 10));
         // 1 + 2 · 120 = 241 across and 10 + 2 · 120 = 250 down.
         EXPECT_EQ(card.bitmap.size(), QSize(241, 250));  // pad cut to 120 on every side
         // The card's corner is the origin, so the left padding lies at negative x.
         EXPECT_EQ(card.image.extent().minX(), -120);
       }},
  };
  for (const Case& c : cases) {
    const auto plan = planOf(c.body);
    ASSERT_TRUE(plan) << c.body.toStdString();
    SCOPED_TRACE(c.body.toStdString());
    c.check(*plan);
  }
}

TEST(AlertPlan, DrawMakesAFreePlanWithTheOverlaysOwnMotion) {
  // Gives a draw function, an entry and a card together: draw wins, and the entry is never read,
  // so the motion keeps the struct's defaults.
  const auto both = planOf("return {draw: function (c, t) {}, enter: {from: 'left'}, " + kCard + "};");
  ASSERT_TRUE(both);
  ASSERT_TRUE(both->isFree());
  EXPECT_EQ(std::get<AlertPlan::Free>(both->mode).box, QRectF(0, 0, 1920, 1080));  // no box: the whole frame
  EXPECT_EQ(both->from, AlertPlan::From::top);
  EXPECT_EQ(both->enter, 0.38);
  EXPECT_EQ(both->y, 64);
  const auto boxed = planOf("return {box: {x: -9000, y: 10, width: 5000}, draw: function (c, t) {}};");
  ASSERT_TRUE(boxed);
  // x and width are cut to their limits, y is kept, and the missing height takes the output's
  // 1080.
  EXPECT_EQ(std::get<AlertPlan::Free>(boxed->mode).box, QRectF(-4000, 10, 4000, 1080));
}

TEST(AlertPlan, TheCardsPixelLimitCountsItsPadding) {
  // 4000 units at scale 2 are 8000 pixels; pad 10 makes 8040 (drawn), pad 100 makes 8400 (refused).
  const auto fits = planOf("return {card: {width: 4000, height: 10, pad: 10, draw: function (c) {}}};", 2);
  ASSERT_TRUE(fits);
  EXPECT_EQ(std::get<AlertPlan::Card>(fits->mode).bitmap.width(), 8040);
  // The size leaves out the padding, 4000 · 2 by 10 · 2, while the bitmap includes it.
  EXPECT_EQ(std::get<AlertPlan::Card>(fits->mode).size, QSizeF(8000, 20));
  EXPECT_FALSE(planOf("return {card: {width: 4000, height: 10, pad: 100, draw: function (c) {}}};", 2));
}

TEST(AlertPlan, TheCardIsDrawnOnceAtTheScaleAndFreeFramesAtT) {
  const auto card = planOf(
      "return {" "card: {width: 10, height: 10, draw: function (c) { c.setFillColor([1, 0, 0, 1]); c.fill(rect(0, 0, 10, 10)); }}};",
      3);
  ASSERT_TRUE(card);
  const QImage bitmap = std::get<AlertPlan::Card>(card->mode).bitmap;
  // Ten units at scale 3 make 30 pixels each way, with no padding added.
  ASSERT_EQ(bitmap.size(), QSize(30, 30));
  EXPECT_EQ(bitmap.pixelColor(15, 15), QColor(255, 0, 0));
  // The fill grows with t, which makes the time visible in the frame. The box's offset of 500, 20
  // must have no effect, because the script draws from the box's own corner.
  auto s = script("return {box: {x: 500, y: 20, width: 40, height: 10}, draw: function (c, t) {"
                  " c.setFillColor([0, 0, 1, 1]); c.fill(rect(0, 0, 4 * t, 10)); }};");
  ASSERT_TRUE(s);
  const auto free = s->plan(follow(), {}, 1920, 1080, 1);
  ASSERT_TRUE(free);
  const auto frame = s->drawFree(*free, 5, 2);  // the box's own space: 4·5 = 20 points filled
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), QSize(80, 20));
  // The 20 units are 40 pixels at scale 2, so x 30 lies inside the fill and x 50 beyond it, where
  // the frame stays transparent.
  EXPECT_EQ(frame->pixelColor(30, 10), QColor(0, 0, 255));
  EXPECT_EQ(frame->pixelColor(50, 10).alpha(), 0);
  // A card plan has no draw function to call again, so the result is none.
  EXPECT_FALSE(s->drawFree(*card, 1, 1));
}

TEST(AlertPlan, MakingChecksLengthAndAlertAndSharesScripts) {
  // The prefix has 20 characters and defines alert(), which leaves the length, one over the limit,
  // as the sole reason to refuse it.
  const QString longSource = QStringLiteral("function alert(){}//") + QString(200001 - 20, QLatin1Char('x'));
  ASSERT_EQ(longSource.size(), 200001);
  auto tooLong = AlertScript::make(longSource, {}, {});
  ASSERT_FALSE(tooLong.ok());
  EXPECT_EQ(tooLong.failure().message, "- the script is 200001 characters; at most 200000");
  auto noAlert = AlertScript::make(QStringLiteral("function row() {}"), {}, {});
  ASSERT_FALSE(noAlert.ok());
  EXPECT_EQ(noAlert.failure().message, "- the script must define alert(e, W, H, s) (see get_guide(\"alerts\"))");
  auto broken = AlertScript::make(QStringLiteral("function alert( {"), {}, {});
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.failure().message.startsWith("- line 1: ")) << broken.failure().message.toStdString();

  // Returning null is fine for make(), which checks that alert is defined; the value matters only
  // once plan() calls it.
  const QString source = QStringLiteral("function alert(e, W, H, s) { return null; }");
  auto a = AlertScript::make(source, {}, {});
  auto b = AlertScript::make(source, {}, {});
  ASSERT_TRUE(a.ok() && b.ok());
  // The same pointer, not just an equal script: the second call is served from the cache.
  EXPECT_EQ(a->get(), b->get());
  const QString language = kitLanguage();
  setKitLanguage(language == QLatin1String("en") ? QStringLiteral("tr") : QStringLiteral("en"));
  auto c = AlertScript::make(source, {}, {});
  // Restored before the assertion, so a failure can't leave the other language set for later
  // tests.
  setKitLanguage(language);
  ASSERT_TRUE(c.ok());
  // The language is part of the key, so one source gives a separate script per language.
  EXPECT_NE(a->get(), c->get());
  EXPECT_NE((*a)->key, (*c)->key);
}

TEST(AlertPlan, TheCacheIsEmptiedPastNine) {
  // Scripts made by earlier tests would otherwise count towards the nine.
  AlertScript::clearCache();
  for (int i = 0; i < 9; ++i)
    ASSERT_TRUE(AlertScript::make(QStringLiteral("function alert() { return %1; }").arg(i), {}, {}).ok());
  EXPECT_EQ(AlertScript::cacheSize(), 9);
  // The tenth source doesn't push out a single old entry: the cache is emptied and holds just the
  // new one.
  ASSERT_TRUE(AlertScript::make(QStringLiteral("function alert() { return 99; }"), {}, {}).ok());
  EXPECT_EQ(AlertScript::cacheSize(), 1);
}

TEST(AlertPlan, SettingsTakeStoredValuesOfTheRightKind) {
  std::vector<KitSetting> settings(5);
  settings[0].id = "size"; settings[0].kind = KitSetting::Slider{}; settings[0].number = 3;
  settings[1].id = "label"; settings[1].kind = KitSetting::Text{}; settings[1].string = "Merhaba";
  settings[2].id = "tint"; settings[2].kind = KitSetting::Color{}; settings[2].color = "#FF0000";
  settings[3].id = "on"; settings[3].kind = KitSetting::Toggle{}; settings[3].number = 1;
  settings[4].id = "mode"; settings[4].kind = KitSetting::Choice{}; settings[4].number = 2;
  // Two stored values have the wrong type, the number for "label" and the text for "mode", so both
  // settings keep their defaults. The others are taken over.
  const QJsonObject stored{{"size", 7}, {"label", 4}, {"tint", "#00FF00"}, {"on", 0.2}, {"mode", "1"}};
  const QVariantMap s = AlertScript::settingsObject(settings, stored);
  EXPECT_EQ(s.value("size").toDouble(), 7);
  EXPECT_EQ(s.value("label").toString(), "Merhaba");
  EXPECT_EQ(s.value("tint").toString(), "#00FF00");
  // The number becomes a real boolean. Its default is 1, so false proves that the stored 0.2 was
  // used, and that not every non-zero number counts as on.
  EXPECT_EQ(s.value("on").typeId(), QMetaType::Bool);
  EXPECT_FALSE(s.value("on").toBool());
  EXPECT_EQ(s.value("mode").toDouble(), 2);
}

}  // namespace
}  // namespace pellavo
