// Rings that travel outwards with the music's phase; the spectrum sets their width.
float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float2 d = (uv - 0.5) * float2(size.x / size.y, 1.0);
  float r = length(d);
  float a = abs(atan2(d.y, d.x)) / 3.1415927;
  float ring = fract(r * 6.0 - k.phase * 0.5);
  float width = 0.08 + 0.25 * SPEC(k, a);
  float line = smoothstep(width, 0.0, abs(ring - 0.5) - 0.1);
  float fade = smoothstep(0.9, 0.1, r);
  float3 c = mix(k.base, k.accent, line * fade);
  return float4(c, 1.0);
}
float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k) {
  float v = 1.0 - 0.35 * length(uv - 0.5);
  return float4(color.rgb * v, 1.0);
}
