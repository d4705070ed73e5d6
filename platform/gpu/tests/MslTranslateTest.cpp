/*
 * Feeds short shader snippets to translateMsl and checks the GLSL text or the problems that come
 * back. Two tables drive the accepted and the refused forms, and their checks print the source so
 * that a failing row can be told apart. The other tests cover line positions, the way back from
 * GLSL names to kit names in messages, and broken input. Nothing is compiled here, so a match
 * fixes the text alone. The tests share no state and may run in any order.
 */
#include "platform/gpu/MslTranslate.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Collapses each run of whitespace, newlines included, to one space and trims the ends, so the
// expected strings need not copy the translator's spacing. A space where the other side has none
// still counts as a difference.
QString squeezed(const QString& text) { return text.simplified(); }

TEST(MslTranslate, RewritesTheDialectIntoGlsl) {
  struct Case {
    const char* source;
    const char* glsl;
  };
  // Several rows pair a rule with its limit. A returned `x` is wrapped in vec3 when it is a float
  // but left alone when it is already a float3, and `q > 0.5` becomes greaterThan for a vector
  // while `q.x < 0.5` stays, because GLSL's relational operators take only scalars.
  const Case cases[] = {
      {"float2 a = float2(1.0f, 2.5h);", "vec2 a = vec2(1.0, 2.5);"},
      {"half3 c = 0.5;", "vec3 c = vec3(0.5);"},
      {"int2 i; uint3 u; bool4 b; float3x3 m;", "ivec2 i; uvec3 u; bvec4 b; mat3x3 m;"},
      {"constant float k = 2.0;", "const float k = 2.0;"},
      {"static inline float f(thread float &x, const thread float2 &y) { return metal::fmod(x, y.x); }",
       "float f(inout float x, in vec2 y) { return kitFmod(x, y.x); }"},
      {"float a = atan2(y, x) + rsqrt(b) + fmin(c, d) + powr(e, 2.0) + saturate(g);",
       "float a = atan(y, x) + inversesqrt(b) + min(c, d) + pow(e, 2.0) + kitSaturate(g);"},
      {"float input = 1; float texture = input;", "float k_input = 1; float k_texture = k_input;"},
      {"float x = (float)i * 2.0;", "float x = float(i) * 2.0;"},
      {"float3 c; c = 1.0; c.rg = 0.0;", "vec3 c; c = vec3(1.0); c.rg = vec2(0.0);"},
      {"float2 v[2] = {{1, 2}, {3, 4}};", "vec2 v[2] = vec2[2](vec2(1, 2), vec2(3, 4));"},
      {"float w[3] = {0.25, 0.5, 0.25};", "float w[3] = float[3](0.25, 0.5, 0.25);"},
      {"struct P { float2 at; float r; }; P p = {{1, 2}, 3};",
       "struct P { vec2 at; float r; }; P p = P(vec2(1, 2), 3);"},
      {"float4 f(sampler s, float2 p) { return s.sample(s.transform(p)); }",
       "vec4 f(sampler2D s, vec2 p) { return kitSample(s, kitTransform(s, p)); }"},
      {"float3 g(float x) { return x; }", "vec3 g(float x) { return vec3(x); }"},
      {"float3 g(float3 x) { return x; }", "vec3 g(vec3 x) { return x; }"},
      {"uint h = 0xFFu; float f = 1e-3f;", "uint h = 0xFFu; float f = 1e-3;"},
      {"float2 q; bool b = all(q > 0.5); float3 c; float3 d = select(c, d, c.xyz <= d);",
       "vec2 q; bool b = all(greaterThan(q, vec2(0.5))); vec3 c; vec3 d = kitSelect(c, d, lessThanEqual(c.xyz, d));"},
      {"float2 q; float x = q.x < 0.5 ? 1.0 : 0.0;", "vec2 q; float x = q.x < 0.5 ? 1.0 : 0.0;"},
  };
  for (const Case& c : cases) {
    const auto out = translateMsl(QString::fromUtf8(c.source));
    EXPECT_TRUE(out.problems.empty()) << c.source;
    EXPECT_EQ(squeezed(out.glsl).toStdString(), c.glsl) << c.source;
  }
}

TEST(MslTranslate, KeepsEveryTokenOnItsLine) {
  // The block comment spans two lines, so `float3 b =` sits at index 3 and its value at index 4,
  // where the added vec3 must land too.
  const auto out = translateMsl(QStringLiteral("float a = 1.0;\n/* two\nlines */\nfloat3 b =\n  0.5;\n"));
  const QStringList lines = out.glsl.split(u'\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0].trimmed(), "float a = 1.0;");
  EXPECT_EQ(lines[3].trimmed(), "vec3 b =");
  EXPECT_EQ(lines[4].trimmed(), "vec3(0.5);");
}

TEST(MslTranslate, RefusesFormsGlslCannotHold) {
  struct Case {
    const char* source;
    int line;
    const char* message;
  };
  // Lines count from 1. The `auto` lambda expects the `auto` message because that word comes
  // first.
  const Case cases[] = {
      {"float a;\nthread float *p;", 2, "pointers are not allowed"},
      {"P q;\nfloat x = q->a;", 2, "pointers are not allowed"},
      {"template <typename T> T f(T x) { return x; }", 1, "templates are not allowed"},
      {"\n\nauto x = 1.0;", 3, "`auto` is not allowed; write the type"},
      {"float f() { auto g = [&](float x) { return x; }; return 0; }", 1, "`auto` is not allowed; write the type"},
      {"float f() { float g = [](float x) { return x; }(1.0); return g; }", 1, "lambdas are not allowed"},
      {"float f(float x = 1.0) { return x; }", 1, "default arguments are not allowed"},
      {"union U { float a; int b; };", 1, "unions are not allowed; use a struct"},
      {"float f() { thread float &r = a; return r; }", 1, "references are allowed only as function parameters"},
  };
  for (const Case& c : cases) {
    const auto out = translateMsl(QString::fromUtf8(c.source));
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(out.problems.empty()) << c.source;
    EXPECT_EQ(out.problems.front().line, c.line) << c.source;
    EXPECT_EQ(out.problems.front().message.toStdString(), c.message) << c.source;
  }
}

TEST(MslTranslate, MessagesSpeakKitTypes) {
  EXPECT_EQ(kitTypeNames("cannot convert from 'vec2' to 'ivec3' (sampler2D, mat3, mat2x4) k_input kitFmod"),
            "cannot convert from 'float2' to 'int3' (sampler, float3x3, float2x4) input fmod");
}

TEST(MslTranslate, SurvivesBrokenText) {
  // Text cut off where more must follow, or closed without being opened; returning at all is the
  // pass, whatever the result holds.
  for (const char* text : {"", "(", ")", "{{{", "}}}", "float a = {", "(float)", ". sample (", "x.sample(",
                           "return", "float3 c = ", "struct", "struct S {", "[", "0x", "1e", "\"", "float f(",
                           "s.transform(", "((((float)))) x", "float2 a[] = {};"}) {
    const auto out = translateMsl(QString::fromUtf8(text));
    (void)out;
  }
  SUCCEED();
}

}  // namespace
}  // namespace pellavo
