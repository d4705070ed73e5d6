/*
 * Lays out, allocates and recycles the memory behind BGRA and 4:2:0 pictures, and finds which
 * squares of two pictures differ. One aligned block holds the planes of a picture, and a
 * PixelBuffer wraps it with a serial and colour tags. A pool lends such blocks out: when the last
 * reference goes, the deleter takes the block from its buffer and puts it on the idle list for a
 * later checkout. That list and its counters sit in a shared state behind one mutex, while blocks
 * are allocated outside it.
 */
#include "platform/picture/PixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace pellavo {

namespace {

// Rounds up to the next multiple and leaves an exact one as it is: 400 with an alignment of 64
// gives 463 / 64 = 7, so 448.
constexpr size_t alignUp(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

struct PlaneLayout {
  size_t offset = 0;
  int stride = 0;
  int rows = 0;
  int rowBytes = 0;
};

}  // namespace

std::string_view toString(PixelFormat format) {
  switch (format) {
    case PixelFormat::bgra: return "bgra";
    case PixelFormat::nv12Video: return "nv12video";
    case PixelFormat::nv12Full: return "nv12full";
  }
  return "bgra";
}

std::optional<PixelFormat> pixelFormatFromString(std::string_view text) {
  if (text == "bgra") return PixelFormat::bgra;
  if (text == "nv12video") return PixelFormat::nv12Video;
  if (text == "nv12full") return PixelFormat::nv12Full;
  return std::nullopt;
}

ColorTags ColorTags::defaultsFor(PixelFormat format) {
  if (format == PixelFormat::bgra) {
    return {ColorMatrix::unspecified, ColorPrimaries::bt709, ColorTransfer::srgb};
  }
  return {ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709};
}

// Owns one block and frees it on destruction, so whoever holds the unique_ptr decides the memory's
// lifetime. It moves whole between buffers and the pool's idle list, and its layout and id go with
// it.
struct PixelBuffer::Storage {
  uint8_t* memory = nullptr;
  size_t size = 0;
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::bgra;
  PlaneLayout planes[2];
  int planeCount = 1;
  uint64_t id = 0;

  ~Storage() { std::free(memory); }
};

bool PixelBuffer::sizeAllowed(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (width > kMaxSide || height > kMaxSide) return false;
  // The area limit is tighter than the two side limits together: 4096 by 4096 is exactly
  // 16,777,216 and passes, 16384 by 1025 does not.
  return static_cast<int64_t>(width) * height <= kMaxPixels;
}

// Works out the plane layout, then allocates one block for all planes. The bytes are left
// uninitialised, so a producer must write or clear them.
std::unique_ptr<PixelBuffer::Storage> PixelBuffer::allocate(int width, int height, PixelFormat format) {
  if (!sizeAllowed(width, height)) return nullptr;
  auto storage = std::make_unique<Storage>();
  storage->width = width;
  storage->height = height;
  storage->format = format;
  size_t total = 0;
  if (format == PixelFormat::bgra) {
    PlaneLayout& p = storage->planes[0];
    p.rowBytes = width * 4;
    p.stride = static_cast<int>(alignUp(static_cast<size_t>(p.rowBytes), kAlignment));
    p.rows = height;
    p.offset = 0;
    total = static_cast<size_t>(p.stride) * p.rows;
    storage->planeCount = 1;
  } else {
    PlaneLayout& y = storage->planes[0];
    y.rowBytes = width;
    y.stride = static_cast<int>(alignUp(static_cast<size_t>(width), kAlignment));
    y.rows = height;
    y.offset = 0;
    PlaneLayout& c = storage->planes[1];
    // Chroma rounds up so that an odd last column or row still has a sample: 5 by 5 pixels give 3
    // pairs, 6 bytes, in each of 3 rows.
    c.rowBytes = ((width + 1) / 2) * 2;
    c.stride = static_cast<int>(alignUp(static_cast<size_t>(c.rowBytes), kAlignment));
    c.rows = (height + 1) / 2;
    c.offset = alignUp(static_cast<size_t>(y.stride) * y.rows, kAlignment);
    total = c.offset + static_cast<size_t>(c.stride) * c.rows;
    storage->planeCount = 2;
  }
  // aligned_alloc wants a size that is a multiple of the alignment.
  storage->size = alignUp(total, kAlignment);
  storage->memory = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, storage->size));
  if (!storage->memory) return nullptr;
  // Numbered from 1 once the memory exists. Relaxed order is enough because the numbers only have
  // to be distinct.
  static std::atomic<uint64_t> memories{0};
  storage->id = memories.fetch_add(1, std::memory_order_relaxed) + 1;
  return storage;
}

