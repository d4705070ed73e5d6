#include "platform/gpu/GlPictureShaders.h"

namespace pellavo::gl::passes {

// The colour-cube and look passes (GlLookShaders.cpp).
extern const char* const kColorCubeBody;
extern const char* const kLookBody;
// The person-matte kernels (GlMatteShaders.cpp).
extern const char* const kMatteBody;

namespace {

// Shared by every pass. Colours are premultiplied; in the sRGB working space
// they are stored in 8-bit textures (so every node is rounded to bytes, as on
// the CPU), in the linear space in float textures.
const char* const kPrelude = R"(#version 430 core
out vec4 fragColor;
uniform ivec2 uOrigin;
uniform sampler2D uIn0;
uniform sampler2D uIn1;
uniform sampler2D uIn2;
uniform sampler2D uIn3;
uniform sampler2D uIn4;
uniform sampler2D uIn5;
uniform sampler2D uIn6;
uniform sampler2D uIn7;
uniform ivec4 uBox0;
uniform ivec4 uBox1;
uniform ivec4 uBox2;
uniform ivec4 uBox3;
uniform ivec4 uBox4;
uniform ivec4 uBox5;
uniform ivec4 uBox6;
uniform ivec4 uBox7;
uniform int uLinear;
uniform vec4 uV0;
uniform vec4 uV1;
uniform vec4 uV2;
uniform vec4 uV3;
uniform ivec4 uI0;
uniform ivec4 uI1;
uniform float uF;
uniform mat4 uM;

ivec2 planePixel() { return ivec2(gl_FragCoord.xy) + uOrigin; }
vec4 fetchBox(sampler2D t, ivec4 box, ivec2 p) {
  if (p.x < box.x || p.y < box.y || p.x >= box.z || p.y >= box.w) return vec4(0.0);
  return texelFetch(t, p - box.xy, 0);
}
vec4 in0(ivec2 p) { return fetchBox(uIn0, uBox0, p); }
vec4 in1(ivec2 p) { return fetchBox(uIn1, uBox1, p); }
vec4 clampPremultiplied(vec4 c) {
  float a = clamp(c.a, 0.0, 1.0);
  return vec4(clamp(c.rgb, vec3(0.0), vec3(a)), a);
}
vec4 unpremultiply(vec4 c) { return c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }
vec4 premultiply(vec4 s) {
  float a = clamp(s.a, 0.0, 1.0);
  return vec4(clamp(s.rgb, vec3(0.0), vec3(1.0)) * a, a);
}
float srgbToLinear(float v) { return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); }
float linearToSrgb(float v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1.0 / 2.4) - 0.055; }
vec3 srgbToLinear(vec3 v) { return vec3(srgbToLinear(v.r), srgbToLinear(v.g), srgbToLinear(v.b)); }
vec3 linearToSrgb(vec3 v) { return vec3(linearToSrgb(v.r), linearToSrgb(v.g), linearToSrgb(v.b)); }
// Premultiplied sRGB bytes (as floats) to the linear working space.
vec4 decodeBytes(vec4 c) {
  if (c.a >= 1.0) return vec4(srgbToLinear(c.rgb), 1.0);
  if (c.a <= 0.0) return vec4(0.0);
  return vec4(srgbToLinear(min(c.rgb / c.a, vec3(1.0))) * c.a, c.a);
}
// a·k/255 rounded, on bytes.
int mul255(int a, int k) { int t = a * k + 128; return (t + (t >> 8)) >> 8; }
float byteOf(float v) { return floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
)";

