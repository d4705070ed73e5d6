/*
 * Checks the rules that are applied to shader text alone, so nothing here needs a GPU device. A
 * source goes through checkSource with a fixed entry name and signature, and the returned list of
 * sentences is compared whole, which makes wording, order and number part of the contract. Further
 * tests cover comment stripping, the estimate of loop steps per pixel and the names a shader file
 * may have. The cases sit in tables and print their name or input on a mismatch.
 */
#include "kits/shader/KitShaderRules.h"
#include "kits/validation/AssetNames.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace kitrules;

const QString kEntry = QStringLiteral("effect");
const QString kSignature = QStringLiteral("float4 effect(...)");

// An effect around `body`, so the entry rule passes.
QString inEffect(const QString& body) {
  return QStringLiteral("float4 effect(sampler src, float2 size, float2 uv) {\n") + body + QStringLiteral("\n}\n");
}

QStringList problemsOf(const QString& source) { return checkSource(source, kEntry, kSignature); }

// The sentence stops inside an open backtick and parenthesis. A case appends the header it expects
// to be quoted and closes both, as in "int i = 0; i < n; i++)`)".
const QString kLoopForm = QStringLiteral(
    "every loop must have the form `for (int i = 0; i < N; i++)` with numbers, not variables (found `for (");