uint64_t PixelBuffer::nextSerial() {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The storage must not be null. storage_ is declared first in the class and so is initialised
// first, which lets the members after it read from storage_ once the parameter has been emptied.
PixelBuffer::PixelBuffer(std::unique_ptr<Storage> storage, uint64_t serial, ColorTags tags)
    : storage_(std::move(storage)),
      width_(storage_->width),
      height_(storage_->height),
      format_(storage_->format),
      serial_(serial),
      tags_(tags) {}

PixelBuffer::~PixelBuffer() = default;

// Leaves storage_ null, after which the plane accessors would dereference null; the buffer can
// then only be destroyed.
std::unique_ptr<PixelBuffer::Storage> PixelBuffer::releaseStorage() { return std::move(storage_); }

PixelBufferRef PixelBuffer::make(int width, int height, PixelFormat format, std::optional<ColorTags> tags) {
  auto storage = allocate(width, height, format);
  if (!storage) return nullptr;
  return PixelBufferRef(new (std::nothrow) PixelBuffer(std::move(storage), nextSerial(),
                                                       tags.value_or(ColorTags::defaultsFor(format))));
}

int PixelBuffer::planeCount() const { return storage_->planeCount; }

uint64_t PixelBuffer::memoryId() const { return storage_->id; }

uint8_t* PixelBuffer::plane(int index) {
  if (index < 0 || index >= storage_->planeCount) return nullptr;
  return storage_->memory + storage_->planes[index].offset;
}

const uint8_t* PixelBuffer::plane(int index) const {
  if (index < 0 || index >= storage_->planeCount) return nullptr;
  return storage_->memory + storage_->planes[index].offset;
}

int PixelBuffer::bytesPerRow(int index) const {
  if (index < 0 || index >= storage_->planeCount) return 0;
  return storage_->planes[index].stride;
}

int PixelBuffer::planeHeight(int index) const {
  if (index < 0 || index >= storage_->planeCount) return 0;
  return storage_->planes[index].rows;
}

int PixelBuffer::planeRowBytes(int index) const {
  if (index < 0 || index >= storage_->planeCount) return 0;
  return storage_->planes[index].rowBytes;
}

void PixelBuffer::clear() {
  if (format_ == PixelFormat::bgra) {
    std::memset(storage_->memory, 0, storage_->size);
    return;
  }
  const PlaneLayout& y = storage_->planes[0];
  const PlaneLayout& c = storage_->planes[1];
  // Black is luma 16 in video range and 0 in full range, with chroma at its neutral 128; zero
  // chroma would come out green.
  std::memset(storage_->memory + y.offset, format_ == PixelFormat::nv12Video ? 16 : 0,
              static_cast<size_t>(y.stride) * y.rows);
  std::memset(storage_->memory + c.offset, 128, static_cast<size_t>(c.stride) * c.rows);
}

// ---------------------------------------------------------------------------

struct PixelBufferPool::State {
  std::mutex mutex;
  std::vector<std::unique_ptr<PixelBuffer::Storage>> idle;
  int outstanding = 0;
  // The most buffers out at once since the last look, and the checkouts since.
  int peak = 0;
  int checkouts = 0;
};

PixelBufferPool::PixelBufferPool(int width, int height, PixelFormat format, ColorTags tags, int maximum)
    : width_(width),
      height_(height),
      format_(format),
      tags_(tags),
      maximum_(maximum),
      state_(std::make_shared<State>()) {
  // Room for the maximum up front, so that a buffer coming back does not make the vector grow
  // inside the deleter.
  state_->idle.reserve(static_cast<size_t>(maximum));
}

PixelBufferPool::~PixelBufferPool() = default;

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(int width, int height, PixelFormat format,
                                                         std::optional<ColorTags> tags, int maximumBuffers) {
  if (!PixelBuffer::sizeAllowed(width, height)) return nullptr;
  const int maximum = maximumBuffers < kMinimumBuffers ? kMinimumBuffers : maximumBuffers;
  return std::shared_ptr<PixelBufferPool>(new (std::nothrow) PixelBufferPool(
      width, height, format, tags.value_or(ColorTags::defaultsFor(format)), maximum));
}

// Claims a place under the lock, finds or allocates the memory, then wraps it in a fresh
// PixelBuffer. The failure paths after the claim must give the place back, or the pool would stay
// one short.
PixelBufferRef PixelBufferPool::make() {
  std::unique_ptr<PixelBuffer::Storage> storage;
  std::vector<std::unique_ptr<PixelBuffer::Storage>> unneeded;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->outstanding >= maximum_) return nullptr;
    if (!state_->idle.empty()) {
      storage = std::move(state_->idle.back());
      state_->idle.pop_back();
    }
    // Counted before the allocation below, which runs unlocked; otherwise two threads could both
    // pass the check for the last place.
    ++state_->outstanding;
    State& s = *state_;
    s.peak = std::max(s.peak, s.outstanding);
    // A backlog (an encoder behind for a while) takes out more buffers than
    // the steady flow needs, and every one of them would come back to stay
    // idle, and resident, for the rest of the run. What the last stretch of
    // checkouts never needed at once is given back.
    if (++s.checkouts >= kSteadyCheckouts) {
      // The peak already includes this checkout, so the difference cannot be negative. With a peak
      // of 10 and 3 out now, 7 idle blocks are kept and a list of 9 loses 2.
      const size_t needed = static_cast<size_t>(s.peak - s.outstanding);
      while (s.idle.size() > needed) {
        unneeded.push_back(std::move(s.idle.back()));
        s.idle.pop_back();
      }
      s.peak = s.outstanding;
      s.checkouts = 0;
    }
  }
  // The unneeded memory is freed here, outside the lock.
  unneeded.clear();
  if (!storage) storage = PixelBuffer::allocate(width_, height_, format_);
  if (!storage) {
    std::lock_guard lock(state_->mutex);
    --state_->outstanding;
    return nullptr;
  }
  auto* buffer = new (std::nothrow) PixelBuffer(std::move(storage), PixelBuffer::nextSerial(), tags_);
  if (!buffer) {
    std::lock_guard lock(state_->mutex);
    --state_->outstanding;
    return nullptr;
  }
  // A weak reference, so that buffers still out do not keep the idle blocks of a destroyed pool
  // alive.
  std::weak_ptr<State> weakState = state_;
  const int keep = maximum_;
  // The memory goes back to the pool; the PixelBuffer object (and so its
  // serial) ends here, so the next checkout is a new buffer to every cache.
  return PixelBufferRef(buffer, [weakState, keep](PixelBuffer* finished) {
    // Taken out before the delete, which would otherwise free the block with the buffer.
    std::unique_ptr<PixelBuffer::Storage> memory = finished->releaseStorage();
    delete finished;
    // The locked reference is declared before the guard and so outlives it: the mutex is unlocked
    // before the state can go away.
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      --state->outstanding;
      if (static_cast<int>(state->idle.size()) < keep) state->idle.push_back(std::move(memory));
    }
    // Without a pool the memory is freed here, outside any lock.
  });
}

