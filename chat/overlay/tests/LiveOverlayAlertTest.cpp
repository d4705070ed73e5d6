/*
 * Checks how alerts move, draw and take turns in LiveOverlay, with small inline scripts as looks.
 * look compiles a script into an item for setAlertItem; a test then either calls drawAlert for a
 * chosen moment and inspects the picture, or queues alerts and steps composite through time while
 * a callback collects the shown ids. The queue tests must call composite in time order, since the
 * next alert starts during such a call.
 */
#include "chat/overlay/LiveOverlay.h"
#include "chat/overlay/tests/OverlayTestSupport.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::chatLine;

// Compiles the script without calling its alert function, so a look that throws there still gives
// an item. A script that fails to compile records a test failure and gives nullptr; EXPECT_TRUE
// doesn't stop the function, so the early return has to come before made is dereferenced.
std::shared_ptr<const AlertItem> look(const QString& script) {
  auto made = AlertScript::make(script, {}, {});
  EXPECT_TRUE(made.ok()) << (made.ok() ? std::string() : made.failure().message.toStdString());
  if (!made.ok()) return nullptr;
  auto item = std::make_shared<AlertItem>();
  item->id = QStringLiteral("kit:deneme/") + (*made)->key.left(8);
  item->title = QStringLiteral("Deneme");
  item->script = *made;
  return item;
}

AlertPlan cardPlan(AlertPlan::From from, double enter, double distance, double startScale, AlertPlan::To to = AlertPlan::To::fade,
                   double exit = 0.28, double duration = 5) {
  AlertPlan plan;
  plan.from = from;
  plan.enter = enter;
  plan.distance = distance;
  plan.startScale = startScale;
  plan.to = to;
  plan.exit = exit;
  plan.duration = duration;
  return plan;
}

// Movement and fading ease out by a cubic: half-way in time the progress is 1 − 0.5³ = 0.875. An
// entrance from 60 away then has 60 × 0.125 = 7.5 left, and an exit has moved 120 × 0.875 = 105.
// Positive dy points down, so top starts at −60.
TEST(AlertMotion, EntrancesAndExitsFollowTheirCurves) {
  using F = AlertPlan::From;
  using T = AlertPlan::To;
  struct Case {
    const char* name;
    AlertPlan plan;
    // Live rows begin their exit once e passes the plan's duration: 5.25 is half-way from 5 to
    // 5.5. Timed rows go by remaining instead, so 0.25 left of a 0.5 exit is half-way at e = 1.
    double e, remaining;
    bool live;
    double scale, dx, dy, opacity;
  };
  const Case cases[] = {
      {"bottom half-way", cardPlan(F::bottom, 0.4, 60, 1), 0.2, 0, true, 1, 0, 7.5, 0.875},
      {"top starts above", cardPlan(F::top, 0.4, 60, 0.5), 0, 0, true, 0.5, 0, -60, 0},
      {"right", cardPlan(F::right, 0.4, 60, 1), 0.2, 0, true, 1, 7.5, 0, 0.875},
      {"none is opaque at once", cardPlan(F::none, 0.38, 14, 1), 0, 0, true, 1, 0, 0, 1},
      {"fade fades in", cardPlan(F::fade, 0.4, 14, 1), 0.2, 0, true, 1, 0, 0, 0.875},
      {"no enter time", cardPlan(F::top, 0, 60, 0.5), 0, 0, true, 1, 0, 0, 1},
      {"pop settles at 1", cardPlan(F::pop, 0.5, 0, 0.6), 0.5, 0, true, 1, 0, 0, 1},
      {"pop after", cardPlan(F::pop, 0.5, 0, 0.6), 2, 0, true, 1, 0, 0, 1},
      {"left exit ends 120 left", cardPlan(F::none, 0.4, 40, 1, T::left, 0.5, 5), 5.5, 0, true, 1, -120, 0, 0},
      {"up exit half-way", cardPlan(F::none, 0.4, 40, 1, T::up, 0.5, 5), 5.25, 0, true, 1, 0, -105, 0.125},
      {"shrink", cardPlan(F::none, 0.4, 40, 1, T::shrink, 0.5, 5), 5.25, 0, true, 1 - 0.4 * 0.875, 0, 0, 0.125},
      {"timed, far from the end", cardPlan(F::none, 0.4, 40, 1, T::down, 0.5, 5), 1, 10, false, 1, 0, 0, 1},
      {"timed, half-way out", cardPlan(F::none, 0.4, 40, 1, T::down, 0.5, 5), 1, 0.25, false, 1, 0, 105, 0.125},
  };
  for (const Case& c : cases) {
    const auto m = LiveOverlay::alertMotion(c.plan, c.e, c.remaining, c.live);
    EXPECT_NEAR(m.scale, c.scale, 1e-9) << c.name;
    EXPECT_NEAR(m.dx, c.dx, 1e-9) << c.name;
    EXPECT_NEAR(m.dy, c.dy, 1e-9) << c.name;
    EXPECT_NEAR(m.opacity, c.opacity, 1e-9) << c.name;
  }
  double highest = 0;
  // Samples the whole entrance, because the rows above see pop only from its end on, when the
  // scale is back at 1.
  for (double e = 0; e <= 0.5; e += 0.01)
    highest = std::max(highest, LiveOverlay::alertMotion(cardPlan(F::pop, 0.5, 0, 0.6), e, 0, true).scale);
  EXPECT_GT(highest, 1.02);  // pop overshoots on its way in
}

