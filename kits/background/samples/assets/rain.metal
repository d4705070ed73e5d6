// Columns of characters falling at their own speeds, brighter on the beat.
float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float2 px = uv * size;
  float2 cell = max(k.cell, float2(1.0));
  float2 id = floor(px / cell);
  float2 q = fract(px / cell);
  float speed = 2.0 + 6.0 * kitRand(id.x, 7.0);
  float head = fract(kitRand(id.x, 3.0) + time * speed / 40.0);
  float y = id.y / max(floor(size.y / cell.y), 1.0);
  float trail = fract(head - y);
  float bright = pow(1.0 - trail, 6.0);
  float glyph = kitRand(id.x * 31.0 + id.y, floor(time * speed));
  float cover = GLYPH(k, glyph * k.glyphCount, q);
  float soft = GLYPHSOFT(k, glyph * k.glyphCount, q);
  float3 c = k.base + k.accent * (cover * bright * (0.7 + 0.6 * k.onset) + soft * bright * 0.4);
  return float4(c, 1.0);
}
