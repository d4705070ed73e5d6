#include "platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <future>
#include <latch>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

// Blocks the allocator holds in mappings of their own, each returned to the
// system when it is freed.
size_t mappedBlocks() { return mallinfo2().hblks; }

// The arenas the allocator has made so far, as its own report lists them.
int arenas() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return -1;
  malloc_info(0, out);
  std::fclose(out);
  int n = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++n;
  std::free(text);
  return n;
}

void* touched(size_t bytes) {
  void* p = std::malloc(bytes);
  if (p) std::memset(p, 1, bytes);
  return p;
}

// A sanitizer brings an allocator of its own, which neither keeps glibc's
// counts nor follows its settings.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif
#else
constexpr bool kGlibcAllocator = true;
#endif

}  // namespace

// A freed 1080p-sized picture after a bigger freed block (a model's tensor, an
// encoder's lookahead) must not stay behind in an arena.
TEST(HeapPolicy, BigBlocksKeepTheirOwnMappingAfterABiggerOneWasFreed) {
  if (!kGlibcAllocator) GTEST_SKIP() << "a sanitizer's allocator";
  keepBigBlocksApart();
  std::free(touched(24u << 20));
  const size_t sizes[] = {kBlockApartBytes, 1920 * 1080 * 3 / 2, 1920 * 1080 * 4, 8u << 20};
  for (const size_t bytes : sizes) {
    const size_t before = mappedBlocks();
    void* p = touched(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mappedBlocks(), before + 1) << bytes << " bytes came from an arena";
    std::free(p);
    EXPECT_EQ(mappedBlocks(), before) << bytes;
  }
  // Small blocks stay in the arenas, where they are cheap.
  const size_t before = mappedBlocks();
  void* small = touched(kBlockApartBytes / 4);
  EXPECT_EQ(mappedBlocks(), before);
  std::free(small);
}

// Small blocks freed between blocks still in use leave no trimmable top; the
// pages between them go back only when asked.
TEST(HeapPolicy, FreedPagesBetweenLiveBlocksGoBackWhenAsked) {
  if (!kGlibcAllocator) GTEST_SKIP() << "a sanitizer's allocator";
  keepBigBlocksApart();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<void*> blocks;
  blocks.reserve(4096);
  for (int i = 0; i < 4096; ++i) blocks.push_back(touched(4000));
  // One more of the same size comes after them and keeps them from the top.
  void* pin = touched(4000);
  // A page well inside the freed run, away from the chunk headers at its ends.
  auto* middle = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<uintptr_t>(blocks[2048]) + page - 1) / page * page);
  for (void* b : blocks) std::free(b);
  auto resident = [&] {
    unsigned char in = 0;
    return mincore(middle, page, &in) == 0 && (in & 1) != 0;
  };
  ASSERT_TRUE(resident());
  returnFreedMemory();
  EXPECT_FALSE(resident());
  std::free(pin);
}

// Threads that all allocate at once share the bounded arenas instead of each
// getting one of its own that stays for the rest of the run.
TEST(HeapPolicy, ThreadsAllocatingAtOnceMakeNoMoreArenasThanTheBound) {
  if (!kGlibcAllocator) GTEST_SKIP() << "a sanitizer's allocator";
  boundArenas();
  EXPECT_GE(arenaBound(), kFewestArenas);
  // Arenas made before the bound (by the tests before this one) stay.
  const int before = arenas();
  ASSERT_GT(before, 0);
  const int threads = 3 * arenaBound();
  std::latch holding(threads);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&holding, released] {
      void* p = touched(1000);
      holding.count_down();
      released.wait();
      std::free(p);
    });
  holding.wait();
  const int during = arenas();
  release.set_value();
  for (std::thread& t : pool) t.join();
  EXPECT_LE(during, std::max(before, arenaBound()));
}