const char* body(Pass pass) {
  switch (pass) {
    case Pass::colorCube:
      return kColorCubeBody;
    case Pass::look:
      return kLookBody;
    case Pass::matte:
      return kMatteBody;
    case Pass::color:
      return "void main() { fragColor = uV0; }";
    case Pass::bufferBgra:
      // uI0.xy = buffer size; the buffer's first row is the top of the plane.
      return R"(void main() {
  ivec2 p = planePixel();
  vec4 c = texelFetch(uIn0, ivec2(p.x, uI0.y - 1 - p.y), 0);
  fragColor = uLinear != 0 ? decodeBytes(c) : c;
})";
    case Pass::bufferNv12:
      // Fixed-point decoding as the CPU does it: uI0 = (height, yOffset, yMul, bu),
      // uI1 = (rv, gu, gv, 0).
      return R"(void main() {
  ivec2 p = planePixel();
  int row = uI0.x - 1 - p.y;
  int l = int(texelFetch(uIn0, ivec2(p.x, row), 0).r * 255.0 + 0.5);
  vec2 c = texelFetch(uIn1, ivec2(p.x / 2, row / 2), 0).rg;
  int u = int(c.r * 255.0 + 0.5) - 128;
  int v = int(c.g * 255.0 + 0.5) - 128;
  int yy = (l - uI0.y) * uI0.z + 32768;
  vec3 rgb = vec3(clamp((yy + uI1.x * v) >> 16, 0, 255), clamp((yy + uI1.y * u + uI1.z * v) >> 16, 0, 255),
                  clamp((yy + uI0.w * u) >> 16, 0, 255)) / 255.0;
  fragColor = uLinear != 0 ? vec4(srgbToLinear(rgb), 1.0) : vec4(rgb, 1.0);
})";
    case Pass::linearGradient:
      // uV0 = c0, uV1 = c1, uV2 = (p0.x − origin.x, p0.y − origin.y, dx, dy), uF = dx² + dy².
      return R"(void main() {
  vec2 q = gl_FragCoord.xy - uV2.xy;
  float t = uF > 0.0 ? clamp(dot(q, uV2.zw) / uF, 0.0, 1.0) : 1.0;
  fragColor = clampPremultiplied(uV0 + (uV1 - uV0) * t);
})";
    case Pass::radialGradient:
      // uV2 = (centre − origin, r0, r1).
      return R"(void main() {
  float d = length(gl_FragCoord.xy - uV2.xy);
  float span = uV2.w - uV2.z;
  float t = span != 0.0 ? clamp((d - uV2.z) / span, 0.0, 1.0) : (d < uV2.z ? 0.0 : 1.0);
  fragColor = clampPremultiplied(uV0 + (uV1 - uV0) * t);
})";
    case Pass::rounded:
      // uV0 = colour; uV1 = (centre − origin, half size − radius); uV2 = (radius, stroke width).
      return R"(void main() {
  vec2 q = abs(gl_FragCoord.xy - uV1.xy) - uV1.zw;
  float r = uV2.x;
  float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
  float c;
  if (uV2.y > 0.0) {
    float h = uV2.y * 0.5;
    c = min(min(0.5 - d + h, 0.5 + d + h), uV2.y);
  } else {
    c = 0.5 - d;
  }
  float m = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
  if (uLinear != 0) { fragColor = uV0 * (m / 255.0); return; }
  ivec4 b = ivec4(byteOf(uV0.r), byteOf(uV0.g), byteOf(uV0.b), byteOf(uV0.a));
  int k = int(m);
  fragColor = vec4(mul255(b.r, k), mul255(b.g, k), mul255(b.b, k), mul255(b.a, k)) / 255.0;
})";
    case Pass::crop:
      // uI0 = the pixels whose centres lie in the crop rectangle.
      return R"(void main() {
  ivec2 p = planePixel();
  bool inside = p.x >= uI0.x && p.y >= uI0.y && p.x < uI0.z && p.y < uI0.w;
  fragColor = inside ? in0(p) : vec4(0.0);
})";
    case Pass::clampEdges:
      // uI0 = the pixels whose edges repeat outwards.
      return "void main() { fragColor = in0(clamp(planePixel(), uI0.xy, uI0.zw - 1)); }";
    case Pass::shift:
      return "void main() { fragColor = in0(planePixel() - uI0.xy); }";
    case Pass::bilinear:
      // uV0 = (a, b, c, d), uV1.xy = (tx, ty) of the inverse transform. As the
      // CPU compositor samples: weights in 1/128 steps measured from the
      // top-left texel, bytes truncated.
      return R"(void main() {
  vec2 p = vec2(planePixel()) + 0.5;
  vec2 q = vec2(uV0.x * p.x + uV0.z * p.y + uV1.x, uV0.y * p.x + uV0.w * p.y + uV1.y);
  // Across as stored; down counted from the top (the plane's y negated).
  vec2 u = vec2(q.x, -q.y) - 0.5;
  vec2 fu = floor(u);
  vec2 w = uLinear != 0 ? u - fu : floor((u - fu) * 128.0) / 128.0;
  int x = int(fu.x);
  int top = -int(fu.y) - 1;
  vec4 a = mix(in0(ivec2(x, top)), in0(ivec2(x + 1, top)), w.x);
  vec4 b = mix(in0(ivec2(x, top - 1)), in0(ivec2(x + 1, top - 1)), w.x);
  vec4 c = mix(a, b, w.y);
  fragColor = uLinear != 0 ? c : floor(c * 255.0 + 0.001) / 255.0;
})";
    case Pass::areaReduce:
      // One pixel of the reduced plane per fragment: the mean of uI0.x² input pixels.
      return R"(void main() {
  int k = uI0.x;
  ivec2 base = planePixel() * k;
  vec4 sum = vec4(0.0);
  for (int y = 0; y < k; ++y)
    for (int x = 0; x < k; ++x) sum += in0(base + ivec2(x, y));
  fragColor = sum / float(k * k);
})";
    case Pass::lanczos:
      // uV0 = (a, b, c, d), uV1.xy = (tx, ty): output plane to input plane;
      // uI0 = the source rectangle (taps outside read zero). Positions in
      // 1/32 steps, eight taps per axis.
      return R"(