// Leaves out x on purpose and has no entrance, so the card stands in full at once. Its slot lasts
// 4 + 0.5 = 4.5 s.
const QString kRedCard = QStringLiteral(
    "function alert(e, W, H, s) { return {duration: 4, enter: {from: 'none', duration: 0}, exit: {duration: 0.5},"
    " at: {y: 100}, card: {width: 600, height: 50, draw: function (c) { c.setFillColor([1, 0, 0, 1]); c.fill(rect(0, 0, 600, 50)); }}}; }");

// A card 600 wide in a 1920 frame runs from (1920 − 600) / 2 = 660 to 1260, so the probes at 662
// and 1258 lie just inside its edges.
TEST(AlertDrawing, ACardWithoutXIsCentredAndPlacedFromTheTop) {
  LiveOverlay overlay;
  overlay.setAlertItem(look(kRedCard));
  const Picture base = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, 1920, 1080));
  const LiveOverlay::Timed alert{chatLine("a1", "ayse", "", Platform::kick, ChatMessage::Follow{}), 0};
  const QImage pixels = test::renderPixels(overlay.drawAlert(base, alert, 10, false, 1, 1920, 1080, 1), 1920, 1080);
  // Lower-left coordinates: the card's rows are 1080 − 150 … 1080 − 100.
  EXPECT_GT(test::planePixel(pixels, 662, 950).red(), 200);
  // The white base is high in red too; low green is what tells the card from it.
  EXPECT_LT(test::planePixel(pixels, 662, 950).green(), 60);
  EXPECT_LT(test::planePixel(pixels, 1258, 950).green(), 60);
  EXPECT_GT(test::planePixel(pixels, 656, 950).green(), 150);  // left of 660: the frame (under a little shadow)
  EXPECT_GT(test::planePixel(pixels, 900, 1030).green(), 150);  // above the card
}

// The composite at 200 takes f1 from the queue, and its time counts from 200 + kAlertDelay. It
// still holds the slot at 4.49 s, and f2 is announced at 4.51 s.
TEST(AlertDrawing, LiveAlertsEndAfterDurationAndExitAndTheNextStarts) {
  FakeMediaClock clock{100};
  LiveOverlay overlay;
  overlay.setAlertItem(look(kRedCard));
  std::vector<QString> shown;
  overlay.setOnAlertShown([&](const ChatMessage& m) { shown.push_back(m.id); });
  overlay.pushAlert(chatLine("f1", "a", "", Platform::kick, ChatMessage::Follow{}));
  overlay.pushAlert(chatLine("f2", "b", "", Platform::kick, ChatMessage::Follow{}));
  const Picture base = Picture::color({0.2, 0.2, 0.2, 1}).cropped(RectF(0, 0, 192, 108));
  const double start = 200 + LiveOverlay::kAlertDelay;
  overlay.composite(base, 192, 108, 200);
  overlay.composite(base, 192, 108, start + 1);  // resolves the plan: 4 s and 0.5 s of exit
  overlay.composite(base, 192, 108, start + 4.49);
  EXPECT_EQ(shown.size(), 1u);
  overlay.composite(base, 192, 108, start + 4.51);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "f2");
}

