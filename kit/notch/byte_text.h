#pragma once

#include <QString>

#include <cstdint>

namespace orbly {

// Byte counts for activity texts, in decimal units (1 KB = 1000 bytes). Negative counts
// print as zero bytes.
struct ByteText {
    // "999 B", "1.5 KB", "512 MB": one decimal below 100, the next unit from 999.95.
    static QString standard(std::int64_t bytes);
    // "999B", "1.5K", "512M": one decimal below 10, the next unit from 999.5.
    static QString compact(std::int64_t bytes);
};

}  // namespace orbly