const float PI = 3.14159265358979;
void weights(float x, out float w[8]) {
  if (x < 1e-7) { for (int i = 0; i < 8; ++i) w[i] = 0.0; w[3] = 1.0; return; }
  float sum = 0.0;
  for (int i = 0; i < 8; ++i) {
    float y = -(x + 3.0 - float(i)) * PI * 0.25;
    w[i] = sin(y) * sin(4.0 * y) / (y * y);
    sum += w[i];
  }
  for (int i = 0; i < 8; ++i) w[i] /= sum;
}
void main() {
  vec2 p = vec2(planePixel()) + 0.5;
  vec2 q = vec2(uV0.x * p.x + uV0.z * p.y + uV1.x, uV0.y * p.x + uV0.w * p.y + uV1.y);
  // Source indices count rows from the top of the source rectangle.
  vec2 s = vec2(q.x - float(uI0.x) - 0.5, float(uI0.w) - 0.5 - q.y);
  ivec2 fixed32 = ivec2(floor(s * 32.0 + 0.5));
  ivec2 i = fixed32 >> 5;
  vec2 t = vec2(fixed32 & 31) / 32.0;
  float wx[8], wy[8];
  weights(t.x, wx);
  weights(t.y, wy);
  vec4 sum = vec4(0.0);
  for (int r = 0; r < 8; ++r) {
    int row = i.y - 3 + r;
    int y = uI0.w - 1 - row;
    vec4 line = vec4(0.0);
    for (int c = 0; c < 8; ++c) {
      ivec2 at = ivec2(uI0.x + i.x - 3 + c, y);
      bool inside = at.x >= uI0.x && at.x < uI0.z && at.y >= uI0.y && at.y < uI0.w;
      line += (inside ? in0(at) : vec4(0.0)) * wx[c];
    }
    sum += line * wy[r];
  }
  fragColor = clampPremultiplied(sum);
})";
    case Pass::over:
      return R"(void main() {
  ivec2 p = planePixel();
  vec4 f = in0(p);
  fragColor = f + in1(p) * (1.0 - f.a);
})";
    case Pass::colorMatrix:
      // uM: rows are the output components; uV0 = bias. uF >= 0: a plain alpha scale.
      return R"(void main() {
  vec4 c = in0(planePixel());
  if (uF >= 0.0) { fragColor = c * uF; return; }
  fragColor = premultiply(uM * unpremultiply(c) + uV0);
})";
    case Pass::blend:
      // in0 = picture, in1 = mask, in2 = background; uI0.x = 1 for an alpha mask.
      return R"(void main() {
  ivec2 p = planePixel();
  vec4 m = in1(p);
  float w;
  if (uI0.x != 0) {
    w = m.a;
  } else if (uLinear != 0) {
    w = clamp(0.2126 * m.r + 0.7152 * m.g + 0.0722 * m.b, 0.0, 1.0);
  } else {
    w = min(0.0722 * byteOf(m.b) + 0.7152 * byteOf(m.g) + 0.2126 * byteOf(m.r), 255.0) / 255.0;
  }
  w = floor(w * 255.0 + 0.5) / 255.0;
  vec4 bg = fetchBox(uIn2, uBox2, p);
  fragColor = bg * (1.0 - w) + in0(p) * w;
})";
    case Pass::dissolve:
      return R"(void main() {
  ivec2 p = planePixel();
  float t = uLinear != 0 ? uF : floor(clamp(uF, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
  fragColor = in0(p) * (1.0 - t) + in1(p) * t;
})";
    case Pass::toneCurve:
      // uI0.x = 1: sRGB to linear.
      return R"(void main() {
  vec4 s = unpremultiply(in0(planePixel()));
  s.rgb = uI0.x != 0 ? srgbToLinear(s.rgb) : linearToSrgb(s.rgb);
  fragColor = premultiply(s);
})";
    case Pass::colorControls:
      // uV0 = (saturation, brightness, contrast).
      return R"(void main() {
  vec4 s = unpremultiply(in0(planePixel()));
  float luma = dot(s.rgb, vec3(0.2126, 0.7152, 0.0722));
  s.rgb = (luma + (s.rgb - luma) * uV0.x + uV0.y - 0.5) * uV0.z + 0.5;
  fragColor = premultiply(s);
})";
    case Pass::vignette:
      // uV0 = (centre − origin, inner radius, outer radius), uF = intensity.
      return R"(void main() {
  vec4 c = in0(planePixel());
  float d = length(gl_FragCoord.xy - uV0.xy);
  float s;
  if (d <= uV0.z) s = 0.0;
  else if (d >= uV0.w) s = 1.0;
  else { float t = (d - uV0.z) / (uV0.w - uV0.z); s = t * t * (3.0 - 2.0 * t); }
  c.rgb *= 1.0 - uF * s;
  fragColor = clampPremultiplied(c);
})";
    case Pass::colorSplit:
      // uI0.x = the whole part of the distance, uF = its fraction; reads are
      // clamped to the input's columns.
      return R"(vec4 splitAt(ivec2 p, int x) { return texelFetch(uIn0, ivec2(clamp(x, uBox0.x, uBox0.z - 1), p.y) - uBox0.xy, 0); }
