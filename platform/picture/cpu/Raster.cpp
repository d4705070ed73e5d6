#include "platform/picture/cpu/Raster.h"

#include <cstdlib>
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
      size = alignUp(bytes + bytes / 4);
      memory = std::aligned_alloc(kAlign, size);
      if (!memory) size = 0;
    }
    return static_cast<uint8_t*>(memory);
  }
};

struct ScratchStack {
  std::vector<std::unique_ptr<AlignedBlock>> blocks;
  size_t depth = 0;
};

uint8_t* pushBlock(size_t bytes);

ScratchStack& scratchStack() {
  thread_local ScratchStack stack;
  return stack;
}

}  // namespace

std::shared_ptr<Raster> Raster::make(const IRect& rect, RasterFormat format) {
  if (rect.empty()) return nullptr;
  const size_t stride = alignUp(static_cast<size_t>(rect.width()) * bytesPerPixel(format));
  const size_t bytes = stride * static_cast<size_t>(rect.height());
  void* memory = std::aligned_alloc(kAlign, alignUp(bytes));
  if (!memory) return nullptr;
  std::shared_ptr<Raster> raster(new Raster());
  raster->memory_ = memory;
  raster->view_.data = static_cast<uint8_t*>(memory);
  raster->view_.stride = static_cast<ptrdiff_t>(stride);
  raster->view_.rect = rect;
  raster->view_.format = format;
  return raster;
}

Raster::~Raster() { std::free(memory_); }

namespace {
uint8_t* pushBlock(size_t bytes) {
  ScratchStack& stack = scratchStack();
  if (stack.blocks.size() <= stack.depth) stack.blocks.push_back(std::make_unique<AlignedBlock>());
  AlignedBlock& block = *stack.blocks[stack.depth++];
  return block.reserve(bytes);
}
}  // namespace

Scratch::Scratch(const IRect& rect, RasterFormat format) {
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