int PixelBufferPool::outstanding() const {
  std::lock_guard lock(state_->mutex);
  return state_->outstanding;
}

int PixelBufferPool::idle() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->idle.size());
}

void PixelBufferPool::trim() {
  std::vector<std::unique_ptr<PixelBuffer::Storage>> freed;
  {
    std::lock_guard lock(state_->mutex);
    // Asked every frame of a stretch drawn elsewhere: nothing idle costs nothing.
    if (state_->idle.empty()) return;
    freed.swap(state_->idle);
    // The swap leaves the list without capacity; reserving again keeps later returns from growing
    // it.
    state_->idle.reserve(static_cast<size_t>(maximum_));
  }
  // Freed here, outside the lock.
}

}  // namespace pellavo

namespace pellavo {

namespace {

// Whether n bytes differ, in words the compiler widens: a library compare per
// tile's row costs more in its calls than in its bytes.
inline bool differ(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t x = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t p, q;
    std::memcpy(&p, a + i, 8);
    std::memcpy(&q, b + i, 8);
    x |= p ^ q;
  }
  // The up to seven bytes left over: 20 bytes are two words and four single bytes.
  for (; i < n; ++i) x |= uint64_t(a[i] ^ b[i]);
  return x != 0;
}

}  // namespace

// Compares row by row without the padding and marks a square on a difference in either plane.
// Identical pictures give flags that are all 0, not an empty result.
std::optional<std::vector<uint8_t>> changedTiles(const PixelBuffer& earlier, const PixelBuffer& now, int tile) {
  if (tile < 2 || tile % 2 != 0 || earlier.width() != now.width() || earlier.height() != now.height() ||
      earlier.format() != now.format())
    return std::nullopt;
  const int columns = (now.width() + tile - 1) / tile, rows = (now.height() + tile - 1) / tile;
  std::vector<uint8_t> flags(size_t(columns) * size_t(rows), 0);
  // Bytes per pixel across a row: four in BGRA, one in either 4:2:0 plane
  // (a chroma pair serves two pixels), whose chroma has half the rows.
  const int across = now.format() == PixelFormat::bgra ? 4 : 1;
  for (int p = 0; p < now.planeCount(); ++p) {
    const int rowsPerTile = p == 0 ? tile : tile / 2;
    const int rowBytes = now.planeRowBytes(p), planeRows = now.planeHeight(p);
    const size_t tileBytes = size_t(tile) * size_t(across);
    for (int ty = 0; ty < rows; ++ty) {
      uint8_t* flag = flags.data() + size_t(ty) * size_t(columns);
      // Both are rows of this plane. The min cuts the last square short: with 1080 luma rows and
      // squares of 64, square row 16 spans 1024 to 1080.
      const int top = ty * rowsPerTile, bottom = std::min(planeRows, top + rowsPerTile);
      for (int y = top; y < bottom; ++y) {
        const uint8_t* a = earlier.plane(p) + ptrdiff_t(y) * earlier.bytesPerRow(p);
        const uint8_t* b = now.plane(p) + ptrdiff_t(y) * now.bytesPerRow(p);
        for (int tx = 0; tx < columns; ++tx) {
          if (flag[tx]) continue;
          const size_t from = size_t(tx) * tileBytes;
          if (from >= size_t(rowBytes)) break;
          const size_t bytes = std::min(tileBytes, size_t(rowBytes) - from);
          if (differ(a + from, b + from, bytes)) flag[tx] = 1;
        }
      }
    }
  }
  return flags;
}

}  // namespace pellavo
