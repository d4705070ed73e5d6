#pragma once
// Hot pixel loops are built three times, for AVX-512 (x86-64-v4), for AVX2
// and for plain x86-64, and the loader picks the one the machine can run.
// Their files are built without fused multiply-adds, which only the AVX-512
// copy could use, so that every copy makes the same bits. Sanitizer builds
// keep one copy.
//
// Clang clones only a function whose first declaration asks for it, and no
// template: a header's function is cloned as a file-local body that its
// exported name calls, and a template's copies through one plain function
// each. (A header's function marked in its file alone gets the AVX-512 copy
// only, which stops on a machine without AVX-512.)

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLAVO_SIMD_SANITIZED 1
#endif
#endif

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(PELLAVO_SIMD_SANITIZED)
#define PELLAVO_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define PELLAVO_SIMD_CLONES
#endif

namespace pellavo::cpu {
// Whether this build holds the AVX2 object (loops written with intrinsics)
// and this machine runs it.
bool avx2ObjectRuns();
}  // namespace pellavo::cpu

// A loop of the AVX2 object where it runs; null elsewhere.
#if defined(PELLAVO_AVX2_OBJECT)
#define PELLAVO_AVX2_LOOP(loop) (::pellavo::cpu::avx2ObjectRuns() ? (loop) : nullptr)
#else
#define PELLAVO_AVX2_LOOP(loop) nullptr
#endif
