#include "platform/memory/heap_trim.h"

#include <malloc.h>

namespace orbly::platform {

void returnFreedHeap() { malloc_trim(0); }

}  // namespace orbly::platform
