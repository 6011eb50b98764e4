#include "host/memory.h"

#include <malloc.h>

namespace host {

void keep_freed_memory() {
  // Blocks up to 16 MB come from the heap, and its top is given back only
  // past 64 MB free.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace host
