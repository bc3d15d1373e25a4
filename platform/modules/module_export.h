#pragma once

// What a module of the app's own exports: C functions only (the build hides the rest), so
// that a module from another build is told by a missing name rather than a crash.
#define ORBLY_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
