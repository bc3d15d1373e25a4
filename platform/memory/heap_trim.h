#pragma once

namespace orbly::platform {

// Hands the pages of freed heap memory back to the system (glibc's malloc_trim): glibc
// keeps them in the process otherwise, in every thread's arena, so a big image or model
// freed after use would stay in the app's footprint. Any thread; costs a walk of the heap.
void returnFreedHeap();

}  // namespace orbly::platform
