float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {
  float3 c = PIC(uv).rgb;
  c = mix(c, float3(kitLuma(c)), amount);
  return float4(c, 1.0);
}
