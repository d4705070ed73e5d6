// noise in an 8-step loop
static float wave(thread float &acc, float x) { acc += sin(x); return acc; }
constant float weights[3] = {0.25, 0.5, 0.25};
struct Spot { float2 at; float r; };
float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound, KitMore k, KitSet s) {
  float n = 0.0h; Spot sp = {{0.5, 0.5}, 0.2};
  for (int i = 0; i < 8; i++) { n += kitNoise(uv * 8.0 + float(i)) / 8.0; }
  for (int j = 0; j <= 2; ++j) n += weights[j] * (float)j;
  float acc = 0; wave(acc, n);
  return float4(kitHSV(fract(n + time * 0.1), 0.8, 1.0) + SETC(s, 0), k.faceOn) + src.sample(src.transform(uv * size));
}
