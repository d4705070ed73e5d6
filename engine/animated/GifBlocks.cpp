/*
 * Walks the blocks of a GIF from front to back without decoding a pixel. readGifBlocks takes the
 * screen size, passes over colour tables and compressed data by their lengths, and carries a delay
 * from a control block to the next picture. Once the screen size is read, input that ends early
 * stops the walk and what was gathered so far is returned.
 */
#include "engine/animated/GifBlocks.h"

#include <cstdint>

namespace pellavo {

namespace {

class Bytes {
 public:
  explicit Bytes(const QByteArray& bytes)
      : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(static_cast<size_t>(bytes.size())) {}
  // The cursor never passes the end, so this unsigned difference cannot wrap. byte and little16
  // check nothing themselves: ask here first.
  bool has(size_t n) const { return size_ - at_ >= n; }
  uint8_t byte() { return data_[at_++]; }
  int little16() {
    const int v = data_[at_] | (data_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  bool skip(size_t n) {
    if (!has(n)) return false;
    at_ += n;
    return true;
  }
  // Data sub-blocks up to and with their empty terminator.
  bool skipSubBlocks() {
    while (has(1)) {
      const uint8_t n = byte();
      if (n == 0) return true;
      if (!skip(n)) return false;
    }
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

std::optional<GifBlocks> readGifBlocks(const QByteArray& bytes) {
  if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) return std::nullopt;
  Bytes in(bytes);
  in.skip(6);
  if (!in.has(7)) return std::nullopt;
  GifBlocks out;
  out.width = in.little16();
  out.height = in.little16();
  const uint8_t flags = in.byte();
  in.skip(2);  // background colour index, pixel aspect
  // Three bytes per colour: low bits of 1 give 3 << 2 = 12 bytes, four colours.
  if ((flags & 0x80) && !in.skip(size_t(3) << ((flags & 0x07) + 1))) return out;

  std::optional<double> pending;  // the delay of the next picture
  while (in.has(1)) {
    const uint8_t introducer = in.byte();
    if (introducer == 0x3B) break;  // trailer
    if (introducer == 0x21) {
      if (!in.has(1)) break;
      const uint8_t label = in.byte();
      if (label == 0xF9 && in.has(6)) {
        const uint8_t size = in.byte();
        if (size >= 4 && in.has(size)) {
          in.skip(1);  // disposal and flags
          pending = in.little16() / 100.0;
          // Three of the block's bytes are read by now; its terminator is left to skipSubBlocks
          // below.
          in.skip(size - 3);
        } else if (!in.skip(size)) {
          break;
        }
      }
      if (!in.skipSubBlocks()) break;
    } else if (introducer == 0x2C) {
      if (!in.has(9)) break;
      in.skip(8);  // position and size
      const uint8_t imageFlags = in.byte();
      // Stored before the table and the data are skipped, so a cut in either still counts the
      // picture.
      out.delays.push_back(pending);
      pending.reset();
      if ((imageFlags & 0x80) && !in.skip(size_t(3) << ((imageFlags & 0x07) + 1))) break;
      if (!in.skip(1) || !in.skipSubBlocks()) break;  // LZW code size, pixel data
    } else {
      break;  // not a block: the rest cannot be read
    }
  }
  return out;
}

}  // namespace pellavo
