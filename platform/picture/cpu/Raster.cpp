/*
 * Supplies pixel memory in two ways: shared rasters take blocks from a process-wide, mutex-guarded
 * recycler and give them back on destruction, while scratch objects use a per-thread stack of
 * growing blocks. Scratch objects must be destroyed in reverse order of creation, on the thread
 * that made them, because release only lowers the depth. Neither way clears memory, so callers
 * must write pixels before reading them.
 */
#include "platform/picture/cpu/Raster.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace pellavo::cpu {

namespace {

constexpr size_t kAlign = 64;

size_t alignUp(size_t v) { return (v + kAlign - 1) / kAlign * kAlign; }

struct AlignedBlock {
  void* memory = nullptr;
  size_t size = 0;
  ~AlignedBlock() { std::free(memory); }
  uint8_t* reserve(size_t bytes) {
    if (bytes > size) {
      std::free(memory);
      // The spare quarter avoids regrowing for slightly larger requests: 1000 bytes become 1250,
      // then 1280. The old block is freed first, so its contents are lost.
      size = alignUp(bytes + bytes / 4);
      memory = std::aligned_alloc(kAlign, size);
      // A zero size makes the next request try again instead of treating the null block as large
      // enough.
      if (!memory) size = 0;
    }
    return static_cast<uint8_t*>(memory);
  }
};

struct ScratchStack {
  // Held by pointer because AlignedBlock frees in its destructor: copies made as the vector grows
  // would free the same memory twice.
  std::vector<std::unique_ptr<AlignedBlock>> blocks;
  size_t depth = 0;
};

uint8_t* pushBlock(size_t bytes);

ScratchStack& scratchStack() {
  thread_local ScratchStack stack;
  return stack;
}

}  // namespace

// Large rasters are made and dropped every frame (blurs, transformed inputs).
// Fresh memory costs a page fault per 4 KiB on first touch, more than the
// filter itself, so recently freed blocks are kept for the next frame.
class BlockRecycler {
 public:
  // Never destroyed: rasters held by static pictures may be released after
  // static destructors have run.
  // Process-wide: the picture library's worker pools and raster store, outliving static pictures.
  static BlockRecycler& shared() {
    static BlockRecycler* recycler = new BlockRecycler();
    return *recycler;
  }
  void* take(size_t bytes, size_t& capacity) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        // Accepts at most half again the request, so 2 MiB may take a 3 MiB block but leaves a 4
        // MiB one for larger rasters.
        if (it->size >= bytes && it->size <= bytes + bytes / 2) {
          void* memory = it->memory;
          // The block's real size, not the request, must come back through give, or held_ would
          // drift.
          capacity = it->size;
          held_ -= it->size;
          blocks_.erase(it);
          return memory;
        }
      }
    }
    capacity = bytes;
    return std::aligned_alloc(kAlign, bytes);
  }
  void give(void* memory, size_t size) {
    if (size < kSmallest) {
      std::free(memory);
      return;
    }
    // Evicted blocks are collected here and freed after the lock is released, so other threads do
    // not wait on free.
    std::vector<void*> dropped;
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back({memory, size});
      held_ += size;
      // Evicts oldest first until both limits hold; a block above 96 MiB pushes out the rest and
      // then itself.
      while (held_ > kMaxHeld || blocks_.size() > kMaxBlocks) {
        dropped.push_back(blocks_.front().memory);
        held_ -= blocks_.front().size;
        blocks_.erase(blocks_.begin());
      }
    }
    for (void* m : dropped) std::free(m);
  }

 private:
  static constexpr size_t kSmallest = 1 << 20;
  static constexpr size_t kMaxHeld = 96u << 20;
  static constexpr size_t kMaxBlocks = 24;
  struct Block {
    void* memory;
    size_t size;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;  // oldest first
  size_t held_ = 0;
};

std::shared_ptr<Raster> Raster::make(const IRect& rect, RasterFormat format) {
  if (rect.empty()) return nullptr;
  // Rows are padded to 64 bytes: 100 bgra8 pixels take 400 bytes and get a stride of 448.
  const size_t stride = alignUp(static_cast<size_t>(rect.width()) * bytesPerPixel(format));
  const size_t bytes = stride * static_cast<size_t>(rect.height());
  size_t capacity = 0;
  void* memory = BlockRecycler::shared().take(alignUp(bytes), capacity);
  if (!memory) return nullptr;
  std::shared_ptr<Raster> raster(new Raster());
  raster->memory_ = memory;
  raster->capacity_ = capacity;
  raster->view_.data = static_cast<uint8_t*>(memory);
  raster->view_.stride = static_cast<ptrdiff_t>(stride);
  raster->view_.rect = rect;
  raster->view_.format = format;
  return raster;
}

Raster::~Raster() { BlockRecycler::shared().give(memory_, capacity_); }

namespace {
uint8_t* pushBlock(size_t bytes) {
  ScratchStack& stack = scratchStack();
  if (stack.blocks.size() <= stack.depth) stack.blocks.push_back(std::make_unique<AlignedBlock>());
  // Depth rises before the allocation, so the destructor's decrement matches even when reserve
  // returns null.
  AlignedBlock& block = *stack.blocks[stack.depth++];
  return block.reserve(bytes);
}
}  // namespace

Scratch::Scratch(const IRect& rect, RasterFormat format) {
  // An empty rectangle still claims a block of at least one pixel, keeping push and release
  // paired.
  const size_t stride = alignUp(static_cast<size_t>(std::max(rect.width(), 1)) * bytesPerPixel(format));
  view_.data = pushBlock(stride * static_cast<size_t>(std::max(rect.height(), 1)));
  view_.stride = static_cast<ptrdiff_t>(stride);
  view_.rect = rect;
  view_.format = format;
}

Scratch::~Scratch() { --scratchStack().depth; }

ScratchBytes::ScratchBytes(size_t count) : data_(pushBlock(std::max<size_t>(count, 1))) {}

ScratchBytes::~ScratchBytes() { --scratchStack().depth; }

}  // namespace pellavo::cpu
