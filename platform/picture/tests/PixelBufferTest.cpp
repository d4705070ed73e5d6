/*
 * Checks picture buffers, the pools that recycle them and the tile comparison of two pictures.
 * Buffers are made alone or checked out of a pool, and dropping the last reference to a pooled one
 * hands its memory back. The pool tests therefore steer by the lifetime of references: a scope, a
 * pop or an assignment is what moves a buffer from outstanding to idle. Serials tell checkouts
 * apart, while plane addresses and memory ids tell pieces of memory apart.
 */
#include "platform/picture/PixelBuffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace pellavo {
namespace {

// Two limits apply together: 16384 on a side, and an area of 16,777,216 pixels. 16384 x 1024 and
// 4096 x 4096 both meet that area exactly, so one more row or column is refused, while 16385 x 8
// is small in area but fails on its side.
TEST(PixelBuffer, RefusesUnreasonableSizes) {
  struct Case {
    int width, height;
    bool allowed;
  };
  const Case cases[] = {
      {0, 10, false},     {10, 0, false},      {-4, 10, false},     {16385, 8, false},
      {8, 16385, false},  {16384, 1024, true}, {16384, 1025, false}, {4096, 4096, true},
      {4097, 4096, false}, {1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(PixelBuffer::sizeAllowed(c.width, c.height), c.allowed);
    // The pool takes the same sizes as the buffer does, and refuses at creation rather than at the
    // first checkout.
    EXPECT_EQ(PixelBufferPool::create(c.width, c.height, PixelFormat::bgra) != nullptr, c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(PixelBuffer::make(c.width, c.height, PixelFormat::nv12Video), nullptr);
    }
  }
}

TEST(PixelBuffer, PlanesAreAlignedAndSizedPerFormat) {
  auto bgra = PixelBuffer::make(33, 7, PixelFormat::bgra);
  ASSERT_TRUE(bgra);
  EXPECT_EQ(bgra->planeCount(), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bgra->plane(0)) % PixelBuffer::kAlignment, 0u);
  EXPECT_EQ(bgra->bytesPerRow(0) % PixelBuffer::kAlignment, 0);
  EXPECT_GE(bgra->bytesPerRow(0), 33 * 4);
  EXPECT_EQ(bgra->planeHeight(0), 7);
  EXPECT_EQ(bgra->tags(), ColorTags::defaultsFor(PixelFormat::bgra));
  EXPECT_EQ(bgra->plane(1), nullptr);

  // Odd sizes round up in the chroma plane: 7 rows need 4 chroma rows, and 33 columns need 17
  // pairs of two bytes, so 34 bytes.
  auto nv12 = PixelBuffer::make(33, 7, PixelFormat::nv12Full);
  ASSERT_TRUE(nv12);
  EXPECT_EQ(nv12->planeCount(), 2);
  EXPECT_EQ(nv12->planeHeight(0), 7);
  EXPECT_EQ(nv12->planeHeight(1), 4);
  EXPECT_EQ(nv12->planeRowBytes(1), 34);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nv12->plane(i)) % PixelBuffer::kAlignment, 0u);
    EXPECT_EQ(nv12->bytesPerRow(i) % PixelBuffer::kAlignment, 0);
  }
  // The chroma plane starts no earlier than the end of the seven padded luma rows, so writing luma
  // cannot reach it.
  EXPECT_GE(nv12->plane(1), nv12->plane(0) + nv12->bytesPerRow(0) * 7);
  EXPECT_TRUE(nv12->isOpaque());
  EXPECT_EQ(nv12->tags().matrix, ColorMatrix::bt709);

  // The whole last row of every plane can be written.
  nv12->clear();
  // Clearing means black, not zero bytes throughout: luma 0 in full range, and chroma 128, which
  // is no colour. The offsets are the last visible byte of each plane.
  EXPECT_EQ(nv12->plane(0)[6 * nv12->bytesPerRow(0) + 32], 0);
  EXPECT_EQ(nv12->plane(1)[3 * nv12->bytesPerRow(1) + 33], 128);
}

TEST(PixelBufferPool, RecyclesMemoryWithANewSerialPerCheckout) {
  const ColorTags tags{ColorMatrix::bt601, ColorPrimaries::bt709, ColorTransfer::bt709};
  auto pool = PixelBufferPool::create(64, 32, PixelFormat::nv12Video, tags, 4);
  ASSERT_TRUE(pool);
  std::set<uint64_t> serials;
  const uint8_t* firstMemory = nullptr;
  for (int i = 0; i < 5; ++i) {
    // The buffer dies at the end of each pass, so the next checkout finds it idle and has no need
    // of new memory.
    auto buffer = pool->make();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->format(), PixelFormat::nv12Video);
    EXPECT_EQ(buffer->tags(), tags);
    EXPECT_NE(buffer->serial(), 0u);
    EXPECT_TRUE(serials.insert(buffer->serial()).second) << "serial reused";
    if (i == 0) {
      firstMemory = buffer->plane(0);
    } else {
      EXPECT_EQ(buffer->plane(0), firstMemory) << "memory was not recycled";
    }
  }
  EXPECT_EQ(pool->outstanding(), 0);
  EXPECT_EQ(pool->idle(), 1);
}