// A script that throws gives no duration to go by, so the slot lasts kAlertLength and the alerts
// queued behind it still get their turn.
TEST(AlertDrawing, AFailingLookShowsNothingAndReleasesTheSlotAfterTheDefaultLength) {
  LiveOverlay overlay;
  overlay.setAlertItem(look(QStringLiteral("function alert(e) { throw new Error('bozuk'); }")));
  std::vector<QString> shown;
  overlay.setOnAlertShown([&](const ChatMessage& m) { shown.push_back(m.id); });
  overlay.pushAlert(chatLine("f1", "a", "", Platform::kick, ChatMessage::Follow{}));
  overlay.pushAlert(chatLine("f2", "b", "", Platform::kick, ChatMessage::Follow{}));
  const Picture base = Picture::color({0.2, 0.2, 0.2, 1}).cropped(RectF(0, 0, 64, 36));
  const double start = 200 + LiveOverlay::kAlertDelay;
  overlay.composite(base, 64, 36, 200);
  const Picture frame = overlay.composite(base, 64, 36, start + 1);
  const QImage pixels = test::renderPixels(frame, 64, 36);
  // The base's own grey: 0.2 × 255 = 51.
  EXPECT_NEAR(test::planePixel(pixels, 32, 18).red(), 51, 2);  // nothing drawn
  overlay.composite(base, 64, 36, start + LiveOverlay::kAlertLength - 0.01);
  EXPECT_EQ(shown.size(), 1u);
  overlay.composite(base, 64, 36, start + LiveOverlay::kAlertLength + 0.01);
  EXPECT_EQ(shown.size(), 2u);
}

TEST(AlertDrawing, FreeFramesAreReusedWithinAThirtiethOfASecond) {
  auto item = look(QStringLiteral(
      "var calls = 0; function alert(e) { return {duration: 3, box: {x: 10, y: 10, width: 40, height: 20},"
      " draw: function (c, t) { calls += 1; c.setFillColor([0, 1, 0, 1]); c.fill(rect(10, 10, 40, 20)); }}; }"));
  ASSERT_TRUE(item);
  LiveOverlay overlay;
  overlay.setAlertItem(item);
  const Picture base = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, 192, 108));
  const LiveOverlay::Timed alert{chatLine("a1", "ayse", "", Platform::kick, ChatMessage::Follow{}), 0};
  auto calls = [&] {
    // The guard is released on return, before the next drawAlert uses the same script.
    std::lock_guard guard(item->script->lock);
    return script::toQString(item->script->context(), item->script->vm()->evaluate("calls")).toInt();
  };
  const Picture first = overlay.drawAlert(base, alert, 10, false, 0.1, 192, 108, 1.00);
  EXPECT_EQ(calls(), 1);
  overlay.drawAlert(base, alert, 10, false, 0.1, 192, 108, 1.02);
  EXPECT_EQ(calls(), 1);
  overlay.drawAlert(base, alert, 10, false, 0.1, 192, 108, 1.04);
  EXPECT_EQ(calls(), 2);
  // The script draws in frame points: its box lands at (10, 10) points, 1 × 2 pixels at s = 0.1.
  const QImage pixels = test::renderPixels(first, 192, 108);
  // Points 10 to 50 across become pixels 1 to 5, so x = 3 is inside the box and x = 6 is outside.
  EXPECT_GT(test::planePixel(pixels, 3, 108 - 2).green(), 200);
  EXPECT_LT(test::planePixel(pixels, 6, 108 - 2).green(), 30);
}

// The limits apply to pixels, box size times scale, and differ by axis: 10000 is too wide, while
// 16380 still passes as a height.
TEST(AlertDrawing, FreeBoxesBeyondTheBitmapLimitsDrawNothing) {
  struct Case {
    double width, height, scale;
    bool drawn;
  };
  const Case cases[] = {
      {4000, 10, 2, true},       // 8000 pixels wide
      {4000, 10, 2.5, false},    // 10000 pixels wide
      {10, 3900, 4.2, true},     // 16380 pixels tall
      {10, 4000, 4.2, false},    // 16800 pixels tall
  };
  for (const Case& c : cases) {
    auto item = look(QStringLiteral("function alert(e) { return {box: {x: 0, y: 0, width: %1, height: %2},"
                                    " draw: function (c, t) { c.setFillColor([0, 1, 0, 1]); c.fill(rect(0, 0, 10, 10)); }}; }")
                         .arg(c.width)
                         .arg(c.height));
    LiveOverlay overlay;
    overlay.setAlertItem(item);
    const int w = int(1920 * c.scale), h = int(1080 * c.scale);
    const Picture base = Picture::color({0, 0, 0, 1}).cropped(RectF(0, 0, w, h));
    const LiveOverlay::Timed alert{chatLine("a1", "ayse", "", Platform::kick, ChatMessage::Follow{}), 0};
    const Picture frame = overlay.drawAlert(base, alert, 10, false, c.scale, w, h, 1);
    // A box that isn't drawn gives back base itself, id unchanged, so comparing ids is enough and
    // no pixels need rendering.
    EXPECT_EQ(frame.id() != base.id(), c.drawn) << c.width << "x" << c.height << " @" << c.scale;
  }
}

}  // namespace
}  // namespace pellavo
