#pragma once

namespace orbly::platform {

// Hands the pages of freed heap memory back to the system (glibc's malloc_trim): glibc
// keeps them in the process otherwise, in every thread's arena, so a big image or model
// freed after use would stay in the app's footprint. Any thread; costs a walk of the heap.
void returnFreedHeap();

// The same, once the event loop has been quiet for two seconds after the last call: heavy
// work (a conversion, a copied image, its text recognition) frees its buffers on the threads
// that ran it, some time after it reports done, and a burst of such work trims once. Any
// thread; at once when there is no application object.
void returnFreedHeapSoon();

}  // namespace orbly::platform
