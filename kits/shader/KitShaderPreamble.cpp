// The kit function library, the picture and text macros and the generated
// entry in GLSL. Pictures are uploaded top row first and the output's row 0 is
// the picture's top, so uv is gl_FragCoord / size with (0, 0) at the top left.

#include "kits/shader/KitShader.h"

#include "kits/shader/KitProgram.h"

namespace pellavo {

namespace {

// Must come first in the shader, because GLSL wants #version before any declaration. kitFmod
// truncates toward zero, so its result takes the sign of x: kitFmod(-1.5, 1.0) is -0.5, where
// GLSL's mod gives 0.5. kitSelect returns b when c is true. kitTransform turns a pixel position
// counted from the bottom into a uv counted from the top: in a 200 by 100 picture (50, 20) becomes
// (0.25, 0.8). kitPic keeps uv one texel away from each edge.
const char* const kLibrary = R"(#version 430 core
out vec4 kitOut;
#define KIT_GEN1(F) F(float) F(vec2) F(vec3) F(vec4)
#define KIT_FMOD(T) T kitFmod(T x, T y) { return x - y * trunc(x / y); }
KIT_GEN1(KIT_FMOD)
vec2 kitFmod(vec2 x, float y) { return x - y * trunc(x / y); }
vec3 kitFmod(vec3 x, float y) { return x - y * trunc(x / y); }
vec4 kitFmod(vec4 x, float y) { return x - y * trunc(x / y); }
#define KIT_SAT(T) T kitSaturate(T x) { return clamp(x, 0.0, 1.0); }
KIT_GEN1(KIT_SAT)
#define KIT_EXP10(T) T kitExp10(T x) { return exp2(x * 3.321928094887362); }
KIT_GEN1(KIT_EXP10)
#define KIT_LOG10(T) T kitLog10(T x) { return log2(x) * 0.30102999566398120; }
KIT_GEN1(KIT_LOG10)
#define KIT_SINCOS(T) T kitSincos(T x, out T c) { c = cos(x); return sin(x); }
KIT_GEN1(KIT_SINCOS)
float kitCopysign(float x, float y) { return y < 0.0 ? -abs(x) : abs(x); }
#define KIT_COPYSIGN(T) T kitCopysign(T x, T y) { return mix(abs(x), -abs(x), lessThan(y, T(0.0))); }
KIT_COPYSIGN(vec2) KIT_COPYSIGN(vec3) KIT_COPYSIGN(vec4)
float kitSelect(float a, float b, bool c) { return c ? b : a; }
int kitSelect(int a, int b, bool c) { return c ? b : a; }
#define KIT_SELECT(T, B) T kitSelect(T a, T b, B c) { return mix(a, b, c); } T kitSelect(T a, T b, bool c) { return c ? b : a; }
KIT_SELECT(vec2, bvec2) KIT_SELECT(vec3, bvec3) KIT_SELECT(vec4, bvec4)
vec4 kitSample(sampler2D s, vec2 c) { return texture(s, c); }
vec2 kitTransform(sampler2D s, vec2 p) { vec2 z = vec2(textureSize(s, 0)); return vec2(p.x, z.y - p.y) / z; }
float kitHash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float kitRand(float a, float b) {
  uint x = uint(int(a)) * 0x9E3779B9u ^ uint(int(b)) * 0x85EBCA6Bu;
  x ^= x >> 16; x *= 0x7FEB352Du; x ^= x >> 15; x *= 0x846CA68Bu; x ^= x >> 16;
  return float(x & 0xFFFFFFu) / 16777216.0;
}
float kitNoise(vec2 p) {
  vec2 i = floor(p); vec2 f = fract(p); f = f * f * (3.0 - 2.0 * f);
  return mix(mix(kitHash(i), kitHash(i + vec2(1.0, 0.0)), f.x),
             mix(kitHash(i + vec2(0.0, 1.0)), kitHash(i + vec2(1.0, 1.0)), f.x), f.y);
}
float kitFbm(vec2 p) {
  float v = 0.0; float a = 0.5;
  for (int i = 0; i < 4; i++) { v += a * kitNoise(p); p = p * 2.03 + 11.7; a *= 0.5; }
  return v;
}
vec3 kitHSV(float h, float s, float v) {
  vec3 k = clamp(abs(fract(h + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return v * mix(vec3(1.0), k, s);
}
float kitLuma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 kitToHSV(vec3 c) {
  float mx = max(c.r, max(c.g, c.b)); float mn = min(c.r, min(c.g, c.b)); float d = mx - mn;
  float h = 0.0;
  if (d > 1e-6) {
    if (mx == c.r) { h = (c.g - c.b) / d; if (h < 0.0) h += 6.0; }
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
    h /= 6.0;
  }
  return vec3(h, mx > 1e-6 ? d / mx : 0.0, mx);
}
vec4 kitPic(sampler2D src, vec2 size, vec2 uv) {
  vec2 e = 1.0 / size;
  return texture(src, clamp(uv, e, 1.0 - e));
}
)";

// The PAST macros use a variable called size that is not among their arguments, so they work only
// where one is in scope.
const char* const kMore = R"(struct KitMore {
  vec2 eyeL; vec2 eyeR; vec2 mouth; float mouthOpen; vec2 face; vec2 faceSize; float faceOn;
  vec2 hand1; vec2 hand2; vec2 tip1; vec2 tip2; float hand1On; float hand2On; float pinch1; float pinch2;
  sampler2D past1; sampler2D past2; sampler2D past3;
};
#define PAST1(k, uv) kitPic((k).past1, size, (uv))
#define PAST2(k, uv) kitPic((k).past2, size, (uv))
#define PAST3(k, uv) kitPic((k).past3, size, (uv))
)";

// SETC reads three floats in a row, so i may be at most 13, which takes v[13], v[14] and v[15].
const char* const kPlainSet = R"(struct KitSet { float v[16]; };
#define SETC(s, i) vec3((s).v[(i)], (s).v[(i) + 1], (s).v[(i) + 2])
)";

// ti.x is the number of glyphs, ti.y the columns of the atlas and ti.z the pixels per unit of q;
// tj.yz is the cell size and tj.w the pixel row in the cell where q.y is 0. With 8 columns, glyph
// 10 lies in column 2, row 1. A point outside the cell gives 0, so a neighbouring glyph never
// shows through. kitTextAt clamps i to an existing glyph, and kitTextLine takes the strongest
// coverage of at most 32 glyphs.
const char* const kTextSet = R"(struct KitSet { float v[16]; sampler2D tg; sampler2D ts; sampler2D tl; vec4 ti; vec4 tj; };
#define SETC(s, i) vec3((s).v[(i)], (s).v[(i) + 1], (s).v[(i) + 2])
float kitTextCell(sampler2D a, vec4 ti, vec4 tj, float i, vec2 q) {
  if (ti.x < 0.5 || i < -0.5 || i > ti.x - 0.5) return 0.0;
  vec2 cell = tj.yz;
  vec2 o = vec2(0.5 * cell.x + q.x * ti.z, tj.w + q.y * ti.z);
  if (!(o.x > 0.0 && o.x < cell.x && o.y > 0.0 && o.y < cell.y)) return 0.0;
  float gi = floor(i + 0.5);
  float column = kitFmod(gi, ti.y);
  float row = floor(gi / ti.y);
  return texture(a, vec2(column * cell.x + o.x, row * cell.y + o.y) / vec2(textureSize(a, 0))).a;
}
vec2 kitTextAt(sampler2D l, vec4 ti, float i) {
  if (ti.x < 0.5) return vec2(0.0);
  return texelFetch(l, ivec2(int(clamp(floor(i + 0.5), 0.0, ti.x - 1.0)), 0), 0).xy;
}
float kitTextLine(sampler2D a, sampler2D l, vec4 ti, vec4 tj, vec2 q) {
  float m = 0.0;
  vec2 cell = tj.yz;
  vec2 z = vec2(textureSize(a, 0));
  for (int i = 0; i < 32; i++) {
    if (float(i) > ti.x - 0.5) break;
    vec2 at = texelFetch(l, ivec2(i, 0), 0).xy;
    vec2 o = vec2(0.5 * cell.x + (q.x - at.x) * ti.z, tj.w + q.y * ti.z);
    if (!(o.x > 0.0 && o.x < cell.x && o.y > 0.0 && o.y < cell.y)) continue;
    float column = kitFmod(float(i), ti.y);
    float row = floor(float(i) / ti.y);
    m = max(m, texture(a, vec2(column * cell.x + o.x, row * cell.y + o.y) / z).a);
  }
  return m;
}
#define TEXTN(s) ((s).ti.x)
#define TEXTW(s) ((s).ti.w)
#define TEXTSIZE(s) ((s).tj.x)
#define TEXTX(s, i) (kitTextAt((s).tl, (s).ti, (i)).x)
#define TEXTADV(s, i) (kitTextAt((s).tl, (s).ti, (i)).y)
#define TEXTGLYPH(s, i, q) kitTextCell((s).tg, (s).ti, (s).tj, (i), (q))
#define TEXTSOFT(s, i, q) kitTextCell((s).ts, (s).ti, (s).tj, (i), (q))
#define TEXTLINE(s, q) kitTextLine((s).tg, (s).tl, (s).ti, (s).tj, (q))
)";

}  // namespace

