// GLSL of the colour-cube lookup and the colour looks' kernels. The CPU
// evaluator runs the same arithmetic (platform/picture/cpu/Kernels.cpp and
// LookKernels.cpp); keep them in step, down to the hash's float steps.

#include "platform/gpu/GlPictureShaders.h"


namespace pellavo::gl::passes {

// uIn1 = the cube as an RGBA32F texture size wide and size² high (entry
// r + size·g + size²·b at texel (r, g + size·b)); uI0.x = size.
extern const char* const kColorCubeBody = R"(void main() {
  ivec2 p = planePixel();
  vec4 s = in0(p);
  if (s.a <= 0.0) { fragColor = s; return; }
  vec3 c = s.rgb / s.a;
  int n = uI0.x;
  float top = float(n - 1);
  ivec3 i0;
  vec3 t;
  for (int k = 0; k < 3; ++k) {
    float ch = uLinear != 0 ? linearToSrgb(c[k]) : c[k];
    ch = ch >= 0.0 ? min(ch, 1.0) : 0.0;
    float f = ch * top;
    i0[k] = min(int(f), n - 2);
    t[k] = f - float(i0[k]);
  }
  precise vec3 o = vec3(0.0);
  for (int corner = 0; corner < 8; ++corner) {
    ivec3 i = i0 + ivec3(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
    precise float w = ((corner & 1) != 0 ? t.x : 1.0 - t.x) * ((corner & 2) != 0 ? t.y : 1.0 - t.y) *
              ((corner & 4) != 0 ? t.z : 1.0 - t.z);
    o += texelFetch(uIn1, ivec2(i.x, i.y + n * i.z), 0).rgb * w;
  }
  o = clamp(o, vec3(0.0), vec3(1.0));
  if (uLinear != 0) o = srgbToLinear(o);
  fragColor = vec4(o * s.a, s.a);
})";

