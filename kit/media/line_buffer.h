#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <vector>

namespace orbly {

// Cuts a byte stream into UTF-8 lines. Holds at most one unfinished line of at most
// maxLineLength bytes; a longer one is dropped and skipped up to its newline.
struct LineBuffer {
    // Bytes.
    std::size_t maxLineLength;
    // The bytes of the line not yet ended by a newline.
    QByteArray buffer;
    // The rest of an over-long line is being skipped.
    bool discarding = false;

    explicit LineBuffer(std::size_t maxLineLength) : maxLineLength(maxLineLength) {}

    // The lines this chunk completes, in order, without their newline. Lines that are not
    // UTF-8 are dropped; no carriage return is removed.
    std::vector<QString> append(QByteArrayView chunk);
};

}  // namespace orbly
