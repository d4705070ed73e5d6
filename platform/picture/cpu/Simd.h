#pragma once
// Hot pixel loops are built twice, for AVX2 and for plain x86-64, and the
// loader picks the one the machine can run. Sanitizer builds keep one copy.

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__clang__)
#define PELLAVO_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PELLAVO_SIMD_CLONES
#endif