void main() {
  ivec2 p = planePixel();
  if (p.y < uBox0.y || p.y >= uBox0.w || uBox0.z <= uBox0.x) { fragColor = vec4(0.0); return; }
  vec4 here = splitAt(p, p.x);
  float r = mix(splitAt(p, p.x - uI0.x).r, splitAt(p, p.x - uI0.x - 1).r, uF);
  float b = mix(splitAt(p, p.x + uI0.x).b, splitAt(p, p.x + uI0.x + 1).b, uF);
  fragColor = vec4(min(r, here.a), here.g, min(b, here.a), here.a);
})";
    case Pass::blurAcross:
    case Pass::blurDown:
      // Separable Gaussian: uI0.x = reach, weights in uWeights.
      return nullptr;
    case Pass::enlarge:
      // Bilinear enlargement of the small blurred picture (texture uIn0, uI0.xy
      // its size) by the whole factor uI0.z; uI1.xy = origin − padded corner.
      return R"(void main() {
  vec2 s = (gl_FragCoord.xy - 0.5 + vec2(uI1.xy) + 0.5) / float(uI0.z) - 0.5;
  vec2 f = floor(s);
  vec2 w = s - f;
  ivec2 lo = clamp(ivec2(f), ivec2(0), uI0.xy - 1);
  ivec2 hi = clamp(ivec2(f) + 1, ivec2(0), uI0.xy - 1);
  vec4 a = mix(texelFetch(uIn0, ivec2(lo.x, lo.y), 0), texelFetch(uIn0, ivec2(hi.x, lo.y), 0), w.x);
  vec4 b = mix(texelFetch(uIn0, ivec2(lo.x, hi.y), 0), texelFetch(uIn0, ivec2(hi.x, hi.y), 0), w.x);
  fragColor = mix(a, b, w.y);
})";
    case Pass::boxAcross:
      return R"(void main() {
  ivec2 p = planePixel();
  vec4 sum = vec4(0.0);
  for (int k = -uI0.x; k <= uI0.x; ++k) sum += in0(p + ivec2(k, 0));
  fragColor = sum / float(2 * uI0.x + 1);
})";
    case Pass::boxDown:
      return R"(void main() {
  ivec2 p = planePixel();
  vec4 sum = vec4(0.0);
  for (int k = -uI0.x; k <= uI0.x; ++k) sum += in0(p + ivec2(0, k));
  fragColor = sum / float(2 * uI0.x + 1);
})";
    case Pass::rowSums:
      // One fragment per row of the cells uI0: the sum across it.
      return R"(void main() {
  int y = uI0.y + int(gl_FragCoord.y);
  vec4 sum = vec4(0.0);
  for (int x = uI0.x; x < uI0.z; ++x) sum += in0(ivec2(x, y));
  fragColor = sum;
})";
    case Pass::areaAverage:
      // Sums the row sums (uIn0, uI0.x rows) and divides by uF, the area.
      return R"(void main() {
  vec4 sum = vec4(0.0);
  for (int y = 0; y < uI0.x; ++y) sum += texelFetch(uIn0, ivec2(0, y), 0);
  vec4 mean = sum / uF;
  fragColor = uLinear != 0 ? mean : floor(clamp(mean, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
})";
    case Pass::cellAverage:
      // One fragment per cell of size uI0.z whose corner is uI0.xy + cell · size.
      return R"(void main() {
  int k = uI0.z;
  ivec2 base = uI0.xy + ivec2(gl_FragCoord.xy) * k;
  vec4 sum = vec4(0.0);
  for (int y = 0; y < k; ++y)
    for (int x = 0; x < k; ++x) sum += in0(base + ivec2(x, y));
  fragColor = sum / float(k * k);
})";
    case Pass::expandCells:
      return R"(void main() {
  ivec2 cell = (planePixel() - uI0.xy) / uI0.z;
  fragColor = texelFetch(uIn0, cell, 0);
})";
    case Pass::encodeSrgb:
      // Linear premultiplied floats to premultiplied sRGB bytes.
      return R"(void main() {
  vec4 c = in0(planePixel());
  float a = clamp(c.a, 0.0, 1.0);
  if (a <= 0.0) { fragColor = vec4(0.0); return; }
  int ab = int(a * 255.0 + 0.5);
  vec3 s = linearToSrgb(clamp(c.rgb / a, vec3(0.0), vec3(1.0)));
  ivec3 sb = ivec3(floor(s * 255.0 + 0.5));
  fragColor = vec4(mul255(sb.r, ab), mul255(sb.g, ab), mul255(sb.b, ab), ab) / 255.0;
})";
  }
  return nullptr;
}

