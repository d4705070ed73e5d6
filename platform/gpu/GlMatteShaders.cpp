// GLSL of the person-matte kernels. The CPU evaluator runs the same
// arithmetic (platform/picture/cpu/MatteKernels.cpp); keep the two in step,
// down to the grain hash's float steps.

#include "platform/gpu/GlPictureShaders.h"

namespace pellavo::gl::passes {

// uI0.x = kind (fWeigh, bWeigh, wNormalize, fbSolve, lightWrap, lightMatch,
// plateGate, plateStat, absLuma, filmGrain); uV0 = the parameters; inputs in
// uIn0 … uIn6 as the kind takes them.
extern const char* const kMatteBody = R"(
vec4 mkIn(int i, ivec2 p) {
  vec4 c;
  if (i == 0) c = fetchBox(uIn0, uBox0, p);
  else if (i == 1) c = fetchBox(uIn1, uBox1, p);
  else if (i == 2) c = fetchBox(uIn2, uBox2, p);
  else if (i == 3) c = fetchBox(uIn3, uBox3, p);
  else if (i == 4) c = fetchBox(uIn4, uBox4, p);
  else if (i == 5) c = fetchBox(uIn5, uBox5, p);
  else c = fetchBox(uIn6, uBox6, p);
  if (uLinear != 0) c.rgb = linearToSrgb(max(c.rgb, vec3(0.0)));
  return c;
}
float mkLuma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
float mkSin(float x) {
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
float mkFract(float v) { return v - floor(v); }
float plateDiff(vec3 f, vec3 p, vec3 avgF, vec3 avgP, float n) {
  vec3 gain = clamp(avgF / max(avgP, vec3(0.001)), vec3(0.6), vec3(1.6));
  vec3 pc = p * gain;
  float lf = mkLuma(f), lp = mkLuma(pc);
  float dc = length((f - vec3(lf)) - (pc - vec3(lp)));
  float ratio = lf / max(lp, 0.001);
  float shadow = (ratio > 0.3 && ratio < 0.97 && dc < 0.045) ? 1.0 : 0.0;
  float d = max(abs(lf - lp) * (1.0 - shadow), 1.6 * dc);
  return smoothstep(2.5 * n + 0.015, 5.0 * n + 0.05, d);
}
void main() {
  ivec2 q = planePixel();
  int kind = uI0.x;
  vec4 o = vec4(0.0);
  if (kind == 0 || kind == 1) {
    vec4 f = mkIn(0, q);
    float w = mkIn(1, q).g;
    if (kind == 1) w = 1.0 - w;
    o = vec4(f.rgb * w, w);
  } else if (kind == 2) {
    vec4 c = mkIn(0, q);
    o = vec4(clamp(c.rgb * (1.0 / max(c.a, 0.02)), vec3(0.0), vec3(1.0)), 1.0);
  } else if (kind == 3) {
    vec3 f = mkIn(0, q).rgb;
    float a = mkIn(1, q).g;
    vec4 fw = mkIn(2, q), bw = mkIn(3, q);
    vec3 fm = fw.rgb * (1.0 / max(fw.a, 0.001));
    vec3 bm = bw.rgb * (1.0 / max(bw.a, 0.001));
    vec3 F = clamp(fm + (f - fm * a - bm * (1.0 - a)) * a, vec3(0.0), vec3(1.0));
    F = mix(F, f, smoothstep(0.97, 1.0, a));
    o = vec4(F * a, a);
  } else if (kind == 4) {
    vec4 fg = mkIn(0, q);
    float edge = fg.a * clamp(1.0 - mkIn(2, q).a, 0.0, 1.0);
    float k = clamp(1.6 * edge, 0.0, 1.0) * 0.55;
    o = vec4(mix(fg.rgb, mkIn(1, q).rgb * fg.a, k), fg.a);
  } else if (kind == 5) {
    vec4 p = mkIn(0, q), b = mkIn(1, q), g = mkIn(2, q);
    vec3 bg = b.rgb * (1.0 / max(b.a, 0.0001));
    vec3 fg = g.rgb * (1.0 / max(g.a, 0.0001));
    float bl = mkLuma(bg), fl = mkLuma(fg);
    float w = uV0.x * smoothstep(0.012, 0.08, bl);
    vec3 tint = clamp(bg * (1.0 / max(bl, 0.001)), vec3(0.6), vec3(1.6));
    vec3 rgb = p.rgb * mix(vec3(1.0), tint, 0.3 * w);
    float ls = clamp(mix(1.0, (bl + 0.3) / (fl + 0.3), 0.3 * w), 0.88, 1.1);
    o = vec4(min(rgb * ls, vec3(p.a)), p.a);
  } else if (kind == 6) {
    vec3 f = mkIn(0, q).rgb, p = mkIn(1, q).rgb;
    vec3 avgF = mkIn(5, q).rgb, avgP = mkIn(6, q).rgb;
    float n = uV0.x;
    vec3 gain = clamp(avgF / max(avgP, vec3(0.001)), vec3(0.6), vec3(1.6));
    vec3 B = p * gain;
    float g = plateDiff(f, p, avgF, avgP, n);
    float s = mkIn(3, q).g;
    float core = smoothstep(0.85, 0.98, s);
    float alpha = mkIn(2, q).g;
    float ap = alpha, conf = 0.0;
    vec4 fwb = mkIn(4, q);
    if (fwb.a > 0.001) {
      vec3 F = fwb.rgb * (1.0 / fwb.a);
      vec3 d = F - B;
      float dd = dot(d, d);
      ap = clamp(dot(f - B, d) / max(dd, 0.0001), 0.0, 1.0);
      conf = smoothstep(0.02 + 40.0 * n * n, 0.09 + 80.0 * n * n, dd);
    }
    float gateW = (1.0 - conf) * (1.0 - smoothstep(0.3, 0.6, s));
    alpha = alpha * mix(1.0, g, gateW);
    alpha = mix(alpha, ap, (1.0 - core) * conf * 0.9);
    o = vec4(vec3(alpha), 1.0);
  } else if (kind == 7) {
    float g = plateDiff(mkIn(0, q).rgb, mkIn(1, q).rgb, mkIn(3, q).rgb, mkIn(4, q).rgb, uV0.x);
    float w = 1.0 - mkIn(2, q).g;
    o = vec4(g * w, w, 0.0, 1.0);
  } else if (kind == 8) {
    float d = abs(mkLuma(mkIn(0, q).rgb) - mkLuma(mkIn(1, q).rgb));
    o = vec4(vec3(d), 1.0);
  } else {
    vec4 c = mkIn(0, q);
    float seed = uV0.y;
    precise float qx = float(q.x), qy = float(q.y);
    precise float a1 = (qx + seed) * 12.9898 + (qy + seed) * 78.233;
    precise float n1 = mkFract(mkSin(a1) * 43758.5453);
    precise float s2 = 1.37 * seed;
    precise float a2 = (qx + s2) * 39.3468 + (qy + s2) * 11.135;
    precise float n2 = mkFract(mkSin(a2) * 24634.6345);
    float v = (n1 + n2 - 1.0) * 2.449;
    o = vec4(clamp(c.rgb + vec3(v * uV0.x * c.a), vec3(0.0), vec3(c.a)), c.a);
  }
  float a = clamp(o.a, 0.0, 1.0);
  vec3 rgb = clamp(o.rgb, vec3(0.0), vec3(a));
  if (uLinear != 0) rgb = srgbToLinear(rgb);
  fragColor = vec4(rgb, a);
})";

}  // namespace pellavo::gl::passes
