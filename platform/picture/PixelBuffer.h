#pragma once
// Picture memory shared by sources, the renderer, the frame store and the
// encoders. Buffers live in CPU memory with 64-byte aligned planes and rows, so
// SIMD code can read any row without a copy.
//
// Every checkout from a pool (and every standalone buffer) carries a new 64-bit
// serial. Caches must key on that serial, never on the buffer's address: pools
// recycle memory, and a cache keyed on an address would put a stale picture on
// air.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pellavo {

enum class PixelFormat {
  bgra,       // 32-bit B, G, R, A in memory order; premultiplied alpha
  nv12Video,  // 4:2:0 bi-planar Y + interleaved CbCr, video range (16-235/240)
  nv12Full,   // 4:2:0 bi-planar Y + interleaved CbCr, full range (0-255)
};
std::string_view toString(PixelFormat format);
std::optional<PixelFormat> pixelFormatFromString(std::string_view text);

enum class ColorMatrix { unspecified, bt709, bt601, bt2020 };
enum class ColorPrimaries { unspecified, bt709, bt2020, p3 };
enum class ColorTransfer { unspecified, srgb, bt709, linear, pq, hlg };

struct ColorTags {
  ColorMatrix matrix = ColorMatrix::unspecified;
  ColorPrimaries primaries = ColorPrimaries::unspecified;
  ColorTransfer transfer = ColorTransfer::unspecified;
  bool operator==(const ColorTags&) const = default;

  // sRGB for BGRA pictures, BT.709 for 4:2:0 ones.
  static ColorTags defaultsFor(PixelFormat format);
};

class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// Where a picture differs from earlier pictures of the same producer, told by
// the producer so that a reader holding what it made of one of those redoes
// only those places. The picture is cut into squares of `tile` pixels, row by
// row (the last column and row may be narrower); per earlier picture (by its
// serial), one flag per square that holds any differing byte.
struct TileChanges {
  int tile = 0;
  int columns = 0, rows = 0;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> since;
  // The flags against the picture of `serial`; none when it is not among them.
  const std::vector<uint8_t>* against(uint64_t serial) const {
    for (const auto& [earlier, flags] : since)
      if (earlier == serial) return &flags;
    return nullptr;
  }
};

class PixelBuffer {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = 16'777'216;
  static constexpr size_t kAlignment = 64;

  // Whether a picture of this size may be made at all. Sizes come from
  // cameras, guests and files, so an unreasonable one is refused, not fatal.
  static bool sizeAllowed(int width, int height);

  // A buffer outside any pool; none for a refused size or when memory runs out.
  static PixelBufferRef make(int width, int height, PixelFormat format,
                             std::optional<ColorTags> tags = std::nullopt);

  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer();

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  // New for every checkout; never 0.
  uint64_t serial() const { return serial_; }
  // The same for every checkout of one piece of a pool's memory and new for
  // memory allocated afresh (never 0): a writer that knows what it left in
  // the memory of this id finds it there again at the next checkout.
  uint64_t memoryId() const;

  // 1 for BGRA, 2 for NV12 (luma, then interleaved chroma).
  int planeCount() const;
  uint8_t* plane(int index);
  const uint8_t* plane(int index) const;
  // Bytes from one row to the next; a multiple of kAlignment.
  int bytesPerRow(int index) const;
  // Rows of the plane: height, or (height + 1) / 2 for the chroma plane.
  int planeHeight(int index) const;
  // Bytes of picture data per row (without padding).
  int planeRowBytes(int index) const;

  // Convenience for BGRA: row `y` of plane 0.
  uint8_t* row(int y) { return plane(0) + static_cast<ptrdiff_t>(y) * bytesPerRow(0); }
  const uint8_t* row(int y) const { return plane(0) + static_cast<ptrdiff_t>(y) * bytesPerRow(0); }

  // Colour tags and the opacity hint are set by the producer before the buffer
  // is handed on; readers treat them as fixed from then on.
  const ColorTags& tags() const { return tags_; }
  void setTags(const ColorTags& tags) { tags_ = tags; }
  // True when every alpha value is 255 (cameras, decoded video): compositing
  // then treats the picture as opaque, which turns OVER into a copy.
  bool isOpaque() const { return opaque_ || format_ != PixelFormat::bgra; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  // True when every pixel's B, G and R are equal (a mask drawn as grey): a
  // blur of it then works on one channel instead of four.
  bool isGrey() const { return grey_ && format_ == PixelFormat::bgra; }
  void setGrey(bool grey) { grey_ = grey; }

  // Sets every plane to black (transparent for BGRA).
  void clear();

  // Set by the producer with the pixels, before the buffer is handed on.
  const std::shared_ptr<const TileChanges>& changes() const { return changes_; }
  void setChanges(std::shared_ptr<const TileChanges> changes) { changes_ = std::move(changes); }

 private:
  friend class PixelBufferPool;
  struct Layout;
  struct Storage;
  PixelBuffer(std::unique_ptr<Storage> storage, uint64_t serial, ColorTags tags);
  static std::unique_ptr<Storage> allocate(int width, int height, PixelFormat format);
  static uint64_t nextSerial();
  std::unique_ptr<Storage> releaseStorage();

  std::unique_ptr<Storage> storage_;
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::bgra;
  uint64_t serial_ = 0;
  ColorTags tags_;
  bool opaque_ = false;
  bool grey_ = false;
  std::shared_ptr<const TileChanges> changes_;
};

// The squares of `tile` pixels (even, so that a 4:2:0 chroma row pair falls in
// one) of `now` holding any byte that differs from `earlier`, as TileChanges
// flags; none when the two differ in size or format.
std::optional<std::vector<uint8_t>> changedTiles(const PixelBuffer& earlier, const PixelBuffer& now, int tile);

// A pool of buffers of one size and format. Safe to use from any thread. A
// buffer returns to its pool when the last holder lets it go; buffers that
// outlive their pool free their memory instead.
class PixelBufferPool {
 public:
  static constexpr int kMinimumBuffers = 4;
  static constexpr int kDefaultMaximumBuffers = 16;
  // Every this many checkouts the pool frees the idle buffers it did not
  // need since the last time: it holds what its steady flow takes out at
  // once, not what a passing backlog did.
  static constexpr int kSteadyCheckouts = 256;

  // None for a refused size (0, over kMaxSide per side, over kMaxPixels).
  // `maximumBuffers` bounds the buffers out at once and is at least
  // kMinimumBuffers.
  static std::shared_ptr<PixelBufferPool> create(int width, int height, PixelFormat format,
                                                 std::optional<ColorTags> tags = std::nullopt,
                                                 int maximumBuffers = kDefaultMaximumBuffers);

  ~PixelBufferPool();
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  // One buffer with a fresh serial and the pool's tags; none when the maximum
  // is out or memory runs out. Callers that get none skip that picture.
  PixelBufferRef make();

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  const ColorTags& tags() const { return tags_; }
  int maximumBuffers() const { return maximum_; }

  // Buffers handed out and not yet returned; buffers waiting for reuse.
  int outstanding() const;
  int idle() const;
  // Frees the buffers waiting for reuse, for a road its user has left for a
  // while (an export past its titles): idle, they would hold their memory to
  // the end. Buffers still out come back to the pool as before.
  void trim();

 private:
  struct State;
  PixelBufferPool(int width, int height, PixelFormat format, ColorTags tags, int maximum);

  int width_;
  int height_;
  PixelFormat format_;
  ColorTags tags_;
  int maximum_;
  std::shared_ptr<State> state_;
};

}  // namespace pellavo