const char* const kSeparableBlur = R"(
uniform float uWeights[64];
void main() {
  ivec2 p = planePixel();
  ivec2 step = %STEP%;
  vec4 sum = vec4(0.0);
  for (int k = -uI0.x; k <= uI0.x; ++k) sum += in0(p + step * k) * uWeights[k + uI0.x];
  fragColor = sum;
})";

}  // namespace

std::string fragmentSource(Pass pass) {
  std::string source = kPrelude;
  if (pass == Pass::blurAcross || pass == Pass::blurDown) {
    std::string b = kSeparableBlur;
    b.replace(b.find("%STEP%"), 6, pass == Pass::blurAcross ? "ivec2(1, 0)" : "ivec2(0, 1)");
    return source + b;
  }
  return source + body(pass);
}

const char* name(Pass pass) {
  static const char* const names[] = {
      "color",    "bufferBgra", "bufferNv12", "linearGradient", "radialGradient", "rounded",    "crop",
      "clampEdges", "shift",    "bilinear",   "areaReduce", "lanczos",        "over",           "colorMatrix", "blend",
      "dissolve", "toneCurve",  "colorControls", "vignette",  "colorSplit",  "blurAcross",     "blurDown",   "enlarge",
      "boxAcross", "boxDown",   "rowSums",    "areaAverage",    "cellAverage",    "expandCells", "encodeSrgb",
      "colorCube", "look",     "matte",
  };
  return names[static_cast<int>(pass)];
}

}  // namespace pellavo::gl::passes
