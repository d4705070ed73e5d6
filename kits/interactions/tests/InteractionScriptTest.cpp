/*
 * Runs small JavaScript sources through the script host and checks what comes back. A script is
 * created from source, language and seed, driven with call, evaluate or view, and its effects are
 * read from said, moments, sounds, polls, the end flags and lastError. Outputs pile up across
 * calls, so a test that counts entries or reads the first one calls resetOutputs between cases.
 * Script errors do not reach the test as exceptions: they wait in lastError until takeError
 * empties it.
 */
#include "kits/interactions/InteractionScript.h"

#include <gtest/gtest.h>


namespace pellavo::interaction {
namespace {

const char* const kView = "function view(box) { return {nodes: []}; }\n";

// Puts the body after kView, and uses Turkish so that S.t and S.lower follow that language.
std::shared_ptr<InteractionScript> make(const QString& body, uint64_t seed = 1) {
  auto s = InteractionScript::create(QString::fromLatin1(kView) + body, QStringLiteral("tr"), seed);
  EXPECT_TRUE(s);
  return s;
}

TEST(InteractionScript, SeedsMakeRandomRepeatable) {
  // Three ways to draw a number are mixed on purpose: all must come from the seeded generator, or
  // the two scripts would drift apart. Five rolls give fifteen values, compared in order.
  const QString body = "var out = []; function roll() { out.push(S.random(), Math.random(), S.pick([1,2,3,4,5])); }";
  auto a = make(body, 99), b = make(body, 99);
  for (int i = 0; i < 5; ++i) {
    a->call("roll", {});
    b->call("roll", {});
  }
  auto text = [](InteractionScript& s) {
    s.evaluate("S.say(JSON.stringify(out))");
    return s.said.value(0);
  };
  EXPECT_EQ(text(*a), text(*b));
  // Seed 0 is a case of its own: the generator then starts from state 1, not from zero.
  auto zero = InteractionScript::create(kView, "tr", 0);
  EXPECT_EQ(zero->rng.state, 1u);
}

TEST(InteractionScript, SayMomentAndSoundCaps) {
  auto s = make("");
  // Text is trimmed, and the blank line is dropped without using up a place. Three lines are kept,
  // so "c", the fourth real one, is lost.
  s->evaluate(R"(S.say("  evet  "); S.say("   "); S.say("a"); S.say("b"); S.say("c");)");
  EXPECT_EQ(s->said, (QStringList{"evet", "a", "b"}));
  s->resetOutputs();
  // The list was full, so without the reset above this line would be dropped before its length
  // could be checked.
  s->evaluate("S.say('x'.repeat(400));");
  EXPECT_EQ(s->said.value(0).size(), 300);
  // Moments are not trimmed, unlike said lines, and a number becomes text. They have the same
  // limit of three, so "d" is lost.
  s->evaluate(R"(S.moment(" m "); S.moment(2); S.moment("c"); S.moment("d");)");
  EXPECT_EQ(s->moments, (QStringList{" m ", "2", "c"}));
  // A loop without a second argument is switched on, and false switches it off. Silence is stored
  // as a stop entry with no name. The name of 80 characters is cut to 64.
  s->evaluate(R"(S.loop("davul"); S.loop("davul", false); S.silence(); S.sound("x".repeat(80));)");
  ASSERT_EQ(s->sounds.size(), 4u);
  EXPECT_EQ(s->sounds[0], (InteractionScript::Sound{"on", "davul"}));
  EXPECT_EQ(s->sounds[1], (InteractionScript::Sound{"off", "davul"}));
  EXPECT_EQ(s->sounds[2], (InteractionScript::Sound{"stop", ""}));
  EXPECT_EQ(s->sounds[3].name.size(), 64);
  // Four sounds are already held, so only the first eight of these twenty fit under the limit of
  // twelve.
  s->evaluate("for (var i = 0; i < 20; i++) S.sound('s' + i);");
  EXPECT_EQ(s->sounds.size(), 12u);
  s->evaluate("S.end(); S.endPlatformPoll();");
  EXPECT_TRUE(s->ended);
  EXPECT_TRUE(s->endPolls);
  s->resetOutputs();
  EXPECT_TRUE(s->said.isEmpty() && s->sounds.empty() && !s->ended && !s->endPolls);
}

TEST(InteractionScript, PlatformPolls) {
  auto s = make("");
  // The blank option is removed, which still leaves two, and a missing duration becomes 120
  // seconds. While one poll is held a second is ignored.
  s->evaluate(R"(S.platformPoll("Hangisi?", ["a", " ", "b"]); S.platformPoll("ikinci", ["x", "y"]);)");
  ASSERT_EQ(s->polls.size(), 1u);
  EXPECT_EQ(s->polls[0], (InteractionScript::Poll{"Hangisi?", {"a", "b"}, 120}));
  // Six options are too many and one is too few. An infinite duration and the finite but huge 1e30
  // both drop the poll instead of being limited. A fraction is cut, not rounded, so 90.9 gives 90.
  struct Case {
    const char* call;
    bool kept;
  } cases[] = {
      {R"(S.platformPoll("t", ["1","2","3","4","5","6"], 60))", false},
      {R"(S.platformPoll("t", ["1"], 60))", false},
      {R"(S.platformPoll("t", ["1","2"], 1/0))", false},
      {R"(S.platformPoll("t", ["1","2"], 1e30))", false},
      {R"(S.platformPoll("t", ["1","2"], 90.9))", true},
  };
  for (const Case& c : cases) {
    s->resetOutputs();
    s->evaluate(c.call);
    EXPECT_EQ(s->polls.size(), c.kept ? 1u : 0u) << c.call;
  }
  // Reads the poll left by the last case, so the accepted one must stay at the end of the table.
  EXPECT_EQ(s->polls[0].seconds, 90);
}

TEST(InteractionScript, PreludeHelpers) {
  auto s = make("");
  // The clock rounds up (0.2 shows 0:01), stops at zero, and shows hours from 3600 on: 3909 is 1
  // hour, 5 minutes and 9 seconds. S.align places 40 inside a height of 100, so bottom gives 100 -
  // 40 = 60, top gives 0, and a side alone gives the middle, 30. The brackets around S.clean
  // shield its spaces from the trimming in S.say.
  struct Case {
    const char* expression;
    const char* text;
  } cases[] = {
      {"S.clock(0.2)", "0:01"},        {"S.clock(-5)", "0:00"},
      {"S.clock(3600)", "1:00:00"},    {"S.clock(42)", "0:42"},
      {"S.clock(3909)", "1:05:09"},    {"S.lower('IŞIK')", "ışık"},
      {"S.lower('İSTANBUL')", "istanbul"}, {"S.t('evet', 'yes')", "evet"},
      {"S.clamp(5, 0, 3)", "3"},       {"S.align({w: 10, h: 100, at: 'Bottom'}, 40)", "60"},
      {"S.align({w: 10, h: 100, at: 'topLeft'}, 40)", "0"}, {"S.align({w: 10, h: 100, at: 'right'}, 40)", "30"},
      {"'[' + S.clean('  x  ') + ']'", "[  x  ]"},
  };
  for (const Case& c : cases) {
    s->resetOutputs();
    // String() turns numeric results into text, and fromUtf8 keeps the Turkish letters in the
    // expressions intact.
    s->evaluate(QStringLiteral("S.say(String(%1))").arg(QString::fromUtf8(c.expression)));
    EXPECT_EQ(s->said.value(0), QString::fromUtf8(c.text)) << c.expression;
  }
  // The host can set its cleaner after the script was created; S.clean uses it from then on, where
  // before it returned the text unchanged.
  s->clean = [](const QString& t) { return t.trimmed().toUpper(); };
  s->resetOutputs();
  s->evaluate("S.say(S.clean('  abc '))");
  EXPECT_EQ(s->said.value(0), QStringLiteral("ABC"));
  auto en = InteractionScript::create(kView, "en", 1);
  en->evaluate("S.say(S.t('evet', 'yes') + S.lang)");
  EXPECT_EQ(en->said.value(0), QStringLiteral("yesen"));
  s->setTime(1.25);
  s->resetOutputs();
  s->evaluate("S.say(S.time)");
  EXPECT_EQ(s->said.value(0), QStringLiteral("1.25"));
  // The time is written with enough digits to read back as the same double. NaN becomes 0, so the
  // statement remains a plain number assignment.
  EXPECT_EQ(scriptTimeStatement(0.1 + 0.2), QStringLiteral("S.time = 0.30000000000000004;"));
  EXPECT_EQ(scriptTimeStatement(std::nan("")), QStringLiteral("S.time = 0;"));
}

TEST(InteractionScript, FirstErrorWinsUntilTaken) {
  auto s = make("function boom(m) { throw new Error(m); }");
  s->call("boom", {"bir"});
  // Dropped, because the first error is still waiting to be taken.
  s->call("boom", {"iki"});
  ASSERT_TRUE(s->lastError);
  EXPECT_TRUE(s->lastError->contains("bir")) << s->lastError->toStdString();
  EXPECT_TRUE(s->lastError->startsWith("line 2: ")) << s->lastError->toStdString();
  EXPECT_TRUE(s->takeError());
  s->call("boom", {"üç"});
  EXPECT_TRUE(s->lastError->contains("üç"));
  EXPECT_FALSE(s->call("nothere", {}));
}

TEST(InteractionScript, ViewIsRequiredFor2DAndConverted) {
  // A script without view still yields an object, with the reason in lastError.
  auto none = InteractionScript::create("var x = 1;", "tr", 1);
  EXPECT_EQ(none->lastError, QStringLiteral("the script must define function view(box)"));
  // A 3D script needs no view; without three.js or a GL context it cannot start.
  auto three = InteractionScript::create("var x = 1;", "tr", 1, true);
  if (three->three)
    EXPECT_FALSE(three->lastError) << three->lastError->toStdString();
  else
    EXPECT_EQ(three->lastError, QStringLiteral("3D could not be started on this computer"));
  auto syntax = InteractionScript::create("function view( {", "tr", 1);
  ASSERT_TRUE(syntax->lastError);
  EXPECT_TRUE(syntax->lastError->startsWith("line 1"));
  // Source that is too long gives no object at all, unlike the missing function and the syntax
  // error above, which are reported through lastError.
  EXPECT_FALSE(InteractionScript::create(QString(300001, QLatin1Char(' ')), "tr", 1));

  // Missing nodes and data convert to empty ones, but a result that is not an object gives no
  // view.
  auto empty = InteractionScript::create("function view(b) { return {}; }", "tr", 1);
  auto v = empty->view(640, 540, "center");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->nodes.empty());
  EXPECT_TRUE(v->data.isEmpty());
  auto number = InteractionScript::create("function view(b) { return 5; }", "tr", 1);
  EXPECT_FALSE(number->view(640, 540, "center"));

