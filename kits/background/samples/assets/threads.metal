// Glowing threads that sway across the picture; every instance is one thread
// drawn as a strip of `vertices` points, its light adding up where threads cross.
KitPoint point(int v, int i, KitMesh k) {
  float segments = k.vertices * 0.5;
  float along = float(v / 2) / (segments - 1.0);
  float side = float(v % 2) * 2.0 - 1.0;
  float seed = kitRand(float(i), 7.0);
  float x = along * 2.2 - 1.1;
  float t = k.time * (0.15 + 0.25 * seed) + k.phase * 0.35;
  float wave = sin(x * (1.5 + 2.5 * seed) + t + seed * 6.2832) * (0.22 + 0.3 * k.bands.x);
  float y = (seed - 0.5) * 1.5 + wave * 0.6;
  float width = (0.0015 + 0.004 * kitRand(float(i), 3.0)) * (1.0 + k.level);
  KitPoint q;
  q.pos = float2(x, y + side * width);
  float3 tint = mix(k.accent, kitHSV(fract(seed * 0.35 + k.time * 0.01), 0.55, 1.0), 0.35);
  q.a = float4(tint, 0.5 + 1.5 * kitRand(float(i), 11.0));
  q.b = float4(side, along, 0.0, 0.0);
  return q;
}

float4 light(float4 a, float4 b, KitMesh k) {
  float edge = 1.0 - abs(b.x);
  float fade = sin(b.y * 3.14159);
  return float4(a.rgb * a.w * edge * edge * fade * 0.08, 0.0);
}

float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) {
  float3 c = k.base + light + glow1 * 0.8 + glow2 * 0.6 + glow3 * (0.45 + 0.6 * k.onset);
  c = c * (1.0 - 0.35 * length(uv - 0.5));
  return kitAces(c) + kitGrain(px, k.time) * 0.015;
}
