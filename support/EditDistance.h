#pragma once
// The edit distance between two sequences (words of a text, characters of a
// word): the fewest insertions, deletions and replacements that turn one
// into the other.

#include <algorithm>
#include <vector>

namespace pellavo {

template <class Sequence>
int editDistance(const Sequence& a, const Sequence& b) {
  std::vector<int> row(size_t(b.size()) + 1);
  for (size_t j = 0; j < row.size(); ++j) row[j] = int(j);
  for (size_t i = 1; i <= size_t(a.size()); ++i) {
    int diagonal = row[0];
    row[0] = int(i);
    for (size_t j = 1; j <= size_t(b.size()); ++j) {
      const int up = row[j];
      row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row.back();
}

}  // namespace pellavo
