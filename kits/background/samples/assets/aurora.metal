// Slow curtains of light between the two colours; louder music lifts them.
float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float2 q = float2(uv.x * size.x / size.y, uv.y);
  float t = time * 0.05;
  float glow = 0.0;
  for (int i = 0; i < 3; i++) {
    float fi = float(i);
    float wave = 0.55 + 0.12 * sin(q.x * (2.0 + fi) + t * (3.0 + fi) + kitFbm(q * 2.0 + fi + t));
    glow += exp(-abs(uv.y - wave + 0.08 * fi) * (18.0 - 6.0 * k.level)) * (0.6 + 0.4 * k.bands.x);
  }
  float3 c = mix(k.base, k.accent, clamp(glow, 0.0, 1.0));
  c += k.accent * 0.15 * k.onset * glow;
  return float4(c, 1.0);
}
