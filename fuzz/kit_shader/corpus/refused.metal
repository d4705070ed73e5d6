#include <metal_stdlib>
template <typename T> T f(T x = 1) { auto y = [&](T z) { return z; }; return *(&x); }
union U { float a; };
float4 effect(sampler src) { while (true) { goto end; } [[unroll]] for (int i = 0; i < n; i += 2) { i++; } }
