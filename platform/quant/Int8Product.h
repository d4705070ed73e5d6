#pragma once
// Matrix products with 8-bit weights: y = x · wᵀ where w (rows × cols) was
// quantised once to whole numbers in [−127, 127], each row in blocks of 32
// columns with a scale of their own, and x is quantised the same way as the
// product runs (one large value, common in a transformer's activations, then
// coarsens only its block; per block the encoder's output is off by about
// half of what one scale per row gives). The sums within a block are
// whole numbers in 32 bits, so they are exact, and the blocks are added in
// the same order everywhere: every processor path gives the same bits; only
// the quantisation itself departs from the float product.
//
// The weights are laid out in panels of 16 rows, four columns at a time (the
// 64 bytes one AVX-512 register takes, two AVX2 registers), the rows padded
// to a whole panel and the columns to a multiple of four with zeros.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::quant {

inline constexpr int kInt8PanelRows = 16;
inline constexpr int kInt8ColumnGroup = 4;
inline constexpr int kInt8Largest = 127;
inline constexpr int kInt8BlockCols = 32;  // the activations' blocks

inline int int8PaddedRows(int rows) { return (rows + kInt8PanelRows - 1) / kInt8PanelRows * kInt8PanelRows; }
inline int int8PaddedCols(int cols) { return (cols + kInt8ColumnGroup - 1) / kInt8ColumnGroup * kInt8ColumnGroup; }
// The bytes of a quantised matrix's values.
inline size_t int8ValueBytes(int rows, int cols) { return size_t(int8PaddedRows(rows)) * size_t(int8PaddedCols(cols)); }
inline int int8Blocks(int cols) { return (cols + kInt8BlockCols - 1) / kInt8BlockCols; }
// The entries of a quantised matrix's sums: each block of each padded row.
inline size_t int8SumCount(int rows, int cols) { return size_t(int8PaddedRows(rows)) * size_t(int8Blocks(cols)); }

// A quantised matrix where its parts lie (mapped from a file, or owned by
// Int8Weights). Scales and sums have int8SumCount(rows, cols) entries, block
// after block of columns: [block · int8PaddedRows(rows) + row], padded rows
// holding 0.
struct Int8Matrix {
  const int8_t* values = nullptr;  // the panels
  const float* scales = nullptr;   // a value = its whole number · its block's scale
  const int32_t* sums = nullptr;   // the block's whole numbers summed
  int rows = 0;
  int cols = 0;
  // The value the matrix holds at (row, col), as the products read it.
  float at(int row, int col) const;
  float scaleAt(int row, int col) const;
};

// Quantises w (rows × cols, row stride cols) into the panel layout: each
// block's largest magnitude becomes 127, the rest rounded to the nearest; a
// block of zeros gets the scale 0.
void quantizeInt8(const float* w, int rows, int cols, int8_t* values, float* scales, int32_t* sums);

// A quantised matrix that owns its parts.
struct Int8Weights {
  std::vector<int8_t> values;
  std::vector<float> scales;
  std::vector<int32_t> sums;
  int rows = 0;
  int cols = 0;
  static Int8Weights of(const float* w, int rows, int cols);
  Int8Matrix view() const { return {values.data(), scales.data(), sums.data(), rows, cols}; }
};

// y (m × w.rows, row stride ldy) = x (m × w.cols, row stride ldx) · wᵀ, on up
// to `threads` threads (the calling one among them).
void int8ProductT(const float* x, int ldx, const Int8Matrix& w, float* y, int ldy, int m, int threads = 1);

// The processor paths of the product, plainest first.
enum class Int8Path { scalar, avx2, avx512vnni };
const char* toString(Int8Path path);
// Whether this build and this processor run `path`.
bool int8PathRuns(Int8Path path);
// The path products take: the fastest one that runs, unless a test chose one.
Int8Path int8Path();
// For tests: products take `path` (which must run) from now on; none gives
// the choice back to the processor.
void setInt8PathForTesting(std::optional<Int8Path> path);

}  // namespace pellavo::quant