  // The array holds 504 entries. Of the first four, the number 7 and the rectangle without an id
  // are rejected, and circles x0 to x395 take the other 396 places that are looked at. Numeric ids
  // and texts become strings, and a NaN in data does not spoil the rest.
  auto full = InteractionScript::create(R"(
    function view(b) {
      var n = [{id: 1, type: "rect", w: b.w, h: b.h, fill: "#ff0000"}, 7, {type: "rect"}, {id: "t", type: "text", text: 12}];
      for (var i = 0; i < 500; i++) n.push({id: "x" + i, type: "circle"});
      return {nodes: n, data: {at: b.at, w: b.w, v: NaN}};
    })", "tr", 1);
  auto got = full->view(600, 540, "right");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->nodes.size(), 2u + 396u);  // 400 entries looked at, two rejected
  EXPECT_EQ(got->nodes[0].id, QStringLiteral("1"));
  EXPECT_EQ(got->nodes[0].w, 600);
  EXPECT_EQ(got->nodes[1].text, QStringLiteral("12"));
  EXPECT_EQ(got->data.value("at").toString(), QStringLiteral("right"));
  EXPECT_EQ(got->data.value("w").toDouble(), 600);
}

TEST(InteractionScript, AnEndlessTickIsStoppedAndLaterCallsRun) {
  // The host has to interrupt the loop, report it as an error and leave the engine usable. The
  // answer "n1" shows that the global n survived and that count ran once.
  auto s = make("var n = 0; function tick(dt) { while (true) {} } function count() { n++; S.say('n' + n); }");
  s->call("tick", {0.1});
  // Taking the error here lets the last check see only what count did.
  EXPECT_TRUE(s->takeError());
  s->call("count", {});
  EXPECT_EQ(s->said, QStringList{"n1"});
  EXPECT_FALSE(s->lastError);
}

}  // namespace
}  // namespace pellavo::interaction