// The order matters: the library opens with #version and defines the kitPic that the macros call,
// and KitMore and KitSet must be declared before author code that names them as parameter types.
QString kitShaderPreamble(const QString& pictureMacros, bool extended, bool usesText) {
  QString text = QString::fromLatin1(kLibrary);
  text += pictureMacros;
  if (extended) text += QString::fromLatin1(kMore);
  // Keeps the struct that follows off the last macro line, where it would be read as part of the
  // #define.
  text += QLatin1Char('\n');
  text += QString::fromLatin1(usesText ? kTextSet : kPlainSet);
  return text;
}

// Wraps the translated source into a whole fragment shader by adding the uniforms and a main that
// calls effect. The flags must agree with the parameters effect really declares, or the generated
// call does not compile.
QString kitShaderFragment(const QString& translated, bool extended, bool takesSet, bool usesText) {
  // PIC relies on the names src and size being in scope where it is used, so effect has to give
  // its parameters those names. In a 200 by 100 picture PIC(vec2(0.0)) samples at (0.005, 0.01).
  QString text = KitProgram::authorText(
      kitShaderPreamble(QStringLiteral("#define PIC(uv) kitPic(src, size, (uv))\n"), extended, usesText), translated);
  // Declared after the author's text, so that text cannot name these uniforms and receives their
  // values only through the parameters of effect.
  text += QStringLiteral(
      "uniform sampler2D kitSrc;\nuniform vec2 kitSize;\nuniform float kitTime;\nuniform float kitAmount;\n"
      "uniform vec4 kitP;\nuniform float kitSound;\n");
  if (extended) text += QStringLiteral("uniform KitMore kitMore;\n");
  if (takesSet) text += QStringLiteral("uniform KitSet kitSet;\n");
  text += QStringLiteral(
      "void main() {\n"
      "  vec4 o = effect(kitSrc, kitSize, gl_FragCoord.xy / kitSize, kitTime, kitAmount, kitP, kitSound");
  // KitMore goes before KitSet, since kitrules::takesKitSet recognises a KitSet only as the last
  // parameter.
  if (extended) text += QStringLiteral(", kitMore");
  if (takesSet) text += QStringLiteral(", kitSet");
  // The alpha that effect returns is dropped: the output is opaque, with its colour clamped to 0
  // to 1.
  text += QStringLiteral(");\n  kitOut = vec4(clamp(o.rgb, 0.0, 1.0), 1.0);\n}\n");
  return text;
}

}  // namespace pellavo
