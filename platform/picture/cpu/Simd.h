#pragma once
// Hot pixel loops are built three times, for AVX-512 (x86-64-v4), for AVX2
// and for plain x86-64, and the loader picks the one the machine can run.
// Their files are built without fused multiply-adds, which only the AVX-512
// copy could use, so that every copy makes the same bits. Sanitizer builds
// keep one copy.

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__clang__)
#define PELLAVO_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PELLAVO_SIMD_CLONES
#endif
