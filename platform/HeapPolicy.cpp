#include "platform/HeapPolicy.h"

#include <malloc.h>

namespace pellavo {

void keepBigBlocksApart() {
  // A fixed threshold also switches the dynamic one off; the trim point keeps
  // glibc's own proportion to it.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBlockApartBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kBlockApartBytes));
}

void returnFreedMemory() { malloc_trim(0); }

}  // namespace pellavo