TEST(KitShaderRules, EachRuleOnItsCases) {
  struct Case {
    const char* name;
    QString source;
    QStringList problems;
  };
  const QString pre = QStringLiteral("preprocessor lines (#include, #define, #if…) are not allowed");
  const QString whileSentence =
      QStringLiteral("`while` loops are not allowed; use `for (int i = 0; i < N; i++)` with a number for N");
  const QString change = QStringLiteral("a loop must not change its counter `i` inside its body (found `%1`); use another variable");
  // The header is always a legal one with 8 runs, so a reported problem can only come from what
  // the body does with `i`.
  auto loopOver = [](const QString& body) { return inEffect(QStringLiteral("for (int i = 0; i < 8; i++) { ") + body + " }"); };
  // An empty list means the source is accepted. Many refusals sit beside a near miss that must
  // pass: `i <= 256` from 0 runs 257 times and is refused, from 1 it runs 256 times and passes. A
  // rule broken twice gives one sentence, as the two `while` loops show. The budget case counts
  // the outer loop too: 256 + 256 * 256 = 65792.
  const Case cases[] = {
      {"clean", inEffect("return PIC(uv);"), {}},
      {"hash after line comment", inEffect("// #define X 1\nreturn PIC(uv);"), {}},
      {"define line", QStringLiteral("  #define X 1\n") + inEffect(""), {pre}},
      {"hash mid line", inEffect("float a = 1; a # b;"), {}},
      {"dowhile and texture2dArray and do_x", inEffect("float dowhile = 1; float texture2dArray; int do_x;"), {}},
      {"reserved", inEffect("float my__var = 1;"), {QStringLiteral("names containing \"__\" are not allowed")}},
      {"two whiles one goto", inEffect("while (a) {} while (b) {} goto x;"),
       {whileSentence, QStringLiteral("`goto` is not allowed")}},
      {"attributes", inEffect("[[ fallthrough ]];"), {QStringLiteral("attributes ([[…]]) are not allowed")}},
      {"texture2d", inEffect("texture2d<float> t;"),
       {QStringLiteral("textures are not available; read the picture with PIC(uv)")}},
      {"entry only in comment", QStringLiteral("// effect(\nfloat4 other() { return 0; }"),
       {QStringLiteral("define the entry function: ") + kSignature}},
      {"accepted headers",
       inEffect("for (int i = 0; i < 8; i++) {} for (int i = 0; i <= 7; ++i) {} for (int k=-2; k<6; k += 1) {}"), {}},
      {"variable bound", inEffect("for (int i = 0; i < n; i++) {}"), {kLoopForm + "int i = 0; i < n; i++)`)"}},
      {"step two", inEffect("for (int i = 0; i < 8; i += 2) {}"), {kLoopForm + "int i = 0; i < 8; i += 2)`)"}},
      {"float counter", inEffect("for (float i = 0; i < 8; i++) {}"), {kLoopForm + "float i = 0; i < 8; i++)`)"}},
      {"257 runs", inEffect("for (int i = 0; i <= 256; i++) {}"), {QStringLiteral("a loop runs 257 times; at most 256")}},
      {"256 runs", inEffect("for (int i = 1; i <= 256; i++) {}"), {}},
      {"reads counter", loopOver("x = i * 2;"), {}},
      {"adds to counter", loopOver("i += 2;"), {change.arg("i +=")}},
      {"postfix", loopOver("i++;"), {change.arg("i++")}},
      {"prefix", loopOver("--i;"), {change.arg("--i")}},
      {"reference", loopOver("thread int &r = i;"), {change.arg("&r = i")}},
      {"address passed", loopOver("foo(&i);"), {change.arg("&i")}},
      {"address returned", loopOver("return &i;"), {change.arg("&i")}},
      {"bit and", loopOver("x = a & i;"), {}},
      {"bit and after paren", loopOver("x = (a)&i;"), {}},
      {"comparisons", loopOver("b = i <= 4; b = i == 4; b = i != 4; s.i = 4;"), {}},
      {"reference parameter", QStringLiteral("void step(thread int &n) { n++; }\n") + loopOver("step(i);"),
       {change.arg("step(i)")}},
      {"const reference parameter", QStringLiteral("void see(const thread int &n) { }\n") + loopOver("see(i);"), {}},
      {"struct reference", QStringLiteral("struct A { thread float &r; };\n") + inEffect(""),
       {QStringLiteral("structs must not hold references (found `&r;`)")}},
      {"plain struct", QStringLiteral("struct A { float a, b; };\n") + inEffect(""), {}},
      {"nested struct block", QStringLiteral("struct A { float a; void f() { float &r; } };\n") + inEffect(""), {}},
      {"over budget",
       inEffect("for (int i = 0; i < 256; i++) { for (int j = 0; j < 256; j++) { c += 1.0; } }"),
       {QStringLiteral("one pixel can run 65792 loop steps; at most 16384. Nested loops multiply, loops one after "
                       "another add, and a function called inside a loop counts with its own loops")}},
      {"too long", inEffect(QString(16001, u'x')),
       {QStringLiteral("the source is %1 characters; at most 16000").arg(inEffect(QString(16001, u'x')).size())}},
      {"emoji count as one", inEffect(QString(15900, u'x') + QString::fromUtf8("\U0001F44D\U0001F3FD")), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(problemsOf(c.source), c.problems) << c.name;
}

TEST(KitShaderRules, StripsBlockCommentsBeforeLineComments) {
  EXPECT_EQ(stripShaderComments("a /* x // y */ b // c\nd"), "a   b  \nd");
  EXPECT_TRUE(takesKitSet("float4 effect(sampler src, float sound, KitSet s)", "effect"));
  // KitSet counts only as the last parameter; followed by another one it is not seen.
  EXPECT_FALSE(takesKitSet("float4 effect(sampler src, KitSet s, KitMore k)", "effect"));
}

TEST(KitShaderRules, LoopStepsFromTheText) {
  struct Case {
    const char* name;
    QString text;
    int64_t steps;
  };
  const QString blur = QStringLiteral("float blur(float2 p) { float a = 0; for (int k = 0; k < 64; k++) a += 1.0; return a; }\n");
  // A loop costs its own runs plus runs times the steps inside: 16 + 16 * 16 = 272. Calls add the
  // callee's steps at the place of the call, so the blur case gives 64 + 64 + 10 + 10 * 64 = 778.
  // A recursive call adds nothing further, an unreadable header counts as 256 runs, and an empty
  // range still counts as 1.
  const Case cases[] = {
      {"nested", inEffect("for (int i = 0; i < 16; i++) { for (int j = 0; j < 16; j++) { c += 1.0; } }"), 272},
      {"in a row", inEffect("for (int i = 0; i < 100; i++) {} for (int i = 0; i < 100; i++) {}"), 200},
      {"braceless nest", inEffect("for (int i = 0; i < 8; i++) for (int j = 0; j < 8; j++) x += 1.0;"), 72},
      {"functions", blur + inEffect("x = blur(uv); x += blur(uv); for (int i = 0; i < 10; i++) { x += blur(uv); }"),
       778},
      {"recursion", QStringLiteral("float f(float x) { for (int k = 0; k < 4; k++) x = f(x); return x; }\n") +
                        inEffect("return f(1);"), 4},
      {"variable header", inEffect("for (int i = 0; i < n; i++) {}"), 256},
      {"step part unread", inEffect("for (int i = 0; i < 8; i += 2) {}"), 8},
      {"empty range", inEffect("for (int i = 5; i < 5; i++) {}"), 1},
      // The whole text counts: blur's own loop, its definition line as a call, and the real call.
      {"entry not in table", blur + QStringLiteral("float4 effect(float2 p = f()) { return blur(p); }"), 192},
  };
  for (const Case& c : cases) EXPECT_EQ(loopSteps(stripShaderComments(c.text), "effect"), c.steps) << c.name;
  QString deep;
  // Sixteen nested loops of 256 would be 2 to the power of 128 steps, far beyond int64_t. The
  // estimate has to stop at kStepCap, because a wrapped product could look small and slip under
  // the budget.
  for (int k = 0; k < 16; ++k) deep += QStringLiteral("for (int i%1 = 0; i%1 < 256; i%1++) ").arg(k);
  EXPECT_EQ(loopSteps(inEffect(deep + "x += 1.0;"), "effect"), kStepCap);
}

TEST(KitShaderRules, ShaderFileNames) {
  for (const char* good : {"film.metal", "a.metal", "x-y_z.2.metal"}) EXPECT_TRUE(isShaderFileName(good)) << good;
  // The part before the extension may have 60 characters; 61 is one too many. The name ending in a
  // newline is there because a pattern closed with `$` alone can match just before a final
  // newline.
  const QString tooLong = QString(61, u'a') + ".metal";
  for (const QString& bad : {QStringLiteral(".metal"), QStringLiteral("x/y.metal"), QStringLiteral("x..metal"),
                             QStringLiteral("film.METAL"), QStringLiteral("film.metal\n"), tooLong}) {
    EXPECT_FALSE(isShaderFileName(bad)) << bad.toStdString();
  }
  EXPECT_TRUE(isShaderFileName(QString(60, u'a') + ".metal"));
}

}  // namespace
}  // namespace pellavo