TEST(PixelBufferPool, StopsAtItsMaximumAndResumesWhenABufferReturns) {
  // The maximum of 2 asked for is raised to the pool's minimum, which the four checkouts and the
  // refused fifth below show to be 4.
  auto pool = PixelBufferPool::create(16, 16, PixelFormat::bgra, std::nullopt, 2);
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->maximumBuffers(), PixelBufferPool::kMinimumBuffers);
  std::vector<PixelBufferRef> held;
  for (int i = 0; i < 4; ++i) held.push_back(pool->make());
  for (auto& b : held) EXPECT_TRUE(b);
  EXPECT_EQ(pool->make(), nullptr);
  held.pop_back();
  EXPECT_TRUE(pool->make());
}

TEST(PixelBufferPool, TrimmingFreesTheIdleAndLetsTheOutstandingComeBack) {
  auto pool = PixelBufferPool::create(16, 16, PixelFormat::bgra, std::nullopt, 4);
  ASSERT_TRUE(pool);
  std::vector<PixelBufferRef> held;
  for (int i = 0; i < 3; ++i) held.push_back(pool->make());
  // Dropping two of the three references returns those buffers, leaving two idle and one out.
  held.resize(1);
  EXPECT_EQ(pool->idle(), 2);
  pool->trim();
  EXPECT_EQ(pool->idle(), 0);
  EXPECT_EQ(pool->outstanding(), 1);
  held.clear();
  EXPECT_EQ(pool->idle(), 1) << "a buffer out during the trim is kept for reuse on its return";
  EXPECT_EQ(pool->outstanding(), 0);
  // One of these four reuses the idle buffer and three are new; trimming has neither raised nor
  // lowered the maximum.
  for (int i = 0; i < 4; ++i) held.push_back(pool->make());
  for (const auto& b : held) EXPECT_TRUE(b) << "the maximum still counts every buffer out";
  EXPECT_EQ(pool->make(), nullptr);
}

TEST(PixelBufferPool, GivesBackWhatABacklogTookOnceItDrains) {
  auto pool = PixelBufferPool::create(16, 16, PixelFormat::bgra, std::nullopt, 16);
  ASSERT_TRUE(pool);
  // The steady flow of an encoder keeping up: the picture being encoded and the next.
  PixelBufferRef previous;
  const auto steady = [&](int checkouts) {
    for (int i = 0; i < checkouts; ++i) {
      // The next buffer is taken while the previous is still held, so the flow needs two. The move
      // below then releases the older one, leaving one out and one idle.
      PixelBufferRef next = pool->make();
      ASSERT_TRUE(next);
      previous = std::move(next);
      ASSERT_EQ(pool->idle() + pool->outstanding(), 2) << "the steady flow's buffers stay, and no more";
    }
  };
  previous = pool->make();
  steady(1);
  // Long enough for the pool to shrink if it wrongly judged the idle buffer to be surplus.
  steady(2 * PixelBufferPool::kSteadyCheckouts);

  // A backlog: twelve pictures wait at once, then the encoder catches up.
  std::vector<PixelBufferRef> waiting;
  // These come on top of the one still held in previous, hence 13 in total, which is within the
  // maximum of 16.
  for (int i = 0; i < 12; ++i) waiting.push_back(pool->make());
  for (const auto& b : waiting) ASSERT_TRUE(b);
  waiting.clear();
  EXPECT_EQ(pool->idle() + pool->outstanding(), 13);

  // Within two stretches of steady checkouts the pool is back at its steady size, and stays there.
  for (int i = 0; i < 2 * PixelBufferPool::kSteadyCheckouts; ++i) {
    // The checkout happens before the assignment releases the old buffer, so this is the steady
    // flow again. The total is not checked inside the loop because the pool may still be
    // shrinking.
    previous = pool->make();
    ASSERT_TRUE(previous);
  }
  EXPECT_EQ(pool->idle() + pool->outstanding(), 2);
  steady(2 * PixelBufferPool::kSteadyCheckouts);
}

