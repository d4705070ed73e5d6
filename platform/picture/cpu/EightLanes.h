#pragma once
// Eight neighbouring outputs that read at most eight neighbouring values of a
// table (a resize that enlarges, a tile wider than a pixel) can take them
// with one load and a shuffle instead of a gather. These group a row's
// indices into blocks of eight for that.

namespace pellavo::cpu {

// For each whole block of eight indices: first[block] is its first index, or
// −1 where the eight spread over more than eight values; lane[k] is index[k]
// less its block's first, counted round a table of `wrap` entries (0: one that
// does not wrap; a wrapped table must repeat its first eight values past its
// end, for blocks that read round it).
inline void groupByEight(const int* index, int count, int wrap, int* lane, int* first) {
  for (int i = 0, block = 0; i + 8 <= count; i += 8, ++block) {
    bool near = true;
    for (int k = i; k < i + 8; ++k) {
      lane[k] = index[k] - index[i];
      if (wrap > 0) lane[k] = ((lane[k] % wrap) + wrap) % wrap;
      near = near && lane[k] >= 0 && lane[k] < 8;
    }
    first[block] = near ? index[i] : -1;
  }
}

}  // namespace pellavo::cpu
