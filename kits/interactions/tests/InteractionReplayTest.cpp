/*
 * Checks that an interaction's script can be replayed outside a live run with the same outcome.
 * The tests create a replay around a small counting script, advance it to chosen times or hand it
 * inputs, then read back what it gathered: data from the view, things said, sounds, participants
 * and errors. The script runs in ticks of a tenth of a second, while the nodes can be shown at
 * moments between ticks. Messages come from the simulated audience set up in the helper.
 */
#include "kits/interactions/InteractionReplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellavo::interaction {
namespace {

// The script reports its own calls through what a test can read: sounds, sayings and the view's
// data. The data holds a random number too, so comparing two replays also compares their random
// sequences. Source added after it can set stopAt before the first tick or replace a function,
// since a later declaration of the same name wins.
const char* const kCounter = R"JS(
var ticks = 0, views = 0, seen = [], started = null;
function start(s) { started = s; S.sound("basla"); }
function message(e) { seen.push(e.user.name + ":" + e.text); if (seen.length % 4 === 0) S.say(e.text); }
function support(e) { S.sound("para"); }
function tick(dt) { ticks++; if (ticks % 10 === 0) S.sound("saniye"); if (stopAt && S.time >= stopAt) S.end(); }
function action(id) { S.say("eylem " + id); }
var stopAt = 0;
function view(box) {
  views++;
  var n = [{id: "bg", type: "rect", w: box.w, h: box.h, fill: "#202020"}];
  for (var i = 0; i < Math.min(seen.length, 5); i++) n.push({id: "l" + i, type: "text", y: i * 30, w: box.w, h: 30, text: seen[seen.length - 1 - i]});
  return {nodes: n, data: {ticks: ticks, views: views, count: seen.length, at: box.at, r: S.random()}};
}
)JS";

// The same item, language and number go in each time, so two replays differ by their settings,
// source and what is done to them.
std::unique_ptr<InteractionReplay> replay(QVariantMap settings = {}, const QString& source = QString::fromLatin1(kCounter)) {
  InteractionItem item;
  item.id = QStringLiteral("test:sayac");
  item.sim.rate = 8;
  item.sim.support = 0.2;
  item.sim.say = QStringList{"evet", "hayır"};
  auto r = InteractionReplay::create(item, source, QStringLiteral("tr"), 42, settings);
  EXPECT_TRUE(r);
  return r;
}

TEST(InteractionReplay, TicksAtFixedSteps) {
  struct Case {
    double t;
    double time;
    int participantsAtLeast;
  } cases[] = {{0.05, 0, 0}, {0.1, 0.1, 0}, {0.3, 0.3, 0}, {0.4, 0.4, 1}};
  // Time moves in whole ticks: asked for 0.05 the replay stays at 0, and the first participant is
  // there by the fourth tick.
  for (const Case& c : cases) {
    auto r = replay();
    r->advance(c.t, QSize(1920, 1080), std::nullopt);
    EXPECT_NEAR(r->time, c.time, 1e-9) << c.t;
    // Rounded, so that a time just under a tenth does not lose a tick.
    EXPECT_EQ(r->data.value("ticks").toInt(), int(std::lround(c.time * 10))) << c.t;
    EXPECT_GE(r->participants.size(), c.participantsAtLeast) << c.t;
    if (c.t < 0.4) {
      EXPECT_TRUE(r->participants.isEmpty()) << c.t;
    }
  }
}

TEST(InteractionReplay, TwoReplaysAreIdentical) {
  auto a = replay(), b = replay();
  for (double t : {0.5, 1.7, 3.0, 6.25}) {
    a->advance(t, QSize(1920, 1080), QSize(1080, 1920));
    b->advance(t, QSize(1920, 1080), QSize(1080, 1920));
  }
  // An input takes effect at once, with no advance after it; its saying is the last one below.
  a->input("action", QStringLiteral("[\"ipucu\"]"));
  b->input("action", QStringLiteral("[\"ipucu\"]"));
  EXPECT_EQ(a->said, b->said);
  EXPECT_EQ(a->soundLog, b->soundLog);
  EXPECT_EQ(a->data, b->data);
  EXPECT_EQ(a->wide->nodes(a->time), b->wide->nodes(b->time));
  EXPECT_EQ(a->tall->nodes(a->time), b->tall->nodes(b->time));
  EXPECT_FALSE(a->said.isEmpty());
  EXPECT_EQ(a->said.last(), QStringLiteral("eylem ipucu"));
  ASSERT_FALSE(a->soundLog.empty());
  // The sound asked for in start is logged at the first tick's time, not at 0.
  EXPECT_EQ(a->soundLog.front(), (InteractionReplay::SoundRequest{0.1, "once", "basla"}));
  EXPECT_FALSE(a->error);
}