// uI0.x = kind (0 finish, 1 highlights, 2 light, 3 skin, 4 vhs); uV0, uV1 =
// the eight parameters; uV2 = the frame (x, y, width, height); finish reads
// the grain tile from uIn1 (256 × 256, its first row the tile's top).
extern const char* const kLookBody = R"(
vec3 lkLuma3(vec3 c) { float y = dot(c, vec3(0.2126, 0.7152, 0.0722)); return vec3(y); }
float lkLuma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 lkLin(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 lkGam(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
float lkSin(float x) {
  precise float k = floor(x * 0.15915494 + 0.5);
  precise float r = x - k * 6.28125;
  r = r - k * 0.0019353071795864769;
  precise float r2 = r * r;
  precise float s = -2.5052108e-08;
  s = s * r2 + 2.7557319e-06;
  s = s * r2 - 1.9841270e-04;
  s = s * r2 + 8.3333333e-03;
  s = s * r2 - 1.6666667e-01;
  precise float out1 = r + r * r2 * s;
  return out1;
}
float lkHash(vec2 p) {
  precise float d = p.x * 12.9898 + p.y * 78.233;
  precise float v = lkSin(d) * 43758.5453;
  precise float f = v - floor(v);
  return f;
}
vec4 lkLoad(vec4 s) {
  if (s.a <= 0.0) return vec4(0.0, 0.0, 0.0, s.a);
  vec3 c = s.rgb / s.a;
  if (uLinear != 0) c = linearToSrgb(c);
  return vec4(c, s.a);
}
vec4 lkStore(vec3 c, float a) {
  a = clamp(a, 0.0, 1.0);
  c = clamp(c, vec3(0.0), vec3(1.0));
  if (uLinear != 0) c = srgbToLinear(c);
  return vec4(c * a, a);
}
vec3 lkTexel(float cu, float cv) {
  int iu = int(cu - 256.0 * floor(cu / 256.0)) & 255;
  int iv = int(cv - 256.0 * floor(cv / 256.0)) & 255;
  return texelFetch(uIn1, ivec2(iu, 255 - iv), 0).rgb;
}
vec3 lkGrain(vec2 at) {
  precise float u = (at.x - uV1.y) * uV1.x - 0.5;
  precise float v = (at.y - uV1.z) * uV1.x - 0.5;
  float fu = floor(u), fv = floor(v);
  float tu = u - fu, tv = v - fv;
  vec3 a = lkTexel(fu, fv), b = lkTexel(fu + 1.0, fv), c = lkTexel(fu, fv + 1.0), d = lkTexel(fu + 1.0, fv + 1.0);
  precise vec3 g = (a * (1.0 - tu) + b * tu) * (1.0 - tv) + (c * (1.0 - tu) + d * tu) * tv;
  return g;
}
vec4 lookFinish(vec4 raw, vec2 q) {
  vec4 s = lkLoad(raw);
  if (s.a < 0.001) return raw;
  vec3 c = s.rgb;
  if (uV0.y > 0.0) {
    vec2 d = (q / uV2.zw - 0.5) * 2.0;
    float r = length(vec2(d.x, d.y * 0.92));
    c = c * (1.0 - uV0.y * smoothstep(0.5, 1.5, r));
  }
  c = c * uV0.z;
  if (uV0.x > 0.0) {
    vec3 n = (lkGrain(q + uV2.xy) - 0.5) * (1.0 / 0.16);
    float y = clamp(lkLuma(c), 0.0, 1.0);
    c = c + n * (uV0.x * (0.22 + 3.12 * y * (1.0 - y)));
  }
  c = c + vec3((lkHash(floor(q) + uV0.w) - 0.5) * (1.0 / 255.0));
  return lkStore(c, s.a);
}
vec4 lookHighlights(vec4 raw) {
  vec4 s = lkLoad(raw);
  vec3 c = s.a > 0.001 ? s.rgb : vec3(0.0);
  float k = smoothstep(uV0.x, 1.0, max(c.r, max(c.g, c.b)));
  float cb = dot(c, vec3(-0.169, -0.331, 0.5));
  float cr = dot(c, vec3(0.5, -0.419, -0.081));
  float skin = smoothstep(0.012, 0.04, cr) * (1.0 - smoothstep(0.17, 0.22, cr)) * smoothstep(-0.22, -0.17, cb) *
               (1.0 - smoothstep(-0.03, 0.0, cb));
  k = k * (1.0 - 0.88 * skin);
  return vec4(sqrt(clamp(lkLin(c) * (k * k * (1.0 + 1.6 * k) * s.a / 2.6), vec3(0.0), vec3(1.0))), 1.0);
}
vec4 lookLight(vec4 raw, vec4 hal, vec4 bloom) {
  vec4 s = lkLoad(raw);
  if (s.a < 0.001) return raw;
  vec3 l = lkLin(s.rgb);
  l = l + vec3(1.0, 0.26, 0.08) * (lkLuma(hal.rgb * hal.rgb * 2.6) * uV0.x * 1.25);
  l = l + bloom.rgb * bloom.rgb * 2.6 * vec3(uV0.z, uV0.w, uV1.x) * (uV0.y * 0.8);
  return lkStore(lkGam(min(l, vec3(1.0))), s.a);
}
vec4 lookSkin(vec4 raw, vec4 blurredRaw) {
  vec4 s = lkLoad(raw);
  if (s.a < 0.001) return raw;
  vec3 c = s.rgb;
  vec4 bp = lkLoad(blurredRaw);
  vec3 b = bp.a > 0.001 ? bp.rgb : c;
  float y = lkLuma(c);
  float cb = dot(c, vec3(-0.169, -0.331, 0.5));
  float cr = dot(c, vec3(0.5, -0.419, -0.081));
  float skin = smoothstep(0.015, 0.045, cr) * (1.0 - smoothstep(0.17, 0.22, cr)) * smoothstep(-0.22, -0.17, cb) *
               (1.0 - smoothstep(-0.035, 0.0, cb)) * smoothstep(0.12, 0.28, y);
  vec3 detail = c - b;
  float dl = lkLuma(detail);
  float keep = smoothstep(0.014, 0.042, abs(dl));
  vec3 fine = detail * (1.0 - keep);
  vec3 tint = detail - vec3(dl);
  c = c - (fine * 0.85 + tint * (0.35 * keep)) * (skin * uV0.x);
  return lkStore(c, s.a);
}
vec4 lookVHS(vec4 raw, vec4 luRaw, vec4 chRaw, vec2 q) {
  vec4 src = lkLoad(raw);
  if (src.a < 0.001) return raw;
  vec3 o = src.rgb;
  vec4 pa = lkLoad(luRaw), pb = lkLoad(chRaw);
  vec3 a = pa.a > 0.001 ? pa.rgb : o;
  vec3 b = pb.a > 0.001 ? pb.rgb : o;
  float y = lkLuma(a);
  vec3 v = vec3(y) + (b - lkLuma3(b)) * 1.12;
  float line = q.y / uV2.w * uV0.z;
  v = v * (0.955 + 0.045 * cos(line * 6.2831853));
  float noise = (lkHash(vec2(floor(q.x / (uV2.z / 300.0)), floor(line * 2.0)) + uV0.x) - 0.5) * 0.05 * (1.0 - 0.5 * y);
  v = v + vec3(noise);
  float band = 1.0 - smoothstep(0.0, 0.022, q.y / uV2.w);
  float streak = lkHash(vec2(floor(q.x / (uV2.z / 60.0)) + uV0.x * 3.0, floor(line * 2.0)));
  v = v + (vec3(streak) - v) * (band * 0.55);
  return lkStore(o + (v - o) * uV0.y, src.a);
}
void main() {
  ivec2 p = planePixel();
  vec2 q = vec2(p) + 0.5 - uV2.xy;
  vec4 s = in0(p);
  int kind = uI0.x;
  if (kind == 0) fragColor = lookFinish(s, q);
  else if (kind == 1) fragColor = lookHighlights(s);
  else if (kind == 2) fragColor = lookLight(s, in1(p), fetchBox(uIn2, uBox2, p));
  else if (kind == 3) fragColor = lookSkin(s, in1(p));
  else fragColor = lookVHS(s, in1(p), fetchBox(uIn2, uBox2, p), q);
})";

}  // namespace pellavo::gl::passes