TEST(PixelBufferPool, BuffersOutliveTheirPool) {
  auto pool = PixelBufferPool::create(8, 8, PixelFormat::bgra);
  auto buffer = pool->make();
  // Drops the test's only reference to the pool while a buffer is still out. The buffer must stay
  // writable, and its own release afterwards must work without the pool's owner.
  pool.reset();
  ASSERT_TRUE(buffer);
  buffer->row(7)[31] = 9;  // still valid memory
  buffer.reset();
}

TEST(PixelBufferPool, ServesManyThreads) {
  auto pool = PixelBufferPool::create(32, 32, PixelFormat::bgra, std::nullopt, 8);
  std::vector<std::thread> threads;
  std::vector<std::vector<uint64_t>> seen(4);
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it. Each thread appends only to its own list,
    // so the lists need no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (auto b = pool->make()) {
          b->row(0)[0] = static_cast<uint8_t>(i);
          seen[t].push_back(b->serial());
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint64_t> all;
  size_t count = 0;
  for (auto& s : seen) {
    all.insert(s.begin(), s.end());
    count += s.size();
  }
  EXPECT_EQ(all.size(), count);
  // Four threads hold at most one buffer each and the maximum is 8, so no checkout may fail: 4 x
  // 500 serials, and the set above shows them distinct.
  EXPECT_EQ(count, 2000u);
  EXPECT_EQ(pool->outstanding(), 0);
  EXPECT_LE(pool->idle(), 8);
}

// The tiles told as changed are those holding a differing byte of any plane:
// a 4:2:0 chroma row serves two rows of its tile, a pair two columns, and the
// last column and row of tiles are narrower.
TEST(ChangedTiles, AreThoseHoldingADifferingByte) {
  struct Case {
    const char* what;
    PixelFormat format;
    int plane, x, y;  // the byte changed: its column of bytes and row in the plane
    // Row of tiles times 3 plus column. Chroma byte 7 in row 4 belongs to pair 3, pixels 6 and 7,
    // and to picture rows 8 and 9: column 0 of the second row, so tile 3.
    int tile;         // the one told, row by row
  };
  // 20 × 14 pixels in tiles of 8: three columns (the last 4 wide), two rows.
  const Case cases[] = {
      {"a BGRA byte", PixelFormat::bgra, 0, 4 * 9 + 2, 3, 1},
      {"the last BGRA byte", PixelFormat::bgra, 0, 4 * 20 - 1, 13, 5},
      {"a luma byte", PixelFormat::nv12Video, 0, 16, 8, 5},
      {"a chroma byte of the second row of tiles", PixelFormat::nv12Video, 1, 7, 4, 3},
      {"the last chroma byte", PixelFormat::nv12Video, 1, 19, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = PixelBuffer::make(20, 14, c.format), b = PixelBuffer::make(20, 14, c.format);
    a->clear();
    b->clear();
    auto same = changedTiles(*a, *b, 8);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, std::vector<uint8_t>(6, 0));
    // Flips the lowest bit, the smallest difference a byte can have.
    b->plane(c.plane)[c.y * b->bytesPerRow(c.plane) + c.x] ^= 1;
    std::vector<uint8_t> expected(6, 0);
    expected[size_t(c.tile)] = 1;
    EXPECT_EQ(changedTiles(*a, *b, 8), expected);
  }
  auto bgra = PixelBuffer::make(20, 14, PixelFormat::bgra), wider = PixelBuffer::make(22, 14, PixelFormat::bgra),
       video = PixelBuffer::make(20, 14, PixelFormat::nv12Video);
  // Widths 20 and 22 both make three columns of tiles, so the refusal must come from the sizes
  // themselves, not from the tile count.
  EXPECT_FALSE(changedTiles(*bgra, *wider, 8));
  EXPECT_FALSE(changedTiles(*bgra, *video, 8));
  // A tile of 7 is refused even for a picture against itself, and even in BGRA, which has no
  // chroma pairs for an odd edge to split.
  EXPECT_FALSE(changedTiles(*bgra, *bgra, 7));
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// A piece of a pool's memory keeps its id over checkouts; memory made anew has another.
TEST(PixelBufferMemory, TheIdFollowsThePoolsMemory) {
  auto pool = PixelBufferPool::create(8, 8, PixelFormat::bgra);
  uint64_t first = 0;
  {
    const PixelBufferRef a = pool->make();
    first = a->memoryId();
    EXPECT_NE(first, 0u);
  }
  // Kept alive on purpose: while it holds the first piece of memory, the next checkout has to use
  // another.
  const PixelBufferRef again = pool->make();
  EXPECT_EQ(again->memoryId(), first);
  const PixelBufferRef beside = pool->make();
  EXPECT_NE(beside->memoryId(), first);
  EXPECT_NE(PixelBuffer::make(8, 8, PixelFormat::bgra)->memoryId(), first);
}

}  // namespace
}  // namespace pellavo