TEST(InteractionReplay, FromChoosesWhichTicksAreViewed) {
  auto every = replay(), last = replay();
  // Ticks earlier than the last argument go without a view: minus infinity skips none, plus
  // infinity leaves a single view for the whole advance.
  every->advance(1.0, QSize(1920, 1080), std::nullopt, -std::numeric_limits<double>::infinity());
  last->advance(1.0, QSize(1920, 1080), std::nullopt, std::numeric_limits<double>::infinity());
  EXPECT_EQ(every->data.value("views").toInt(), 11);  // the start's and ten ticks'
  EXPECT_EQ(last->data.value("views").toInt(), 1);
  EXPECT_EQ(every->data.value("at").toString(), QStringLiteral("right"));
}

// A live run lays its view out as its script starts and draws its nodes at
// each frame's time: a replay asked for a moment between its ticks shows its
// background 0.15 s into the quarter-second fade begun at the start, not the
// tick before's picture (nothing yet).
TEST(InteractionReplay, ShowsItsNodesFromTheStartAtTheTimeAskedFor) {
  auto r = replay();
  r->advance(0.15, QSize(1920, 1080), std::nullopt);
  const std::vector<InteractionNode> shown = r->wide->nodes(r->shownStore);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().id, QStringLiteral("bg"));
  // 0.15 of 0.25 s is 0.6 of the fade. The easing is cubic at both ends, and its second half gives
  // 1 - 0.8³ / 2 = 0.744.
  EXPECT_NEAR(shown.front().opacity, 1 - std::pow(2 - 2 * 0.6, 3) / 2, 0.01);
}

TEST(InteractionReplay, EndedReplaysStopTicking) {
  // The added line runs as the source loads, after stopAt was set to 0, so the fifth tick ends the
  // replay.
  auto r = replay({}, QString::fromLatin1(kCounter) + "stopAt = 0.5;");
  r->advance(3, QSize(1920, 1080), std::nullopt);
  EXPECT_TRUE(r->ended);
  EXPECT_NEAR(r->time, 0.5, 1e-9);
  r->advance(5, QSize(1920, 1080), std::nullopt);
  EXPECT_NEAR(r->time, 0.5, 1e-9);
  // The moment asked for still moves on while the script's time stays at its end.
  EXPECT_EQ(r->frameTime, 5);
}

TEST(InteractionReplay, Inputs) {
  auto r = replay();
  r->input("action", std::nullopt);
  r->input("action", QStringLiteral("not json"));
  r->input("action", QStringLiteral("{\"a\": 1}"));
  r->input("action", QStringLiteral("[\"bir\", 2]"));
  // An array's elements become the function's arguments, so "bir" is the id and the 2 goes unused.
  // No value, broken JSON and an object each lead to a call without arguments.
  EXPECT_EQ(r->said, (QStringList{"eylem undefined", "eylem undefined", "eylem undefined", "eylem bir"}));
  r->input("message", QStringLiteral(R"([{"text": "selam", "user": {"id": "twitch:9", "name": "dokuz"}}])"));
  // A message from outside enters its sender among the participants, under the id it carries.
  EXPECT_TRUE(r->participants.contains("twitch:9"));
}

TEST(InteractionReplay, StartGetsSettingsAndErrorsAreKept) {
  // The added tick replaces the script's own. Its message holds a value start was given, which
  // proves that the settings arrived there.
  auto r = replay({{"hiz", 2.5}}, QString::fromLatin1(kCounter) + "function tick(dt) { throw new Error('tik' + started.hiz); }");
  r->advance(0.3, QSize(1920, 1080), std::nullopt);
  ASSERT_TRUE(r->error);
  EXPECT_TRUE(r->error->contains("tik2.5")) << r->error->toStdString();
  // A tick that throws does not stop the clock; the error is kept and time goes on.
  EXPECT_NEAR(r->time, 0.3, 1e-9);
  // A failing start still yields a replay, with the error readable before any advance.
  auto broken = replay({}, QStringLiteral("function view(b) {} function start() { throw new Error('başta'); }"));
  ASSERT_TRUE(broken->error);
  EXPECT_TRUE(broken->error->contains("başta"));
}

TEST(InteractionReplay, CompositeDrawsInThePlace) {
  auto r = replay();
  r->advance(1, QSize(1920, 1080), QSize(1080, 1920));
  const Picture background = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080));
  const Picture frame = r->composite(background, false, 1920, 1080);
  // A different id shows that something was drawn over the background.
  EXPECT_NE(frame.id(), background.id());
  const QRect place = r->place.rect(1920, 1080);
  // The script makes its first node as wide as the box it is given, so this width tells that the
  // box was the place.
  EXPECT_EQ(r->wide->nodes(r->time).front().w, place.width());
}

}  // namespace
}  // namespace pellavo::interaction
